#include "session/pages/page_catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "session/keyboard_map.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/channel_mixer_page.h"
#include "session/pages/cl_grid_page.h"
#include "session/pages/curves2d_page.h"
#include "session/pages/curves_page.h"
#include "session/pages/mask_page.h"
#include "session/pages/volume_page.h"
#include "session/session_root.h"
#include "session_test_support.h"

namespace kromel {
namespace {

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
  const struct {
    TPageId Id;
    const char* Caption;
    int32_t Switch;
    char Key;
    bool (*Model)(TPageModel*);
  } Rows[] = {
      {TPageId::ChannelMixer, "Channels", 0, '1', IsPage<TChannelMixerPage>},
      {TPageId::Volume, "Volume", 1, '2', IsPage<TVolumePage>},
      {TPageId::ABGrid, "A/B", 2, '3', IsPage<TABGridPage>},
      {TPageId::CLGrid, "C/L", 3, '4', IsPage<TCLGridPage>},
      {TPageId::Curves, "Curves", 4, '5', IsPage<TCurvesPage>},
      {TPageId::Curves2D, "2DCurves", 5, '6', IsPage<TCurves2DPage>},
      {TPageId::Mask, "Mask", 6, '7', IsPage<TMaskPage>},
  };
  ASSERT_EQ(PageCatalogue().size(), std::size(Rows));
  ASSERT_EQ(Root.Pages->Count(), int32_t(std::size(Rows)));
  TKeyboardState Keys;
  for (size_t I = 0; I < std::size(Rows); ++I) {
    const TPageRow& Row = PageCatalogue()[I];
    SCOPED_TRACE(Rows[I].Caption);
    EXPECT_EQ(Row.Id, Rows[I].Id);
    EXPECT_STREQ(Row.Caption, Rows[I].Caption);
    EXPECT_EQ(Row.SwitchIndex, Rows[I].Switch);
    EXPECT_EQ(Row.Key, Rows[I].Key);
    EXPECT_EQ(FindPage(Row.Id), &Row);
    EXPECT_EQ(PageOfKey(Row.Key), &Row);
    EXPECT_TRUE(Rows[I].Model(Root.Pages->Find(Row.Id)));
    // The key shows the page; Shift with it turns its switch.
    const std::vector<TKeyAction> Plain = MapKeyDown(Keys, uint16_t(Row.Key), {}, false).Actions;
    EXPECT_EQ(Plain, (std::vector<TKeyAction>{{TKeyCommand::SelectPage, int32_t(Row.Id)}}));
    TKeyModifiers Shift;
    Shift.Shift = true;
    const std::vector<TKeyAction> Shifted = MapKeyDown(Keys, uint16_t(Row.Key), Shift, false).Actions;
    EXPECT_EQ(Shifted, (std::vector<TKeyAction>{{TKeyCommand::TogglePageSwitch, int32_t(Row.Id)}}));
  }
  // Only the mask page carries the external LUT panel and the signal path.
  for (const TPageRow& Row : PageCatalogue()) EXPECT_EQ(Row.ToolsPanel, Row.Id == TPageId::Mask);
  EXPECT_EQ(PageOfKey('8'), nullptr);
  EXPECT_EQ(PageOfKey(0), nullptr);
  EXPECT_EQ(FindPage(TPageId::Basic), nullptr);
  Root.Close();
}

}  // namespace
}  // namespace kromel
