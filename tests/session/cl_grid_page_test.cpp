// The C/L grid page's commands without a window: axis scale, grid sizes,
// the resets and their targets, pins, smoothing and the steps they record.
#include <cmath>
#include <functional>
#include <fstream>
#include <iterator>

#include "colour/colour_models.h"
#include "controls/controller.h"
#include "engine/cl_grid.h"
#include "engine/kromel_preset.h"
#include "params/dot_grid.h"
#include "engine/lut_pipeline.h"
#include "engine/preview_modes.h"
#include "session/pages/cl_distribution.h"
#include "session/pages/cl_grid_page.h"
#include "session/session_swatches.h"
#include "session/session_test_support.h"
#include "support/grid_test_support.h"
#include "support/preset_edit.h"

namespace kromel::session_test {
namespace {

// Runs the C/L grid page's commands with no window, over the session S and presets P that
// SessionWithPresets provides. Members are built in declaration order, so Tools and Picker exist
// before Context refers to them, and Context exists before Page is built from it.
class CLGridPage : public SessionWithPresets {
 protected:
  TToolState Tools;
  TPickerState Picker;
  // Tests change Context's fields (GridView, Chart, Swatches) directly to steer what the page
  // reports, with no step recorded.
  TPageContext Context{S, P, Tools, Picker};
  TCLGridPage Page{Context};

