// The grid pages in the window: Pin All on the A/B, C/L and 2D pages is
// one step with its own caption, and its button and menu items follow the
// model through undo and redo; the value box shows its whole title.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>

#include "app/ab_grid_shots.h"
#include "app/pages/cl_grid_view.h"
#include "app/pages/curves2d_view.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/cl_grid_page.h"
#include "session/pages/curves2d_page.h"
#include "app/pages/value_dialog.h"
#include "app/test_photo.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "session/session_presets.h"
#include "session/session_root.h"
#include "support/qt_test_support.h"

namespace kromel {
namespace {

// Drops mnemonic ampersands so "&Edit" compares equal to "Edit".
QString Plain(QString Text) { return Text.remove('&'); }

// The items called Text in the menu bar's menu Menu (any depth).
std::vector<QAction*> MenuItems(QMenu& Menu, const QString& Text) {
  // Submenus are searched recursively; a submenu's own entry is never a match, only plain items
  // are.
  std::vector<QAction*> Found;
  for (QAction* A : Menu.actions()) {
    if (A->menu() != nullptr) {
      const std::vector<QAction*> Inner = MenuItems(*A->menu(), Text);
      Found.insert(Found.end(), Inner.begin(), Inner.end());
    } else if (Plain(A->text()) == Text) {
      Found.push_back(A);
    }
  }
  return Found;
}

// Gives null when no top-level menu has this title once ampersands are removed.
QMenu* BarMenu(TKromelMainForm& F, const QString& Title) {
  for (QAction* A : F.menuBar()->actions())
    if (A->menu() != nullptr && Plain(A->text()) == Title) return A->menu();
  return nullptr;
}

// findChildren searches the whole widget tree under Page, and the first button of type TButton
// whose text matches is returned.
template <class TButton>
TButton* ButtonOn(QWidget& Page, const QString& Text) {
  for (TButton* B : Page.findChildren<TButton*>())
    if (Plain(B->text()) == Text) return B;
  return nullptr;
}

class GridPagesPin : public testing::TPhotoWindowTest {
 protected:
  GridPagesPin() : TPhotoWindowTest("kromel_grid_pages_pin") {}
  // Puts English back, since the value box test switches the application language.
  void TearDown() override { SwitchApplicationLanguage("EN"); }
};

// One click on each page's Pin All: one step of the page's caption, the
// button and the menu items checked; undo unchecks them all, redo checks
// them again, and the grids are pinned exactly when they say so.
TEST_F(GridPagesPin, PinAllIsOneStepAndItsButtonAndItemsFollowUndoAndRedo) {
  auto F = Open();
  TSessionPresets& P = *F->Root().Presets;
  // The lookups are functions because the buttons and items are fetched only after the case's page
  // has been selected.
  struct TCase {
    TPageId Page;
    const char* Step;
    std::function<QAbstractButton*()> Button;
    std::function<std::vector<QAction*>()> Items;
    std::function<bool()> Pinned;
  };
  TABGridView& AB = testing::ABGridViewOf(*F);
  auto& CL = *dynamic_cast<TCLGridView*>(F->PageView(TCLGridPage::Id));
  QWidget& TwoD = *F->PageView(TCurves2DPage::Id);
  const TCase Cases[] = {
      {TABGridPage::Id, "Turn Pin All On", [&] { return ButtonOn<QToolButton>(AB, "Pin All"); },
       [&] {
         // The A/B case collects its Pin All items from both the Edit menu and the A/B grid menu.
         std::vector<QAction*> Items = MenuItems(*BarMenu(*F, "Edit"), "Pin All");
         const std::vector<QAction*> Grid = MenuItems(*BarMenu(*F, "A/B grid"), "Pin All");
         Items.insert(Items.end(), Grid.begin(), Grid.end());
         return Items;
       },
       [&] { return AB.Page().Grid(0).AllPinned && AB.Page().Grid(1).AllPinned; }},
      {TCLGridPage::Id, "Set C/L Pin All", [&] { return CL.findChild<QToolButton*>("GridCLPinAllButton"); },
       [&] {
         // The C/L case collects them from the page's popup menu and the C/L grid menu.
         std::vector<QAction*> Items = MenuItems(CL.PopupMenu(), "Pin All");
         const std::vector<QAction*> Bar = MenuItems(*BarMenu(*F, "C/L grid"), "Pin All");
         Items.insert(Items.end(), Bar.begin(), Bar.end());
         return Items;
       },
       [&] {
         const TKromelPreset& Pr = F->Session().Preset();
         return Pr.CLGrid->AL->Grid.AllPinned && Pr.CLGrid->BL->Grid.AllPinned;
       }},
      {TCurves2DPage::Id, "2D curves Pin All", [&] { return ButtonOn<QCheckBox>(TwoD, "Pin all"); },
       [] { return std::vector<QAction*>{}; },
       [&] {
         // The 2D grids count as pinned only when all three are.
         const TCurves2DPage& Page = static_cast<TCurves2DView&>(TwoD).Page();
         for (int32_t B = 0; B < 3; ++B)
           if (!Page.Grid(B).AllPinned) return false;
         return true;
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Step);
    F->SelectPage(C.Page);
    // Selecting the page must be processed before its button is looked up and clicked.
    QApplication::processEvents();
    QAbstractButton* Button = C.Button();
    ASSERT_NE(Button, nullptr);
    const std::vector<QAction*> Items = C.Items();
    for (QAction* A : Items) EXPECT_TRUE(A->isCheckable());
    // Checks that the button, every item and the model all agree on On.
    auto Shows = [&](bool On) {
      QApplication::processEvents();
      EXPECT_EQ(Button->isChecked(), On);
      for (QAction* A : Items) EXPECT_EQ(A->isChecked(), On) << Plain(A->text()).toStdString();
      EXPECT_EQ(C.Pinned(), On);
    };
    Shows(false);
    const int32_t Steps = P.CurrentUndoList().Count();
    Button->click();
    EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 1);
    // The page's step text need only appear within the caption, not equal it.
    EXPECT_EQ(P.UndoCaption.find(C.Step) != std::string::npos, true) << P.UndoCaption;
    Shows(true);
    F->Undo();
    Shows(false);
    F->Redo();
    Shows(true);
    // Off again through the menu where there is one.
    if (!Items.empty()) {
      Items.back()->trigger();
      Shows(false);
      F->Undo();
      Shows(true);
      F->Redo();
    } else {
      Button->click();
    }
    Shows(false);
  }
  // The clicks left the preset changed; it is marked unmodified before the window goes.
  F->Session().PresetUnmodified = true;
}

// The value box is wide enough for its title in each language.
TEST_F(GridPagesPin, TheValueBoxShowsItsWholeTitle) {
  auto F = Open();
  // Without compiled catalogues FR and RU cannot be shown, so the test is skipped.
  if (!std::filesystem::exists(std::string(KROMEL_LOCALE_DIR) + "/fr/LC_MESSAGES/kromel.mo"))
    GTEST_SKIP() << "no compiled catalogues (msgfmt missing)";
  for (const std::string Code : {"EN", "FR", "RU"}) {
    // English has no catalogue of its own.
    EXPECT_EQ(SwitchApplicationLanguage(Code), Code != "EN");
    // N_ only marks the titles; _ translates each one under the language just switched to.
    for (const char* Title : {N_("Enter Hue Value"), N_("Enter Saturation Value"), N_("Enter Lum Value")}) {
      const std::string Text = _(Title);
      SCOPED_TRACE(Code + " " + Text);
      int Width = 0, Needed = 0, Label = 0;
      QString Shown;
      // The handler is registered before AskValueText below opens the dialog, so it runs while the
      // dialog is open.
      testing::WhenShown<QDialog>([&](QDialog& Box) {
        QDialog* D = &Box;
        Width = D->width();
        Needed = ValueDialogWidth(*D, Text);
        if (auto* Prompt = D->findChild<QLabel*>()) {
          Label = D->fontMetrics().horizontalAdvance(Prompt->text());
          EXPECT_EQ(Prompt->text().toStdString(), Text);
        }
        if (auto* Edit = D->findChild<QLineEdit*>()) EXPECT_EQ(Edit->text().toStdString(), "12.50");
        Shown = D->windowTitle();
        // Title[6] is the letter after "Enter " in the English title (H, S or L), which keeps the
        // screenshot names apart.
        testing::SaveScreenshot(*D, "grid_pages", "value_box_" + Code + "_" + std::string(1, Title[6]));
        // Rejecting makes AskValueText return false and leaves Value as it was.
        D->reject();
      });
      std::string Value = "12.50";
      EXPECT_FALSE(AskValueText(F.get(), Text, Value));
      EXPECT_EQ(Value, "12.50");
      EXPECT_EQ(Shown.toStdString(), Text);
      EXPECT_GE(Width, Needed);
      // The box is also over 150 pixels wider than its prompt's text.
      EXPECT_GT(Width, Label + 150);
    }
  }
}

}  // namespace
}  // namespace kromel
