#include "session/window_commands.h"

#include <gtest/gtest.h>

#include "session/pages/ab_grid_page.h"
#include "session/pages/cl_grid_page.h"
#include "session/pages/curves2d_page.h"
#include "session/pages/curves_page.h"
#include "session/pages/mask_page.h"
#include "session/session_core.h"

namespace kromel {
namespace {

// The tool keys: the item on the sub-tool it shows, Shift moves it on.
TEST(WindowCommands, ToolKeysStepThroughTheSubTools) {
  const struct {
    int32_t Current, Item;
    bool Next;
    int32_t Code;
  } Cases[] = {
      {ToolMovePoint, ToolPullIn, false, ToolPullIn},   {ToolMovePoint, ToolPullIn, true, ToolPushOut},
      {ToolPushOut, ToolPullIn, false, ToolPushOut},    {ToolPushOut, ToolPullIn, true, ToolPullIn},
      {ToolZoomIn, 5, true, ToolZoomOut},               {ToolZoomOut, 5, true, ToolZoomWindow},
      {ToolZoomWindow, 5, true, ToolZoomIn},            {ToolZoomWindow, 5, false, ToolZoomWindow},
      {ToolMovePoint, ToolMovePoint, true, ToolMovePoint}, {-3, ToolChartGrid, false, ToolChartGrid},
      {ToolZoomOut, ToolAlphaMarquee, true, ToolAlphaMarquee},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(ToolKeyCode(C.Current, C.Item, C.Next), C.Code) << C.Current << " " << C.Item << " " << C.Next;
}

TEST(WindowCommands, UpdateHistogramsRedrawsThePageShown) {
  const struct {
    TPageId Page;
    bool TDistributionDirtyFlags::*Flag;
  } Cases[] = {{TABGridPage::Id, &TDistributionDirtyFlags::ABDistributionDirty},
               {TCLGridPage::Id, &TDistributionDirtyFlags::CLDistributionDirty},
               {TCurvesPage::Id, &TDistributionDirtyFlags::CurvesHistogramsDirty},
               {TCurves2DPage::Id, &TDistributionDirtyFlags::Curves2DDistributionDirty},
               {TMaskPage::Id, &TDistributionDirtyFlags::MaskHistogramDirty}};
  for (const auto& C : Cases) {
    TDistributionDirtyFlags D;
    MarkPageBackgroundStale(D, C.Page);
    EXPECT_TRUE(D.*C.Flag);
    // Only that page's (and, for the mask, the signal path's).
    int32_t Set = D.ABDistributionDirty + D.CLDistributionDirty + D.CurvesHistogramsDirty +
                  D.Curves2DDistributionDirty + D.MaskHistogramDirty + D.SignalPathDirty;
    EXPECT_EQ(Set, C.Page == TMaskPage::Id ? 2 : 1);
  }
  TDistributionDirtyFlags D;
  MarkPageBackgroundStale(D, TPageId::Window);
  EXPECT_FALSE(D.ABDistributionDirty || D.SignalPathDirty);
}

}  // namespace
}  // namespace kromel
