// One box per command: what a command raises is shown once, when it ends,
// and the next command starts empty.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/error_sink.h"
#include "foundation/messages.h"
#include "platform/main_thread.h"
#include "platform/message_sink.h"
#include "platform/prompt.h"
#include "support/test_support.h"

namespace kromel {
namespace {

using Boxes = std::vector<std::string>;

class MessageCommand : public testing::TCaptureTest {
protected:
  void SetUp() override {
    TCaptureTest::SetUp();
    ErrorMessageProc = &DebugShowMessage;
    DefaultHeadlessPrompt().Clear();
  }
  void TearDown() override {
    DrainMainThreadCalls();
    TCaptureTest::TearDown();
  }
};

// Reports Text from a worker thread the way a job does, the main thread
// serving the worker's blocking call meanwhile.
void FromWorker(const std::function<void()>& Report) {
  std::atomic<bool> Done{false};
  std::thread T([&] {
    Report();
    Done = true;
    WakeMainThreadWaiter();
  });
  DrainMainThreadCallsUntil([&] { return Done.load(); });
  T.join();
}

void RaiseFromWorker(const std::string& Text) {
  FromWorker([Text] { ErrorMessageProc(Text); });
}

// What one command raises, however many layers report it, is one box.
TEST_F(MessageCommand, OneCommandShowsOneBoxWithEachLineOnce) {
  const struct {
    const char* Name;
    std::function<void()> Raise;
    Boxes Expected;
  } Cases[] = {
      {"nothing", [] {}, {}},
      {"the same text from two layers",
       [] {
         ErrorMessageProc("Failed to load file: a.png");
         PlatformShowMessage("Failed to load file: a.png");
       },
       {"Failed to load file: a.png"}},
      {"a worker's reason, then the command's own",
       [] {
         RaiseFromWorker("Convert FreeBitmaptoImage64: Unsupported Image Bit Depth - 4");
         PlatformShowMessage("Can't load file a.png");
       },
       {"Convert FreeBitmaptoImage64: Unsupported Image Bit Depth - 4\nCan't load file a.png"}},
      {"two worker reports, the pending text growing",
       [] {
         RaiseFromWorker("first");
         RaiseFromWorker("second");
       },
       {"first\nsecond"}},
      {"accumulating reports on the main thread",
       [] {
         AppendAndShowMessages("Incorrect file size: a.cha");
         AppendAndShowMessages("Failed to load preset: a.cha");
       },
       {"Incorrect file size: a.cha\nFailed to load preset: a.cha"}},
      {"a text posted from a worker, not yet served when the command ends",
       [] {
         std::thread T([] { PlatformShowMessage("late"); });
         T.join();
       },
       {"late"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Sink.Clear();
    {
      const TMessageCommand Command;
      C.Raise();
      EXPECT_TRUE(Messages().empty()) << "shown before the command ended";
    }
    EXPECT_EQ(Messages(), C.Expected);
  }
}

// Two failing commands in a row: each box holds its own text only.
TEST_F(MessageCommand, EachCommandStartsEmpty) {
  for (const char* Text : {"Convert FreeBitmaptoImage64: bad depth", "Failed to export LUT to x.cube"}) {
    const TMessageCommand Command;
    RaiseFromWorker(Text);
  }
  for (int I = 0; I < 2; ++I) {
    const TMessageCommand Command;
    AppendAndShowMessages("Incorrect file size: a.cha");
  }
  EXPECT_EQ(Messages(), (Boxes{"Convert FreeBitmaptoImage64: bad depth", "Failed to export LUT to x.cube",
                               "Incorrect file size: a.cha", "Incorrect file size: a.cha"}));
}

// A command run inside another (a dialog's button during a menu command)
// shows its own box when it ends; a question first shows what was raised
// before it.
TEST_F(MessageCommand, InnerCommandsAndQuestionsShowInOrder) {
  {
    const TMessageCommand Outer;
    PlatformShowMessage("A");
    {
      const TMessageCommand Inner;
      PlatformShowMessage("B");
    }
    EXPECT_EQ(Messages(), Boxes{"B"});
    PlatformShowMessage("C");
    EXPECT_FALSE(PlatformAskOkCancel("Title", "Go on?"));
    EXPECT_EQ(Messages(), (Boxes{"B", "A\nC"}));
    EXPECT_EQ(DefaultHeadlessPrompt().Questions().size(), 1u);
    PlatformShowMessage("D");
  }
  EXPECT_EQ(Messages(), (Boxes{"B", "A\nC", "D"}));
  // Outside any command a message shows at once.
  PlatformShowMessage("E");
  EXPECT_EQ(Messages().back(), "E");
}

// A job's worker reports while the window serves events for it; a handler
// that runs meanwhile is a command of its own, but the worker's texts, posted
// or waited on, belong to the command that started the job.
TEST_F(MessageCommand, AWorkersTextsStayWithTheCommandThatStartedItsJob) {
  {
    const TMessageCommand Load;
    std::atomic<bool> Done{false};
    std::thread Worker([&] {
      ErrorMessageProc("Convert FreeBitmaptoImage64: bad depth");
      PlatformShowMessage("Can't load file a.png");
      Done = true;
      WakeMainThreadWaiter();
    });
    while (!Done.load()) {
      // A timer's handler, run while the job's events are served.
      const TMessageCommand Tick;
      DrainMainThreadCalls();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Worker.join();
    DrainMainThreadCalls();
    EXPECT_TRUE(Messages().empty());
  }
  EXPECT_EQ(Messages(), Boxes{"Convert FreeBitmaptoImage64: bad depth\nCan't load file a.png"});
}

// At most 10 reports reach the user in a run, over any number of commands.
TEST_F(MessageCommand, TenReportsAtMostPerRun) {
  for (int I = 0; I < 12; ++I) {
    const TMessageCommand Command;
    RaiseFromWorker("failure " + std::to_string(I));
  }
  ASSERT_EQ(Messages().size(), 10u);
  EXPECT_EQ(Messages()[9], "failure 9");
  EXPECT_EQ(ShownMessageCount(), 10);
}

}  // namespace
}  // namespace kromel
