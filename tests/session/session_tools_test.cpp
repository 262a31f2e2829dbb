// On-image tools, picker readouts and host commands without a window.
#include <sys/stat.h>

#include <cmath>
#include <filesystem>

#include "colour/colour_models.h"
#include "colour/hsp_models.h"
#include "engine/ab_grid.h"
#include "engine/cl_grid.h"
#include "engine/mask_unit.h"
#include "fileio/host_bridge.h"
#include "params/dot_grid.h"
#include "platform/folders.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/cl_grid_page.h"
#include "session/pages/curves2d_page.h"
#include "session/pages/curves_page.h"
#include "session/pages/mask_page.h"
#include "session/session_host_apps.h"
#include "session/session_picker.h"
#include "session/session_test_support.h"
#include "support/grid_test_support.h"
#include "controls/scroll_bar_controls.h"
#include "session/session_tools.h"
#include "support/preset_edit.h"

namespace kromel::session_test {
namespace {

// ---- picker

TEST(PickerMarkers, LightnessAndChromaScales) {
  // Lightness 0..100 maps linearly onto 0..16384, so 12.5 gives 12.5 * 163.84 = 2048.
  const std::pair<float, int32_t> L[] = {{0, 0}, {50, 8192}, {100, 16384}, {12.5f, 2048}};
  for (const auto& [Value, Marker] : L) EXPECT_EQ(LightnessMarker(Value), Marker) << Value;
  // Each case pairs an A/B point with the expected chroma marker. Chroma is the point's distance
  // from the origin, and 130 maps to 16384. So (0, -65) gives half the scale, 8192, and (3, 4) has
  // length 5, giving 5 * 16384 / 130 = 630.15, which truncates to 630.
  struct {
    float A, B;
    int32_t Marker;
  } const C[] = {{130, 0, 16384}, {0, -65, 8192}, {3, 4, 630}, {0, 0, 0}};
  for (const auto& Case : C) EXPECT_EQ(ChromaMarker(Case.A, Case.B), Case.Marker);
  // A NaN lightness yields -1, the value every marker function here uses for "no marker".
  EXPECT_EQ(LightnessMarker(NAN), -1);

  // Stepping wraps at both ends: forward from 7 lands on 0, and back from 0 returns to 7.
  TPickerState P;
  P.PickerMode = 7;
  P.StepPickerMode(true);
  EXPECT_EQ(P.PickerMode, 0);
  P.StepPickerMode(false);
  EXPECT_EQ(P.PickerMode, 7);
}

TEST(PickerMarkers, CurvesMarkersFollowThePageState) {
  TCurvesPickerInput In;
  // The same opaque mid grey goes into both stages, so every channel marker should read from an
  // identical colour.
  In.Stage2Colour = In.Stage3Colour = 0xFF808080u;
  // Only the marker at SatLumIndex is drawn; the other saturation/lightness slots stay at -1.
  In.SatLumIndex = 1;
  TCurvesPickerMarkers M = CurvesPickerMarkers(In);
  EXPECT_EQ(M.SatLum[0], -1);
  EXPECT_GE(M.SatLum[1], 0);
  EXPECT_EQ(M.SatLum[2], -1);
  for (int32_t K = 0; K < 4; ++K) EXPECT_GE(M.MRGB[size_t(K)], 0);
  EXPECT_EQ(M.MRGB[1], M.MRGB[2]);  // a grey sits at one place on every channel
  // While a replace type is active, the first MRGB marker is hidden.
  In.TatActive = true;
  EXPECT_EQ(CurvesPickerMarkers(In).MRGB[0], -1);
  In.TatActive = false;
  // Selecting another MRGB channel also hides the first marker, as the active replace type did.
  In.MRGBIndex = 2;
  EXPECT_EQ(CurvesPickerMarkers(In).MRGB[0], -1);
  // With the pointer off the preview, all eight markers drop to -1, whatever the indices.
  In.PointerOverPreview = false;
  M = CurvesPickerMarkers(In);
  for (int32_t K = 0; K < 4; ++K) {
    EXPECT_EQ(M.SatLum[size_t(K)], -1);
    EXPECT_EQ(M.MRGB[size_t(K)], -1);
  }
  // Mask key markers: bytes on the 0..16384 scale.
  const auto Key = MaskPickerMarkers(0, 0, 0x00FF8000u);  // BGRA: R 255, G 128, B 0
  // Byte values scale by 16384 / 255, so 255 gives 16384, and 128 gives 2097152 / 255 = 8224 in
  // integer division.
  EXPECT_EQ(Key[0], 16384);
  EXPECT_EQ(Key[1], 128 * 16384 / 255);
  EXPECT_EQ(Key[2], 0);
}

class PickerSessionTest : public SessionTest {};

TEST_F(PickerSessionTest, UnprocessedPickShowsTheSameColourOnBothPlates) {
  TKromelSession S;
  S.Show();
  // The preset is made non-trivial and the image updated so that the main LUT actually moves
  // colours; otherwise the first check could not tell processed from unprocessed.
  MakeNonTrivial(S);
  S.UpdateImage(true, true);
  T3DLut Lut;
  ASSERT_TRUE(S.CopyMainLut(Lut));
  TPickerState P;
  P.PickerColor = 0xFF3070B0u;
  // UpdateAfter sends PickerColor through the LUT into PickerColorAfter and keeps alpha at 0xFF.
  P.UpdateAfter(Lut);
  EXPECT_NE(P.PickerColorAfter, P.PickerColor);  // the LUT moves it
  EXPECT_EQ(P.PickerColorAfter >> 24, 0xFFu);
  P.PickerUnprocessed = true;  // from the reference image
  P.UpdateAfter(Lut);
  // With PickerUnprocessed set, the LUT is skipped and the after colour equals the picked one.
  EXPECT_EQ(P.PickerColorAfter, P.PickerColor);
  // The grids take it unchanged: the stage colour is ignored.
  P.SetGridPosition(0xFF000000u);
  // A fresh state positioned straight from the picked colour is the reference the stage-ignoring
  // call must match.
  TPickerState Direct;
  Direct.SetGridPosition(P.PickerColor);
  EXPECT_EQ(P.GridL, Direct.GridL);
  EXPECT_EQ(P.GridA, Direct.GridA);
  EXPECT_EQ(P.GridB, Direct.GridB);
  S.Close();
}

// ---- tools

TEST(ToolState, ZoomFactorsCodesAndParking) {
  // ToolCode combines a tool item and its sub-tool into one code: item 2 sub 1 is push out, and
  // item 5 sub 2 is the zoom window.
  EXPECT_EQ(ToolCode(2, 1), ToolPushOut);
  EXPECT_EQ(ToolCode(5, 2), ToolZoomWindow);
  // Zoom in multiplies by 1.33333, and the modifier flips it to 0.7500018, about 1 / 1.33333. Zoom
  // out is the mirror image, and a non-zoom tool gives 0. The comparisons are exact float
  // equality.
  EXPECT_EQ(ZoomFactorOfPress(ToolZoomIn, false), 1.33333f);
  EXPECT_EQ(ZoomFactorOfPress(ToolZoomIn, true), 0.7500018f);
  EXPECT_EQ(ZoomFactorOfPress(ToolZoomOut, true), 1.33333f);
  EXPECT_EQ(ZoomFactorOfPress(ToolZoomOut, false), 0.7500018f);
  EXPECT_EQ(ZoomFactorOfPress(ToolMovePoint, false), 0.0f);

  // An A/B replace type parks the main tool; on the A/B page the pickers'
  // reset keeps it parked, elsewhere it comes back.
  TToolState T;
  // ParkedIndex(2) is -3 here, as the check after the reset shows. Leaving the A/B page and
  // resetting brings item 2 back.
  T.Page = TABGridPage::Id;
  T.ToolItem = ParkedIndex(2);
  T.ABTatType = 1;
  T.ResetPickers();
  EXPECT_EQ(T.ToolItem, -3);
  EXPECT_EQ(T.ABTatType, 1);
  T.Page = TCurvesPage::Id;
  T.ResetPickers();
  // Off the A/B page, the A/B replace type is parked as -2 and the model-curves type is cleared to
  // -1.
  EXPECT_EQ(T.ABTatType, -2);
  EXPECT_EQ(T.ToolItem, 2);
  EXPECT_EQ(T.ModelCurvesTatType, -1);
  // Choosing a tool parks both replace groups; at most one group is active.
  T.CurvesTatType = 3;
  // ToolChanged parks any active curves replace type, so a tool and a replace group are never
  // active together.
  T.ToolChanged();
  EXPECT_LT(T.CurvesTatType, 0);
  EXPECT_FALSE(T.AllowPointsMove);  // pull-in
  // With no tool active, Code() reports -1.
  T.DeactivateTools();
  EXPECT_EQ(T.Code(), -1);
  // Selection mode: marquee only on the grid pages, zoom window and alpha
  // everywhere; a tool index past the end is clamped.
  struct {
    int32_t Item, Sub;
    TPageId Page;
    bool Selection;
  } const Modes[] = {{3, 0, TABGridPage::Id, true},  {3, 0, TCurvesPage::Id, false},
                     {5, 2, TPageId::Window, true},   {6, 0, TMaskPage::Id, true},
                     {0, 0, TABGridPage::Id, false}, {12, 0, TPageId::Window, false}};
  for (const auto& M : Modes) {
    // A fresh state per case, so no parking from an earlier case leaks in.
    TToolState S;
    S.ToolItem = M.Item;
    S.ToolSubTool = M.Sub;
    S.Page = M.Page;
    S.ToolChanged();
    EXPECT_EQ(S.SelectionMode, M.Selection) << M.Item;
    EXPECT_LE(S.ToolItem, 7);
  }
}

TEST(ToolState, PressModesRectanglesAndReplaceTypes) {
  // Mode is the drag-preview byte for a press. Only an Alt press with a grid tool on a grid page
  // gives a nonzero value; adding Shift, a non-grid tool, the mask page or no Alt all give 0.
  struct {
    int32_t Item, Sub;
    TPageId Page;
    bool Alt, Shift, LB;
    uint8_t Mode;
  } const Cases[] = {
      {0, 0, TABGridPage::Id, true, false, false, 5},
      {2, 1, TCurves2DPage::Id, true, false, false, 9},
      {1, 0, TCLGridPage::Id, true, false, false, 6},
      {3, 0, TCLGridPage::Id, true, false, true, 7},
      {0, 0, TABGridPage::Id, true, true, false, 0},   // Alt+Shift: a swatch
      {4, 0, TABGridPage::Id, true, false, false, 0},  // not a grid tool
      {0, 0, TMaskPage::Id, true, false, false, 0},
      {0, 0, TABGridPage::Id, false, false, false, 0},
  };
  for (const auto& C : Cases) {
    TToolState S;
    S.ToolItem = C.Item;
    S.ToolSubTool = C.Sub;
    S.Page = C.Page;
    EXPECT_EQ(DragPreviewModeOfPress(S, C.Alt, C.Shift, C.LB), C.Mode) << C.Item;
  }
  // These helpers are checked only at the boundary: equal arguments give true, and 8 against 7 (or
  // 3 against 2) gives false.
  EXPECT_TRUE(ZoomWindowRefits(7, 7));
  EXPECT_FALSE(ZoomWindowRefits(8, 7));
  EXPECT_TRUE(AlphaRectIsWholeImage(2, 2));
  EXPECT_FALSE(AlphaRectIsWholeImage(3, 2));

  // Mode 0 (Exact) moves the position and sets radius and brightness; mode 3 only sets brightness.
  // Each known mode carries its undo step name, and -1 is reported as unknown.
  const TColourReplaceMode Exact = ColourReplaceMode(0), Lum = ColourReplaceMode(3);
  EXPECT_TRUE(Exact.MovePosition && Exact.SetRadius && Exact.SetBrightness);
  EXPECT_STREQ(Exact.StepName, "Color Replace in Exact mode");
  EXPECT_TRUE(!Lum.MovePosition && !Lum.SetRadius && Lum.SetBrightness);
  EXPECT_STREQ(ColourReplaceMode(2).StepName, "Color Replace in Hue mode");
  EXPECT_FALSE(ColourReplaceMode(-1).Known);

  TToolState Chart;
  Chart.ToolItem = ToolChartGrid;
  // Showing the reference while the chart grid tool is selected leaves Code() at 0.
  ReferenceShown(Chart);
  EXPECT_EQ(Chart.Code(), 0);
}

TEST(ToolState, Cursors) {
  // Image and Grid are cursor ids for the image and the grid view. Grid stays 0 for tools or pages
  // without a grid cursor. Alt on push out switches both cursors to the picker's id, 5.
  struct {
    int32_t Item, Sub;
    TPageId Page;
    bool Alt, Shift;
    int32_t Image, Grid;
  } const Cases[] = {
      {0, 0, TABGridPage::Id, false, false, 1, 0},
      {2, 0, TABGridPage::Id, false, true, 11, 11},
      {2, 0, TCLGridPage::Id, false, true, 12, 12},
      {2, 0, TCurves2DPage::Id, false, false, 12, 12},
      {2, 1, TABGridPage::Id, false, false, 7, 7},
      {2, 1, TABGridPage::Id, true, false, 5, 5},  // Alt on push out: picker
      {4, 0, TABGridPage::Id, true, false, 5, 0},  // Alt on the swatch tool
      {4, 0, TABGridPage::Id, false, false, 6, 0},
      {5, 0, TPageId::Window, true, false, 3, 0},
      {5, 1, TPageId::Window, false, false, 3, 0},
      {6, 0, TPageId::Window, false, true, 28, 0},
      {5, 2, TPageId::Window, false, false, 4, 0},
      {3, 0, TABGridPage::Id, false, false, 13, 13},
      {0, 0, TMaskPage::Id, false, false, 5, 0},
      {7, 0, TPageId::Window, false, false, -2, 0},
  };
  for (const auto& C : Cases) {
    TToolState S;
    S.ToolItem = C.Item;
    S.ToolSubTool = C.Sub;
    S.Page = C.Page;
    // The last argument stays false here; it is exercised only in the replace-type checks below.
    const TToolCursors Got = ToolCursors(S, C.Alt, C.Shift, false);
    EXPECT_EQ(Got.Image, C.Image) << C.Item << "/" << C.Sub;
    EXPECT_EQ(Got.Grid, C.Grid) << C.Item << "/" << C.Sub;
  }
  TToolState T;
  // With no main tool (-1), the cursor comes from the page's active replace type: A/B type 3 gives
  // 23, and curves type 4 gives 22, 25 with Shift, and 17 with the last flag.
  T.ToolItem = -1;
  T.Page = TABGridPage::Id;
  T.ABTatType = 3;
  EXPECT_EQ(ToolCursors(T, false, false, false).Image, 23);
  T.Page = TCurvesPage::Id;
  T.ABTatType = -1;
  T.CurvesTatType = 4;
  EXPECT_EQ(ToolCursors(T, false, false, false).Image, 22);
  EXPECT_EQ(ToolCursors(T, false, true, false).Image, 25);
  EXPECT_EQ(ToolCursors(T, false, false, true).Image, 17);
}

class ToolClickTest : public SessionWithPresets {};

TEST_F(ToolClickTest, PullInMovesTheGridTowardsThePickedColourInOneUndoStep) {
  const uint32_t Orange = 0xFFE08020u;  // A R G B from the top byte
  // The grid lives in tenths of model A/B units, so the picked colour's grid coordinates are its
  // model A and B times ten, rounded.
  float R = 0xE0 / 255.0f, G = 0x80 / 255.0f, B = 0x20 / 255.0f, L, A, Bm;
  CurrentColorModel().Forward(R, G, B, L, A, Bm);
  const double X = std::nearbyint(A * 10.0), Y = std::nearbyint(Bm * 10.0);
  double Before = 0, After = 0, DefaultDist = 0;
  ([&](const TKromelPreset& Pr) {
    // NearestDotDistance returns the distance from (X, Y) to the nearest dot and also reports a
    // default distance through its pointer; the next line uses that value.
    Before = testing::NearestDotDistance(Pr.ABGrid->Highlights->Grid, X, Y, &DefaultDist);
    return true;
  })(S.Preset());
  ASSERT_GT(DefaultDist, 1.0);  // the colour lies between dots
  // Undo counts are taken relative to this baseline, so each click must add exactly one step.
  const int32_t Steps = P.CurrentUndoList().Count();
  // The third argument selects push out; false here means pull in.
  ASSERT_TRUE(ABGridPullPushClick(P, Orange, false, false));
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 1);
  EXPECT_EQ(P.UndoCaption.find("Pull In tool") != std::string::npos, true) << P.UndoCaption;
  ([&](const TKromelPreset& Pr) {
    After = testing::NearestDotDistance(Pr.ABGrid->Highlights->Grid, X, Y, &DefaultDist);
    // Pulling also switches the A/B grid on.
    EXPECT_EQ(Pr.ABGrid->Enabled->Value, 1);
    return true;
  })(S.Preset());
  EXPECT_LT(After, Before);
  // Push out moves it away again, one more step.
  ASSERT_TRUE(ABGridPullPushClick(P, Orange, true, false));
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 2);
  double Pushed = 0;
  ([&](const TKromelPreset& Pr) {
    Pushed = testing::NearestDotDistance(Pr.ABGrid->Highlights->Grid, X, Y, &DefaultDist);
    return true;
  })(S.Preset());
  EXPECT_GT(Pushed, After);
  // Ctrl or Alt held: nothing moves.
  {
    // A copy of the highlights grid, so this direct call cannot touch the preset.
    T2DEnvelopeDots Grid;
    Grid.Assign(S.Preset().ABGrid->Highlights->Grid);
    const int32_t X0 = Grid.Dots[1][1].X;
    // With the Ctrl/Alt flag set, PullInPushOutGrid reports no change, and dot [1][1] keeps its X.
    EXPECT_FALSE(PullInPushOutGrid(Grid, int32_t(X), int32_t(Y), false, false, true, false, false));
    EXPECT_EQ(Grid.Dots[1][1].X, X0);
  }
}

