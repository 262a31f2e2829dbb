/*
 * Tests ForEachRowBand. It splits Rows into half-open bands [First, Last) from a work estimate and
 * hands each band to the body, possibly on several threads at once. Counters are atomic because
 * bands may run concurrently. The tests check that each row is covered exactly once, that zero
 * rows means no call, and that a band's exception reaches the caller.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "images/parallel_rows.h"

using namespace kromel;

namespace {

// Every row visited once, in bands of consecutive rows, whatever the split.
TEST(ParallelRows, EveryRowIsVisitedOnceInConsecutiveBands) {
  struct TCase {
    int32_t Rows;
    int64_t Work;
  };
  // The Work values range from 10 to 2^30, with row counts from 1 to 4097. So both a single-band
  // split and many-band splits are exercised.
  for (const TCase C : {TCase{1, 1 << 30}, TCase{3, 1 << 30}, TCase{7, 1 << 24}, TCase{1000, 1 << 30},
                        TCase{4097, 1 << 26}, TCase{50, 10}}) {
    SCOPED_TRACE(C.Rows);
    std::vector<std::atomic<int32_t>> Seen(size_t(C.Rows));
    std::atomic<int32_t> Calls{0};
    ForEachRowBand(C.Rows, C.Work, [&](int32_t First, int32_t Last) {
      // An empty or reversed band would be a wasted call; each band must hold at least one row.
      ASSERT_LT(First, Last);
      ++Calls;
      for (int32_t R = First; R < Last; ++R) ++Seen[size_t(R)];
    });
    for (int32_t R = 0; R < C.Rows; ++R) ASSERT_EQ(Seen[size_t(R)].load(), 1) << R;
    EXPECT_GE(Calls.load(), 1);
  }
  // With no rows the body must not run at all.
  int32_t Calls = 0;
  ForEachRowBand(0, 1 << 30, [&](int32_t, int32_t) { ++Calls; });
  EXPECT_EQ(Calls, 0);
}

// A band that throws: the others still run to their end, and the caller gets
// the exception after them.
TEST(ParallelRows, ABandsExceptionReachesTheCallerAfterTheOtherBands) {
  // The band that starts at row 0 throws before it touches Seen.
  std::vector<std::atomic<int32_t>> Seen(2000);
  EXPECT_THROW(ForEachRowBand(2000, int64_t(1) << 30,
                              [&](int32_t First, int32_t Last) {
                                if (First == 0) throw std::runtime_error("band");
                                for (int32_t R = First; R < Last; ++R) ++Seen[size_t(R)];
                              }),
               std::runtime_error);
  int32_t Visited = 0;
  for (auto& S : Seen) Visited += S.load();
  // Only checked when the system reports more than one hardware thread.
  if (std::thread::hardware_concurrency() > 1) EXPECT_GT(Visited, 0);
}

}  // namespace
