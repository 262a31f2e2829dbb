/*
 * Runs TLUTCalculator's worker loop. Execute waits on FWake under FLock for a request that is not
 * paused, then clears RecalcRequested and sets Busy in the same locked step. It runs the host's
 * CalcLut outside the lock, then clears Busy and notifies waiters. Pause and PauseUntilIdle set
 * Paused and wait until Busy clears, and Stop terminates the thread, abandons the host's run and
 * joins.
 */
#include "engine/lut_calculator_thread.h"

#include "engine/lut_pipeline.h"
#include "foundation/debug_log.h"
#include "foundation/error_sink.h"
#include "foundation/messages.h"
#include "platform/main_thread.h"

namespace kromel {

namespace {
constexpr auto IdlePoll = std::chrono::milliseconds(10);
constexpr auto PauseStep = std::chrono::milliseconds(1);
}  // namespace

TLUTCalculator::TLUTCalculator(TLutCalculationHost& Host, TClock& Clock) : FHost(Host), FClock(Clock) {}

TLUTCalculator::~TLUTCalculator() {
  if (DebugLogEnabled()) DebugLogAdd("TLUTCalculator.Destroy", 0);
  // Ending the idle wait first lets the join return without waiting out the next poll.
  TerminateNow();
  TerminateAndWait();
}

void TLUTCalculator::TerminateNow() {
  {
    // Under the lock, so an idle wait cannot miss it.
    std::lock_guard<std::mutex> Guard(FLock);
    Terminate();
  }
  FWake.notify_all();
}

void TLUTCalculator::Stop() {
  TerminateNow();
  // Abandoning before the join makes a run under way stop at its next stage instead of finishing.
  FHost.AbandonRun();
  TerminateAndWait();
}

void TLUTCalculator::Request() {
  {
    std::lock_guard<std::mutex> Guard(FLock);
    RecalcRequested = true;
  }
  FWake.notify_all();
}

bool TLUTCalculator::WaitIdle(const TClock::TTimePoint* Deadline) {
  std::unique_lock<std::mutex> Guard(FLock);
  Paused = true;
  while (Busy) {
    // Only while a run is busy: its hand-over may be waiting in the queue.
    if (IsMainThread()) {
      Guard.unlock();
      DrainMainThreadCalls();
      Guard.lock();
      if (!Busy) break;
    }
    // On timeout Paused stays set.
    if (Deadline != nullptr && FClock.Now() >= *Deadline) return false;
    // Real time: the main thread's queued calls are served between waits.
    FWake.wait_for(Guard, PauseStep);
  }
  return true;
}

bool TLUTCalculator::Pause(std::chrono::milliseconds Timeout) {
  const auto Deadline = FClock.Now() + Timeout;
  if (WaitIdle(&Deadline)) return true;
  ErrorMessageProc("TLUTCalculator.Pause: the calculation did not finish");
  return false;
}

void TLUTCalculator::PauseUntilIdle() { WaitIdle(nullptr); }

void TLUTCalculator::Unpause() {
  {
    std::lock_guard<std::mutex> Guard(FLock);
    Paused = false;
  }
  FWake.notify_all();
}

void TLUTCalculator::DoCalcLut() {
  const bool Succeeded = FHost.CalcLut();
  // A stale run has nothing to show; the newer request runs next.
  if (!Succeeded && FHost.RunWasAbandoned()) return;
  RunOnMainThreadBlocking([this, Succeeded] { FHost.LUTCalculationFinished(Succeeded); });
}

void TLUTCalculator::Execute() {
  while (!Terminated()) {
    {
      std::unique_lock<std::mutex> Guard(FLock);
      FClock.WaitUntil(FWake, Guard, FClock.Now() + IdlePoll,
                       [this] { return Terminated() || (RecalcRequested && !Paused); });
      // The wait also ends on the idle poll with nothing to do, so the conditions are checked
      // again under the lock.
      if (Terminated() || !RecalcRequested || Paused) continue;
      RecalcRequested = false;
      Busy = true;
    }
    // A throwing calculation still counts and clears Busy, so the thread keeps serving requests.
    try {
      DoCalcLut();
    } catch (...) {
      DebugShowMessage("Exception in TLUTCalculator.DoCalcLut");
    }
    ++FCount;
    {
      std::lock_guard<std::mutex> Guard(FLock);
      Busy = false;
    }
    FWake.notify_all();
    WakeMainThreadWaiter();
  }
  if (DebugLogEnabled()) DebugLogAdd("TLUTCalculator Finished", 0);
}

}  // namespace kromel
