/*
 * Shows a progress line for long work from a worker thread. The labelled constructor starts the
 * thread at once; the label-less one waits for Begin. The thread sleeps out the delay, then
 * rewrites label and elapsed seconds every interval under the shared stderr lock. Finish wakes and
 * joins it and, only if something was shown, ends the line with "done" or "failed"; Begin and End
 * reuse one object for job after job.
 */
#include "session/terminal_progress.h"

#include <unistd.h>

#include "platform/message_sink.h"

namespace kromel {

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

TTerminalProgress::TTerminalProgress(std::string Label)
    : TTerminalProgress(std::move(Label), stderr, StderrIsTerminal(), std::chrono::seconds(1),
                        std::chrono::seconds(1)) {}

TTerminalProgress::TTerminalProgress(std::string Label, std::FILE* Out, bool Enabled,
                                     std::chrono::milliseconds Delay,
                                     std::chrono::milliseconds Interval, TClock& Clock)
    : FLabel(std::move(Label)),
      FOut(Out),
      FDelay(Delay),
      FInterval(Interval),
      FClock(Clock),
      FStart(Clock.Now()),
      FClear(Out == stderr),
      FEnabled(Enabled && Out != nullptr) {
  // Only this constructor starts at once; the label-less one shows nothing until Begin.
  Start();
}

TTerminalProgress::TTerminalProgress(std::FILE* Out, bool Enabled,
                                     std::chrono::milliseconds Delay,
                                     std::chrono::milliseconds Interval, TClock& Clock)
    : FOut(Out),
      FDelay(Delay),
      FInterval(Interval),
      FClock(Clock),
      FClear(Out == stderr),
      FEnabled(Enabled && Out != nullptr) {}

TTerminalProgress::~TTerminalProgress() { Finish(); }

void TTerminalProgress::Start() {
  if (FEnabled) FThread = std::thread([this] { Run(); });
}

void TTerminalProgress::Finish() {
  // No thread means disabled or already finished, so End followed by the destructor prints the
  // final word once.
  if (!FThread.joinable()) return;
  {
    // FDone is set under FLock so Run's wait predicate cannot miss it between its check and its
    // sleep.
    std::lock_guard<std::mutex> Guard(FLock);
    FDone = true;
  }
  FWake.notify_all();
  FThread.join();
  if (FShown) {
    std::lock_guard<std::mutex> Out(StderrLock());
    // "\033[K" clears what is left of a longer tick.
    std::fprintf(FOut, "\r%s ... %s%s\n", FLabel.c_str(), FFailed ? "failed" : "done",
                 FClear ? "\033[K" : "");
    std::fflush(FOut);
    if (FOut == stderr) SetStderrLineOpen(false);
  }
}

void TTerminalProgress::Begin(const std::string& Label) {
  Finish();
  FLabel = Label;
  // These are reset only after Finish has joined the old thread, so no thread reads them
  // meanwhile.
  FDone = FShown = FFailed = false;
  FStart = FClock.Now();
  Start();
}

void TTerminalProgress::End(bool Succeeded) {
  // A success never clears a failure set earlier by SetFailed.
  if (!Succeeded) FFailed = true;
  Finish();
}

void TTerminalProgress::Run() {
  std::unique_lock<std::mutex> Guard(FLock);
  const auto Done = [this] { return FDone; };
  TClock::TTimePoint Due = FStart + FDelay;
  // True when Finish came before the delay: the work ends with no output at all.
  if (FClock.WaitUntil(FWake, Guard, Due, Done)) return;
  FShown = true;
  do {
    const auto Seconds =
        std::chrono::duration_cast<std::chrono::seconds>(FClock.Now() - FStart).count();
    {
      std::lock_guard<std::mutex> Out(StderrLock());
      // A message printed meanwhile ended the line: start a fresh one.
      std::fprintf(FOut, "\r%s ... %lld s", FLabel.c_str(), static_cast<long long>(Seconds));
      std::fflush(FOut);
      if (FOut == stderr) SetStderrLineOpen(true);
    }
    // The next tick one interval on; after a stall, one interval from now.
    Due += FInterval;
    // With a 1 s interval, Due at 2 s and Now at 3.5 s: 3 s is already past, so the next tick is
    // at 4.5 s, not an immediate catch-up.
    if (const auto Now = FClock.Now(); Due < Now) Due = Now + FInterval;
  } while (!FClock.WaitUntil(FWake, Guard, Due, Done));
}

}  // namespace kromel
