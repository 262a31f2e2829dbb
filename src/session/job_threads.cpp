/*
 * Runs handed-off jobs on kept threads that all feed from one queue under FLock. Start queues a
 * job and makes a thread only when the queued jobs outnumber the threads counted free. Each Serve
 * loop pops a job, runs Work, counts itself free again, then runs Then. The destructor sets FStop
 * and joins the threads; Serve returns only once the queue is empty, so jobs already queued still
 * run.
 */
#include "session/job_threads.h"

#include <utility>

namespace kromel {

TJobThreads::TJobThreads(int32_t Ready) {
  std::lock_guard<std::mutex> G(FLock);
  for (int32_t I = 0; I < Ready; ++I) {
    ++FFree;
    FThreads.emplace_back([this] { Serve(); });
  }
}

TJobThreads::~TJobThreads() {
  {
    std::lock_guard<std::mutex> G(FLock);
    FStop = true;
  }
  FWake.notify_all();
  for (std::thread& T : FThreads) T.join();
}

void TJobThreads::Start(std::function<void()> Work, std::function<void()> Then) {
  {
    std::lock_guard<std::mutex> G(FLock);
    FJobs.push_back({std::move(Work), std::move(Then)});
    if (size_t(FFree) < FJobs.size()) {
      ++FFree;
      FThreads.emplace_back([this] { Serve(); });
    }
  }
  FWake.notify_one();
}

int32_t TJobThreads::ThreadCount() const {
  std::lock_guard<std::mutex> G(FLock);
  return int32_t(FThreads.size());
}

void TJobThreads::Serve() {
  std::unique_lock<std::mutex> G(FLock);
  for (;;) {
    FWake.wait(G, [this] { return FStop || !FJobs.empty(); });
    if (FJobs.empty()) return;
    TJob Job = std::move(FJobs.front());
    FJobs.pop_front();
    --FFree;
    G.unlock();
    try {
      if (Job.Work) Job.Work();
    } catch (...) {
    }
    G.lock();
    // The thread is counted free before Then runs, so a Start called from Then finds it free and
    // makes no new thread.
    ++FFree;
    G.unlock();
    try {
      if (Job.Then) Job.Then();
    } catch (...) {
    }
    Job = {};
    G.lock();
  }
}

}  // namespace kromel
