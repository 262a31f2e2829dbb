// The colour matching row over the root and the window opener alone, no
// main window made: the view the opener's host lends is read when the
// dialog opens, driven while it shows and put back after it.
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/test_photo.h"
#include "app/window_opener.h"
#include "app/window_start.h"
#include "platform/message_sink.h"
#include "session/session_reference.h"
#include "session/session_root.h"
#include "windows/colour_match_dialog.h"

namespace kromel {
namespace {

class MatchCommandWithoutForm : public testing::TPhotoWindowTest {
 protected:
  MatchCommandWithoutForm() : TPhotoWindowTest("kromel_match_command") {}
  void SetUp() override {
    TPhotoWindowTest::SetUp();
    Sink.EchoToStderr = false;
    SetMessageSink(&Sink);
    BuildWindowRoot(Root, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
    Root.Session->Show();
    Main = std::make_unique<QWidget>();
    Windows = new TWindowOpener(Root, *Main);  // a child of Main
    TWindowHost& View = Windows->Host();
    View.Mode = [this] { return Mode; };
    View.SetMode = [this](TViewMode M) {
      Mode = M;
      Calls.push_back("mode " + std::to_string(int(M)));
    };
    View.ShowReference = [this] { return Reference; };
    View.SetShowReference = [this](bool On) {
      Reference = On;
      Calls.push_back(On ? "reference on" : "reference off");
    };
    View.Compare = [this] { return IsCompareMode(Mode); };
    View.ViewRestored = [this] { Calls.push_back("restored"); };
  }
  void TearDown() override {
    Main.reset();
    Root.Close();
    SetMessageSink(nullptr);
  }
  THeadlessMessageSink Sink;
  TSessionRoot Root;
  std::unique_ptr<QWidget> Main;
  TWindowOpener* Windows = nullptr;
  TViewMode Mode = TViewMode::Before;
  bool Reference = true;
  std::vector<std::string> Calls;
};

TEST_F(MatchCommandWithoutForm, ARefusedOpeningTouchesNoView) {
  EXPECT_FALSE(Windows->Open("ColourMatch"));
  ASSERT_EQ(Sink.Messages().size(), 1u);
  EXPECT_TRUE(Calls.empty());
}

TEST_F(MatchCommandWithoutForm, TheDialogDrivesTheViewItWasGivenAndPutsItBack) {
  ASSERT_TRUE(Root.Session->LoadPicture(Photo, false, true, true));
  const std::string Ref = Dir.File("reference.png");
  testing::WriteTestPhoto(Ref, {.Cool = true});
  ASSERT_TRUE(Root.Reference->Load(Ref));
  std::vector<std::string> WhileShown;
  testing::WhenShown<TColourMatchDialog>([&](TColourMatchDialog& D) {
    WhileShown = Calls;
    D.CancelButton->click();
  });
  EXPECT_FALSE(Windows->Open("ColourMatch"));
  // The reference alone gives way to the graded picture first; afterwards
  // the mode and the tick as the dialog found them, then the menus and
  // caption follow.
  ASSERT_FALSE(WhileShown.empty());
  EXPECT_EQ(WhileShown.front(), "reference off");
  ASSERT_GE(Calls.size(), 3u);
  const std::vector<std::string> Last(Calls.end() - 3, Calls.end());
  EXPECT_EQ(Last, (std::vector<std::string>{"mode " + std::to_string(int(TViewMode::Before)), "reference off",
                                            "restored"}));
  EXPECT_EQ(Mode, TViewMode::Before);
  EXPECT_FALSE(Reference);
  EXPECT_TRUE(Sink.Messages().empty());
}

}  // namespace
}  // namespace kromel