// With two A/B grids the tools edit the shadows grid for colours up to the
// balance threshold and the highlights grid above it.
TEST_F(ToolClickTest, TwoGridsTakeTheEditOfTheirLightness) {
  // The number of dots moved from their default places tells which grid took the edit.
  const auto Changed = [](const T2DEnvelopeDots& G) { return testing::MovedDots(G); };
  auto* Balance = S.Controls.Get<TScrollBarControl>("ShadowsHighlightsBalanceScrollBar");
  ASSERT_NE(Balance, nullptr);
  // Dark red sits near lightness 22 and light blue near 78. These fall on either side of the
  // default threshold and cross it once the balance moves to plus or minus 80.
  const uint32_t DarkRed = 0xFF601810u, LightBlue = 0xFFA0C0F0u;  // lightness about 22 and 78
  const struct {
    bool Double;
    int32_t Balance;  // shown position, -100..100
    uint32_t Colour;
    bool Shadows;     // the grid that moves
  } Cases[] = {{false, 0, DarkRed, false},  {true, 0, DarkRed, true},     {true, 0, LightBlue, false},
               {true, 80, LightBlue, true}, {true, -80, DarkRed, false}};
  // With a single grid, the highlights grid takes every colour. At +80 the threshold rises above
  // 78, so light blue edits the shadows; at -80 it falls below 22, so dark red edits the
  // highlights.
  for (const auto& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Double << " " << C.Balance << " " << std::hex << C.Colour);
    // Both grids are reset on each pass so that moved-dot counts reflect only this case's click.
    testing::EditPreset(P, [&](TKromelPreset& Pr) {
      Pr.ABGrid->Highlights->Grid.ResetToDefault();
      Pr.ABGrid->Shadows->Grid.ResetToDefault();
      Pr.ABGrid->Double->SetValue(C.Double ? 1 : 0);
    });
    Balance->SetDisplayPositionSilent(C.Balance);
    ASSERT_TRUE(ABGridPullPushClick(P, C.Colour, false, false));
    ([&](const TKromelPreset& Pr) {
      EXPECT_EQ(Changed(Pr.ABGrid->Shadows->Grid) > 0, C.Shadows);
      EXPECT_EQ(Changed(Pr.ABGrid->Highlights->Grid) > 0, !C.Shadows);
      return true;
    })(S.Preset());
  }
}

