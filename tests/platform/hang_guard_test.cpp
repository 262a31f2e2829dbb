/*
 * Tests TStallClock, which reports a stall only once more than the limit has passed since the
 * progress figure last changed, or since the first look when no figure is given. It also tests
 * WaitWhileMoving, which serves the caller's queue before each look and returns true once the work
 * reports done.
 */
#include "support/hang_guard.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kromel {
namespace {

using namespace std::chrono_literals;

struct TLook {
  std::chrono::seconds At;
  std::optional<int64_t> Progress;
  bool Stalled;
};

struct TStallCase {
  const char* Name;
  std::vector<TLook> Looks;
};

// Looks at given times (from the first) with the progress figure then seen;
// the limit is 120 s.
TEST(StallClock, OnlyAStretchWithoutProgressCountsAsAStall) {
  // A look exactly at the limit is not yet a stall. For instance, a figure last changed at 100 s
  // is still not stalled at 220 s but is stalled at 221 s.
  const TStallCase Cases[] = {
      {"no figure: the limit counts from the first look",
       {{0s, {}, false}, {100s, {}, false}, {120s, {}, false}, {121s, {}, true}}},
      {"a figure that keeps moving never stalls, however long the whole",
       {{0s, 1, false}, {100s, 2, false}, {200s, 3, false}, {300s, 4, false}, {1000s, 5, false}}},
      {"a figure standing still stalls a limit after its last change",
       {{0s, 1, false}, {100s, 2, false}, {200s, 2, false}, {220s, 2, false}, {221s, 2, true}}},
      {"a figure that moves back counts as progress",
       {{0s, 5, false}, {119s, 5, false}, {120s, 4, false}, {239s, 4, false}, {241s, 4, true}}},
  };
  for (const TStallCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    testing::TStallClock Clock(120s);
    const auto Start = std::chrono::steady_clock::time_point{} + 1000s;
    for (const TLook& L : C.Looks)
      EXPECT_EQ(Clock.Stalled(Start + L.At, L.Progress), L.Stalled) << "at " << L.At.count() << " s";
  }
}

TEST(StallClock, WaitsEndWhenTheWorkIsDone) {
  int Looks = 0, Served = 0;
  // The work reports done on the third look; the progress figure is the look count, so it moves on
  // every look.
  EXPECT_TRUE(testing::WaitWhileMoving([&] { return ++Looks == 3; }, [&] { return int64_t(Looks); },
                                       [&] { ++Served; }));
  EXPECT_EQ(Looks, 3);
  EXPECT_EQ(Served, 3) << "the caller's queue is served before each look";
}

}  // namespace
}  // namespace kromel