  // Dereferences the page's grid pointer unchecked. The tests only pass 0 or 1, and the AL grid's
  // edits show up under index 0.
  const T2DEnvelopeDots& G(int32_t I) { return *Page.Grid(I); }
  // Tests compare this count before and after a command to prove it records exactly one undo step.
  int32_t Steps() { return P.CurrentUndoList().Count(); }
  // The caption carries an "Undo " prefix, so most checks search it with find instead of comparing
  // it whole.
  std::string LastStep() { return P.UndoCaption; }
  // Moves every dot of both grids off its default in X, Y and Z, as one step.
  void Displace() {
    // Runs as one step with no invalidation. Later tests rely on the offsets it leaves: X +100, Y
    // -50 and Z 40 on every dot.
    P.Apply("Displace", TSessionPresets::NoInvalidation, [](TKromelPreset& Preset) {
      for (T2DEnvelopeDots* Grid : std::initializer_list<T2DEnvelopeDots*>{&Preset.CLGrid->AL->Grid, &Preset.CLGrid->BL->Grid})
        for (auto& Column : Grid->Dots)
          for (TDotPoint& D : Column) {
            D.X += 100;
            D.Y -= 50;
            // Z is set, not added, so repeated calls keep it at 40. With a default of 0, an Alt
            // reset's 10 % step gives 40 + (0 - 40) * 0.1 = 36.
            D.Z = 40;
          }
      return true;
    });
  }
  // Treats any nonzero Z as a depth change, so it assumes default dots carry Z = 0.
  static bool ZChanged(const T2DEnvelopeDots& Grid) {
    for (const auto& Column : Grid.Dots)
      for (const TDotPoint& D : Column)
        if (D.Z != 0) return true;
    return false;
  }
};

// Rotation is stored as (degrees + 90) / 180, so -90 maps to 0, 0 to 0.5 and 45 to 0.75. Models 0
// and 4 expect cos 45 = 0.70711 at ±45, while the cmHSP models stay at 1 at any angle.
TEST_F(CLGridPage, AxisScaleFollowsTheRotationAndTheModel) {
  const struct {
    int32_t Model;
    float Degrees, Scale;
  } Cases[] = {{0, 90, 1}, {0, -90, 1}, {0, 45, 0.70711f}, {4, -45, 0.70711f}, {0, 0, 1},
               {cmHSPn, 45, 1}, {cmHSPItten, -45, 1}, {cmHSP, 90, 1}};
  for (const auto& Case : Cases) {
    // Each case edits the model and then the rotation, so the scale is read with both in place.
    testing::EditPreset(S, [&](TKromelPreset& P) { P.ColorModel->Value = Case.Model; });
    testing::EditPreset(S, [&](TKromelPreset& P) { P.CLGrid->GridRotation->SetValue((Case.Degrees + 90) / 180); });
    EXPECT_NEAR(Page.AxisScale(), Case.Scale, 1e-4) << Case.Model << " " << Case.Degrees;
    // The angle comes back in radians; for example, 45 degrees gives 0.7854.
    EXPECT_NEAR(Page.AxisAngle(), Case.Degrees / 180 * 3.14159265f, 1e-5);
    // The edit path keeps the pipeline's scale, with or without the page.
    P.PresetEdited(TPresetEditKind::Step, {});
    EXPECT_FLOAT_EQ(S.Pipeline().CLAxisScale, Page.AxisScale());
  }
}

// The items map to 32, 4, 8 and 12 cells, hence 33, 5, 9 and 13 dots. The first case goes from the
// default up to the largest grid, and the later ones shrink it. Displace runs only once, so the
// check that more dots than Dots stay moved shows the offsets survive every resampling.
TEST_F(CLGridPage, GridSizesGiveCellsPlusOneDotsAndKeepTheDisplacement) {
  Displace();
  const struct {
    int32_t Item, Dots;
  } Cases[] = {{6, 33}, {0, 5}, {2, 9}, {3, 13}};
  for (const auto& Case : Cases) {
    const int32_t Count = Steps();
    Page.SetGridSize(Case.Item);
    for (int32_t I = 0; I < 2; ++I) {
      EXPECT_EQ(G(I).ColCount, Case.Dots);
      EXPECT_EQ(G(I).RowCount, Case.Dots);
      EXPECT_FALSE(G(I).Circular);
      EXPECT_GT(testing::MovedDots(G(I)), Case.Dots);  // still displaced
    }
    EXPECT_EQ(Page.GridSizeItem(), Case.Item);
    EXPECT_EQ(Steps(), Count + 1);
    EXPECT_NE(LastStep().find("Switch C/L grid size"), std::string::npos);
  }
}

// Keeps is read as I * 3 plus 0, 1 or 2 for X, Y and Z of grid I. For example, Grid1Chroma clears
// only grid 1's X, and Luma clears Y on both grids.
TEST_F(CLGridPage, ResetItemsTouchOnlyTheirTarget) {
  using R = TCLGridPage::TReset;
  // What each item leaves changed: X, Y, Z of grid 1, then of grid 2.
  const struct {
    R Item;
    const char* Step;
    bool Keeps[6];
  } Cases[] = {
      {R::All, "Reset C/L grid", {false, false, false, false, false, false}},
      {R::Grid1, "Reset C/L grid 1", {false, false, false, true, true, true}},
      {R::Grid2, "Reset C/L grid 2", {true, true, true, false, false, false}},
      {R::Grid1Chroma, "Reset C/L grid 1 chroma", {false, true, true, true, true, true}},
      {R::Grid1Luma, "Reset C/L grid 1 luma", {true, false, true, true, true, true}},
      {R::Grid1Depth, "Reset C/L grid 1 depth changes", {true, true, false, true, true, true}},
      {R::Grid2Chroma, "Reset C/L grid 2 chroma", {true, true, true, false, true, true}},
      {R::Grid2Luma, "Reset C/L grid 2 luma", {true, true, true, true, false, true}},
      {R::Grid2Depth, "Reset C/L grid 2 depth changes", {true, true, true, true, true, false}},
      {R::Luma, "Reset C/L luminance", {true, false, true, true, false, true}},
  };
  for (const auto& Case : Cases) {
    // Each case adds another displacement on top of the undone state, so every reset starts from
    // moved dots on both grids.
    Displace();
    const int32_t Count = Steps();
    Page.MenuReset(Case.Item);
    for (int32_t I = 0; I < 2; ++I) {
      // Going by the table's order, the (true, false) count checks X moves and the (false, true)
      // count checks Y moves.
      EXPECT_EQ(testing::MovedDots(G(I), true, false) > 0, Case.Keeps[I * 3]) << Case.Step << I;
      EXPECT_EQ(testing::MovedDots(G(I), false, true) > 0, Case.Keeps[I * 3 + 1]) << Case.Step << I;
      EXPECT_EQ(ZChanged(G(I)), Case.Keeps[I * 3 + 2]) << Case.Step << I;
    }
    EXPECT_EQ(Steps(), Count + 1);
    EXPECT_NE(LastStep().find(Case.Step), std::string::npos) << LastStep();
    // The undo must bring the displacement back: grid 1 moved again, and grid 2 has its depth
    // again.
    ASSERT_TRUE(P.UndoStep());
    EXPECT_GT(testing::MovedDots(G(0)), 0);
    EXPECT_TRUE(ZChanged(G(1)));
  }
}

// With Alt, each dot goes a tenth of the way to its default. An X offset of +100 leaves 90, a Y
// offset of -50 leaves -45, and Z goes from 40 to 36.
TEST_F(CLGridPage, ResetButtonAltMovesTenPercentShiftOnlyTheDepth) {
  Displace();
  const TDotPoint Before = G(0).Dots[3][3];
  const TDotPoint Default = G(0).DefaultDots[3][3];
  Page.Reset(modAlt);
  EXPECT_NE(LastStep().find("Restore C/L grid"), std::string::npos);
  const TDotPoint& After = G(0).Dots[3][3];
  EXPECT_EQ(After.X, std::lround(Before.X + (Default.X - Before.X) * 0.1));
  EXPECT_EQ(After.Y, std::lround(Before.Y + (Default.Y - Before.Y) * 0.1));
  EXPECT_EQ(After.Z, 36);
  // Both grids got the same offsets. Equal X at [3][3] therefore shows the Alt step reaches grid 2
  // as well, assuming both grids share the same default at that dot.
  EXPECT_EQ(G(1).Dots[3][3].X, After.X);

  // Shift clears only the depth of both grids and leaves their X and Y offsets in place.
  Page.Reset(modShift);
  EXPECT_NE(LastStep().find("Reset C/L shifts"), std::string::npos);
  EXPECT_FALSE(ZChanged(G(0)) || ZChanged(G(1)));
  EXPECT_GT(testing::MovedDots(G(0)), 0);

  // With no modifier, every dot of both grids returns to its default.
  Page.Reset(0);
  EXPECT_NE(LastStep().find("Reset C/L grid"), std::string::npos);
  EXPECT_EQ(testing::MovedDots(G(0)) + testing::MovedDots(G(1)), 0);
}

// Pin All is set before the displacement, and the reset afterwards must leave every dot of both
// grids pinned.
TEST_F(CLGridPage, ResetWithPinAllOnPinsEveryDot) {
  Page.SetPinAll(true);
  EXPECT_NE(LastStep().find("Set C/L Pin All"), std::string::npos);
  EXPECT_TRUE(Page.PinAllOn());
  Displace();
  Page.Reset(0);
  for (int32_t I = 0; I < 2; ++I)
    for (const auto& Column : G(I).Dots)
      for (const TDotPoint& D : Column) ASSERT_TRUE(D.Pinned);
}

// Undo and redo must carry the dots' Pinned flags and the button state PinAllOn reports together.
TEST_F(CLGridPage, PinAllIsOneStepAndItsButtonFollowsUndoAndRedo) {
  const int32_t Before = Steps();
  Page.SetPinAll(true);
  EXPECT_EQ(Steps(), Before + 1);
  EXPECT_EQ(LastStep(), "Undo Set C/L Pin All");
  ASSERT_TRUE(P.UndoStep());
  EXPECT_FALSE(Page.PinAllOn());
  EXPECT_FALSE(G(0).Dots[1][1].Pinned);
  ASSERT_TRUE(P.RedoStep());
  EXPECT_TRUE(Page.PinAllOn());
  EXPECT_TRUE(G(1).Dots[1][1].Pinned);
}

TEST_F(CLGridPage, PinNeutralPinsTheMiddleColumnOfBoth) {
  // This clears all pins as its own step first, so any pin found afterwards comes from PinNeutral.
  testing::EditPreset(P, [](TKromelPreset& Pr) {
    for (int32_t I = 0; I < 2; ++I)
      for (auto& Column : TCLGridPage::Grid(Pr, I)->Dots)
        for (TDotPoint& D : Column) D.Pinned = false;
  });
  Page.PinNeutral();
  EXPECT_NE(LastStep().find("C/L Pin Neutrals"), std::string::npos);
  for (int32_t I = 0; I < 2; ++I)
    for (int32_t C = 0; C < G(I).Cols(); ++C)
      for (const TDotPoint& D : G(I).Dots[size_t(C)]) ASSERT_EQ(D.Pinned, C == 4) << C;
}

// The bump raises Y by 200 at [4][4] in both grids, and grid 1 has a single selected dot at
// [1][1].
TEST_F(CLGridPage, SmoothActsOnTheSelectionOnlyWhenMoreThanOneDotIsSelected) {
  P.Apply("Bump", TSessionPresets::NoInvalidation, [](TKromelPreset& Preset) {
    Preset.CLGrid->AL->Grid.Dots[4][4].Y += 200;
    Preset.CLGrid->BL->Grid.Dots[4][4].Y += 200;
    Preset.CLGrid->AL->Grid.Dots[1][1].Selected = true;
    return true;
  });
  Page.ActiveGrid = 0;
  // One selected dot is not a selection, so both whole grids are smoothed and the bump drops below
  // +200 in each.
  Page.Smooth(0, false);  // one selected dot: both whole grids
  EXPECT_NE(LastStep().find("Smooth C/L transform grid"), std::string::npos);
  EXPECT_LT(G(0).Dots[4][4].Y, G(0).DefaultDots[4][4].Y + 200);
  EXPECT_LT(G(1).Dots[4][4].Y, G(1).DefaultDots[4][4].Y + 200);

  const int32_t Grid2Before = G(1).Dots[4][4].Y;
  // A selection is no step.
  P.Select([&](TPresetSelection& Pr) {
    TGridSelection Grid = Pr.Of(G(0));
    Grid.SetSelected(4, 4, true);
    Grid.SetSelected(4, 5, true);
  });
  Page.Smooth(0, true);
  EXPECT_NE(LastStep().find("Smooth selected C/L transform grid points luminance"), std::string::npos);
  // With two selected dots, only grid 1 is smoothed, and grid 2's bumped dot keeps its Y.
  EXPECT_EQ(G(1).Dots[4][4].Y, Grid2Before);
}

TEST_F(CLGridPage, TensionsAndOverlappingsActOnTheCLGrids) {
  // Column 2 of grid 2 is pushed past column 3's default X, so the two columns cross at row 3.
  P.Apply("Cross", TSessionPresets::NoInvalidation, [](TKromelPreset& Preset) {
    T2DEnvelopeDots& Grid = Preset.CLGrid->BL->Grid;
    Grid.Dots[2][3].X = Grid.DefaultDots[3][3].X + 100;
    return true;
  });
  Page.RemoveOverlappings();
  EXPECT_NE(LastStep().find("Remove overlappings on A/B grid"), std::string::npos);
  // After the command, the crossed dot no longer lies to the right of its neighbour. The A/B
  // highlights grid must still show no moved dots.
  EXPECT_LE(G(1).Dots[2][3].X, G(1).Dots[3][3].X);
  EXPECT_EQ(testing::MovedDots(S.Preset().ABGrid->Highlights->Grid), 0);
  const int32_t Count = Steps();
  Page.SmoothTensions();
  EXPECT_EQ(Steps(), Count + 1);
  EXPECT_NE(LastStep().find("C/L grid smooth tensions"), std::string::npos);
}

// The saved page preset holds only this page's section: the text names CLGrid but never ABGrid.
TEST_F(CLGridPage, SavePagePresetWritesTheCLSection) {
  ASSERT_TRUE(Page.SavePagePreset(File("cl.lux")));
  std::ifstream In(File("cl.lux"));
  const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  EXPECT_NE(Text.find("CLGrid"), std::string::npos);
  EXPECT_EQ(Text.find("ABGrid"), std::string::npos);
}

// ---- hover, overlay, Alt preview and backgrounds

TEST_F(CLGridPage, HoverOnAGridReadsTheColourThatProjectsBackToThePointer) {
  // 30 degrees is stored as 120 / 180.
  testing::EditPreset(S, [&](TKromelPreset& P) { P.CLGrid->GridRotation->SetValue((30.0f + 90) / 180); });
  for (int32_t I = 0; I < 2; ++I) {
    SCOPED_TRACE(I);
    // Y 620 reads as L 62, the same ten-to-one scale GridUnits gives the crosses.
    Page.GridHover(I, 240, 620);
    EXPECT_FALSE(Picker.PointerOverPreview);
    EXPECT_FLOAT_EQ(Picker.GridL, 62);
    // Projecting the picked colour back onto the hovered grid must land exactly on the pointer.
    const TPoint Back = Page.Project(I, Picker.GridL, Picker.GridA, Picker.GridB);
    EXPECT_EQ(Back.X, 240);
    EXPECT_EQ(Back.Y, 620);
    // The other grid's axis stands at right angles: the colour lies on its
    // neutral column.
    EXPECT_EQ(Page.Project(1 - I, Picker.GridL, Picker.GridA, Picker.GridB).X, 0);
    EXPECT_EQ(Picker.PickerColor, BGRAOfModel(Picker.GridL, Picker.GridA, Picker.GridB));
  }
}

// The pointer at (300, 500) lies inside grid 1, which is still untouched.
TEST_F(CLGridPage, OverlayArrowGoesWhereTheGridMovesThePickedColour) {
  Page.GridHover(0, 300, 500);
  TGridOverlay O = Page.Overlay(0);
  EXPECT_TRUE(O.Arrow);
  EXPECT_EQ(O.Picked.X, 300);
  EXPECT_EQ(O.Picked.Y, 500);
  // An untouched grid moves nothing: no head, a mark only.
  EXPECT_EQ(O.Moved.X, 300);
  EXPECT_EQ(O.Moved.Y, 500);
  EXPECT_TRUE(O.Frames.empty());
  const T2DEnvelopeDots& Grid = G(0);
  int32_t Col = -1, Row = -1;
  // Finds the dot under the pointer; a negative Col means no dot was hit there.
  Grid.GetDotAt(300, 500, Col, Row);
  ASSERT_GE(Col, 0);
  // The dot under the pointer is lifted by 150 and pinned, and the rest are interpolated around
  // it. The picked colour should therefore move up.
  testing::EditPreset(P, [&](TKromelPreset& Pr) {
    T2DEnvelopeDots& Moved = *TCLGridPage::Grid(Pr, 0);
    Moved.Dots[size_t(Col)][size_t(Row)].Y += 150;
    Moved.Dots[size_t(Col)][size_t(Row)].Pinned = true;
    Moved.InterpolateUntouchedDots();
  });
  // The frame check runs with the pointer over the preview, and exactly one frame is expected, at
  // the lifted dot's Y.
  Picker.PointerOverPreview = true;
  O = Page.Overlay(0);
  EXPECT_GT(O.Moved.Y, 500);
  ASSERT_EQ(O.Frames.size(), 1u);
  EXPECT_EQ(O.Frames[0].Y, Grid.Dots[size_t(Col)][size_t(Row)].Y);
  // Grid 2 keeps its own: the colour sits on its neutral column.
  EXPECT_EQ(Page.Overlay(1).Picked.X, 0);
  // The View item turns the arrow off here too.
  Context.GridView.ChangeArrow = false;
  EXPECT_FALSE(Page.Overlay(0).Arrow);
  Context.GridView.ChangeArrow = true;

  // A single active chart patch. Its lines and crosses appear only once GridView.ChartPoints is
  // on.
  Context.Chart.Reference = {{0.8f, 0.3f, 0.2f}};
  Context.Chart.Source = {{0.7f, 0.35f, 0.25f}};
  Context.Chart.Active = {true};
  EXPECT_TRUE(Page.Overlay(0).ChartLines.empty());
  EXPECT_TRUE(Page.ChartCrosses(1).empty());
  Context.GridView.ChartPoints = true;
  ASSERT_EQ(Page.Overlay(1).ChartLines.size(), 1u);
  float L = 0, A = 0, B = 0;
  // The cross is placed from the reference colour: X by projecting it onto grid 2, Y by GridUnits
  // of its L.
  CurrentRGBToModel.load()(0.8f, 0.3f, 0.2f, L, A, B);
  const TPoint Cross = Page.ChartCrosses(1).at(0);
  EXPECT_EQ(Cross.X, Page.Project(1, L, A, B).X);
  EXPECT_EQ(Cross.Y, GridUnits(L));
  EXPECT_EQ(Page.Overlay(1).ChartLines[0].first.X, Cross.X);
}

// Alt on a grid makes it the active grid and previews that grid's influence: smTransformBL with
// grid 2 as the edited grid, and smTransformAL for grid 1. EndDragPreview clears both settings.
TEST_F(CLGridPage, AltOnAGridShowsItsDotsInfluenceUntilTheRelease) {
  Page.GridAltPress(1);
  EXPECT_EQ(Page.ActiveGrid, 1);
  EXPECT_EQ(S.Pipeline().PreviewMode, smTransformBL);
  EXPECT_EQ(S.Pipeline().EditedGrid, &G(1));
  Page.GridAltPress(0);
  EXPECT_EQ(S.Pipeline().PreviewMode, smTransformAL);
  Page.EndDragPreview();
  EXPECT_EQ(S.Pipeline().PreviewMode, smNone);
  EXPECT_EQ(S.Pipeline().EditedGrid, nullptr);
}

// Fills the image row by row. The 64-bit index keeps Y * W from overflowing on large images.
TImage32 Filled(int32_t W, int32_t H, const std::function<uint32_t(int32_t, int32_t)>& Pixel) {
  TImage32 I;
  I.Alloc(W, H);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) I.Pixels[int64_t(Y) * W + X].Value = Pixel(X, Y);
  return I;
}

// Columns of a picture holding hits (shaded away from the plain grey).
std::vector<int32_t> HitColumns(const TImage32& I) {
  std::vector<int32_t> Columns;
  for (int32_t X = 0; X < I.Width; ++X)
    for (int32_t Y = 0; Y < I.Height; ++Y)
      if ((I.Pixels[int64_t(Y) * I.Width + X].Value & 0xFFFFFFu) != 0x606060u) {
        Columns.push_back(X);
        break;
      }
  return Columns;
}

// Every pixel of the first source has three equal bytes, so its hits must stay near the middle of
// the 202-wide output, columns 99 to 101.
TEST(CLDistribution, GreyStaysOnTheNeutralColumnColoursSpreadAcross) {
  TCLDistributionInput In;
  In.Width = 202;
  In.Height = 102;
  In.ColourPlane = false;
  In.Source = Filled(90, 60, [](int32_t X, int32_t) {
    const uint32_t V = uint32_t(40 + X * 2);
    return 0xFF000000u | V | (V << 8) | (V << 16);
  });
  TCLDistributionResult Grey;
  ASSERT_TRUE(ComputeCLDistribution(In, Grey));
  for (const TImage32* I : std::initializer_list<const TImage32*>{&Grey.LA, &Grey.LB}) {
    const std::vector<int32_t> Columns = HitColumns(*I);
    ASSERT_FALSE(Columns.empty());
    // Each hit also lights its right neighbour.
    EXPECT_GE(Columns.front(), 99);
    EXPECT_LE(Columns.back(), 101);
  }
  // The second source's bytes differ per pixel, so its hits must spread over more than 20 columns.
  In.Source = Filled(90, 60, [](int32_t X, int32_t Y) {
    return 0xFF000000u | uint32_t(60 + X) | (uint32_t(200 - 2 * Y) << 8) | (uint32_t(40 + 2 * X) << 16);
  });
  TCLDistributionResult Colour;
  ASSERT_TRUE(ComputeCLDistribution(In, Colour));
  for (const TImage32* I : std::initializer_list<const TImage32*>{&Colour.LA, &Colour.LB}) {
    const std::vector<int32_t> Columns = HitColumns(*I);
    ASSERT_FALSE(Columns.empty());
    EXPECT_GT(Columns.back() - Columns.front(), 20);
  }
  // The planes: a plain grey without the colour plane, colours with it.
  In.Distribution = false;
  TCLDistributionResult Plain;
  ASSERT_TRUE(ComputeCLDistribution(In, Plain));
  EXPECT_TRUE(HitColumns(Plain.LA).empty());
  In.ColourPlane = true;
  TCLDistributionResult Planes;
  ASSERT_TRUE(ComputeCLDistribution(In, Planes));
  EXPECT_FALSE(HitColumns(Planes.LA).empty());
}

TEST(CLDistribution, CellsSpanTheBoxAndCrossesLandOnTheirGrid) {
  const struct {
    float U, L;
    int32_t X, Y;
  } Cases[] = {{0, 50, 100, 50}, {-100, 100, 0, 0}, {100, 0, 200, 100}, {25, 25, 125, 75}};
  for (const auto& C : Cases) {
    int32_t X = 0, Y = 0;
    CLDistributionCell(C.U, C.L, 200, 100, 2000, 1000, X, Y);
    EXPECT_EQ(X, C.X) << C.U;
    EXPECT_EQ(Y, C.Y) << C.L;
  }
  TCLDistributionInput In;
  In.Width = 60;
  In.Height = 50;
  // In these cases, the third field set to true puts the cross on LB, and false puts it on LA.
  In.ChartCrosses = {{20, 25, false}, {40, 10, true}};
  // Swatches: strokes from -3 to +4.
  In.SwatchCrosses = {{45, 40, false}, {10, 40, true}};
  TCLDistributionResult R;
  ASSERT_TRUE(ComputeCLDistribution(In, R));
  auto Black = [](const TImage32& I, int32_t X, int32_t Y) {
    return (I.Pixels[int64_t(Y) * I.Width + X].Value & 0xFFFFFFu) == 0;
  };
  // The chart cross at (20, 25) is black from 16 to 24 and stops at 25, so its arms reach 4 pixels
  // each way.
  EXPECT_TRUE(Black(R.LA, 16, 25));
  EXPECT_TRUE(Black(R.LA, 24, 25));
  EXPECT_FALSE(Black(R.LA, 25, 25));
  EXPECT_TRUE(Black(R.LB, 40, 14));
  EXPECT_FALSE(Black(R.LB, 20, 25));
  // The swatch cross at (45, 40) is black from 42 to 49 and Y up to 44, but not at 41 or Y 45. Its
  // strokes run from -3 to +4.
  EXPECT_TRUE(Black(R.LA, 42, 40));
  EXPECT_TRUE(Black(R.LA, 49, 40));
  EXPECT_FALSE(Black(R.LA, 41, 40));
  EXPECT_TRUE(Black(R.LA, 45, 44));
  EXPECT_FALSE(Black(R.LA, 45, 45));
  EXPECT_TRUE(Black(R.LB, 10, 37));
  EXPECT_FALSE(Black(R.LB, 10, 36));
}

// Before any swatch list is set, no crosses appear. Only the swatch added with true is crossed, on
// both grids.
TEST_F(CLGridPage, GlobalSwatchesAreCrossedOnBothGrids) {
  EXPECT_TRUE(Page.SwatchCrosses(0).empty());
  TSwatchList Swatches;
  Swatches.Add(0x2040C0, true, nullptr);
  Swatches.Add(0x00FF00, false, nullptr);
  Context.Swatches = &Swatches;
  float L = 0, A = 0, B = 0;
  // The conversion takes the swatch value's lowest byte first.
  CurrentRGBToModel.load()(0xC0 / 255.0f, 0x40 / 255.0f, 0x20 / 255.0f, L, A, B);
  for (int32_t I = 0; I < 2; ++I) {
    const std::vector<TPoint> Crosses = Page.SwatchCrosses(I);
    ASSERT_EQ(Crosses.size(), 1u);
    EXPECT_EQ(Crosses[0].X, Page.Project(I, L, A, B).X);
    EXPECT_EQ(Crosses[0].Y, GridUnits(L));
  }
}

}  // namespace
}  // namespace kromel::session_test