// The C/L page's pull and push work on the L/A grid at the colour's turned
// chroma and lightness; Shift keeps the lightness axis still.
TEST_F(ToolClickTest, CLPullAndPushMoveTheLAGridAroundTheColour) {
  const uint32_t Orange = 0xFFE08020u;
  int32_t A = 0, B = 0, L = 0;
  testing::EditPreset(P, [&](TKromelPreset& Pr) {
    Pr.CLGrid->GridRotation->SetValue(0.5f);  // no turn: the chroma is the model's A
    // CLGridPointOf yields the grid point in tenths. With rotation 0.5, A, B and L must equal the
    // model's values times ten, rounded, as the following checks show.
    CLGridPointOf(Pr, 1.0f, Orange, A, B, L);
  });
  float Lm, Am, Bm;
  CurrentColorModel().Forward(0xE0 / 255.0f, 0x80 / 255.0f, 0x20 / 255.0f, Lm, Am, Bm);
  EXPECT_EQ(A, int32_t(std::nearbyint(Am * 10)));
  EXPECT_EQ(B, int32_t(std::nearbyint(Bm * 10)));
  EXPECT_EQ(L, int32_t(std::nearbyint(Lm * 10)));
  // Counts of moved dots on the L/A grid, taken separately for X (chroma) and Y (lightness).
  auto Moves = [&](int32_t& Xs, int32_t& Ys) {
    Xs = Ys = 0;
    ([&](const TKromelPreset& Pr) {
      Xs = testing::MovedDots(Pr.CLGrid->AL->Grid, true, false);
      Ys = testing::MovedDots(Pr.CLGrid->AL->Grid, false, true);
      return true;
    })(S.Preset());
  };
  const int32_t Steps = P.CurrentUndoList().Count();
  double Before = 0, After = 0, DefaultDist = 0;
  ([&](const TKromelPreset& Pr) {
    Before = testing::NearestDotDistance(Pr.CLGrid->AL->Grid, A, L, &DefaultDist);
    return true;
  })(S.Preset());
  // With Shift held, only X moves; the next click without Shift must also move Y.
  ASSERT_TRUE(CLGridPullPushClick(P, Orange, false, true));  // Shift: chroma only
  int32_t Xs = 0, Ys = 0;
  Moves(Xs, Ys);
  EXPECT_GT(Xs, 0);
  EXPECT_EQ(Ys, 0);
  ASSERT_TRUE(CLGridPullPushClick(P, Orange, false, false));
  Moves(Xs, Ys);
  EXPECT_GT(Ys, 0);
  ([&](const TKromelPreset& Pr) {
    After = testing::NearestDotDistance(Pr.CLGrid->AL->Grid, A, L, &DefaultDist);
    // Editing from the C/L page switches the C/L grid on and leaves the A/B grid off.
    EXPECT_EQ(Pr.CLGrid->Enabled->Value, 1);
    EXPECT_EQ(Pr.ABGrid->Enabled->Value, 0);
    return true;
  })(S.Preset());
  EXPECT_LT(After, Before);
  ASSERT_TRUE(CLGridPullPushClick(P, Orange, true, false));
  // Each of the three clicks (two pulls and one push) adds its own undo step.
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 3);
  EXPECT_NE(P.UndoCaption.find("Push Out tool"), std::string::npos) << P.UndoCaption;
}

