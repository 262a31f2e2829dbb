// Threads kept for the jobs the main thread hands off: a job takes a kept
// thread that is free, and a new thread is made only when every kept one
// is busy (a job started while another's wait serves the window's events).
// The threads stay for the next jobs and are joined when the set goes.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kromel {

class TJobThreads {
 public:
  // Starts Ready threads at once, so that the first jobs make none.
  explicit TJobThreads(int32_t Ready = 1);
  // Waits for the jobs handed over, then joins the threads.
  ~TJobThreads();
  TJobThreads(const TJobThreads&) = delete;
  TJobThreads& operator=(const TJobThreads&) = delete;

  // Runs Work on a kept thread, then Then on the same thread once that
  // thread counts as free again (so a job started from Then's signal takes
  // it and makes none). What either throws is dropped.
  void Start(std::function<void()> Work, std::function<void()> Then = nullptr);
  // The threads made so far.
  int32_t ThreadCount() const;

 private:
  struct TJob {
    std::function<void()> Work, Then;
  };
  void Serve();

  mutable std::mutex FLock;
  std::condition_variable FWake;
  std::deque<TJob> FJobs;
  int32_t FFree = 0;  // threads waiting for a job or about to
  bool FStop = false;
  std::vector<std::thread> FThreads;
};

}  // namespace kromel
