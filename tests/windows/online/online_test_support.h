// The loopback library shared by a test program's suites, a clock that
// moves a fixed step at every look (so timeouts end after a known number of
// polls, whatever the machine's load) and helpers for the main-thread queue
// and the headless message sink.
#pragma once
#include <gtest/gtest.h>

#include <mutex>

#include "platform/main_thread.h"
#include "platform/message_sink.h"
#include "windows/online/http_requests.h"
#include "windows/online/loopback_server.h"

namespace kromel::test {

inline constexpr const char* LoopbackKey =
    "Q2xpZW50S2V5Rm9yVGhlTG9vcGJhY2tMaWJyYXJ5T2ZUaGVUZXN0c0FuZE5vdGhpbmdFbHNlMTIzNDU2Nzg5";

// One server for the whole test program, started on first use and stopped
// at the program's end.
struct TSharedLibrary {
  TLoopbackLibrary Library;
  std::string Error;
  TSharedLibrary() : Error(Library.Start(LoopbackKey)) {}
};
inline TSharedLibrary& Shared() {
  static TSharedLibrary S;
  return S;
}
inline TLoopbackLibrary* SharedLibrary() { return Shared().Error.empty() ? &Shared().Library : nullptr; }
inline const std::string& SharedLibraryError() { return Shared().Error; }

// Every look at the clock moves it on by Step, once Gate(try number, from
// 1) allows (a try's time runs only once the server has its request, so a
// busy machine cannot end a try before it was sent); a sleep moves it by
// its length. Records the looks and the sleeps.
class TStepTimer : public THttpTimer {
 public:
  explicit TStepTimer(std::function<bool(int)> Gate = {}, std::chrono::milliseconds Step = std::chrono::milliseconds(100),
                      std::chrono::milliseconds Poll = std::chrono::milliseconds(1))
      : FGate(std::move(Gate)), FStep(Step), FPoll(Poll) {}
  TTimePoint Now() const override {
    std::lock_guard<std::mutex> G(FLock);
    const TTimePoint T = FNow;
    if (!FGate || FGate(int(FSleeps.size()) + 1)) FNow += FStep;
    FLooks.push_back(Ms(T));
    return T;
  }
  bool Sleep(std::chrono::milliseconds D, const TStop& Stop) override {
    std::lock_guard<std::mutex> G(FLock);
    FSleeps.push_back(D.count());
    FBreaks.push_back(FLooks.size());
    FNow += D;
    return !(Stop && Stop());
  }
  std::chrono::milliseconds PollInterval() const override { return FPoll; }
  std::vector<int64_t> Sleeps() const {
    std::lock_guard<std::mutex> G(FLock);
    return FSleeps;
  }
  // The clock's span over each stretch of looks between sleeps.
  std::vector<int64_t> Spans() const {
    std::lock_guard<std::mutex> G(FLock);
    std::vector<int64_t> Out;
    std::size_t Begin = 0;
    std::vector<std::size_t> Ends = FBreaks;
    Ends.push_back(FLooks.size());
    for (std::size_t End : Ends) {
      if (End > Begin) Out.push_back(FLooks[End - 1] - FLooks[Begin]);
      Begin = End;
    }
    return Out;
  }

 private:
  static int64_t Ms(TTimePoint T) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(T.time_since_epoch()).count();
  }
  std::function<bool(int)> FGate;
  std::chrono::milliseconds FStep;
  std::chrono::milliseconds FPoll;
  mutable std::mutex FLock;
  mutable TTimePoint FNow{};
  mutable std::vector<int64_t> FLooks;
  std::vector<int64_t> FSleeps;
  std::vector<std::size_t> FBreaks;
};

// The steady clock without the sleeps between tries (recorded instead).
class TNoSleepTimer : public THttpTimer {
 public:
  // Its clock moves only by the sleeps asked of it: however slowly a loaded
  // machine serves a reply, no try runs out of time and none is repeated.
  TTimePoint Now() const override {
    std::lock_guard<std::mutex> G(FLock);
    return TTimePoint{} + FSlept;
  }
  bool Sleep(std::chrono::milliseconds D, const TStop& Stop) override {
    std::lock_guard<std::mutex> G(FLock);
    FSleeps.push_back(D.count());
    FSlept += D;
    return !(Stop && Stop());
  }
  std::vector<int64_t> Sleeps() const {
    std::lock_guard<std::mutex> G(FLock);
    return FSleeps;
  }

 private:
  mutable std::mutex FLock;
  std::vector<int64_t> FSleeps;
  std::chrono::milliseconds FSlept{0};
};

// Messages shown through the default headless sink during a test.
class TMessageLog {
 public:
  TMessageLog() {
    SetMessageSink(nullptr);
    DefaultHeadlessSink().EchoToStderr = false;
    DefaultHeadlessSink().Clear();
  }
  ~TMessageLog() {
    DrainMainThreadCalls();
    DefaultHeadlessSink().Clear();
    DefaultHeadlessSink().EchoToStderr = true;
  }
  std::vector<std::string> Texts() {
    DrainMainThreadCalls();
    return DefaultHeadlessSink().Messages();
  }
};

// Serves the main-thread queue until Done (a bound of 20 s against a hang;
// no test measures time with it).
inline bool ServeUntil(const std::function<bool()>& Done) {
  for (int I = 0; I < 20000; ++I) {
    DrainMainThreadCalls();
    if (Done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Threads of this process.
inline int ProcessThreads() {
  int Count = 0;
  std::error_code E;
  for (const auto& Entry : std::filesystem::directory_iterator("/proc/self/task", E)) {
    (void)Entry;
    ++Count;
  }
  return Count;
}

#define KROMEL_NEED_LIBRARY(L)                                               \
  TLoopbackLibrary* L = SharedLibrary();                                     \
  if (L == nullptr) GTEST_SKIP() << "no loopback server: " << SharedLibraryError(); \
  L->SetBehaviour(nlohmann::json::object());                                 \
  L->ClearRequests()

}  // namespace kromel::test
