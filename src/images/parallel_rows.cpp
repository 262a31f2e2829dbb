#include "images/parallel_rows.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kromel {

namespace {

// The bands of one call. Whoever comes first takes the next band: the
// calling thread does every band no helper has started, so it never waits
// for a helper that has not had a processor yet (on a loaded machine that
// wait was the window's).
struct TBands {
  const std::function<void(int32_t, int32_t)>* Body = nullptr;
  int32_t Rows = 0, Count = 0;
  std::atomic<int32_t> Next{0};
  std::mutex Lock;
  std::condition_variable AllDone;
  int32_t Done = 0;
  std::exception_ptr Error;

  void Run() {
    for (;;) {
      const int32_t B = Next.fetch_add(1);
      if (B >= Count) return;
      std::exception_ptr Failed;
      try {
        (*Body)(int32_t(int64_t(Rows) * B / Count), int32_t(int64_t(Rows) * (B + 1) / Count));
      } catch (...) {
        Failed = std::current_exception();
      }
      std::lock_guard<std::mutex> Guard(Lock);
      if (Failed && !Error) Error = Failed;
      if (++Done == Count) AllDone.notify_all();
    }
  }
};

// Helpers kept for the program's life, woken for each call. They never
// hold a caller up: a helper that wakes after the last band was taken finds
// nothing to do (and the call's state, which it holds, outlives the call).
class TRowHelpers {
 public:
  static TRowHelpers& Instance() {
    static TRowHelpers Helpers;
    return Helpers;
  }
  int32_t Count() const { return int32_t(FThreads.size()); }
  void Offer(const std::shared_ptr<TBands>& Bands, int32_t Wanted) {
    {
      std::lock_guard<std::mutex> Guard(FLock);
      FJob = Bands;
      FWanted = Wanted;
      ++FGeneration;
    }
    FWake.notify_all();
  }

 private:
  TRowHelpers() {
    const int32_t Cores = int32_t(std::max(1u, std::thread::hardware_concurrency()));
    for (int32_t I = 1; I < Cores; ++I) FThreads.emplace_back([this] { Loop(); });
  }
  ~TRowHelpers() {
    {
      std::lock_guard<std::mutex> Guard(FLock);
      FStop = true;
      FJob.reset();
    }
    FWake.notify_all();
    for (std::thread& T : FThreads) T.join();
  }
  void Loop() {
    uint64_t Seen = 0;
    for (;;) {
      std::shared_ptr<TBands> Job;
      {
        std::unique_lock<std::mutex> Lock(FLock);
        FWake.wait(Lock, [&] { return FStop || (FGeneration != Seen && FWanted > 0); });
        if (FStop) return;
        Seen = FGeneration;
        --FWanted;
        Job = FJob;
      }
      if (Job) Job->Run();
    }
  }

  std::mutex FLock;
  std::condition_variable FWake;
  std::shared_ptr<TBands> FJob;
  int32_t FWanted = 0;
  uint64_t FGeneration = 0;
  bool FStop = false;
  std::vector<std::thread> FThreads;
};

}  // namespace

void ForEachRowBand(int32_t Rows, int64_t Work, const std::function<void(int32_t, int32_t)>& Body) {
  if (Rows <= 0) return;
  constexpr int64_t WorkPerThread = 1 << 20;
  const int64_t Cores = std::max<int64_t>(1, std::thread::hardware_concurrency());
  const int32_t Threads = int32_t(std::clamp<int64_t>(Work / WorkPerThread, 1, std::min<int64_t>(Cores, Rows)));
  if (Threads == 1) {
    Body(0, Rows);
    return;
  }
  // A few bands per thread, so a helper that gets its processor late
  // leaves the rest to the others.
  auto Bands = std::make_shared<TBands>();
  Bands->Body = &Body;
  Bands->Rows = Rows;
  Bands->Count = int32_t(std::min<int64_t>(int64_t(Threads) * 4, Rows));
  TRowHelpers& Helpers = TRowHelpers::Instance();
  if (Helpers.Count() > 0) Helpers.Offer(Bands, Threads - 1);
  Bands->Run();
  std::unique_lock<std::mutex> Lock(Bands->Lock);
  Bands->AllDone.wait(Lock, [&] { return Bands->Done == Bands->Count; });
  if (Bands->Error) std::rethrow_exception(Bands->Error);
}

}  // namespace kromel
