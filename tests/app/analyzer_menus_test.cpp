// The analyzer reached from the main window: a panel key brings the window
// up whichever way it switches its panel, and the analyzer's own menu offers
// the recent swatch files that open through the dispatcher.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>

#include "app/main_form.h"
#include "app/main_form_wiring.h"
#include "app/test_photo.h"
#include "windows/analyzer_window.h"

namespace kromel {
namespace {

class AnalyzerMenus : public testing::TPhotoWindowTest {
 protected:
  AnalyzerMenus() : TPhotoWindowTest("kromel_analyzer_menus") {}
};

TEST_F(AnalyzerMenus, PanelKeysShowTheHiddenAnalyzerWhetherTheyTurnThePanelOnOrOff) {
  auto F = Open();
  ASSERT_TRUE(testing::ActivateAndWait(*F));
  TAnalyzerWindow& A = F->Wiring().Analyzer();
  const struct {
    Qt::Key Key;
    QAbstractButton* Check;
  } Keys[] = {{Qt::Key_F9, A.WaveformCheck}, {Qt::Key_F10, A.VectorscopeCheck}, {Qt::Key_F11, A.AveragesCheck}};
  for (const auto& K : Keys)
    for (int Time = 0; Time < 2; ++Time) {  // once off, once on again
      F->Wiring().ShowAnalyzer(false);
      ASSERT_FALSE(A.isVisible());
      const bool Was = K.Check->isChecked();
      QTest::keyClick(F.get(), K.Key);
      EXPECT_TRUE(A.isVisible()) << K.Key << " " << Time;
      EXPECT_EQ(K.Check->isChecked(), !Was) << K.Key << " " << Time;
    }
  testing::CloseWithoutPrompt(*F);
}

TEST_F(AnalyzerMenus, ThePopupOffersTheRecentSwatchFiles) {
  auto F = Open();
  TAnalyzerWindow& A = F->Wiring().Analyzer();
  F->Wiring().ShowAnalyzer(true);
  F->Wiring().AddColorSwatch(0x3366CC, false);
  const std::string File = Dir.File("palette.aco");
  ASSERT_TRUE(A.SaveColorSwatches(File, true));
  A.ClearColorSwatches();
  auto* Item = A.PopupMenu->findChild<QAction*>("MenuAnalyzerRecentSwatchesfiles");
  ASSERT_NE(Item, nullptr);
  EXPECT_EQ(Item->text(), "Recent swatches files");
  QMenu* Recent = Item->menu();
  ASSERT_NE(Recent, nullptr);
  emit Recent->aboutToShow();
  ASSERT_FALSE(Recent->actions().isEmpty());
  EXPECT_EQ(Recent->actions()[0]->text().toStdString(), File);
  Recent->actions()[0]->trigger();
  EXPECT_EQ(A.Swatches.Items.size(), 1u);
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
