#include "platform/clock.h"

namespace kromel {

namespace {

class TSteadyClock : public TClock {
public:
  TTimePoint Now() const override { return std::chrono::steady_clock::now(); }
  bool WaitUntil(std::condition_variable& Wake, std::unique_lock<std::mutex>& Guard,
                 TTimePoint Deadline, const std::function<bool()>& Done) override {
    return Wake.wait_until(Guard, Deadline, Done);
  }
};

// How often a wait on the manual clock looks at the time again.
constexpr auto ManualRecheck = std::chrono::milliseconds(1);

}  // namespace

TClock& SteadyClock() {
  static TSteadyClock Clock;
  return Clock;
}

TClock::TTimePoint TManualClock::Now() const {
  std::lock_guard<std::mutex> Guard(FLock);
  return FNow;
}

bool TManualClock::WaitUntil(std::condition_variable& Wake, std::unique_lock<std::mutex>& Guard,
                             TTimePoint Deadline, const std::function<bool()>& Done) {
  for (;;) {
    if (Done()) return true;
    if (Now() >= Deadline) return false;
    // Advance does not know the waiter's condition variable: look again soon.
    Wake.wait_for(Guard, ManualRecheck);
  }
}

void TManualClock::Advance(std::chrono::milliseconds By) {
  std::lock_guard<std::mutex> Guard(FLock);
  FNow += By;
}

}  // namespace kromel
