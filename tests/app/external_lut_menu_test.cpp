// The external LUT commands from the window's menus on the photograph:
// compiling and swapping keep what the preview shows, each as one step.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "app/external_lut_shots.h"
#include "app/main_form_shell.h"
#include "support/test_support.h"
#include "app/menu_bar.h"
#include "app/test_photo.h"
#include "controls/switch_controls.h"
#include "engine/kromel_preset.h"
#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "platform/message_sink.h"
#include "session/session_presets.h"

namespace kromel {
namespace {

// A grade's commands and the LUT that starts them: none (-1) or the warm
// cube at a position.
struct TLutCase {
  const char* Name;
  int32_t CubeAt;  // -1: no cube
  std::vector<const char*> Actions;
};

class ExternalLutMenu : public testing::TPhotoWindowTest {
 protected:
  ExternalLutMenu() : TPhotoWindowTest("kromel_external_lut_menu") {}
  void SetUp() override {
    TPhotoWindowTest::SetUp();
    DefaultHeadlessSink().Clear();
  }
  static int32_t MaxDifference(const TImage32& A, const TImage32& B) {
    int32_t Max = A.Size == B.Size ? 0 : 999;
    for (int32_t I = 0; I < A.Size && I < B.Size; ++I) {
      const TBGRAPixel32 P = A.Pixels[I].BGRA, Q = B.Pixels[I].BGRA;
      Max = std::max({Max, std::abs(P.R - Q.R), std::abs(P.G - Q.G), std::abs(P.B - Q.B)});
    }
    return Max;
  }
  static std::string LastStep(TKromelMainForm& F) { return F.Presets().CurrentUndoList().GetUndoCaption(); }
  void KeepsTheSavedImage(const std::vector<TLutCase>& Cases);
};

TEST_F(ExternalLutMenu, CompileAndSwapFromTheMenusKeepThePreview) {
  auto F = Open();
  TKromelSession& S = F->Session();
  F->Presets().Apply("Grade", 0, [](TKromelPreset& P) {
    P.Basic->Exposure->SetValue(0.6f);
    P.Basic->Temperature->SetValue(0.65f);
    return true;
  });
  const TImage32 Before = Shown(*F);
  ASSERT_GT(Before.Size, 1000);
  // Nothing to smooth yet: refused before the dialog opens.
  QAction* Smooth = F->findChild<QAction*>("SmoothExtLUT1");
  ASSERT_NE(Smooth, nullptr);
  Smooth->trigger();
  ASSERT_EQ(DefaultHeadlessSink().Messages().size(), 1u);
  EXPECT_EQ(DefaultHeadlessSink().Messages()[0].rfind("You can not smooth External LUT because it is empty.", 0), 0u);
  DefaultHeadlessSink().Clear();

  QAction* Compile = F->findChild<QAction*>("CompileLUTandloaditasexternalLUT1andReset");
  ASSERT_NE(Compile, nullptr);
  Compile->trigger();
  const TKromelPreset& P = S.Preset();
  EXPECT_EQ(LastStep(*F), "Compile 3DLUT to external LUT");
  EXPECT_EQ(P.ExternalLUT->ExternalLUT->Name, "Compiled 3DLUT from Kromel");
  EXPECT_EQ(P.ExternalLUTPosition->Value, 0);
  EXPECT_NE(P.Basic->Exposure->Value, 0.6f);
  EXPECT_LE(MaxDifference(Before, Shown(*F)), 1);

  QAction* Swap = F->findChild<QAction*>("MenuEditSwitchcurrentandExtLut");
  ASSERT_NE(Swap, nullptr);
  EXPECT_EQ(Swap->shortcut(), QKeySequence("Ctrl+W"));
  Swap->trigger();
  EXPECT_EQ(LastStep(*F), "Swap current and external LUT");
  EXPECT_EQ(P.ExternalLUTPosition->Value, 3);
  EXPECT_EQ(P.Basic->Exposure->Value, 0.6f);
  EXPECT_LE(MaxDifference(Before, Shown(*F)), 1);
  EXPECT_TRUE(DefaultHeadlessSink().Messages().empty());

  QAction* Statistics = F->findChild<QAction*>("LUTStatistics1");
  ASSERT_NE(Statistics, nullptr);
  Statistics->trigger();
  ASSERT_EQ(DefaultHeadlessSink().Messages().size(), 1u);
  EXPECT_EQ(DefaultHeadlessSink().Messages()[0].rfind("LUT Name: Compiled 3DLUT from Kromel", 0), 0u);

  // The menus as the user sees them.
  QMenu* Edit = FindOrAddMenu(F->menuBar(), "&Edit");
  QMenu* Ext = FindOrAddSubmenu(Edit, "External LUT");
  emit Ext->aboutToShow();
  QAction* Delete = F->findChild<QAction*>("DeleteExternalLUTPreset1");
  ASSERT_NE(Delete, nullptr);
  EXPECT_TRUE(Delete->isVisible());
  for (auto [Menu, Name] : {std::pair{Edit, "edit"}, std::pair{Ext, "external_lut"}}) {
    Menu->adjustSize();
    testing::SaveScreenshot(*Menu, "external_lut_menu", Name);
  }
  testing::CloseWithoutPrompt(*F);
}

// Ctrl+Shift+F twice turns experimental mode on: the A/B grid fits from
// the external LUT show.
TEST_F(ExternalLutMenu, ExperimentalModeShowsTheGridFits) {
  auto F = Open();
  F->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(F.get()));
  QAction* Fits[2] = {F->findChild<QAction*>("ExtractABgridfromExtLUT1"),
                      F->findChild<QAction*>("ExtractRGBCurvesABgridfromExtLUT1")};
  for (QAction* A : Fits) {
    ASSERT_NE(A, nullptr);
    EXPECT_FALSE(A->isVisible());
  }
  for (int32_t K = 0; K < 2; ++K) QTest::keyClick(F.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(F->Shell().Keys.ExperimentalMode);
  for (QAction* A : Fits) EXPECT_TRUE(A->isVisible());
  testing::CloseWithoutPrompt(*F);
}

// The chords that turn experimental mode on show both fits in every menu
// that carries them: the Edit menu's and the panel's popup (the one the
// pages' menu button opens).
TEST_F(ExternalLutMenu, EveryChordOfExperimentalModeShowsTheFitsInBothMenus) {
  const struct {
    const char* Name;
    Qt::Key First, Second;
  } Cases[] = {{"F then F", Qt::Key_F, Qt::Key_F}, {"Q then Q", Qt::Key_Q, Qt::Key_Q}, {"W then F", Qt::Key_W, Qt::Key_F}};
  const QStringList Fits = {"Extract A/B grid from Ext. LUT", "Extract RGB Curves + A/B grid from Ext. LUT"};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto F = Open();
    F->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(F.get()));
    QMenu* Menus[2] = {FindOrAddSubmenu(FindOrAddMenu(F->menuBar(), "&Edit"), "External LUT"),
                       testing::ExternalLutViewOf(*F).PopupMenu()};
    // The shown fits of Menu, by their texts.
    auto Shown = [&](QMenu* Menu) {
      emit Menu->aboutToShow();
      QStringList Texts;
      for (QAction* A : Menu->actions())
        if (A->isVisible() && Fits.contains(A->text())) Texts << A->text();
      return Texts;
    };
    for (QMenu* Menu : Menus) EXPECT_TRUE(Shown(Menu).isEmpty());
    QTest::keyClick(F.get(), Case.First, Qt::ControlModifier | Qt::ShiftModifier);
    for (QMenu* Menu : Menus) EXPECT_TRUE(Shown(Menu).isEmpty());
    QTest::keyClick(F.get(), Case.Second, Qt::ControlModifier | Qt::ShiftModifier);
    for (QMenu* Menu : Menus) EXPECT_EQ(Shown(Menu), Fits) << Menu->objectName().toStdString();
    testing::CloseWithoutPrompt(*F);
  }
}

