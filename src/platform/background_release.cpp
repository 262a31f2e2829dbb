/*
 * Frees handed-over objects, in the order given, on one worker thread that starts on first use.
 * Add queues under the lock and counts FAdded. Run frees outside the lock and counts FReleased,
 * and Wait compares the two counts. The function-local static's destructor stops and joins the
 * worker.
 */
#include "platform/background_release.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace kromel {

namespace {

class TReleaseThread {
 public:
  ~TReleaseThread() {
    {
      std::lock_guard<std::mutex> Lock(FLock);
      FStop = true;
    }
    FWake.notify_all();
    if (FThread.joinable()) FThread.join();
  }

  void Add(TReleasedObject Object) {
    std::unique_lock<std::mutex> Lock(FLock);
    // The worker starts on first use. Once stopping, or when the thread cannot be created, the
    // object is freed here on the caller's thread, outside the lock.
    if (!FThread.joinable() && !FStop) {
      try {
        FThread = std::thread([this] { Run(); });
      } catch (const std::system_error&) {
      }
    }
    if (!FThread.joinable()) {
      Lock.unlock();
      Object.reset();
      return;
    }
    try {
      FQueue.push_back(std::move(Object));
    } catch (...) {
      Lock.unlock();
      Object.reset();
      return;
    }
    ++FAdded;
    FWake.notify_all();
  }

  void Wait() {
    std::unique_lock<std::mutex> Lock(FLock);
    const uint64_t Target = FAdded;
    // Only objects queued before this call are awaited, and with no worker nothing is pending.
    FWake.wait(Lock, [&] { return FReleased >= Target || !FThread.joinable(); });
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> Lock(FLock);
    for (;;) {
      FWake.wait(Lock, [&] { return FStop || !FQueue.empty(); });
      // Reached only with FStop set and the queue empty, so the destructor's join waits for
      // everything already queued.
      if (FQueue.empty()) return;
      TReleasedObject Object = std::move(FQueue.front());
      FQueue.pop_front();
      Lock.unlock();
      Object.reset();
      Lock.lock();
      ++FReleased;
      FWake.notify_all();
    }
  }

  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<TReleasedObject> FQueue;
  std::thread FThread;
  uint64_t FAdded = 0, FReleased = 0;
  bool FStop = false;
};

TReleaseThread& ReleaseThread() {
  static TReleaseThread Thread;
  return Thread;
}

}  // namespace

void ReleaseInBackground(TReleasedObject Object) {
  if (Object != nullptr) ReleaseThread().Add(std::move(Object));
}

void WaitForBackgroundReleases() { ReleaseThread().Wait(); }

}  // namespace kromel