TEST_F(ToolClickTest, MaskPickSetsTheMaskRangeInOneUndoStep) {
  const int32_t Steps = P.CurrentUndoList().Count();
  // With 22 as the second argument, the pick is refused and no undo step is recorded; with 20 it
  // succeeds.
  EXPECT_FALSE(MaskPickClick(P, 22, 0xFFE08020u, false, false));
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps);
  ASSERT_TRUE(MaskPickClick(P, 20, 0xFFE08020u, false, false));
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 1);
  float H = 0, Sat = 0, Pv = 0;
  // RGBtoHSP2pSingle gives hue, saturation and a lightness on a 0..100 scale. The mask stores
  // lightness on 0..1, hence Pv / 100 below.
  RGBtoHSP2pSingle(0xE0 / 255.0f, 0x80 / 255.0f, 0x20 / 255.0f, H, Sat, Pv);
  float HueMin = 0, HueMax = 0, SatMin = 0, SatMax = 0, LumMin = 0, LumMax = 0;
  ([&](const TKromelPreset& Pr) {
    const TMaskAdjustments* M = Pr.MaskUnit();
    HueMin = M->HueMin, HueMax = M->HueMax, SatMin = M->SatMin, SatMax = M->SatMax;
    LumMin = M->LumMin, LumMax = M->LumMax;
    return true;
  })(S.Preset());
  EXPECT_LE(HueMin, H);
  EXPECT_GE(HueMax, H);
  EXPECT_LE(SatMin, Sat);
  EXPECT_GE(SatMax, Sat);
  EXPECT_LE(LumMin, Pv / 100.0f);
  EXPECT_GE(LumMax, Pv / 100.0f);
  // The picked hue range stays narrower than 0.5.
  EXPECT_LT(HueMax - HueMin, 0.5f);
}

