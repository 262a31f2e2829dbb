#include "session/window_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/main_thread.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/cl_grid_page.h"
#include "session/pages/curves2d_page.h"
#include "session/pages/curves_page.h"
#include "session/pages/mask_page.h"
#include "session/session_core.h"
#include "session/session_presets.h"
#include "session_test_support.h"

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

class WindowCommandsSession : public session_test::SessionWithPresets {};

// An alpha marquee or a variable blur made while a job runs (the window
// serving its events meanwhile) would edit what the job's result replaces:
// refused, with its message, the image and the history as they were; after
// the job it edits the image as ever.
TEST_F(WindowCommandsSession, TheAlphaMarqueeWhileAJobRunsIsRefusedAndSaidSo) {
  S.Image = session_test::PhotoLike(40, 30);
  const struct {
    const char* Name;
    std::function<bool()> Edit;
  } Cases[] = {
      {"marquee", [&] { return AlphaMarqueeEdit(P, S.Image, 5, 5, 20, 20, false, false); }},
      {"variable blur", [&] { return VariableBlurEdit(P); }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const int32_t Steps = P.CurrentUndoList().Count();
    TImage64 Before;
    Before.Copy(S.Image);
    P.PopupText.clear();
    bool Refused = false;
    S.WaitForJob = [&](const std::function<bool()>& Done) {
      EXPECT_TRUE(S.JobRunning());
      Refused = !C.Edit();
      DrainMainThreadCallsUntil(Done);
    };
    EXPECT_TRUE(S.RunJob([] {}));
    S.WaitForJob = nullptr;
    EXPECT_TRUE(Refused);
    EXPECT_EQ(P.PopupText, "Please wait: a calculation is running");
    EXPECT_EQ(P.CurrentUndoList().Count(), Steps);
    EXPECT_EQ(0, std::memcmp(S.Image.Pixels, Before.Pixels, size_t(S.Image.Size) * sizeof(S.Image.Pixels[0])));
    // No job: the edit goes through.
    P.PopupText.clear();
    EXPECT_TRUE(C.Edit());
    EXPECT_NE(0, std::memcmp(S.Image.Pixels, Before.Pixels, size_t(S.Image.Size) * sizeof(S.Image.Pixels[0])));
    EXPECT_TRUE(P.PopupText.empty());
  }
}

}  // namespace
}  // namespace kromel
