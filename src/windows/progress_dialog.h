// Long jobs in a window: a TJobProgress shown as a dialog with the job's
// label, a bar and Cancel, once the job has run for a moment (a short job
// shows nothing). A job on a worker thread reports from there; the dialog
// hears of it on the main thread (posted, never waited for) and is
// modeless. A job on the main thread shows it modal at its steps, which
// then let the dialog paint and take the Cancel click. Cancel, Escape and
// the close box set the job's cancel flag; the dialog hides at the job's
// end. It must outlive every job it is told of.
#pragma once
#include <QDialog>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "session/job_progress.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kromel {

class TProgressDialog : public QDialog, public TJobProgress {
 public:
  // Parent: the window the dialog belongs to. Made on the main thread.
  // Delay is measured on Clock.
  explicit TProgressDialog(QWidget* Parent,
                           std::chrono::milliseconds Delay = std::chrono::milliseconds(300),
                           TClock& Clock = SteadyClock());
  ~TProgressDialog() override;
  TProgressDialog(const TProgressDialog&) = delete;
  TProgressDialog& operator=(const TProgressDialog&) = delete;

  // TJobProgress, from the job's thread. A Begin inside a job under way
  // (a job made of jobs) only changes the label; the outer End hides.
  void Begin(const std::string& Label) override;
  void Step(double Fraction) override;
  void End(bool Succeeded) override;

  // The dialog's parts and how often it was shown (tests).
  QLabel* LabelText() const { return FLabel; }
  QProgressBar* Bar() const { return FBar; }
  QPushButton* CancelButton() const { return FCancel; }
  int32_t TimesShown() const { return FTimesShown; }

 protected:
  void reject() override;
  void changeEvent(QEvent* Event) override;

 private:
  struct TState {
    std::string Label;
    double Fraction = 0;
    int32_t Depth = 0;  // jobs begun and not ended
    bool OnMainThread = false;
    TClock::TTimePoint Start;
  };
  bool OnMainThread() const;
  // Any thread: Sync runs on the main thread soon (one call pending at most).
  void Post();
  // Main thread: the dialog follows the state.
  void Sync();
  // Main thread, inside a job there: the dialog paints and hears clicks.
  void ServeEvents();

  const std::chrono::milliseconds FDelay;
  TClock& FClock;
  const std::thread::id FMainThread;  // the dialog's own
  std::mutex FLock;
  TState FState;  // under FLock
  std::atomic<bool> FPosted{false};
  QLabel* FLabel = nullptr;
  QProgressBar* FBar = nullptr;
  QPushButton* FCancel = nullptr;
  QTimer* FShowTimer = nullptr;
  int32_t FTimesShown = 0;
  TClock::TTimePoint FLastServed;
};

// Main thread: runs the event loop until Done() (a job on another thread
// has ended), so the windows paint and answer meanwhile.
void ServeEventsUntil(const std::function<bool()>& Done);
// The same but for the user's input, which waits until after (it is not
// lost).
void ServeEventsButInputUntil(const std::function<bool()>& Done);

}  // namespace kromel
