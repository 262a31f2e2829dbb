/*
 * Builds the smoothing dialog and keeps it in step with the shared TLutSmoothingModel: each change
 * to the method, the iterations bar or a protect switch copies every control's value into the
 * model and runs it again. ModelBegun loads the controls from the model with their signals
 * blocked, then queues the first smoothing for after the dialog is shown. ModelEnding runs one
 * smoothing on OK if none has run yet. During a run started here, a wait cursor is up and a 50 ms
 * timer copies the job's progress fraction into the bar.
 */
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
  // The cursor is pushed in the constructor and popped in the destructor, so Smooth restores it on
  // every way out, including an exception from Model.Run; copying is deleted so that each push
  // gets exactly one pop.
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

TLutSmoothingDialog::TLutSmoothingDialog(TSessionRoot& Root, TLutSmoothingModel& Smoothing, QWidget* Parent)
    : TKromelWindow(Root, N_("3DLUT Smoothing"), {}, Parent), Model(Smoothing) {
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
  // Page step 1 makes a click in the trough move one iteration, the same as an arrow click.
  IterationsBar->setRange(1, 20);
  IterationsBar->setPageStep(1);
  IterationsBar->setMinimumWidth(180);
  SetTranslatedToolTip(IterationsBar, N_("Number of smoothing iterations. Increase to get more smooting."));
  Grid->addWidget(IterationsBar, 1, 1);
  IterationsValue = new QLabel(this);
  // Sized for the widest value, "20", plus a margin, so the bar keeps its width as the number
  // changes from one digit to two.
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
  // The bar keeps its space while hidden, so the button row does not shift each time a run shows
  // or hides it.
  QSizePolicy Keep = ProgressBar->sizePolicy();
  Keep.setRetainSizeWhenHidden(true);
  ProgressBar->setSizePolicy(Keep);
  ProgressBar->hide();
  FProgressTimer = new QTimer(this);
  FProgressTimer->setInterval(50);
  QObject::connect(FProgressTimer, &QTimer::timeout, this, [this] { ShowProgress(); });
  // The model reports progress through FProgress, which the timer then reads.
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

  // activated fires only on a user's choice, not on setCurrentIndex, so loading the model's method
  // does not start a run.
  ConnectGuarded(MethodBox, &QComboBox::activated, "LutSmoothingMethodComboBoxChange", [this] { Smooth(); });
  for (QCheckBox* Protect : {ProtectNeutralsCheck, ProtectBlacksCheck})
    ConnectGuarded(Protect, &QCheckBox::toggled, "LutSmoothingMethodComboBoxChange", [this] { Smooth(); });
  // valueChanged also fires at every step of a drag; the label follows each step, but smoothing
  // waits for the release.
  QObject::connect(IterationsBar, &QScrollBar::valueChanged, this, [this] {
    ShowIterations();
    // A drag ends on release; steps by key or click end at once.
    if (!IterationsBar->isSliderDown()) Guard("SmoothIterationsScrollBarChangeEnd", [&] { Smooth(); });
  });
  // The release ends a drag with a single smoothing at the final value.
  ConnectGuarded(IterationsBar, &QScrollBar::sliderReleased, "SmoothIterationsScrollBarChangeEnd",
                 [this] { Smooth(); });
  ConnectGuarded(ShowEffectCheck, &QCheckBox::toggled, "ShowEffectCheckBoxClick",
                 [this](bool On) { Model.SetShowEffect(On); });
  QObject::connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  QObject::connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TLutSmoothingDialog::ShowIterations() { IterationsValue->setNum(IterationsBar->value()); }

bool TLutSmoothingDialog::ModelBegun() {
  {
    // The model holds these already: no smoothing yet.
    const QSignalBlocker B1(MethodBox), B2(IterationsBar), B3(ProtectNeutralsCheck), B4(ProtectBlacksCheck),
        B5(ShowEffectCheck);
    // The show-effect switch is always turned on at opening, whatever the model held.
    MethodBox->setCurrentIndex(Model.Method);
    IterationsBar->setValue(Model.Iterations);
    ProtectNeutralsCheck->setChecked(Model.ProtectNeutrals);
    ProtectBlacksCheck->setChecked(Model.ProtectBlacks);
    ShowEffectCheck->setChecked(true);
  }
  ShowIterations();
  // A zero-delay shot runs after the event loop takes over, so the dialog paints before the first
  // (possibly slow) smoothing.
  QTimer::singleShot(0, this, [this] { Guard("KromelSmoothDlg.FormShow", [&] { Smooth(); }); });
  return true;
}

void TLutSmoothingDialog::Smooth() {
  // With no active model, control changes are ignored.
  if (!Model.Active()) return;
  Model.Method = MethodBox->currentIndex();
  Model.Iterations = IterationsBar->value();
  Model.ProtectNeutrals = ProtectNeutralsCheck->isChecked();
  Model.ProtectBlacks = ProtectBlacksCheck->isChecked();
  Model.ShowEffect = ShowEffectCheck->isChecked();
  // Holding Alt while changing a control passes true to Run.
  const bool Mask = (QApplication::queryKeyboardModifiers() & Qt::AltModifier) != 0;
  // A change made while a job runs only asks the running Run for another.
  if (Model.Running()) {
    Model.Run(Mask);
    return;
  }
  // The wait cursor lives until the end of this call and is restored after the bar is hidden.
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
  // Done runs from 0 to 1 and becomes a percentage, e.g. 0.375 → 37.5 → lround → 38.
  ProgressBar->setValue(int(std::lround(FProgress.Done.load() * 100)));
}

void TLutSmoothingDialog::ModelEnding(bool Accepted) {
  Guard("KromelSmoothDlg.FormClose", [&] {
    // Runs() == 0 means the queued first smoothing never ran (e.g. OK was pressed at once), so OK
    // still applies the chosen settings; a running job is left alone.
    if (Accepted && Model.Active() && !Model.Running() && Model.Runs() == 0) Smooth();
  });
}

}  // namespace kromel
