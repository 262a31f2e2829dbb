// A worker thread that computes the latest of a stream of requests: a
// newer request abandons the one under way, and only the newest result is
// handed on, on the main thread. TResult carries a Generation field.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/main_thread.h"

namespace kromel {

template <class TInput, class TResult>
class TLatestJob {
 public:
  // False from Compute: abandoned or nothing to show.
  using TCompute = std::function<bool(const TInput&, TResult&, const std::function<bool()>& Abandoned)>;
  explicit TLatestJob(TCompute Compute) : FCompute(std::move(Compute)), FThread([this] { Run(); }) {}
  ~TLatestJob() {
    FAlive->store(false);
    {
      std::lock_guard<std::mutex> G(FLock);
      FStop = true;
    }
    FWake.notify_all();
    FThread.join();
  }
  TLatestJob(const TLatestJob&) = delete;
  TLatestJob& operator=(const TLatestJob&) = delete;

  // Hands Input to the worker; the result arrives through OnDone on the
  // main thread unless a newer request came first. Returns the request's
  // generation.
  uint64_t Request(TInput Input) {
    uint64_t Gen = 0;
    {
      // The generation goes with its input, so the worker never takes an
      // older input under a newer number.
      std::lock_guard<std::mutex> G(FLock);
      Gen = FLatest.fetch_add(1) + 1;
      FPending = std::move(Input);
      FPendingGen = Gen;
    }
    FWake.notify_all();
    return Gen;
  }
  // Main thread; set before the first request.
  std::function<void(const TResult&)> OnDone;
  // The generation of the latest request and of the last result handed on.
  uint64_t Latest() const { return FLatest.load(); }
  uint64_t Delivered() const { return FDelivered; }
  // Requests computed to the end and abandoned ones (any thread).
  uint64_t Finished() const { return FFinished.load(); }
  uint64_t Abandoned() const { return FAbandoned.load(); }

 private:
  void Run() {
    for (;;) {
      TInput In;
      uint64_t Gen = 0;
      {
        std::unique_lock<std::mutex> G(FLock);
        FWake.wait(G, [this] { return FStop || FPending.has_value(); });
        if (FStop) return;
        In = std::move(*FPending);
        FPending.reset();
        Gen = FPendingGen;
      }
      auto Result = std::make_shared<TResult>();
      Result->Generation = Gen;
      const auto Abandoned = [this, Gen] { return FLatest.load() != Gen || !FAlive->load(); };
      if (!FCompute(In, *Result, Abandoned) || Abandoned()) {
        FAbandoned.fetch_add(1);
        continue;
      }
      FFinished.fetch_add(1);
      std::shared_ptr<std::atomic<bool>> Alive = FAlive;
      PostToMainThread([this, Alive, Result] {
        if (!Alive->load() || Result->Generation != FLatest.load()) return;
        FDelivered = Result->Generation;
        if (OnDone) OnDone(*Result);
      });
    }
  }

  TCompute FCompute;
  std::mutex FLock;  // guards FPending, FPendingGen and FStop
  std::condition_variable FWake;
  std::optional<TInput> FPending;
  uint64_t FPendingGen = 0;
  bool FStop = false;
  std::atomic<uint64_t> FLatest{0}, FFinished{0}, FAbandoned{0};
  uint64_t FDelivered = 0;  // main thread
  // Outlives the worker's posted calls: they check it before touching us.
  std::shared_ptr<std::atomic<bool>> FAlive = std::make_shared<std::atomic<bool>>(true);
  std::thread FThread;
};

}  // namespace kromel
