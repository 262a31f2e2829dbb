/*
 * Checks that ReleaseInBackground destroys the handed-over objects on a thread other than the
 * caller's, in the order they were handed over, and that all are gone by the time
 * WaitForBackgroundReleases returns. TTracked writes its number and thread id into the shared log,
 * under the log's mutex, when destroyed.
 */
#include "platform/background_release.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kromel {
namespace {

// Records on which thread and in which order the objects were destroyed.
struct TLog {
  std::mutex Lock;
  std::vector<int> Order;
  std::vector<std::thread::id> Threads;
};

struct TTracked {
  TLog& Log;
  int Number;
  ~TTracked() {
    std::lock_guard<std::mutex> Guard(Log.Lock);
    Log.Order.push_back(Number);
    Log.Threads.push_back(std::this_thread::get_id());
  }
};

TEST(BackgroundRelease, ObjectsAreDestroyedInOrderOffTheCallersThread) {
  TLog Log;
  for (int I = 0; I < 50; ++I) ReleaseInBackground(std::unique_ptr<TTracked>(new TTracked{Log, I}));
  // An empty pointer is accepted and adds nothing to the log, which stays at 50 entries.
  ReleaseInBackground(std::unique_ptr<TTracked>());
  WaitForBackgroundReleases();
  std::lock_guard<std::mutex> Guard(Log.Lock);
  ASSERT_EQ(Log.Order.size(), 50u);
  for (int I = 0; I < 50; ++I) {
    EXPECT_EQ(Log.Order[size_t(I)], I);
    EXPECT_NE(Log.Threads[size_t(I)], std::this_thread::get_id());
  }
}

}  // namespace
}  // namespace kromel
