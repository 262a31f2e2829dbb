// A run after an edit recomputes only the stages from the edited one on,
// starting from what the earlier runs left; its LUT must be the one a
// fresh calculation of the edited preset gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "engine/engine_test_support.h"
#include "engine/kromel_preset.h"
#include "engine/lut_pipeline.h"
#include "engine/preset_snapshot.h"
#include "support/all_units_preset.h"

namespace kromel {
namespace {

using testing::SameNodes;

// One row of the edit table: a label for the trace, the level passed to InvalidateLutStages before
// each run (7 skips that call), and an edit that takes the drag step, 1 or 2, so the second run
// sees a value different from the first.
struct TStageEdit {
  const char* Name;
  int32_t Level;  // what the window invalidates for it (7: nothing)
  std::function<void(TKromelPreset&, int32_t Step)> Edit;
};

// Rows run from level 0 to 7. Edits written with += add up over the two steps, so the A/B dot ends
// 60 + 120 = 180 right of where it began, while SetValue rows simply take the later value
// (temperature 0.55, then 0.6).
const TStageEdit StageEdits[] = {
    {"temperature", 0, [](TKromelPreset& P, int32_t S) { P.Basic->Temperature->SetValue(0.5f + 0.05f * S); }},
    {"hue twist", 0, [](TKromelPreset& P, int32_t S) { P.Basic->HueTwist->SetValue(0.5f + 0.1f * S); }},
    {"mixer offset", 1, [](TKromelPreset& P, int32_t S) { P.ChannelMixer->OffsetR->SetValue(0.5f + 0.05f * S); }},
    {"colour recovery", 2,
     [](TKromelPreset& P, int32_t S) {
       // HighlightRecovery is held at 0.5 on both steps, so between the two runs only
       // ColorRecovery moves, from 0.3 to 0.6.
       P.Clipping->HighlightRecovery->SetValue(0.5f);
       P.Clipping->ColorRecovery->SetValue(0.3f * S);
     }},
    {"clipping", 2, [](TKromelPreset& P, int32_t S) { P.Clipping->HighlightRecovery->SetValue(0.2f * S); }},
    {"A/B dot", 3, [](TKromelPreset& P, int32_t S) { P.ABGrid->Highlights->Grid.Dots[4][4].X += 60 * S; }},
    {"A/B dot, nothing invalidated", 7,
     [](TKromelPreset& P, int32_t S) { P.ABGrid->Highlights->Grid.Dots[5][3].Y -= 50 * S; }},
    {"C/L dot", 4, [](TKromelPreset& P, int32_t S) { P.CLGrid->AL->Grid.Dots[4][4].Y += 80 * S; }},
    {"saturation", 4, [](TKromelPreset& P, int32_t S) { P.ModelSaturation->Saturation->SetValue(0.5f + 0.1f * S); }},
    {"contrast", 4, [](TKromelPreset& P, int32_t S) { P.RGBContrast->Contrast->SetValue(0.5f + 0.1f * S); }},
    {"RGB curve", 5,
     [](TKromelPreset& P, int32_t S) {
       // The middle dot sits above the diagonal Y = 2X, whose value at X 8192 is 16384: Y is 18384
       // on step 1 and 20384 on step 2. CalcSpline must follow the dot changes for the curve to
       // take them.
       TEnvelopeDots& C = P.RGBCurves->Master->Curve;
       C.NumDots = 3;
       C.Dot(0) = {0, 0, 0};
       C.Dot(1) = {8192, 16384 + 2000 * S, 0};
       C.Dot(2) = {16384, 32767, 0};
       C.CalcSpline();
     }},
    {"2D curves dot", 6,
     [](TKromelPreset& P, int32_t S) {
       // The RB grid is switched on as well, so that the moved dot can reach the result; the dot
       // ends 120 right and 90 down after both steps, and Pinned is set with it.
       P.Curves2D->RBEnabled->SetValue(1);
       TDotPoint& D = P.Curves2D->RB->Grid.Dots[3][3];
       D.X += 40 * S;
       D.Y -= 30 * S;
       D.Pinned = true;
     }},
    {"2D curves blend", 6, [](TKromelPreset& P, int32_t S) { P.Curves2D->Blend->SetValue(0.5f - 0.1f * S); }},
    {"master blend", 7, [](TKromelPreset& P, int32_t S) { P.Master->Blend->SetValue(1.0f - 0.2f * S); }},
};

// The plain engine fixture: its Prefs and its captured messages, which the end of the test checks.
class IncrementalRunTest : public testing::EngineTest {};

TEST_F(IncrementalRunTest, AnEditAtEveryStageGivesTheFullRunsLut) {
  // Both sizes run the whole table, so stage reuse is checked at 17 and at 33 levels.
  for (int32_t Size : {17, 33}) {
    // The untouched, fully switched-on preset is computed once per size; it is used only at the
    // end, to show that each edit changed MainLut.
    TKromelPreset Untouched;
    testing::SwitchEverythingOn(Untouched);
    TLutPipeline Before(Untouched);
    Before.SetLutSize(Size);
    ASSERT_TRUE(Before.CalcLut());
    for (const TStageEdit& Row : StageEdits) {
      SCOPED_TRACE(std::string(Row.Name) + " at " + std::to_string(Size));
      // A new preset and pipeline for each row, so no row carries an earlier row's edit; the first
      // CalcLut fills every stage before the drag begins.
      TKromelPreset Preset;
      testing::SwitchEverythingOn(Preset);
      TLutPipeline Pipeline(Preset);
      Pipeline.SetLutSize(Size);
      ASSERT_TRUE(Pipeline.CalcLut());
      // Two steps of a drag, each run from the stages the last one left.
      for (int32_t Step = 1; Step <= 2; ++Step) {
        Row.Edit(Preset, Step);
        if (Row.Level < 7) Pipeline.InvalidateLutStages(Row.Level);
        ASSERT_TRUE(Pipeline.CalcLut());
      }

      // A copy of the edited state run through a fresh pipeline computes every stage from scratch,
      // giving the reference result.
      TKromelPreset Copy;
      ASSERT_TRUE(CopyPresetState(Preset, Copy));
      TLutPipeline Full(Copy);
      Full.SetLutSize(Size);
      ASSERT_TRUE(Full.CalcLut());
      // SameNodes compares with memcmp, so even a difference in the last bit, such as one left by
      // a different order of operations, fails here.
      EXPECT_TRUE(SameNodes(Pipeline.MainLut, Full.MainLut));
      for (int32_t Stage = 0; Stage < 6; ++Stage)
        EXPECT_TRUE(SameNodes(*Pipeline.Calculator.LutStep[Stage], *Full.Calculator.LutStep[Stage]))
            << "stage " << Stage;
      // The edit reached the result (the table would pass on a dead edit).
      EXPECT_FALSE(SameNodes(Before.MainLut, Pipeline.MainLut));
    }
  }
  // Checked once, after every size and row, so any report from any run fails the test.
  EXPECT_TRUE(Silent()) << ::testing::PrintToString(Messages());
}

}  // namespace
}  // namespace kromel