// Compiling and swapping twice, or extracting curves twice, on the
// photograph: the saved image stays within a code value of the one saved
// before, and of what ffmpeg's lut3d makes of the photograph through the
// cube exported afterwards.
void ExternalLutMenu::KeepsTheSavedImage(const std::vector<TLutCase>& Cases) {
  const std::string Cube = Dir.File("warm.cube");
  testing::WriteWarmCube(Cube);
  // 8-bit pictures as 16-bit, and the worst channel difference in 8-bit
  // code values (rounded).
  const auto Load = [](const std::string& File, TImage64& I) { return LoadImage64FromFile(I, File, false, 1.0f); };
  const auto Worst = [](const TImage64& A, const TImage64& B) {
    if (A.Width != B.Width || A.Height != B.Height) return 999;
    int W = 0;
    for (int32_t Y = 0; Y < A.Height; ++Y)
      for (int32_t X = 0; X < A.Width; ++X)
        for (const auto C : {&TPixel64::R, &TPixel64::G, &TPixel64::B})
          W = std::max(W, std::abs((int(A.Row(Y)[X].*C) + 128) / 257 - (int(B.Row(Y)[X].*C) + 128) / 257));
    return W;
  };
  for (const TLutCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto F = Open();
    TKromelSession& S = F->Session();
    // The cube at the size the saved image is rendered through.
    S.Preferences().AlwaysSave64 = true;
    if (Case.CubeAt >= 0) {
      testing::ExternalLutViewOf(*F).Model().LoadLutFile(Cube);
      ASSERT_EQ(S.Preset().ExternalLUT->ExternalLUT->Name, Cube);
      S.Controls.Get<TSwitchControl>("UtilityLUTModeComboBox")->SetSelectorPosition(Case.CubeAt);
      ASSERT_EQ(S.Preset().ExternalLUTPosition->Value, Case.CubeAt);
    }
    F->Presets().Apply("Grade", 0, [](TKromelPreset& P) {
      P.Basic->Temperature->SetValue(0.405f);
      P.Basic->Exposure->SetValue(0.3f);
      return true;
    });
    Settle(*F);
    ASSERT_TRUE(F->SaveImageAs(Dir.File("before.png")));
    for (const char* Name : Case.Actions) {
      QAction* A = F->findChild<QAction*>(Name);
      ASSERT_NE(A, nullptr) << Name;
      A->trigger();
    }
    Settle(*F);
    ASSERT_TRUE(F->SaveImageAs(Dir.File("after.png")));
    ASSERT_TRUE(F->ExportLut(Dir.File("after.cube")));
    const std::string Log = Dir.File("ffmpeg.txt");
    // ffmpeg gets the photograph as 16-bit: its own 8- to 16-bit conversion
    // is up to 0.8 code values off, which a grade's slope makes 2.
    TImage64 Source;
    ASSERT_TRUE(Load(Photo, Source));
    const std::string Photo16 = Dir.File("photo16.png");
    ASSERT_TRUE(SaveImage64ToFileNoProfile(Source, Photo16));
    ASSERT_EQ(testing::RunProgram({"ffmpeg", "-y", "-loglevel", "error", "-i", Photo16, "-vf",
                                   "format=rgb48,lut3d=file=" + Dir.File("after.cube") + ":interp=tetrahedral",
                                   "-pix_fmt", "rgb48be", Dir.File("ffmpeg.png")},
                                  Log),
              0)
        << testing::ReadText(Log);
    TImage64 Before, After, Theirs;
    ASSERT_TRUE(Load(Dir.File("before.png"), Before));
    ASSERT_TRUE(Load(Dir.File("after.png"), After));
    ASSERT_TRUE(Load(Dir.File("ffmpeg.png"), Theirs));
    EXPECT_LE(Worst(Before, After), 1);
    EXPECT_LE(Worst(After, Theirs), 1);
    // The grade is in the pictures compared.
    EXPECT_GT(Worst(Source, After), 10);
    testing::CloseWithoutPrompt(*F);
  }
}


