// The kept job threads, and the session's jobs on them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/main_thread.h"
#include "session/job_threads.h"
#include "session/lut_thumbnails.h"
#include "session/session_core.h"
#include "session_test_support.h"
#include "support/hang_guard.h"

namespace kromel {
namespace {

// The kernel's id of the calling thread: never one of a thread gone before.
pid_t KernelThreadId() { return gettid(); }

// Waits (bounded only against a hang) until Done.
bool WaitForJobEnd(const std::function<bool()>& Done) { return testing::WaitWhileMoving(Done); }

// Jobs one after another, each started as the one before signals its end
// (as RunJob does), make no thread beyond the first; a job that throws
// keeps its thread and still signals.
TEST(JobThreads, JobsOneAfterAnotherShareOneKeptThread) {
  TJobThreads Threads;
  EXPECT_EQ(Threads.ThreadCount(), 1);
  std::set<pid_t> Ran;
  for (int I = 0; I < 50; ++I) {
    SCOPED_TRACE(I);
    std::atomic<bool> Done{false};
    pid_t On = 0;
    Threads.Start(
        [&On, I] {
          On = KernelThreadId();
          if (I % 7 == 3) throw std::runtime_error("job failed");
        },
        [&Done] { Done = true; });
    ASSERT_TRUE(WaitForJobEnd([&] { return Done.load(); }));
    Ran.insert(On);
  }
  EXPECT_EQ(Threads.ThreadCount(), 1);
  ASSERT_EQ(Ran.size(), 1u);
  EXPECT_NE(*Ran.begin(), KernelThreadId());
}

// A job started while every kept thread is busy gets a thread of its own
// and ends before the held one; both threads are kept for what follows.
// Jobs still queued when the set goes are run before it is gone.
TEST(JobThreads, AJobBesideABusyOneGetsAThreadAndTheSetRunsAllItWasGiven) {
  std::atomic<int> Ran{0};
  {
    TJobThreads Threads(0);
    EXPECT_EQ(Threads.ThreadCount(), 0);
    std::mutex Lock;
    std::condition_variable Changed;
    bool Release = false;
    std::atomic<bool> HeldDone{false}, OtherDone{false};
    Threads.Start(
        [&] {
          std::unique_lock<std::mutex> G(Lock);
          Changed.wait(G, [&] { return Release; });
        },
        [&] { HeldDone = true; });
    Threads.Start([] {}, [&] { OtherDone = true; });
    ASSERT_TRUE(WaitForJobEnd([&] { return OtherDone.load(); }));
    EXPECT_FALSE(HeldDone.load());
    EXPECT_EQ(Threads.ThreadCount(), 2);
    {
      std::lock_guard<std::mutex> G(Lock);
      Release = true;
    }
    Changed.notify_all();
    ASSERT_TRUE(WaitForJobEnd([&] { return HeldDone.load(); }));
    for (int I = 0; I < 20; ++I) Threads.Start([&Ran] { ++Ran; });
  }
  EXPECT_EQ(Ran.load(), 20);
}

// The session's jobs, one after another and with a window's wait, all run
// off the main thread on one kept thread; a job that throws is reported.
TEST(SessionJobs, JobsOneAfterAnotherRunOnOneKeptThread) {
  TKromelSession S{nullptr, nullptr, 9};
  S.WaitForJob = [](const std::function<bool()>& Done) {
    while (!Done()) {
      DrainMainThreadCalls();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  S.WaitForShortJob = S.WaitForJob;
  std::set<pid_t> Ran;
  for (int I = 0; I < 20; ++I) {
    SCOPED_TRACE(I);
    const bool Throws = I % 5 == 2;
    const auto Work = [&Ran, Throws] {
      Ran.insert(KernelThreadId());
      if (Throws) throw std::runtime_error("job failed");
    };
    EXPECT_EQ(I % 2 == 0 ? S.RunJob(Work) : S.RunShortJob(Work), !Throws);
    EXPECT_FALSE(S.JobRunning());
  }
  ASSERT_EQ(Ran.size(), 1u);
  EXPECT_NE(*Ran.begin(), KernelThreadId());
}

// The thumbnail workers, whose first thread makes the others: each count
// answers every job of its generation on the main thread, and a set gone
// at once, while its threads are still being made, ends cleanly.
TEST(ThumbnailWorkers, EveryJobIsAnsweredAndASetGoneAtOnceEndsCleanly) {
  for (const int32_t Count : {1, 3, 16}) {
    SCOPED_TRACE(Count);
    for (int I = 0; I < 5; ++I) TThumbnailWorkers Gone(Count, nullptr);
    std::vector<std::string> Answered;
    TThumbnailWorkers Workers(Count, [&](const TThumbResult& R) { Answered.push_back(R.FileName); });
    EXPECT_EQ(Workers.Threads(), Count);
    Workers.SetGeneration(7);
    for (int J = 0; J < 40; ++J) {
      TThumbJob Job;
      Job.Index = J;
      Job.FileName = "/nonexistent/look" + std::to_string(J) + ".cube";
      Job.Generation = J % 4 == 3 ? 6 : 7;
      Workers.Add(std::move(Job));
    }
    ASSERT_TRUE(WaitForJobEnd([&] {
      DrainMainThreadCalls();
      return Workers.InFlight() == 0;
    }));
    EXPECT_EQ(Answered.size(), 30u);
  }
}

}  // namespace
}  // namespace kromel
