// The external LUT commands from the window's menus on the photograph:
// compiling and swapping keep what the preview shows, each as one step.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "app/main_form_shell.h"
#include "app/menu_bar.h"
#include "app/test_photo.h"
#include "engine/kromel_preset.h"
#include "platform/message_sink.h"
#include "session/session_presets.h"

namespace kromel {
namespace {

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
  const TKromelPreset& P = *S.Preset;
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

}  // namespace
}  // namespace kromel
