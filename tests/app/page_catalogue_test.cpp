// A page added by one catalogue row and one view entry, both defined here:
// the window shows it in the selector with its key and switch, and hands it
// the preview's gestures while it is on show. Nothing in src/ names it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <string>

#include "app/main_form_wiring.h"
#include "app/pages/page_registry.h"
#include "app/pages/page_view.h"
#include "session/pages/cl_grid_page.h"
#include "session/pages/mask_page.h"
#include "session/pages/page_catalogue.h"
#include "session/pages/volume_page.h"
#include "session/session_presets.h"
#include "support/free_page.h"
#include "test_photo.h"

namespace kromel {
namespace {

using testing::SendMouse;

// The "ExtraPage/" runs of the window's tests add a page first, with a view
// entered for it.
class TExtraPageWithView : public testing::TExtraPageEnvironment {
 public:
  void SetUp() override {
    const size_t Rows = PageCatalogue().size();
    TExtraPageEnvironment::SetUp();
    if (PageCatalogue().size() == Rows) return;
    PageViewRegistry()[PageCatalogue().back().Id] = [](TPageModel& M, const TPageRow& Row, TViewContext&,
                                                       QWidget* Parent) -> TPageView* {
      return new TCaptionPageView(M, Row.Caption, Parent);
    };
  }
};
const ::testing::Environment* const ExtraPageRuns = ::testing::AddGlobalTestEnvironment(new TExtraPageWithView);

// Counts what the window hands the page.
class TTestPageModel : public TPageModel {
 public:
  using TPageModel::TPageModel;
  int32_t Presses = 0, Drags = 0, Releases = 0;
  void ColourPress(const TColourPress&) override {
    ++Presses;
    FDragging = true;
  }
  void ColourDrag(const TColourPress&) override { ++Drags; }
  bool DragActive() const override { return FDragging; }
  bool ColourRelease() override {
    ++Releases;
    FDragging = false;
    return false;
  }

 private:
  bool FDragging = false;
};

// Counts the session's preset events it hears.
class TTestPageView : public TCaptionPageView {
 public:
  using TCaptionPageView::TCaptionPageView;
  int32_t Edits = 0;
  void PresetEdited(const TPresetEdit&) override { ++Edits; }
};

class CataloguePage : public testing::TPhotoWindowTest {
 protected:
  CataloguePage() : TPhotoWindowTest("kromel_page_catalogue") {}
  void SetUp() override {
    TPhotoWindowTest::SetUp();
    // The page shares the C/L page's switch: "PagesRadioGroup" has a button
    // per shipped page only. Its id and key are free ones (no key when every
    // digit is taken).
    TestPageId = testing::FreePageId();
    Key = testing::FreePageKey();
    PageCatalogue().push_back({TestPageId, "Test page", 3, Key, nullptr,
                               [](TPageContext& C) { return std::make_unique<TTestPageModel>(C); }});
    PageViewRegistry()[TestPageId] = [](TPageModel& M, const TPageRow& Row, TViewContext&,
                                        QWidget* Parent) -> TPageView* {
      return new TTestPageView(M, Row.Caption, Parent);
    };
  }
  void TearDown() override {
    PageCatalogue().pop_back();
    PageViewRegistry().erase(TestPageId);
  }
  TPageId TestPageId;
  char Key = 0;
};

TEST_F(CataloguePage, ARowAndAViewMakeAPageWithItsButtonKeySwitchAndGestures) {
  auto F = Open();
  ASSERT_EQ(F->PageCount(), int32_t(PageCatalogue().size()));
  auto* View = dynamic_cast<TTestPageView*>(F->PageView(TestPageId));
  ASSERT_NE(View, nullptr);
  auto& Model = dynamic_cast<TTestPageModel&>(*F->Root().Pages->Find(TestPageId));
  EXPECT_EQ(&View->Model(), &Model);

  // Its button, last in the selector, with its switch under it.
  QToolButton* Button = nullptr;
  for (QToolButton* B : F->findChildren<QToolButton*>())
    if (B->text() == "Test page") Button = B;
  ASSERT_NE(Button, nullptr);
  auto* Switch = Button->parentWidget()->findChild<QCheckBox*>();
  ASSERT_NE(Switch, nullptr);
  EXPECT_EQ(F->PageCaptions().back(), std::string("Test page"));

  // The button and the key show it; the other pages' keys still show theirs.
  QTest::keyClick(F.get(), Qt::Key_2);
  EXPECT_EQ(F->CurrentPage(), TVolumePage::Id);
  Button->click();
  EXPECT_EQ(F->CurrentPage(), TestPageId);
  EXPECT_EQ(F->Root().Tools.Page, TestPageId);
  QTest::keyClick(F.get(), Qt::Key_7);
  EXPECT_EQ(F->CurrentPage(), TMaskPage::Id);
  if (Key != 0) {
    QTest::keyClick(F.get(), Qt::Key(Key));
    EXPECT_EQ(F->CurrentPage(), TestPageId);
  } else {
    Button->click();
  }
  EXPECT_TRUE(Button->isChecked());

  // Shift with its key (else its check box) turns its switch (button 3 of
  // "PagesRadioGroup") as one step named by its caption; its check box
  // shows it.
  const bool Before = F->PageSwitch(TestPageId);
  EXPECT_EQ(F->PageSwitch(TCLGridPage::Id), Before);
  if (Key != 0)
    QTest::keyClick(F.get(), Qt::Key(Key), Qt::ShiftModifier);
  else
    Switch->click();
  EXPECT_EQ(F->PageSwitch(TestPageId), !Before);
  EXPECT_EQ(F->PageSwitch(TCLGridPage::Id), !Before);
  EXPECT_EQ(Switch->isChecked(), !Before);
  EXPECT_NE(F->Presets().UndoCaption.find("Test page"), std::string::npos) << F->Presets().UndoCaption;
  Switch->click();
  EXPECT_EQ(F->PageSwitch(TestPageId), Before);

  // The view hears each edit once, through its own subscription.
  const int32_t Edits = View->Edits;
  F->Undo();
  EXPECT_EQ(View->Edits, Edits + 1);

  // A press, a drag and a release on the preview reach the page on show,
  // and only then.
  QWidget& Preview = F->Preview();
  const QPoint Centre(Preview.width() / 2, Preview.height() / 2);
  F->Wiring().SetTool(ToolMovePoint);
  F->SelectPage(TVolumePage::Id);
  testing::Click(Preview, Centre);
  EXPECT_EQ(Model.Presses, 0);
  F->SelectPage(TestPageId);
  SendMouse(Preview, QEvent::MouseButtonPress, Centre, Qt::LeftButton, Qt::LeftButton);
  for (int I = 1; I <= 4; ++I)
    SendMouse(Preview, QEvent::MouseMove, Centre + QPoint(10 * I, 5 * I), Qt::NoButton, Qt::LeftButton);
  SendMouse(Preview, QEvent::MouseButtonRelease, Centre + QPoint(40, 20), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Model.Presses, 1);
  EXPECT_EQ(Model.Drags, 4);
  EXPECT_EQ(Model.Releases, 1);

  // The next page from the last wraps to the first.
  F->NextPage(true);
  EXPECT_EQ(F->CurrentPage(), PageCatalogue().front().Id);
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
