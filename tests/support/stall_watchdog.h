// An event-loop watchdog for window tests: a thread of its own posts a ping
// to the main thread's event loop, waits for the answer, and records every
// ping that waited longer than the limit (the main thread was busy and
// served no events meanwhile). The time the main thread spent ready to run
// but waiting for a processor is left out: that is the machine's load, not
// the program; but a wait is never counted shorter than the processor time
// the main thread spent meanwhile (the kernel adds a wait for a processor
// to its figure only once the wait ends, so a wait begun before the ping
// would be taken off whole). Built and stopped on the main thread.
// Beside it, the wall-clock wait of each ping (the wait for a processor
// included), as a user of a loaded machine feels it.
//
// The default limit is one only a real block breaks (the window not
// answering for a second), never one a loaded machine can reach; how short
// the waits are is measured by bench/bench_window_stalls.
#pragma once
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace kromel::testing {

// Nanoseconds the thread Tid of this process has spent ready to run but
// waiting for a processor (0 where the kernel keeps no such figure).
inline int64_t RunQueueWaitNs(long Tid) {
  std::ifstream In("/proc/self/task/" + std::to_string(Tid) + "/schedstat");
  int64_t Running = 0, Waiting = 0;
  In >> Running >> Waiting;
  return In ? Waiting : 0;
}

// Milliseconds of processor time of the thread whose clock is Clock.
inline double ThreadCpuMs(clockid_t Clock) {
  timespec T{};
  if (clock_gettime(Clock, &T) != 0) return 0.0;
  return double(T.tv_sec) * 1e3 + double(T.tv_nsec) / 1e6;
}

class TStallWatchdog {
 public:
  using TClock = std::chrono::steady_clock;

  explicit TStallWatchdog(std::chrono::milliseconds Limit = std::chrono::milliseconds(1000))
      : FState(std::make_shared<TState>()),
        FReceiver(std::make_unique<QObject>()),
        FLimit(Limit),
        FMainThread(syscall(SYS_gettid)) {
    if (pthread_getcpuclockid(pthread_self(), &FMainClock) != 0) FMainClock = CLOCK_THREAD_CPUTIME_ID;
    FThread = std::thread([this] { Watch(); });
  }
  ~TStallWatchdog() { Stop(); }
  TStallWatchdog(const TStallWatchdog&) = delete;
  TStallWatchdog& operator=(const TStallWatchdog&) = delete;

  // Serves what is queued (so a ping held by the last busy spell is
  // answered and counted), then ends the thread.
  void Stop() {
    if (!FThread.joinable()) return;
    QCoreApplication::processEvents();
    {
      std::lock_guard<std::mutex> Lock(FState->Lock);
      FState->Stopping = true;
    }
    FState->Wake.notify_all();
    FThread.join();
    // Pings still queued go with their receiver.
    FReceiver.reset();
  }

  // The waits over the limit, in milliseconds, in order.
  std::vector<double> Stalls() const { return Read(&TState::Stalls); }
  // The longest wait of any answered ping, in milliseconds.
  double Longest() const { return Read(&TState::Longest); }
  // The same by the wall clock: the wait for a processor counted.
  std::vector<double> WallStalls() const { return Read(&TState::WallStalls); }
  double LongestWall() const { return Read(&TState::LongestWall); }
  // How many pings were answered (the watch did run).
  int64_t Pings() const { return Read(&TState::Answered); }
  // Blocks the calling (main) thread, serving nothing, until a ping is out
  // and unanswered. A spell of work begun after this is timed from before
  // it began, however late the watchdog's own thread gets a processor; and
  // as the caller sleeps meanwhile, none of its wait for a processor falls
  // before the ping.
  void WaitForAPingInFlight() const {
    std::unique_lock<std::mutex> Lock(FState->Lock);
    FState->Wake.wait(Lock, [&] { return FState->Stopping || FState->Sent > FState->Back; });
  }
  std::string Report() const {
    std::ostringstream S;
    S << "main thread stalls over " << FLimit.count() << " ms:";
    for (double D : Stalls()) S << " " << D << " ms";
    S << "; longest wait " << Longest() << " ms over " << Pings() << " pings";
    S << "; by the wall clock " << WallStalls().size() << " over the limit, longest " << LongestWall() << " ms";
    return S.str();
  }

 private:
  struct TState {
    std::mutex Lock;
    std::condition_variable Wake;
    bool Stopping = false;
    uint64_t Sent = 0, Back = 0;
    int64_t Answered = 0;
    double Longest = 0, LongestWall = 0;
    std::vector<double> Stalls, WallStalls;
  };
  template <class T>
  T Read(T TState::*Field) const {
    std::lock_guard<std::mutex> Lock(FState->Lock);
    return (*FState).*Field;
  }

  void Watch() {
    const std::shared_ptr<TState> S = FState;
    QObject* const Receiver = FReceiver.get();
    for (;;) {
      // The clock is read before the ping counts as sent: whoever sees it
      // in flight knows its wait began already.
      const TClock::time_point Start = TClock::now();
      const int64_t Queued = RunQueueWaitNs(FMainThread);
      const double Cpu = ThreadCpuMs(FMainClock);
      uint64_t Serial = 0;
      {
        std::lock_guard<std::mutex> Lock(S->Lock);
        if (S->Stopping) return;
        Serial = ++S->Sent;
      }
      S->Wake.notify_all();
      QMetaObject::invokeMethod(
          Receiver,
          [S, Serial, Start, Queued, Cpu, Tid = FMainThread, Limit = FLimit] {
            // The wait for a processor is read first: a pause between the
            // two reads then counts as a longer stall, never a shorter one.
            const int64_t QueuedSince = RunQueueWaitNs(Tid) - Queued;
            const double Worked = ThreadCpuMs(CLOCK_THREAD_CPUTIME_ID) - Cpu;
            const double Wall = std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
            const double Waited = std::max(Worked, Wall - double(QueuedSince) / 1e6);
            {
              std::lock_guard<std::mutex> Lock(S->Lock);
              S->Back = Serial;
              ++S->Answered;
              if (!S->Stopping) S->Longest = std::max(S->Longest, Waited);
              if (Waited > double(Limit.count()) && !S->Stopping) S->Stalls.push_back(Waited);
              if (!S->Stopping) S->LongestWall = std::max(S->LongestWall, Wall);
              if (Wall > double(Limit.count()) && !S->Stopping) S->WallStalls.push_back(Wall);
            }
            S->Wake.notify_all();
          },
          Qt::QueuedConnection);
      std::unique_lock<std::mutex> Lock(S->Lock);
      S->Wake.wait(Lock, [&] { return S->Stopping || S->Back == Serial; });
      if (S->Stopping) return;
      S->Wake.wait_for(Lock, std::chrono::milliseconds(5), [&] { return S->Stopping; });
    }
  }

  std::shared_ptr<TState> FState;
  std::unique_ptr<QObject> FReceiver;  // the main thread's; answers the pings
  std::chrono::milliseconds FLimit;
  long FMainThread;
  clockid_t FMainClock = CLOCK_THREAD_CPUTIME_ID;
  std::thread FThread;
};

}  // namespace kromel::testing
