#include "session/pages/page_catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "session/keyboard_map.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/channel_mixer_page.h"
#include "session/pages/cl_grid_page.h"
#include "session/pages/curves2d_page.h"
#include "session/pages/curves_page.h"
#include "session/pages/mask_page.h"
#include "session/pages/switch_steps.h"
#include "session/pages/volume_page.h"
#include "session/session_presets.h"
#include "session/session_root.h"
#include "session_test_support.h"
#include "support/free_page.h"

namespace kromel {
namespace {

// The "ExtraPage/" runs of these tests add a page first.
const ::testing::Environment* const ExtraPageRuns =
    ::testing::AddGlobalTestEnvironment(new testing::TExtraPageEnvironment);

template <class T>
bool IsPage(TPageModel* Page) {
  return dynamic_cast<T*>(Page) != nullptr;
}

// The selector as the user knows it: order, captions, the "PagesRadioGroup"
// button each switch stores its state in (presets depend on it), keys, and
// the model each row makes, found by its id.
class PageCatalogueTest : public session_test::SessionTest {};

TEST_F(PageCatalogueTest, TheSelectorKeepsItsOrderCaptionsSwitchesKeysAndModels) {
  TSessionRoot Root;
  session_test::BuildTestRoot(Root, File("settings.xml"));
  Root.AddSelectorPages();
  // The shipped pages, in this order among the catalogue's rows.
  const struct {
    TPageId Id;
    const char* Caption;
    int32_t Switch;
    char Key;
    bool (*Model)(TPageModel*);
  } Rows[] = {
      {TChannelMixerPage::Id, "Channels", 0, '1', IsPage<TChannelMixerPage>},
      {TVolumePage::Id, "Volume", 1, '2', IsPage<TVolumePage>},
      {TABGridPage::Id, "A/B", 2, '3', IsPage<TABGridPage>},
      {TCLGridPage::Id, "C/L", 3, '4', IsPage<TCLGridPage>},
      {TCurvesPage::Id, "Curves", 4, '5', IsPage<TCurvesPage>},
      {TCurves2DPage::Id, "2DCurves", 5, '6', IsPage<TCurves2DPage>},
      {TMaskPage::Id, "Mask", 6, '7', IsPage<TMaskPage>},
  };
  size_t Previous = 0;
  for (const auto& Shipped : Rows) {
    SCOPED_TRACE(Shipped.Caption);
    const TPageRow* Row = FindPage(Shipped.Id);
    ASSERT_NE(Row, nullptr);
    const size_t At = size_t(Row - PageCatalogue().data());
    EXPECT_TRUE(Shipped.Id == Rows[0].Id || At > Previous);
    Previous = At;
    EXPECT_STREQ(Row->Caption, Shipped.Caption);
    EXPECT_EQ(Row->SwitchIndex, Shipped.Switch);
    EXPECT_EQ(Row->Key, Shipped.Key);
    EXPECT_TRUE(Shipped.Model(Root.Pages->Find(Row->Id)));
  }
  // Every row, shipped or not: found by its id and its key, its model in
  // the root's page set, its key showing it and Shift with it turning its
  // switch.
  ASSERT_EQ(Root.Pages->Count(), int32_t(PageCatalogue().size()));
  TKeyboardState Keys;
  for (const TPageRow& Row : PageCatalogue()) {
    SCOPED_TRACE(Row.Caption);
    // Ids are the pages' own: one row each, none of the ids beside them.
    EXPECT_EQ(FindPage(Row.Id), &Row);
    EXPECT_TRUE(Row.Id != TPageId::Basic && Row.Id != TPageId::Window);
    EXPECT_NE(Root.Pages->Find(Row.Id), nullptr);
    if (Row.Key == 0) continue;
    EXPECT_EQ(PageOfKey(Row.Key), &Row);
    const std::vector<TKeyAction> Plain = MapKeyDown(Keys, uint16_t(Row.Key), {}, false).Actions;
    EXPECT_EQ(Plain, (std::vector<TKeyAction>{{TKeyCommand::SelectPage, int32_t(Row.Id)}}));
    TKeyModifiers Shift;
    Shift.Shift = true;
    const std::vector<TKeyAction> Shifted = MapKeyDown(Keys, uint16_t(Row.Key), Shift, false).Actions;
    EXPECT_EQ(Shifted, (std::vector<TKeyAction>{{TKeyCommand::TogglePageSwitch, int32_t(Row.Id)}}));
  }
  // Only the mask page carries the external LUT panel and the signal path.
  for (const TPageRow& Row : PageCatalogue()) EXPECT_EQ(Row.ToolsPanel, Row.Id == TMaskPage::Id);
  EXPECT_EQ(PageOfKey(0), nullptr);
  EXPECT_EQ(FindPage(TPageId::Basic), nullptr);
  EXPECT_EQ(FindPage(TPageId::Window), nullptr);
  Root.Close();
}

// A page no shipped page knows of: it counts the edits it hears.
class TRunTimePage : public TPageModel {
 public:
  using TPageModel::TPageModel;
  int32_t Edits = 0;
  void PresetEdited(const TPresetEdit&) override { ++Edits; }
};

// What the user sees of a row, and the model its id finds.
struct TSeenRow {
  TPageId Id;
  std::string Caption;
  int32_t Switch;
  char Key;
  const std::type_info* Model;
  bool operator==(const TSeenRow& O) const {
    return Id == O.Id && Caption == O.Caption && Switch == O.Switch && Key == O.Key && *Model == *O.Model;
  }
};

std::vector<TSeenRow> SeenRows(const TPageSet& Pages) {
  std::vector<TSeenRow> Out;
  for (const TPageRow& Row : PageCatalogue()) {
    const TPageModel* Model = Pages.Find(Row.Id);
    Out.push_back({Row.Id, Row.Caption, Row.SwitchIndex, Row.Key, Model ? &typeid(*Model) : &typeid(void)});
  }
  return Out;
}

TEST_F(PageCatalogueTest, ARowAddedAtRunTimeIsAPageWithItsKeyAndSwitchStep) {
  std::vector<TSeenRow> Before;
  {
    TSessionRoot Root;
    session_test::BuildTestRoot(Root, File("before.xml"));
    Root.AddSelectorPages();
    Before = SeenRows(*Root.Pages);
    Root.Close();
  }
  // A free id and a free digit key (none when every digit is taken), from
  // the catalogue and the keyboard map as they are.
  const TPageId Id = testing::FreePageId();
  const char Key = testing::FreePageKey();
  // "PagesRadioGroup" has a button per shipped page: the new page shares
  // the C/L page's.
  const int32_t Switch = FindPage(TCLGridPage::Id)->SwitchIndex;
  PageCatalogue().push_back(
      {Id, "Run-time page", Switch, Key, nullptr, [](TPageContext& C) { return std::make_unique<TRunTimePage>(C); }});
  struct TRemove {
    ~TRemove() { PageCatalogue().pop_back(); }
  } Remove;

  TSessionRoot Root;
  session_test::BuildTestRoot(Root, File("settings.xml"));
  Root.AddSelectorPages();
  Root.Session->Show();
  // Every other row and its model are as they were; the new one is last.
  std::vector<TSeenRow> After = SeenRows(*Root.Pages);
  ASSERT_EQ(After.size(), Before.size() + 1);
  EXPECT_EQ(After.back(), (TSeenRow{Id, "Run-time page", Switch, Key, &typeid(TRunTimePage)}));
  After.pop_back();
  EXPECT_TRUE(After == Before);
  auto* Page = dynamic_cast<TRunTimePage*>(Root.Pages->Find(Id));
  ASSERT_NE(Page, nullptr);

  // Its key shows it, Shift with it turns its switch.
  if (Key != 0) {
    TKeyboardState Keys;
    EXPECT_EQ(MapKeyDown(Keys, uint16_t(Key), {}, false).Actions,
              (std::vector<TKeyAction>{{TKeyCommand::SelectPage, int32_t(Id)}}));
    TKeyModifiers Shift;
    Shift.Shift = true;
    EXPECT_EQ(MapKeyDown(Keys, uint16_t(Key), Shift, false).Actions,
              (std::vector<TKeyAction>{{TKeyCommand::TogglePageSwitch, int32_t(Id)}}));
  }
  Root.Pages->Select(Id);
  EXPECT_EQ(Root.Pages->CurrentId(), Id);
  EXPECT_EQ(Root.Pages->Current(), Page);
  EXPECT_EQ(Root.Tools.Page, Id);

  // Its switch turns as one step named by its caption, and the model hears
  // the edit without a window; undo and redo are heard too.
  TSessionPresets& Presets = *Root.Presets;
  TRadioGroupControl* Pages = Root.Session->Controls.FindGroup("PagesRadioGroup");
  ASSERT_NE(Pages, nullptr);
  const bool On = Pages->GetButtonSwitchState(Switch);
  const int32_t Steps = Presets.CurrentUndoList().Count();
  const int32_t Edits = Page->Edits;
  ASSERT_TRUE(TurnPage(Presets, Id, !On));
  EXPECT_EQ(Pages->GetButtonSwitchState(Switch), !On);
  EXPECT_EQ(Presets.CurrentUndoList().Count(), Steps + 1);
  EXPECT_EQ(Presets.UndoCaption, "Undo " + SwitchStepName(!On, "Run-time page tab"));
  EXPECT_EQ(Page->Edits, Edits + 1);
  EXPECT_FALSE(TurnPage(Presets, Id, !On));
  EXPECT_EQ(Presets.CurrentUndoList().Count(), Steps + 1);
  ASSERT_TRUE(Presets.UndoStep());
  EXPECT_EQ(Pages->GetButtonSwitchState(Switch), On);
  EXPECT_EQ(Page->Edits, Edits + 2);
  Root.Close();
}

}  // namespace
}  // namespace kromel

namespace kromel {
namespace {

// Each page's switch read back as it was turned; a page without a switch,
// and an id no row has, read off.
class PageSwitchState : public session_test::SessionWithPresets {};

TEST_F(PageSwitchState, ReadsBackWhatEachRowWasTurnedTo) {
  for (const TPageRow& Row : PageCatalogue()) {
    SCOPED_TRACE(Row.Caption);
    for (const bool On : {true, false, true}) {
      TurnPage(P, Row.Id, On);
      EXPECT_EQ(PageTurnedOn(P, Row.Id), On && Row.SwitchIndex >= 0);
    }
  }
  EXPECT_FALSE(PageTurnedOn(P, TPageId(-7)));
}

}  // namespace
}  // namespace kromel
