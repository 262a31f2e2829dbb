/*
 * Builds the gradient matching dialog: three sliders bound to the model's Luminance, Variability
 * and Saturation, a reset button, a note shown when the swatches hold no colour, and Show effect
 * and Compare boxes that drive the main view through FView's callbacks. Each slider move sets the
 * model, then ShowModel writes the model's values back to every bar with signals blocked. Begin
 * opens the model and records the view's Compare state. done accepts or cancels the model and
 * restores the view. The destructor cancels and restores as well, but RestoreView acts at most
 * once per Begin.
 */
#include "windows/gradient_match_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "session/session_root.h"

namespace kromel {

namespace {

// Translated at display time in ShowModel, so a language change updates it.
const char* const NoColourNote = N_("The swatches hold no color to match.");

}  // namespace

TGradientMatchDialog::TGradientMatchDialog(TSessionRoot& Root, TColourMatchView View, QWidget* Parent)
    : TKromelWindow(Root, N_("Gradient Matching"), {}, Parent), Model(Root), FView(std::move(View)) {
  setObjectName("KromelGradientMatchingDlg");
  setFixedSize(386, 152);
  UseMatchingPalette(*this);

  auto* Grid = new QGridLayout();
  Grid->setHorizontalSpacing(6);
  Grid->setVerticalSpacing(2);
  // Builds one caption, slider and value row of the grid. The range is 0 to Max and the page step
  // is a tenth of Max but at least 1: Max 200 gives 20, Max 5 gives 1. The value label is wide
  // enough for three digits plus 4 pixels. The slider is returned and ValueLabel receives its
  // label.
  const auto Row = [&](int R, const char* Name, const char* Caption, int Max, int Value, QLabel*& ValueLabel) {
    auto* L = new QLabel(this);
    SetTranslatedText(L, Caption);
    auto* S = new QSlider(Qt::Horizontal, this);
    S->setObjectName(Name);
    S->setRange(0, Max);
    S->setValue(Value);
    S->setPageStep(std::max(1, Max / 10));
    ValueLabel = new QLabel(this);
    ValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ValueLabel->setMinimumWidth(QFontMetrics(font()).horizontalAdvance("200") + 4);
    Grid->addWidget(L, R, 0);
    Grid->addWidget(S, R, 1);
    Grid->addWidget(ValueLabel, R, 2);
    return S;
  };
  // Initial values come from the model, and ShowModel at the end of the constructor sets them
  // again.
  LuminanceBar = Row(0, "LuminanceRangeGlyphScrollBarWithCaption", N_("Luminance"), Model.LuminanceMax,
                     Model.Luminance, LuminanceValue);
  VariabilityBar = Row(1, "VariabilityGlyphScrollBarWithCaption", N_("Variability"), Model.VariabilityMax,
                       Model.Variability, VariabilityValue);
  SaturationBar = Row(2, "SaturationMatchScrollBar", N_("Saturation"), Model.SaturationMax, Model.Saturation,
                      SaturationValue);
  Grid->setColumnStretch(1, 1);

  ResetButton = new QToolButton(this);
  ResetButton->setObjectName("ColorMatchResetButton");
  ResetButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  ResetButton->setFixedSize(26, 22);
  SetTranslatedToolTip(ResetButton, N_("Reset Luminance and Saturation curves"));
  Grid->addWidget(ResetButton, 0, 3, Qt::AlignTop);

  NoteLabel = new QLabel(this);
  NoteLabel->setObjectName("NoteLabel");
  QPalette Note = NoteLabel->palette();
  Note.setColor(QPalette::WindowText, QColor(0xE0, 0xB0, 0x50));
  NoteLabel->setPalette(Note);

  ShowEffectCheck = new QCheckBox(this);
  ShowEffectCheck->setObjectName("ShowEffectCheckBox");
  SetTranslatedText(ShowEffectCheck, N_("Show effect"));
  ShowEffectCheck->setChecked(true);
  CompareCheck = new QCheckBox(this);
  CompareCheck->setObjectName("MatchCompareCheckBox");
  SetTranslatedText(CompareCheck, N_("Compare"));
  SetTranslatedToolTip(CompareCheck, N_("Compare Reference and Processed image"));
  MakeMatchButtons(*this, OkButton, CancelButton);
  // Narrow buttons leave the check boxes room in every language.
  for (QPushButton* B : {OkButton, CancelButton}) B->setFixedWidth(64);
  auto* Buttons = new QHBoxLayout();
  Buttons->setSpacing(4);
  Buttons->addWidget(ShowEffectCheck);
  Buttons->addWidget(CompareCheck);
  Buttons->addStretch(1);
  Buttons->addWidget(OkButton);
  Buttons->addWidget(CancelButton);

  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(8, 6, 8, 8);
  Layout->setSpacing(4);
  Layout->addLayout(Grid);
  Layout->addWidget(NoteLabel);
  Layout->addStretch(1);
  Layout->addLayout(Buttons);

  // All three bars apply at once.
  const auto Bar = [this](QSlider* S, const char* Name, void (TGradientMatchModel::*Set)(int32_t)) {
    ConnectGuarded(S, &QSlider::valueChanged, Name, [this, Set](int Value) {
      (Model.*Set)(Value);
      ShowModel();
    });
  };
  Bar(LuminanceBar, "LuminanceRangeGlyphScrollBarWithCaptionChange", &TGradientMatchModel::SetLuminance);
  Bar(VariabilityBar, "VariabilityGlyphScrollBarWithCaptionChange", &TGradientMatchModel::SetVariability);
  Bar(SaturationBar, "SaturationMatchScrollBarChange", &TGradientMatchModel::SetSaturation);
  // After the reset, the bars and the note are redrawn from the model.
  ConnectGuarded(ResetButton, &QToolButton::clicked, "ColorMatchResetButtonClick", [this] {
    Model.Reset();
    ShowModel();
  });
  // clicked rather than toggled, so only user clicks reach the view; the setChecked calls in Begin
  // do not emit clicked.
  ConnectGuarded(ShowEffectCheck, &QCheckBox::clicked, "ShowEffectCheckBoxClick",
                 [this](bool On) { SetShowEffect(On); });
  ConnectGuarded(CompareCheck, &QCheckBox::clicked, "MatchCompareCheckBoxClick", [this](bool On) { SetCompare(On); });
  QObject::connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  QObject::connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  ShowModel();
}

TGradientMatchDialog::~TGradientMatchDialog() {
  // A dialog dropped unanswered leaves the grade as it was.
  Guard("KromelGradientMatchingDlg.FormClose", [&] {
    // If done already ran, RestoreView returns at once because FBegun was cleared.
    Model.Cancel();
    RestoreView();
  });
}

// Returns false without touching the controls when the model refuses to open. Otherwise it records
// whether the view was comparing (false without a Compare callback) and shows that state in the
// box with signals blocked. It then turns Show effect on in both the box and the view, and shows
// the model.
bool TGradientMatchDialog::Begin() {
  if (!Model.Open()) return false;
  FBegun = true;
  FCompareAtOpen = FView.Compare && FView.Compare();
  {
    const QSignalBlocker B(CompareCheck);
    CompareCheck->setChecked(FCompareAtOpen);
  }
  ShowEffectCheck->setChecked(true);
  if (FView.SetShowEffect) FView.SetShowEffect(true);
  ShowModel();
  return true;
}

// Slider signals are blocked while values are written, so the valueChanged handlers do not call
// back into the model.
void TGradientMatchDialog::ShowModel() {
  const auto Set = [](QSlider* S, QLabel* L, int32_t V) {
    const QSignalBlocker B(S);
    S->setValue(V);
    L->setText(QString::number(V));
  };
  Set(LuminanceBar, LuminanceValue, Model.Luminance);
  Set(VariabilityBar, VariabilityValue, Model.Variability);
  Set(SaturationBar, SaturationValue, Model.Saturation);
  NoteLabel->setText(Model.NoColour ? TranslatedText(NoColourNote) : QString());
}

// Does nothing without a SetCompare callback, and it never changes the check box.
void TGradientMatchDialog::SetCompare(bool On) {
  if (FView.SetCompare) FView.SetCompare(On);
}

void TGradientMatchDialog::SetShowEffect(bool On) {
  if (FView.SetShowEffect) FView.SetShowEffect(On);
}

void TGradientMatchDialog::RestoreView() {
  // std::exchange clears FBegun, so a second call, such as the destructor's after done, returns at
  // once. Compare is put back only when it differs from its opening state, and Show effect is
  // turned back on only when it was turned off.
  if (!std::exchange(FBegun, false)) return;
  if (CompareCheck->isChecked() != FCompareAtOpen) SetCompare(FCompareAtOpen);
  if (!ShowEffectCheck->isChecked()) SetShowEffect(true);
}

// Accepted keeps the grade in the model and any other result cancels it; the view is restored
// before the base class closes the dialog.
void TGradientMatchDialog::done(int Result) {
  Guard("KromelGradientMatchingDlg.FormClose", [&] {
    if (Result == QDialog::Accepted)
      Model.Accept();
    else
      Model.Cancel();
    RestoreView();
  });
  TKromelWindow::done(Result);
}

void TGradientMatchDialog::Retranslate() {
  TKromelWindow::Retranslate();
  // Rebuilds the note in the new language.
  ShowModel();
  // The captions' new widths at once, not at the next pass of the loop.
  if (layout() != nullptr) layout()->activate();
}

}  // namespace kromel