TEST_F(ExternalLutMenu, SwapsAndExtractionsKeepTheSavedImageAndAgreeWithFfmpeg) {
  if (!testing::ProgramAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg not found";
  KeepsTheSavedImage({{"cube at input: compile, swap, swap", 0,
                       {"CompileLUTandloaditasexternalLUT1andReset", "MenuEditSwitchcurrentandExtLut",
                        "MenuEditSwitchcurrentandExtLut"}},
                      {"extract twice at output", 3, {"ExtractcurvefromExtLUT2", "ExtractcurvefromExtLUT2"}}});
}

// A grade alone compiled and swapped twice; curves extracted twice from a
// cube at the input, the white balance and exposure between it and them.
TEST_F(ExternalLutMenu, SwapsOfAGradeAndExtractionsAtTheInputKeepTheSavedImage) {
  if (!testing::ProgramAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg not found";
  KeepsTheSavedImage({{"compile, swap, swap", -1,
                       {"CompileLUTandloaditasexternalLUT1andReset", "MenuEditSwitchcurrentandExtLut",
                        "MenuEditSwitchcurrentandExtLut"}},
                      {"extract twice at input", 0, {"ExtractcurvefromExtLUT2", "ExtractcurvefromExtLUT2"}}});
}

}  // namespace
}  // namespace kromel