// ---- host applications

class HostAppsTest : public SessionTest {};

TEST_F(HostAppsTest, EveryHostIsUnavailableAndNothingChanges) {
  // Items 3, 8, 9 and 10 map to these host kinds.
  EXPECT_EQ(HostKindOfItem(3), THostKind::ListedPhotoshop);
  EXPECT_EQ(HostKindOfItem(8), THostKind::CustomPhotoshop);
  EXPECT_EQ(HostKindOfItem(9), THostKind::AfterEffects);
  EXPECT_EQ(HostKindOfItem(10), THostKind::MLVProducer);
  TKromelSession S;
  TSessionHostApps H(S);
  S.ImageFileName = "work.png";
  // Items run from -1 to HostItemCount - 1. Item -1 borrows item 0's caption through std::max. The
  // boolean alternates by parity, and -1 % 2 is -1, which gives false.
  for (int32_t Item = -1; Item < HostItemCount; ++Item) {
    ClearMessages();
    H.HostItem = Item;
    EXPECT_FALSE(H.ImportImage(Item % 2 == 0));
    const std::string Caption = HostApplicationCaption(std::max(0, Item));
    EXPECT_EQ(Messages(), std::vector<std::string>{Caption + " is not available on this platform"});
    // A refused import keeps the work file name and leaves the reference image empty.
    EXPECT_EQ(S.ImageFileName, "work.png");
    EXPECT_TRUE(S.ReferenceImage.IsEmpty());
  }
  // Neither exchange file is created by the failed imports.
  EXPECT_FALSE(std::filesystem::exists(HostImageFileName(THostKind::ListedPhotoshop)));
  EXPECT_FALSE(std::filesystem::exists(HostFlagFileName()));
  // The exchange files sit in a private folder of the temporary folder.
  const std::string Folder = BridgeFolder();
  EXPECT_EQ(HostImageFileName(THostKind::AfterEffects), Folder + "/KromelImage.png");
  // An rfind from position 0 returning 0 means the folder path starts with the temporary folder
  // plus a slash.
  EXPECT_EQ(Folder.rfind(TempFolder() + "/", 0), 0u);
  struct stat St {};
  ASSERT_EQ(::stat(Folder.c_str(), &St), 0);
  // Permission bits 0700 allow only the owner to read, write or enter the exchange folder.
  EXPECT_EQ(St.st_mode & 0777, 0700u);

  ClearMessages();
  H.HostItem = 9;
  // Item 9 is After Effects, and sending a LUT there is refused with its own message.
  EXPECT_FALSE(H.SendLut());
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"Sorry, sending 3DLUT is not available with After Effects. "
                                     "To send 3DLUT to Photoshop, please change connection "
                                     "settings in Preferences."});
  ClearMessages();
  H.PluginMode = true;
  // In plugin mode, the import fails without any message.
  EXPECT_FALSE(H.ImportImage(false));
  EXPECT_TRUE(Messages().empty());
  // In plugin mode, SendLut returns the callback's result, and only a failure posts a message.
  EXPECT_TRUE(H.SendLut([](TKromelSession&) { return true; }));
  EXPECT_FALSE(H.SendLut([](TKromelSession&) { return false; }));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Failed to send LUT Preset to Plug-in"});
}

}  // namespace
}  // namespace kromel::session_test
