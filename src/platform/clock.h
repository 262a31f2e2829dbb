// Time for the classes that show something or give up after a delay. The
// program uses the steady clock; tests drive a manual clock instead of
// sleeping against deadlines.
#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace kromel {

class TClock {
public:
  using TTimePoint = std::chrono::steady_clock::time_point;
  virtual ~TClock() = default;
  virtual TTimePoint Now() const = 0;
  // Waits on Wake (Guard held) until Done holds or the clock reaches
  // Deadline; returns Done's last value. Done is checked first.
  virtual bool WaitUntil(std::condition_variable& Wake, std::unique_lock<std::mutex>& Guard,
                         TTimePoint Deadline, const std::function<bool()>& Done) = 0;
};

// The process's steady clock.
TClock& SteadyClock();

// A clock that moves only when told (tests). Its waits also wake on their
// condition variable, as with the steady clock.
class TManualClock : public TClock {
public:
  TTimePoint Now() const override;
  bool WaitUntil(std::condition_variable& Wake, std::unique_lock<std::mutex>& Guard,
                 TTimePoint Deadline, const std::function<bool()>& Done) override;
  // Moves the time on; waits whose deadline it reaches end.
  void Advance(std::chrono::milliseconds By);

private:
  mutable std::mutex FLock;
  TTimePoint FNow{};
};

}  // namespace kromel
