// Failing commands in a row, as the window and the command line run them:
// each gives one box with its own text only.
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <string>
#include <vector>

#include "foundation/error_sink.h"
#include "foundation/messages.h"
#include "platform/main_thread.h"
#include "platform/message_sink.h"
#include "session/headless_session.h"
#include "session/session_files.h"
#include "session_test_support.h"

namespace kromel {
namespace {

bool Mentions(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

class MessageCommandsTest : public session_test::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    ErrorMessageProc = &DebugShowMessage;
    session_test::BuildTestRoot(Root, File("settings.xml"));
    Root.Session->Show();
    // The window's loop: pictures decode and LUTs compile on other threads.
    Root.Session->WaitForJob = [](const std::function<bool()>& Done) { DrainMainThreadCallsUntil(Done); };
  }
  void TearDown() override {
    Root.Session->WaitForJob = nullptr;
    Root.Close();
    DrainMainThreadCalls();
    SessionTest::TearDown();
  }
  // A one-channel double picture, which is refused.
  std::string WriteDoubleTiff() {
    const std::string Name = File("double.tif");
    FIBITMAP* B = FreeImage_AllocateT(FIT_DOUBLE, 16, 8);
    EXPECT_TRUE(FreeImage_Save(FIF_TIFF, B, Name.c_str(), 0));
    FreeImage_Unload(B);
    return Name;
  }
  // The window's "Export LUT": the writer's reason, else its own text.
  void ExportLut(const std::string& FileName) {
    const TMessageCommand Command;
    const TMessageWatch Watch;
    if (!Root.Session->SaveLut(FileName)) Watch.ShowUnlessShown("Failed to export LUT to " + FileName);
  }
  void Open(const std::string& FileName) {
    const TMessageCommand Command;
    Root.Files->OpenFile(FileName);
  }

  TSessionRoot Root;
};

TEST_F(MessageCommandsTest, FailedCommandsInARowShowOnlyTheirOwnText) {
  const std::string Png = WriteDoubleTiff();
  // The folder cannot be made while a plain file holds its name.
  kromel::testing::WriteText(File("blocked"), "x");
  const std::string Cube = File("blocked") + "/look.cube";
  const std::string Cha = File("bad.cha");
  kromel::testing::WriteText(Cha, "not a mixer");

  Open(Png);
  ExportLut(Cube);
  Open(Cha);
  Open(Cha);
  const std::vector<std::string> Boxes = Messages();
  ASSERT_EQ(Boxes.size(), 4u) << ::testing::PrintToString(Boxes);
  EXPECT_TRUE(Mentions(Boxes[0], "Convert FreeBitmaptoImage64: Unsupported Image Bit Depth - 64")) << Boxes[0];
  EXPECT_TRUE(Mentions(Boxes[1], Cube)) << Boxes[1];
  EXPECT_FALSE(Mentions(Boxes[1], "FreeBitmaptoImage64")) << Boxes[1];
  EXPECT_TRUE(Mentions(Boxes[2], Cha)) << Boxes[2];
  EXPECT_FALSE(Mentions(Boxes[2], Cube)) << Boxes[2];
  EXPECT_EQ(Boxes[3], Boxes[2]);
}

// The command line in the window: each argument is a command of its own.
TEST_F(MessageCommandsTest, CommandLineArgumentsShowOneBoxEach) {
  const std::vector<std::string> Files = {File("bad.cha"), File("one.cube"), File("two.cube")};
  for (const std::string& F : Files) kromel::testing::WriteText(F, "not what it says\n");
  THeadlessSession Run(Root);
  ClearMessages();
  EXPECT_EQ(Run.RunOnShownRoot({"kromel", Files[0], "/action:LoadExtLut:" + Files[1],
                                "/action:LoadExtLut:" + Files[2]}),
            1);
  const std::vector<std::string> Boxes = Messages();
  ASSERT_EQ(Boxes.size(), Files.size()) << ::testing::PrintToString(Boxes);
  for (size_t I = 0; I < Files.size(); ++I)
    for (size_t J = 0; J < Files.size(); ++J)
      EXPECT_EQ(Mentions(Boxes[I], Files[J]), I == J) << Boxes[I];
}

}  // namespace
}  // namespace kromel
