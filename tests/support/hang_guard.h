// Waits that only guard a test against a hang. They never fail because
// work is slow (a loaded machine, a sanitized build): only when the work
// stops moving for a long stretch, which no machine explains but a hang.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

namespace kromel::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KROMEL_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KROMEL_TEST_SANITIZED 1
#endif
#endif

// How many times slower than a plain build a sanitized one may run on a
// loaded machine.
inline int SanitizerSlowdown() {
#ifdef KROMEL_TEST_SANITIZED
  return 5;
#else
  return 1;
#endif
}

// The longest stretch without progress a wait accepts.
inline std::chrono::steady_clock::duration StallLimit() { return std::chrono::seconds(120) * SanitizerSlowdown(); }
// The same in milliseconds, for Qt's timers.
inline int StallLimitMs() {
  return int(std::chrono::duration_cast<std::chrono::milliseconds>(StallLimit()).count());
}

// Tells a stall from slow work: fed the time and the work's progress figure
// at each look, it says whether Limit has passed since the figure last
// changed (since the first look, when there is no figure).
class TStallClock {
 public:
  using TTime = std::chrono::steady_clock::time_point;
  explicit TStallClock(std::chrono::steady_clock::duration Limit = StallLimit()) : FLimit(Limit) {}

  bool Stalled(TTime Now, std::optional<int64_t> Progress = std::nullopt) {
    if (!FSince || Progress != FProgress) {
      FSince = Now;
      FProgress = Progress;
      return false;
    }
    return Now - *FSince > FLimit;
  }

 private:
  std::chrono::steady_clock::duration FLimit;
  std::optional<TTime> FSince;
  std::optional<int64_t> FProgress;
};

// A figure that changes as the work moves on (items done, a job's
// position); none where the work shows no progress.
using TProgressProbe = std::function<int64_t()>;

// Looks at Done every millisecond (calling Serve first, when given: the
// caller's queue of posted calls, its event loop) until it holds; false
// only when Progress stalls for StallLimit().
inline bool WaitWhileMoving(const std::function<bool()>& Done, const TProgressProbe& Progress = {},
                            const std::function<void()>& Serve = {}) {
  TStallClock Clock;
  for (;;) {
    if (Serve) Serve();
    if (Done()) return true;
    const std::optional<int64_t> Figure = Progress ? std::optional<int64_t>(Progress()) : std::nullopt;
    if (Clock.Stalled(std::chrono::steady_clock::now(), Figure)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace kromel::testing
