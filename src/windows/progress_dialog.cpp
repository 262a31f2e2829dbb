#include "windows/progress_dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/main_thread.h"
#include "platform/qt/qt_translate.h"
#include "session/window_shell.h"

namespace kromel {

namespace {

constexpr int BarSteps = 1000;
// A job on the main thread lets the dialog run at most this often.
constexpr std::chrono::milliseconds ServeInterval(25);

}  // namespace

TProgressDialog::TProgressDialog(QWidget* Parent, std::chrono::milliseconds Delay, TClock& Clock)
    : QDialog(Parent), FDelay(Delay), FClock(Clock), FMainThread(std::this_thread::get_id()) {
  setObjectName("ProgressDialog");
  setWindowTitle(QString::fromStdString(ProductName));
  auto* Layout = new QVBoxLayout(this);
  FLabel = new QLabel(this);
  FLabel->setTextFormat(Qt::PlainText);
  FLabel->setMinimumWidth(320);
  FBar = new QProgressBar(this);
  FBar->setRange(0, BarSteps);
  FBar->setTextVisible(false);
  FCancel = new QPushButton(this);
  SetTranslatedText(FCancel, "Cancel");
  FCancel->setObjectName("ProgressCancelButton");
  FCancel->setAutoDefault(false);
  QObject::connect(FCancel, &QPushButton::clicked, this, [this] {
    Cancel();
    FCancel->setEnabled(false);
  });
  auto* Buttons = new QHBoxLayout();
  Buttons->addStretch(1);
  Buttons->addWidget(FCancel);
  Layout->addWidget(FLabel);
  Layout->addWidget(FBar);
  Layout->addLayout(Buttons);
  FShowTimer = new QTimer(this);
  FShowTimer->setSingleShot(true);
  QObject::connect(FShowTimer, &QTimer::timeout, this, [this] { Sync(); });
}

TProgressDialog::~TProgressDialog() = default;

bool TProgressDialog::OnMainThread() const { return std::this_thread::get_id() == FMainThread; }

void TProgressDialog::Begin(const std::string& Label) {
  bool First = false;
  {
    std::lock_guard<std::mutex> Guard(FLock);
    First = FState.Depth++ == 0;
    FState.Label = Label;
    if (First) {
      FState.Fraction = 0;
      FState.OnMainThread = OnMainThread();
      FState.Start = FClock.Now();
    }
  }
  // A cancel belongs to the job it was pressed for.
  if (First) ResetCancel();
  // On the main thread the job's steps show the dialog; its end hides it.
  if (!OnMainThread()) Post();
}

void TProgressDialog::Step(double Fraction) {
  {
    std::lock_guard<std::mutex> Guard(FLock);
    FState.Fraction = Fraction;
  }
  if (!OnMainThread()) {
    Post();
    return;
  }
  Sync();
  if (isVisible()) ServeEvents();
}

void TProgressDialog::End(bool /*Succeeded*/) {
  {
    std::lock_guard<std::mutex> Guard(FLock);
    if (FState.Depth > 0) --FState.Depth;
  }
  if (OnMainThread())
    Sync();
  else
    Post();
}

void TProgressDialog::Post() {
  if (FPosted.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        FPosted = false;
        Sync();
      },
      Qt::QueuedConnection);
}

void TProgressDialog::Sync() {
  TState S;
  {
    std::lock_guard<std::mutex> Guard(FLock);
    S = FState;
  }
  if (S.Depth == 0) {
    FShowTimer->stop();
    if (isVisible()) {
      const bool WasActive = isActiveWindow();
      hide();
      // Nothing else hands the keys back to the window the dialog covered
      // when no window manager runs.
      QWidget* Owner = parentWidget() ? parentWidget()->window() : nullptr;
      if (WasActive && Owner && Owner->isVisible()) Owner->activateWindow();
    }
    return;
  }
  FLabel->setText(QString::fromStdString(S.Label));
  const double F = std::isnan(S.Fraction) ? 0.0 : std::clamp(S.Fraction, 0.0, 1.0);
  FBar->setValue(int(std::nearbyint(F * BarSteps)));
  if (isVisible()) return;
  const auto Ran = std::chrono::duration_cast<std::chrono::milliseconds>(FClock.Now() - S.Start);
  if (Ran < FDelay) {
    // A job on the main thread runs no timer: its next step looks again.
    if (!S.OnMainThread && !FShowTimer->isActive()) FShowTimer->start(int((FDelay - Ran).count()) + 1);
    return;
  }
  setWindowModality(S.OnMainThread ? Qt::ApplicationModal : Qt::NonModal);
  FCancel->setEnabled(!Cancelled());
  show();
  ++FTimesShown;
}

void TProgressDialog::ServeEvents() {
  const auto Now = FClock.Now();
  if (Now - FLastServed < ServeInterval) return;
  FLastServed = Now;
  QCoreApplication::processEvents();
}

namespace {

void ServeUntil(const std::function<bool()>& Done, QEventLoop::ProcessEventsFlags Flags) {
  // The tick bounds each wait should the job's end come without an event.
  QTimer Tick;
  Tick.start(20);
  // Calls other threads make onto this one are served between the events,
  // whatever events the flags let through.
  while (!Done()) {
    DrainMainThreadCalls();
    QCoreApplication::processEvents(Flags | QEventLoop::WaitForMoreEvents);
  }
  // What the job posted before it was done (its progress closing) is served
  // before the caller goes on.
  QCoreApplication::sendPostedEvents();
}

}  // namespace

void ServeEventsUntil(const std::function<bool()>& Done) { ServeUntil(Done, QEventLoop::AllEvents); }

void ServeEventsButInputUntil(const std::function<bool()>& Done) {
  ServeUntil(Done, QEventLoop::AllEvents | QEventLoop::ExcludeUserInputEvents);
}

void TProgressDialog::reject() {
  // Escape and the close box cancel; the dialog goes with the job.
  Cancel();
  FCancel->setEnabled(false);
}

void TProgressDialog::changeEvent(QEvent* Event) {
  QDialog::changeEvent(Event);
  if (Event->type() == QEvent::LanguageChange) RetranslateWindow(this);
}

}  // namespace kromel
