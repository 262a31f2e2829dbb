// Edit > "Match colors to reference..." (Ctrl+M) in the main window: its
// checks (one box each, nothing opened), the dialog over the photograph
// with OK as one step and Cancel as the old grade, and the scripted
// action MATCHDIALOG.
#include <QApplication>
#include <QKeySequence>

#include "app/colour_match_shots.h"
#include "engine/kromel_preset.h"
#include "app/main_form_commands.h"
#include "foundation/messages.h"
#include "platform/message_sink.h"
#include "platform/prompt.h"
#include "platform/qt/qt_translate.h"

namespace kromel {
namespace {

class ColourMatchWindow : public testing::TPhotoWindowTest {
 protected:
  ColourMatchWindow() : TPhotoWindowTest("kromel_colour_match_window") {}
  void SetUp() override {
    TPhotoWindowTest::SetUp();
    Sink.EchoToStderr = false;
    SetMessageSink(&Sink);
    ResetMessageState();
  }
  void TearDown() override {
    SetMessageSink(nullptr);
    ResetMessageState();
  }
  THeadlessMessageSink Sink;
};

TEST_F(ColourMatchWindow, ChecksShowOneBoxEachAndOpenNothing) {
  auto F = testing::MakeMainForm(std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  F->show();
  QAction* Match = testing::MatchAction(*F);
  ASSERT_NE(Match, nullptr);
  EXPECT_EQ(Match->shortcut(), QKeySequence("Ctrl+M"));
  EXPECT_EQ(Match->text(), "Match colors to reference...");
  // No photograph.
  Match->trigger();
  ASSERT_EQ(Sink.Messages().size(), 1u);
  EXPECT_EQ(Sink.Messages()[0], "To use color match function, please load the image first.");
  // A photograph, no reference.
  F->OpenFiles({Photo});
  ASSERT_TRUE(testing::WaitUntil([&] { return F->Session().ImageFileName == Photo; }));
  const std::string Before = F->Presets().PresetBytes();
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  Match->trigger();
  ASSERT_EQ(Sink.Messages().size(), 2u);
  EXPECT_EQ(Sink.Messages()[1],
            "To match colors to the reference image, please load the reference image first.");
  EXPECT_EQ(TColourMatchDialog::Current(), nullptr);
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps);
  EXPECT_EQ(F->Presets().PresetBytes(), Before);
  F->Session().PresetUnmodified = true;
}

TEST_F(ColourMatchWindow, OkIsOneStepAndCancelTheOldGrade) {
  auto F = Open();
  testing::LoadCoolReference(*F, Dir);
  testing::ShootColourMatch(*F, "colour_match_window", "");
  EXPECT_EQ(F->ViewMode(), TViewMode::Result) << "the view as before the dialog";
  // Cancel: the grade exactly as it was, nothing recorded.
  const std::string Before = F->Presets().PresetBytes();
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  testing::WhenShown<TColourMatchDialog>([&](TColourMatchDialog& D) {
    D.Sliders[mcLuminance]->setValue(100);
    D.ShowEffectCheck->click();
    EXPECT_EQ(F->ViewMode(), TViewMode::Before);
    D.CancelButton->click();
  });
  EXPECT_FALSE(F->Commands().MatchColorsToReference());
  EXPECT_EQ(F->Presets().PresetBytes(), Before);
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps);
  EXPECT_EQ(F->ViewMode(), TViewMode::Result) << "\"Show effect\" off does not outlive the dialog";
  EXPECT_TRUE(Sink.Messages().empty());
  F->Session().PresetUnmodified = true;
}

TEST_F(ColourMatchWindow, TheScriptedActionOpensTheDialogAfterLoading) {
  auto F = Open();
  testing::WriteTestPhoto(Dir.File("reference.png"), {.Cool = true});
  bool Shown = false;
  testing::WhenShown<TColourMatchDialog>([&](TColourMatchDialog& D) {
    Shown = true;
    EXPECT_EQ(F->Root().Reference->FileName, Dir.File("reference.png"));
    D.CancelButton->click();
  });
  EXPECT_EQ(F->RunCommandLine({"kromel", Photo, Dir.File("reference.png"), "-ACTION:MATCHDIALOG"}), 0);
  EXPECT_TRUE(Shown);
  F->Session().PresetUnmodified = true;
}

TEST_F(ColourMatchWindow, FrenchAndRussian) {
  if (!std::filesystem::exists(std::string(KROMEL_LOCALE_DIR) + "/fr/LC_MESSAGES/kromel.mo"))
    GTEST_SKIP() << "no compiled catalogues (msgfmt missing)";
  auto F = Open();
  testing::LoadCoolReference(*F, Dir);
  for (const char* Language : {"FR", "RU"}) {
    ASSERT_TRUE(SwitchApplicationLanguage(Language));
    testing::WhenShown<TColourMatchDialog>([&](TColourMatchDialog& D) {
      D.Sliders[mcHue]->setValue(100);
      testing::SaveScreenshot(D, "colour_match_window", std::string("dialog_") + Language);
      D.CancelButton->click();
    });
    F->Commands().MatchColorsToReference();
  }
  SwitchApplicationLanguage("EN");
  F->Session().PresetUnmodified = true;
}

}  // namespace
}  // namespace kromel
