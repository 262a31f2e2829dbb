#include "windows/lut_smoothing_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "lut/lut_smooth.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "session/session_root.h"

namespace kromel {

namespace {

// The hourglass while the LUT is smoothed.
struct TWaitCursor {
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

TLutSmoothingDialog::TLutSmoothingDialog(TSessionRoot& Root, QWidget* Parent)
    : TKromelWindow(Root, N_("3DLUT Smoothing"), {}, Parent), Model(*Root.Presets) {
  setObjectName("KromelSmoothDlg");
  auto* Grid = new QGridLayout();
  const auto AddLabel = [&](const char* Text, int Row) {
    auto* L = new QLabel(this);
    SetTranslatedText(L, Text);
    Grid->addWidget(L, Row, 0);
  };
  AddLabel(N_("Method"), 0);
  MethodBox = new QComboBox(this);
  MethodBox->setObjectName("LutSmoothingMethodComboBox");
  for (const char* Caption : SmoothingMethodCaptions) AddTranslatedItem(MethodBox, Caption);
  Grid->addWidget(MethodBox, 0, 1, 1, 2);

  AddLabel(N_("Iterations"), 1);
  IterationsBar = new QScrollBar(Qt::Horizontal, this);
  IterationsBar->setObjectName("SmoothIterationsScrollBar");
  IterationsBar->setRange(1, 20);
  IterationsBar->setPageStep(1);
  IterationsBar->setMinimumWidth(180);
  SetTranslatedToolTip(IterationsBar, N_("Number of smoothing iterations. Increase to get more smooting."));
  Grid->addWidget(IterationsBar, 1, 1);
  IterationsValue = new QLabel(this);
  IterationsValue->setMinimumWidth(QFontMetrics(font()).horizontalAdvance("20") + 8);
  IterationsValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Grid->addWidget(IterationsValue, 1, 2);

  ProtectNeutralsCheck = new QCheckBox(this);
  ProtectNeutralsCheck->setObjectName("ProtectNeutralsGlyphSwitch");
  SetTranslatedText(ProtectNeutralsCheck, N_("Protect neutrals"));
  SetTranslatedToolTip(ProtectNeutralsCheck, N_("Lock neutral colors of 3DLUT from smoothing"));
  ProtectBlacksCheck = new QCheckBox(this);
  ProtectBlacksCheck->setObjectName("ProtectBlacksGlyphSwitch");
  SetTranslatedText(ProtectBlacksCheck, N_("Protect blacks"));
  SetTranslatedToolTip(ProtectBlacksCheck, N_("Lock dark colors of 3DLUT from smoothing"));
  auto* Switches = new QHBoxLayout();
  Switches->addWidget(ProtectNeutralsCheck);
  Switches->addWidget(ProtectBlacksCheck);
  Switches->addStretch(1);
  Grid->addLayout(Switches, 2, 0, 1, 3);

  ShowEffectCheck = new QCheckBox(this);
  ShowEffectCheck->setObjectName("ShowEffectCheckBox");
  SetTranslatedText(ShowEffectCheck, N_("Show effect"));
  ShowEffectCheck->setChecked(true);
  MakeMatchButtons(*this, OkButton, CancelButton);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName("SmoothProgressBar");
  ProgressBar->setRange(0, 100);
  ProgressBar->setTextVisible(false);
  ProgressBar->setFixedHeight(12);
  QSizePolicy Keep = ProgressBar->sizePolicy();
  Keep.setRetainSizeWhenHidden(true);
  ProgressBar->setSizePolicy(Keep);
  ProgressBar->hide();
  FProgressTimer = new QTimer(this);
  FProgressTimer->setInterval(50);
  QObject::connect(FProgressTimer, &QTimer::timeout, this, [this] { ShowProgress(); });
  Model.Progress = &FProgress;
  auto* Buttons = new QHBoxLayout();
  Buttons->addWidget(ShowEffectCheck);
  Buttons->addWidget(ProgressBar, 1);
  Buttons->addWidget(OkButton);
  Buttons->addWidget(CancelButton);

  auto* Layout = new QVBoxLayout(this);
  Layout->addLayout(Grid);
  Layout->addSpacing(6);
  Layout->addLayout(Buttons);
  ShowIterations();

  ConnectGuarded(MethodBox, &QComboBox::activated, "LutSmoothingMethodComboBoxChange", [this] { Smooth(); });
  for (QCheckBox* Protect : {ProtectNeutralsCheck, ProtectBlacksCheck})
    ConnectGuarded(Protect, &QCheckBox::toggled, "LutSmoothingMethodComboBoxChange", [this] { Smooth(); });
  QObject::connect(IterationsBar, &QScrollBar::valueChanged, this, [this] {
    ShowIterations();
    // A drag ends on release; steps by key or click end at once.
    if (!IterationsBar->isSliderDown()) Guard("SmoothIterationsScrollBarChangeEnd", [&] { Smooth(); });
  });
  ConnectGuarded(IterationsBar, &QScrollBar::sliderReleased, "SmoothIterationsScrollBarChangeEnd",
                 [this] { Smooth(); });
  ConnectGuarded(ShowEffectCheck, &QCheckBox::toggled, "ShowEffectCheckBoxClick",
                 [this](bool On) { Model.SetShowEffect(On); });
  QObject::connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  QObject::connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TLutSmoothingDialog::ShowIterations() { IterationsValue->setNum(IterationsBar->value()); }

bool TLutSmoothingDialog::Begin(bool Later) {
  if (!Model.Prepare()) return false;
  {
    const QSignalBlocker Block(ShowEffectCheck);
    ShowEffectCheck->setChecked(true);
  }
  if (Later)
    QTimer::singleShot(0, this, [this] { Guard("KromelSmoothDlg.FormShow", [&] { Smooth(); }); });
  else
    Smooth();
  return true;
}

void TLutSmoothingDialog::Smooth() {
  if (!Model.Active()) return;
  Model.Method = MethodBox->currentIndex();
  Model.Iterations = IterationsBar->value();
  Model.ProtectNeutrals = ProtectNeutralsCheck->isChecked();
  Model.ProtectBlacks = ProtectBlacksCheck->isChecked();
  Model.ShowEffect = ShowEffectCheck->isChecked();
  const bool Mask = (QApplication::queryKeyboardModifiers() & Qt::AltModifier) != 0;
  // A change made while a job runs only asks the running Run for another.
  if (Model.Running()) {
    Model.Run(Mask);
    return;
  }
  const TWaitCursor Wait;
  FProgress.Done = 0;
  ProgressBar->setValue(0);
  ProgressBar->show();
  FProgressTimer->start();
  Model.Run(Mask);
  FProgressTimer->stop();
  ProgressBar->hide();
}

void TLutSmoothingDialog::ShowProgress() {
  ProgressBar->setValue(int(std::lround(FProgress.Done.load() * 100)));
}

void TLutSmoothingDialog::done(int Result) {
  Guard("KromelSmoothDlg.FormClose", [&] {
    // OK before the first smoothing has begun keeps the smoothing its
    // choices make.
    if (Result == QDialog::Accepted && Model.Active() && !Model.Running() && Model.Runs() == 0) Smooth();
    Model.Finish(Result == QDialog::Accepted);
  });
  TKromelWindow::done(Result);
}

namespace {

// The choices of the last showing.
struct TSmoothingChoices {
  int Method = 0, Iterations = 1;
  bool ProtectNeutrals = false, ProtectBlacks = false;
};
TSmoothingChoices& LastSmoothingChoices() {
  static TSmoothingChoices Choices;
  return Choices;
}

}  // namespace

bool BeginLutSmoothing(TLutSmoothingDialog& Dialog) {
  const TSmoothingChoices& C = LastSmoothingChoices();
  Dialog.MethodBox->setCurrentIndex(C.Method);
  Dialog.IterationsBar->setValue(C.Iterations);
  Dialog.ProtectNeutralsCheck->setChecked(C.ProtectNeutrals);
  Dialog.ProtectBlacksCheck->setChecked(C.ProtectBlacks);
  // The dialog shows at once; its first smoothing follows as a job.
  return Dialog.Begin(true);
}

void EndLutSmoothing(const TLutSmoothingDialog& Dialog) {
  TSmoothingChoices& C = LastSmoothingChoices();
  C.Method = Dialog.MethodBox->currentIndex();
  C.Iterations = Dialog.IterationsBar->value();
  C.ProtectNeutrals = Dialog.ProtectNeutralsCheck->isChecked();
  C.ProtectBlacks = Dialog.ProtectBlacksCheck->isChecked();
}

bool RunLutSmoothingDialog(TSessionRoot& Root, QWidget* Parent) {
  if (Root.Presets == nullptr) return false;
  TLutSmoothingDialog Dialog(Root, Parent);
  if (!BeginLutSmoothing(Dialog)) return false;
  const bool Accepted = Dialog.exec() == QDialog::Accepted;
  EndLutSmoothing(Dialog);
  return Accepted;
}

}  // namespace kromel
