// Edit > "Match colors to reference..." (Ctrl+M) in the main window: its
// checks (one box each, nothing opened), the dialog over the photograph
// with OK as one step and Cancel as the old grade, and the scripted
// action MATCHDIALOG.
#include <QApplication>
#include <QKeySequence>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/modal_answers.h"
#include "app/colour_match_shots.h"
#include "app/window_opener.h"
#include "audio/wave_record.h"
#include "widgets/wave_form_viewer.h"
#include "windows/wave_window.h"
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
  // Messages go to the headless sink with echo to standard error off, so each test can count and
  // read them, and the message state is cleared so counts start at zero; TearDown removes the sink
  // again while the fixture, which owns it, still exists.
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

// The action refuses in two ways, one message each: with no photograph, and then with a photograph
// but no reference. The second refusal opens no dialog, adds no undo step and leaves the preset's
// bytes unchanged.
TEST_F(ColourMatchWindow, ChecksShowOneBoxEachAndOpenNothing) {
  // Built directly with its own settings file, so no photograph is loaded when the action is first
  // triggered.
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
  // The second check runs only once the session names the photograph as its image.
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
  // Marked unmodified as each test here ends, so the form's end meets no unsaved change.
  F->Session().PresetUnmodified = true;
}

TEST_F(ColourMatchWindow, OkIsOneStepAndCancelTheOldGrade) {
  auto F = Open();
  testing::LoadCoolReference(*F, Dir);
  testing::ShootColourMatch(*F, "colour_match_window", "");
  // Checked after the shared OK run, which adds one step with the caption "Match colors to
  // reference". The dialog's "Show effect" switch moves the main window to the Before view, and OK
  // must restore the Result view.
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
  // Cancel makes the command return false, and the preset must match the earlier snapshot byte for
  // byte.
  EXPECT_FALSE(F->Commands().MatchColorsToReference());
  EXPECT_EQ(F->Presets().PresetBytes(), Before);
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps);
  EXPECT_EQ(F->ViewMode(), TViewMode::Result) << "\"Show effect\" off does not outlive the dialog";
  EXPECT_TRUE(Sink.Messages().empty());
  F->Session().PresetUnmodified = true;
}

// The reference is written before the run, and the handler checks that it is already loaded when
// the dialog shows. The dialog therefore opens only after both file arguments have loaded, and the
// run still exits with 0 after Cancel.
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
  // One form serves both languages. The language is switched before each showing, and English is
  // restored at the end.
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

// Each modifier double-click opens a wave window run through RunModal, which is replaced here to
// record the window's title and mono samples. The source plot gives the hue amounts unchanged. The
// reference hues picture, with Ctrl added, gives the saturations scaled by their largest absolute
// value, e.g. {0.2, -0.5} becomes {0.4, -1}. The reference plot gives its hue amounts.
TEST_F(ColourMatchWindow, ShiftAltDoubleClickPlotsADistributionInTheWaveWindow) {
  auto F = Open();
  testing::LoadCoolReference(*F, Dir);
  struct TPlot {
    std::string Caption;
    std::vector<float> Values;
  };
  std::vector<TPlot> Plots;
  F->Windows().RunModal = RunModalAs<TWaveWindowForm>([&](TWaveWindowForm& W) {
    const TWave* Wave = W.WaveFormViewer1->Wave();
    TPlot P{W.windowTitle().toStdString(), {}};
    if (Wave != nullptr && Wave->Mono.Data != nullptr)
      P.Values.assign(Wave->Mono.Data, Wave->Mono.Data + Wave->Mono.Count);
    Plots.push_back(std::move(P));
    // Only the first plot is shot, after pending events run so the window is painted.
    if (Plots.size() == 1) {
      QApplication::processEvents();
      testing::SaveScreenshot(W, "colour_match_window", "hue_amount_wave");
    }
    return true;
  });
  const auto Values = [](const TMatchSample& S) { return std::vector<float>(S.S.Data, S.S.Data + S.S.Count); };
  std::vector<float> SourceHue, ReferenceHue, ReferenceSat;
  // Starts true, so false proves the handler read the flag and no plain double-click toggled it.
  bool Toggled = true;
  testing::WhenShown<TColourMatchDialog>([&](TColourMatchDialog& D) {
    SourceHue = Values(D.Model.SourceProfile.Highlights.HueAmount);
    ReferenceHue = Values(D.Model.ReferenceProfile.Highlights.HueAmount);
    ReferenceSat = Values(D.Model.ReferenceProfile.Highlights.Saturation);
    const Qt::KeyboardModifiers ShiftAlt = Qt::ShiftModifier | Qt::AltModifier;
    QTest::mouseDClick(D.SourcePlot, Qt::LeftButton, ShiftAlt);
    QTest::mouseDClick(D.ReferenceHuesPicture, Qt::LeftButton, ShiftAlt | Qt::ControlModifier);
    QTest::mouseDClick(D.ReferencePlot, Qt::LeftButton, ShiftAlt);
    // The dialog's own buffers stay; the plain double-click's toggle did not run.
    EXPECT_EQ(Values(D.Model.ReferenceProfile.Highlights.Saturation), ReferenceSat);
    Toggled = D.Model.ShowMatchedSource;
    D.CancelButton->click();
  });
  F->Commands().MatchColorsToReference();
  // Restored so later modal runs are not intercepted.
  F->Windows().RunModal = nullptr;
  EXPECT_FALSE(Toggled);
  ASSERT_EQ(Plots.size(), 3u);
  EXPECT_EQ(Plots[0].Caption, "Hue amount distribution");
  EXPECT_EQ(Plots[0].Values, SourceHue);
  EXPECT_EQ(Plots[1].Caption, "Avg saturation distribution");
  ASSERT_EQ(Plots[1].Values.size(), ReferenceSat.size());
  float Largest = 0;
  for (float V : ReferenceSat) Largest = std::max(Largest, std::fabs(V));
  // A zero largest value would make the scaled comparison divide by zero.
  ASSERT_GT(Largest, 0.0f);
  for (size_t I = 0; I < ReferenceSat.size(); ++I) EXPECT_FLOAT_EQ(Plots[1].Values[I], ReferenceSat[I] / Largest) << I;
  EXPECT_EQ(Plots[2].Caption, "Hue amount distribution");
  EXPECT_EQ(Plots[2].Values, ReferenceHue);
  EXPECT_NE(SourceHue, ReferenceHue);
  // Each plot's window went with its run.
  EXPECT_EQ(F->Windows().Made("Wave"), nullptr);
  F->Session().PresetUnmodified = true;
}

}  // namespace
}  // namespace kromel
