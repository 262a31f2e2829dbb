// The About, What's New, history and image windows opened from the main
// window's menus on the photograph.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/modal_answers.h"
#include "app/window_opener.h"
#include "app/small_windows_shots.h"
#include "app/test_photo.h"
#include "engine/kromel_preset.h"

namespace kromel {
namespace {

using testing::WaitUntil;

// Each test runs on the photograph with its own settings.xml under the kromel_small_windows
// folder. The history test's reopened window reads that file.
class SmallWindows : public testing::TPhotoWindowTest {
 protected:
  SmallWindows() : TPhotoWindowTest("kromel_small_windows") {}
};

// Finds the action by object name among F's children and returns nullptr when there is none, which
// the tests assert against.
QAction* MenuItemNamed(TKromelMainForm& F, const char* Name) { return F.findChild<QAction*>(Name); }

TEST_F(SmallWindows, AboutShowsTheStatisticsSinceItWasLastShown) {
  auto F = Open();
  // Settling first finishes the calculations begun by opening, so no calculation falls between the
  // two About runs.
  Settle(*F);
  std::vector<std::string> Texts;
  // The callback runs once per Open, so Texts holds the label of each showing in order.
  F->Windows().RunModal = RunModalAs<TKromelAboutForm>([&](TKromelAboutForm& About) {
    EXPECT_EQ(About.windowTitle(), "Kromel Pro");
    Texts.push_back(About.AboutLabel->text().toStdString());
    // A click anywhere closes it.
    About.show();
    // A click at (10, 10) inside the form must hide it, which ends the modal run.
    testing::Click(About, QPoint(10, 10));
    EXPECT_FALSE(About.isVisible());
  });
  F->Windows().Open("About");
  F->Windows().Open("About");
  ASSERT_EQ(Texts.size(), 2u);
  for (const char* Line : {"Version: 1.52", "Memory usage: ", "History size: ", "Average Matching calc time: ",
                           "Last Color Chart matching time: "})
    EXPECT_NE(Texts[0].find(Line), std::string::npos) << Line;
  // No calculation in between: the second shows 0.00 ms.
  EXPECT_NE(Texts[1].find("Average 3DLUT calc time: 0.00 ms"), std::string::npos);
  testing::CloseWithoutPrompt(*F);
}

TEST_F(SmallWindows, WhatsNewShowsTheNotesFromTheStart) {
  auto F = Open();
  QAction* Item = MenuItemNamed(*F, "WhatsNew1");
  ASSERT_NE(Item, nullptr);
  bool Shown = false;
  F->Windows().RunModal = RunModalAs<TKromelWhatsNewForm>([&](TKromelWhatsNewForm& New) {
    Shown = true;
    EXPECT_EQ(New.windowTitle(), "What's New");
    const std::string Text = New.Memo1->toPlainText().toStdString();
    // An rfind at position 0 checks that the notes begin with "Version 1.52".
    EXPECT_EQ(Text.rfind("Version 1.52", 0), 0u);
    EXPECT_NE(Text.find("Version 1.44"), std::string::npos);
    New.show();
    // The close button sits 30 pixels above the bottom edge and the memo starts at the top.
    EXPECT_EQ(New.CloseButton->y(), New.height() - 30);
    EXPECT_EQ(New.Memo1->y(), 0);
    New.CloseButton->click();
    EXPECT_FALSE(New.isVisible());
  });
  Item->trigger();
  EXPECT_TRUE(Shown);
  // The release notes keep CRLF line ends.
  EXPECT_NE(ReleaseNotesText().find("\r\n"), std::string::npos);
}

TEST_F(SmallWindows, HistoryListsTheStepsAndGoesToOne) {
  auto F = Open();
  QAction* Item = MenuItemNamed(*F, "MenuWindowHistory");
  ASSERT_NE(Item, nullptr);
  EXPECT_EQ(Item->shortcut(), QKeySequence("Ctrl+H"));
  TSessionPresets& P = F->Presets();
  // Two steps after the opening one: Rows is at least 3, and the last two rows are these steps.
  for (const float V : {0.6f, 0.2f})
    ASSERT_TRUE(P.Apply(V > 0.5f ? "Raise exposure" : "Lower exposure", 1, [V](TKromelPreset& K) {
      K.Basic->Exposure->SetValue(V);
      return true;
    }));
  Item->trigger();
  TKromelHistoryForm* H = dynamic_cast<TKromelHistoryForm*>(F->Windows().Made("History"));
  ASSERT_NE(H, nullptr);
  EXPECT_TRUE(H->isVisible());
  EXPECT_EQ(H->windowTitle(), "History");
  QListWidget* List = H->HistoryListBox;
  const int Rows = List->count();
  ASSERT_GE(Rows, 3);
  EXPECT_EQ(List->item(Rows - 2)->text(), "Raise exposure");
  EXPECT_EQ(List->item(Rows - 1)->text(), "Lower exposure");
  EXPECT_EQ(List->currentRow(), Rows - 1);
  // A click on a row goes to that step.
  const QRect Row = List->visualItemRect(List->item(Rows - 2));
  // Clicking the centre of the "Raise exposure" row brings exposure back to 0.6 and makes that row
  // current. The row count stays the same, so the later step is kept.
  testing::Click(*List->viewport(), Row.center());
  EXPECT_FLOAT_EQ(F->Session().Preset().Basic->Exposure->Value, 0.6f);
  EXPECT_EQ(List->currentRow(), Rows - 2);
  EXPECT_EQ(List->count(), Rows);
  // A new edit shows at once; closing the window unticks the item.
  ASSERT_TRUE(P.Apply("Exposure again", 1, [](TKromelPreset& K) {
    K.Basic->Exposure->SetValue(0.3f);
    return true;
  }));
  EXPECT_EQ(List->item(List->count() - 1)->text(), "Exposure again");
  EXPECT_TRUE(H->close());
  EXPECT_FALSE(Item->isChecked());
  // Shown when the window closes: shown again at the next start.
  Item->trigger();
  testing::CloseWithoutPrompt(*F);
  F.reset();
  auto G = Open();
  EXPECT_TRUE(WaitUntil([&] { return dynamic_cast<TKromelHistoryForm*>(G->Windows().Made("History")) != nullptr && dynamic_cast<TKromelHistoryForm*>(G->Windows().Made("History"))->isVisible(); }));
  EXPECT_TRUE(MenuItemNamed(*G, "MenuWindowHistory")->isChecked());
  testing::CloseWithoutPrompt(*G);
}

TEST_F(SmallWindows, PicturesOfEveryWindow) {
  auto F = Open();
  testing::ShootSmallWindows(*F, "1x");
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel

namespace kromel {
namespace {

TEST_F(SmallWindows, TheAnalyzersSortStripIsAColourSource) {
  auto F = Open();
  TMainFormWiring& W = F->Wiring();
  TAnalyzerWindow& A = W.Analyzer();
  W.ShowAnalyzer(true);
  A.Switches[size_t(TAnalyzerView::ColorSort)]->setChecked(true);
  const int64_t Gen = A.ShownGeneration();
  A.SettingsChanged();
  // The strip can be clicked only after a generation newer than Gen has been shown and the sort
  // picture exists.
  ASSERT_TRUE(WaitUntil([&] { return A.ShownGeneration() > Gen && !A.ColorSortPicture().isNull(); }));
  QWidget* Strip = A.Panel(TAnalyzerView::ColorSort);
  const QPoint At(Strip->width() / 3, 10);
  // A press, move and release at one point with the left button picks the colour under it.
  testing::SendMouse(*Strip, QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton);
  testing::SendMouse(*Strip, QEvent::MouseMove, At, Qt::NoButton, Qt::LeftButton);
  testing::SendMouse(*Strip, QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton);
  // The picked colour is the strip's colour under the pointer.
  const QColor Shown = A.ColorSortPicture().pixelColor(At.x() * 256 / Strip->width(), 1);
  // PickerColor holds red in bits 16 to 23, green in bits 8 to 15 and blue in the low byte. Each
  // is compared with the picture's pixel.
  const uint32_t Picked = F->Root().Picker.PickerColor;
  EXPECT_EQ((Picked >> 16) & 255u, uint32_t(Shown.red()));
  EXPECT_EQ((Picked >> 8) & 255u, uint32_t(Shown.green()));
  EXPECT_EQ(Picked & 255u, uint32_t(Shown.blue()));
  // A right click sorts by the other key.
  const int32_t Key = F->Session().Analyzer.Settings().ColorSortKey;
  // A right press alone changes the session's ColorSortKey.
  testing::SendMouse(*Strip, QEvent::MouseButtonPress, At, Qt::RightButton, Qt::RightButton);
  EXPECT_NE(F->Session().Analyzer.Settings().ColorSortKey, Key);
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
