// The A/B grid page without a window: its layout and strip, the grids'
// structure and switches with their steps, the hue, saturation and
// luminance boxes, and the backgrounds computed off the main thread.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <tuple>

#include "colour/colour_models.h"
#include "controls/dot_grid_editor.h"
#include "engine/ab_grid.h"
#include "engine/cl_grid.h"
#include "engine/kromel_preset.h"
#include "engine/lut_pipeline.h"
#include "lut/lut.h"
#include "engine/preview_modes.h"
#include "platform/canvas.h"
#include "platform/main_thread.h"
#include "session/pages/ab_distribution.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/cl_distribution.h"
#include "session/pages/ab_grid_operations.h"
#include "session/pages/cl_grid_page.h"
#include "support/grid_test_support.h"
#include "session/session_presets.h"
#include "session/session_root.h"
#include "session/session_test_support.h"
#include "session/session_tools.h"

namespace kromel {
namespace {

using session_test::SessionTest;

// Fixture that builds a session root from a settings file, shows the session and makes a fresh A/B
// grid page on the root's page context for every test; TearDown destroys the page before closing
// the root, the reverse of the order SetUp builds them in.
class ABGridPageTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    session_test::BuildTestRoot(Root, File("settings.xml"));
    Root.Session->Show();
    // The page is made only after the session is shown, so it starts from the shown session's
    // preset and controls.
    Page = std::make_unique<TABGridPage>(*Root.PageContext);
  }
  void TearDown() override {
    Page.reset();
    Root.Close();
    SessionTest::TearDown();
  }
  TSessionPresets& P() { return *Root.Presets; }
  TKromelSession& S() { return *Root.Session; }
  // Counts the entries of the current undo list, not the undo position: an undo leaves this count
  // unchanged, so tests compare it only to see whether an action recorded a new step.
  int32_t Steps() { return P().CurrentUndoList().Count(); }
  std::string LastStep() { return P().CurrentUndoList().GetUndoCaption(); }
  // Box 0 is the highlights grid and box 1 the shadows grid; the instance helper reads through the
  // page, the static one below reaches into a preset an edit hands over.
  const T2DEnvelopeDots& G(int32_t Box = 0) { return Page->Grid(Box); }
  // The grid of box Box in the preset an edit hands over.
  static T2DEnvelopeDots& G(TKromelPreset& Pr, int32_t Box = 0) { return TABGridPage::Grid(Pr, Box); }
  // Selects the dots of Cells in the highlights grid, the first current.
  void Select(std::initializer_list<std::pair<int32_t, int32_t>> Cells) {
    // Goes through the presets' selection edit so the dots are selected in the preset's own grid
    // rather than in a copy.
    P().Select([&](TPresetSelection& Pr) {
      TGridSelection Grid = Pr.Of(G());
      Grid.DeselectAll();
      for (auto [C, R] : Cells) Grid.SetSelected(C, R, true);
      // The first cell of the list becomes the current dot, which the hue and saturation boxes and
      // step names such as "move point C,R" read.
      Grid.SetCurrent(Cells.begin()->first, Cells.begin()->second);
    });
    // The hue and saturation boxes follow the active box's selection, so the box is set first and
    // the boxes are then refreshed to show the new selection.
    Page->ActiveBox = 0;
    Page->UpdateHueSat();
  }

  TSessionRoot Root;
  std::unique_ptr<TABGridPage> Page;
};

// Worked numbers for a 400 by 500 panel: the box is 400 - 49 = 351 wide and 500 - 57 = 443 high at
// (5, 27); the strip starts one pixel past the box at 5 + 351 + 1 = 357 and the bar 22 pixels
// further at 379.
TEST(ABGridLayout, SingleStackedAndSideBySideFollowThePanel) {
  // The third argument asks for a second box (Box2 gets a place only then) and the fourth for
  // square boxes.
  const TABGridLayout Single = ABGridLayout(400, 500, false, false);
  EXPECT_EQ(Single.Box1.Left, 5);
  EXPECT_EQ(Single.Box1.Top, 27);
  EXPECT_EQ(Single.Box1.Width, 351);
  EXPECT_EQ(Single.Box1.Height, 443);
  EXPECT_EQ(Single.Strip.Left, 357);
  EXPECT_EQ(Single.Bar.Left, 379);
  // Stacked only while W - 11 < H - 57.
  const TABGridLayout Stacked = ABGridLayout(400, 447, true, false);
  EXPECT_TRUE(Stacked.Stacked);
  EXPECT_EQ(Stacked.Box2.Top, (447 - 81) / 2 + 51);
  const TABGridLayout Side = ABGridLayout(400, 446, true, false);
  EXPECT_FALSE(Side.Stacked);
  EXPECT_EQ(Side.Box2.Left, 5);
  // Side by side, Box2 takes the left place and Box1 moves right to (400 - 61) / 2 + 55 = 224.
  EXPECT_EQ(Side.Box1.Left, (400 - 61) / 2 + 55);
  // A square box takes the smaller side: 300 - 57 = 243 for both width and height.
  const TABGridLayout Square = ABGridLayout(400, 300, false, true);
  EXPECT_EQ(Square.Box1.Width, Square.Box1.Height);
  EXPECT_EQ(Square.Box1.Width, 243);
}

// Hue and saturation arrive in tenths: -450 wraps to 3150 and prints as 315.0, and 3600 wraps to
// 0.0; saturation is not capped, so 1234 prints as 123.4, and a zero luminance gets a space where
// the sign would go.
TEST(ABGridCaptions, HueWrapsSatInModelUnitsLumSigned) {
  EXPECT_EQ(HueCaption(450, -450), "Hue 45.0->315.0");
  EXPECT_EQ(HueCaption(0, 3600), "Hue 0.0->0.0");
  EXPECT_EQ(SatCaption(0, 0), "Sat 0.0->0.0");
  EXPECT_EQ(SatCaption(1000, 1234), "Sat 100.0->123.4");
  EXPECT_EQ(LumCaption(5), "Lum +5");
  EXPECT_EQ(LumCaption(-7), "Lum -7");
  EXPECT_EQ(LumCaption(0), "Lum  0");
  // GridHue returns tenths of a degree, 45 degrees less than the usual counter-clockwise angle
  // from +X: (0, 100) is 90 - 45 = 45, (100, 0) is 0 - 45 wrapped to 315, and (-100, 0) is 180 -
  // 45 = 135.
  EXPECT_EQ(GridHue(0, 100), 450);
  EXPECT_EQ(GridHue(100, 0), 3600 - 450);
  EXPECT_EQ(GridHue(-100, 0), 1350);
}

// Each row gives the division, shape and model scale, then the expected columns, rows and range in
// grid units.
TEST(ABGridShape, DivisionGivesSectorsRingsAndRange) {
  const struct {
    int32_t N;
    bool Circular;
    float Scale;
    int32_t Cols, Rows, Range;
  } Cases[] = {{32, true, 1.24f, 32, 12, 1451}, {4, false, 1.24f, 5, 5, 1000},
               {8, true, 1.0f, 8, 8, 1170},     {16, true, 1.05f, 16, 12, 1228}};
  for (const auto& C : Cases) {
    const TABGridShape S = ABGridShapeOf(C.N, C.Circular, C.Scale);
    EXPECT_EQ(S.Cols, C.Cols) << C.N;
    EXPECT_EQ(S.Rows, C.Rows) << C.N;
    EXPECT_EQ(S.Range, C.Range) << C.N;
  }
}

// Model 0 is LAB, whose scale 1.24 is published through the global ColorModelScale; size item 7 is
// the division 32 and item 0 the division 4, and every switch reshapes both boxes' grids and
// records one named step.
TEST_F(ABGridPageTest, GridSizeAndColourModelAreStepsAndReshapeBothGrids) {
  Page->SetColorModel(0);
  EXPECT_EQ(LastStep(), "Set Color model to LAB");
  EXPECT_FLOAT_EQ(ColorModelScale.load(), 1.24f);
  Page->SwitchGridSize(7, true);
  EXPECT_EQ(LastStep(), "Switch grid size");
  for (int32_t B = 0; B < 2; ++B) {
    // The range of 1451 fixes all four bounds, so MaxX and MinY stand for the symmetric range on
    // each axis.
    EXPECT_EQ(G(B).Cols(), 32);
    EXPECT_EQ(G(B).Rows(), 12);
    EXPECT_EQ(G(B).MaxX, 1451);
    EXPECT_EQ(G(B).MinY, -1451);
    EXPECT_TRUE(G(B).Circular);
  }
  // Back to item 0 square: 5 by 5 dots over ±1000, as in the shape table, and the page's size item
  // reads back 0.
  Page->SwitchGridSize(0, false);
  EXPECT_EQ(G().Cols(), 5);
  EXPECT_EQ(G().Rows(), 5);
  EXPECT_EQ(G().MinX, -1000);
  EXPECT_EQ(G().MaxY, 1000);
  EXPECT_EQ(Page->GridSizeItem(), 0);
  Page->SetColorModel(10);
  EXPECT_EQ(LastStep(), "Set Color model to HSPe");
}

// The main LUT for the preset as it stands.
void MainLut(TKromelSession& S, T3DLut& L) {
  S.InvalidateLutStages(0);
  S.UpdateImage(true, true);
  EXPECT_TRUE(S.CopyMainLut(L));
}

// A node's hue angle in degrees on the opponent axes, and its chroma.
void NodeHue(float R, float G, float B, double& Angle, double& Chroma) {
  const double X = R - (G + B) / 2, Y = (G - B) * std::sqrt(3.0) / 2;
  Angle = std::atan2(Y, X) * 180 / 3.14159265358979;
  Chroma = std::hypot(X, Y);
}

// For each layout change this builds a LUT from a default grid, pushes one dot, builds it again,
// changes the layout and builds it a third time, then checks that the edit survives and that
// colours far from it move no more than the bare layout change moves them.
TEST_F(ABGridPageTest, ShapeSizeAndModelChangesKeepADisplacedGridsLook) {
  const struct {
    const char* Name;
    int32_t Item;  // 8, or 32 for the size change
    bool Circular;
    int32_t Model;
  } Cases[][2] = {
      {{"circular to square", 2, true, 10}, {"", 2, false, 10}},
      {{"square to circular", 2, false, 10}, {"", 2, true, 10}},
      {{"8 to 32", 2, false, 10}, {"", 7, false, 10}},
      {{"HSPe to LAB", 2, true, 10}, {"", 2, true, 0}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C[0].Name);
    Page->SetColorModel(C[0].Model);
    // Item 0 with the opposite shape differs from every starting layout here, so the switch to the
    // starting layout further down is always a real change of layout.
    Page->SwitchGridSize(0, !C[0].Circular);  // afresh
    // Both grids are reset to their default dots and the A/B grid is enabled, so the LUTs below
    // include the grid.
    P().Apply("Reset", TSessionPresets::NoInvalidation, [&](TKromelPreset& Pr) {
      for (int32_t B = 0; B < 2; ++B) G(Pr, B).ResetToDefault();
      Pr.ABGrid->Enabled->SetValue(1);
      return true;
    });
    Page->SwitchGridSize(C[0].Item, C[0].Circular);
    // A switch from a default grid must leave it default; otherwise the plain LUT would already
    // carry an edit.
    ASSERT_TRUE(G().IsDefault());
    T3DLut Plain, Edited, After;
    MainLut(S(), Plain);
    // One dot near the rim pushed sideways.
    P().Apply("Move", TSessionPresets::NoInvalidation, [&](TKromelPreset& Pr) {
      // Column 1, row 6 exists in every starting layout here, since all of them use the division
      // 8.
      TDotPoint& D = G(Pr).Dots[1][6];
      D.X -= 180;
      D.Pinned = true;
      return true;
    });
    MainLut(S(), Edited);
    // The single dot must move some colour by more than 10 code values, or the later checks would
    // prove nothing.
    ASSERT_GT(session_test::MaxLutDifference(Plain, Edited), 10 / 255.0f);
    // The model cases change only the model; the others keep the model and change size or shape.
    if (C[1].Model != C[0].Model)
      Page->SetColorModel(C[1].Model);
    else
      Page->SwitchGridSize(C[1].Item, C[1].Circular);
    EXPECT_FALSE(G().IsDefault());
    // Going to a circular LAB grid must give the range of 1451 from the shape table.
    if (C[1].Model == 0 && C[1].Circular) {
      EXPECT_EQ(G().MaxX, 1451);
    }
    MainLut(S(), After);
    // Where the edit moved colours most.
    int64_t Peak = 0;
    float PeakDiff = 0;
    // The LUT holds Size cubed nodes, counted in 64 bits before indexing the channel arrays.
    const int64_t Count = int64_t(Edited.Size) * Edited.Size * Edited.Size;
    // The largest of the three channel differences at node I.
    auto Diff = [](const T3DLut& A, const T3DLut& B, int64_t I) {
      return std::max({std::fabs(A.R[I] - B.R[I]), std::fabs(A.G[I] - B.G[I]), std::fabs(A.B[I] - B.B[I])});
    };
    // A strict comparison keeps the first node that reaches the largest difference.
    for (int64_t I = 0; I < Count; ++I)
      if (Diff(Plain, Edited, I) > PeakDiff) {
        PeakDiff = Diff(Plain, Edited, I);
        Peak = I;
      }
    double PeakAngle = 0, PeakChroma = 0;
    NodeHue(Plain.R[Peak], Plain.G[Peak], Plain.B[Peak], PeakAngle, PeakChroma);
    // The same grid undisplaced: how much the layout alone changes colours.
    T3DLut Fresh;
    // Resetting the dots while keeping the new layout measures how far the layout alone moves
    // colours away from the plain LUT.
    P().Apply("Plain", TSessionPresets::NoInvalidation, [&](TKromelPreset& Pr) {
      for (int32_t B = 0; B < 2; ++B) G(Pr, B).ResetToDefault();
      return true;
    });
    MainLut(S(), Fresh);
    // Colours well away from the edited hue and untouched by the edit move
    // at most one code value more than the undisplaced grid's own change.
    float Worst = 0;
    int32_t Checked = 0;
    for (int64_t I = 0; I < Count; ++I) {
      double A = 0, Ch = 0;
      NodeHue(Plain.R[I], Plain.G[I], Plain.B[I], A, Ch);
      // The difference is folded into 0 to 180 degrees: hues at 350 and 10 give 340, then 360 -
      // 340 = 20.
      double Away = std::fabs(A - PeakAngle);
      if (Away > 180) Away = 360 - Away;
      // Nodes within 90 degrees of the edited hue, or moved by the edit more than half a code
      // value, are left out.
      if (Away < 90 || Diff(Plain, Edited, I) > 0.5f / 255) continue;
      // The change the layout switch brings to the edited LUT, less the change it brings to a
      // default grid, is the part of the displacement the switch failed to keep.
      Worst = std::max(Worst, Diff(Edited, After, I) - Diff(Plain, Fresh, I));
      ++Checked;
    }
    // More than 1000 nodes must pass the filter, so the bound below is not met by an empty set.
    EXPECT_GT(Checked, 1000);
    EXPECT_LE(Worst * 255, 1.0f);
    // The edit itself is still there.
    EXPECT_GT(Diff(Plain, After, Peak), 4 / 255.0f);
  }
}

// Adds each dot's Selected flag as 0 or 1, over every column of the grid.
int32_t SelectedCount(const T2DEnvelopeDots& G) {
  int32_t N = 0;
  for (const auto& Column : G.Dots)
    for (const auto& D : Column) N += D.Selected;
  return N;
}

// Checks that undoing a drag restores the selection, current dot and saturation box, while undoing
// a size change clears the selection and turns the boxes off; the page hears undos only through
// the subscribed view below.
TEST_F(ABGridPageTest, UndoKeepsTheSelectionOrTurnsTheBoxesOff) {
  // The page hears the session's edits as the window's page set would.
  struct TForward : TSessionView {
    TABGridPage* Page = nullptr;
    void PresetEdited(const TPresetEdit& Edit) override { Page->PresetEdited(Edit); }
  } Forward;
  Forward.Page = Page.get();
  // Subscribing hands every preset edit, undo included, to the page, which is how the page learns
  // of the undo below.
  S().Subscribe(&Forward);
  Page->SelectHue(TABHueRange::Red);
  Page->ActiveBox = 0;
  Page->UpdateHueSat();
  // Selecting the red hues must select some dots and enable the hue and saturation boxes before
  // the drag.
  const int32_t Red = SelectedCount(G());
  ASSERT_GT(Red, 0);
  ASSERT_TRUE(Page->HueSat.Enabled);
  // The current dot is kept to check that undo brings back the same current dot as well as the
  // same selection.
  const int32_t Col = G().CurCol, Row = G().CurRow;
  // A saturation drag, then undo: the same dots stay selected and current.
  Page->LabelPress();
  Page->SatChange(Page->HueSat.Sat, Page->HueSat.Sat + 200, true);
  Page->SatChangeEnd();
  EXPECT_EQ(LastStep(), "A/B Saturation scale");
  const int32_t Steps = this->Steps();
  P().UndoStep();
  EXPECT_EQ(this->Steps(), Steps);  // the list keeps its length; the index moved
  EXPECT_EQ(SelectedCount(G()), Red);
  EXPECT_EQ(G().CurCol, Col);
  EXPECT_EQ(G().CurRow, Row);
  EXPECT_TRUE(Page->HueSat.Enabled);
  // The undone drag leaves the saturation box at its default again.
  EXPECT_EQ(Page->HueSat.Sat, Page->HueSat.SatDefault);
  // A hue drag after the undo moves the red dots.
  const std::string Before = P().PresetBytes();
  Page->LabelPress();
  Page->HueChange(Page->HueSat.Hue, Page->HueSat.Hue + 300, true);
  Page->HueChangeEnd();
  EXPECT_EQ(LastStep(), "A/B Hue Rotate");
  EXPECT_TRUE(P().PresetBytes() != Before);

  // Undo back over a size change: another layout, no selection, boxes off.
  Page->SwitchGridSize(7, false);
  P().UndoStep();
  EXPECT_FALSE(Page->HueSat.Enabled);
  EXPECT_EQ(G().CurCol, -1);
  S().Unsubscribe(&Forward);
}

TEST_F(ABGridPageTest, SelectAllInverseAndDeselectCoverAllFourGrids) {
  // A C/L page is made on the same page context so both pages' selection commands can be checked
  // against all four grids.
  TCLGridPage CL(*Root.PageContext);
  // Grid K: the A/B page's two, then the C/L page's two.
  const auto Grid = [&](int32_t K) -> const T2DEnvelopeDots& { return K < 2 ? G(K) : *CL.Grid(K - 2); };
  const auto GridOf = [&](TPresetSelection& Pr, int32_t K) { return Pr.Of(Grid(K)); };
  const auto Count = [&](int32_t K) { return SelectedCount(Grid(K)); };
  for (int32_t K = 0; K < 4; ++K) {
    SCOPED_TRACE(K);
    // Every grid starts empty, so each selection count afterwards comes from the one page command
    // alone.
    P().Select([&](TPresetSelection& Pr) {
      for (int32_t J = 0; J < 4; ++J) GridOf(Pr, J).DeselectAll();
    });
    const int32_t All = Grid(K).Cols() * Grid(K).Rows();
    if (K < 2) {
      Page->ActiveBox = K;
      Page->SelectAll();
    } else {
      CL.ActiveGrid = K - 2;
      CL.SelectAll();
    }
    // Select All acts only on the asking page's active grid: grid K has every dot, the other three
    // none.
    for (int32_t J = 0; J < 4; ++J) EXPECT_EQ(Count(J), J == K ? All : 0) << J;
    // With dot (0, 0) cleared, inverting leaves exactly that dot selected, a count of 1.
    P().Select([&](TPresetSelection& Pr) { GridOf(Pr, K).SetSelected(0, 0, false); });
    if (K < 2)
      Page->InvertSelection();
    else
      CL.InvertSelection();
    EXPECT_EQ(Count(K), 1);
    EXPECT_TRUE(Grid(K).Dots[0][0].Selected);
  }
  // Deselect clears every grid, whichever page asks.
  P().Select([&](TPresetSelection& Pr) {
    for (int32_t J = 0; J < 4; ++J) {
      TGridSelection Gr = GridOf(Pr, J);
      Gr.SelectAll();
      Gr.SetCurrent(1, 1);
    }
  });
  const int32_t Steps = this->Steps();
  // The A/B page's Deselect clears all four grids, sets no current dot (column -1) and turns the
  // hue and saturation boxes off, all without a new undo step.
  Page->Deselect();
  for (int32_t J = 0; J < 4; ++J) {
    EXPECT_EQ(Count(J), 0);
    EXPECT_EQ(Grid(J).CurCol, -1);
  }
  EXPECT_FALSE(Page->HueSat.Enabled);
  EXPECT_EQ(this->Steps(), Steps);
}

// For each page and box, a pull-in or push-out press with its tool chosen moves more dots, records
// one named step and enables that page's grid even when it was off; with another tool neither page
// takes the press.
TEST_F(ABGridPageTest, PullAndPushOnAGridBoxAreOneStepEach) {
  TCLGridPage CL(*Root.PageContext);
  TToolState& T = Root.PageContext->Tools;
  const struct {
    bool CLPage;
    int32_t Box;
    int32_t Code;
    const char* Step;
  } Cases[] = {{false, 0, ToolPullIn, "AB Grid Pull In"},
               {false, 1, ToolPushOut, "AB Grid Push Out"},
               {true, 0, ToolPullIn, "CL Grid Pull In"},
               {true, 1, ToolPushOut, "CL Grid Push Out"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Step);
    // Both grids are switched off first to show that the tool press turns its own page's grid back
    // on.
    P().Apply("Off", TSessionPresets::NoInvalidation, [](TKromelPreset& Pr) {
      Pr.ABGrid->Enabled->SetValue(0);
      Pr.CLGrid->Enabled->SetValue(0);
      return true;
    });
    const T2DEnvelopeDots& Gr = C.CLPage ? *CL.Grid(C.Box) : G(C.Box);
    P().Select([&](TPresetSelection& Pr) { Pr.Of(Gr).DeselectAll(); });
    // The count of moved dots before the press; the press must raise it.
    const int32_t Moved = testing::MovedDots(Gr);
    // A tool code packs item and sub-tool as item + 32 × sub-tool: a code of 37 would give item 5
    // and sub-tool 1.
    T.ToolItem = C.Code % 32;
    T.ToolSubTool = C.Code / 32;
    const int32_t Steps = this->Steps();
    const bool Acted = C.CLPage ? CL.GridPullPush(C.Box, 300, 200, false) : Page->GridPullPush(C.Box, 300, 200, false);
    EXPECT_TRUE(Acted);
    EXPECT_EQ(this->Steps(), Steps + 1);
    EXPECT_EQ(LastStep(), C.Step);
    EXPECT_GT(testing::MovedDots(Gr), Moved);
    EXPECT_EQ(C.CLPage ? S().Preset().CLGrid->Enabled->Value : S().Preset().ABGrid->Enabled->Value, 1);
  }
  // Another tool: the press is the box's own.
  T.ToolItem = ToolMovePoint;
  T.ToolSubTool = 0;
  const int32_t Steps = this->Steps();
  // With the move-point tool chosen both pages return false and record no step, leaving the press
  // to the box itself.
  EXPECT_FALSE(Page->GridPullPush(0, 300, 200, false));
  EXPECT_FALSE(CL.GridPullPush(0, 300, 200, false));
  EXPECT_EQ(this->Steps(), Steps);
}

// The threshold is (100 - position) / 2 with the half dropped: 60 gives 20, -60 gives 80, and -1
// gives 101 / 2 = 50.
TEST_F(ABGridPageTest, BalanceThresholdReadsTheReversedBar) {
  // The bar is found by its control name; a null here would mean the controls were not built.
  auto* Bar = S().Controls.Get<TScrollBarControl>("ShadowsHighlightsBalanceScrollBar");
  ASSERT_NE(Bar, nullptr);
  const struct {
    int32_t Position, Threshold;
  } Cases[] = {{0, 50}, {-60, 80}, {60, 20}, {-100, 100}, {100, 0}, {-1, 50}};
  for (const auto& C : Cases) {
    Bar->SetPositionSilent(C.Position);
    EXPECT_EQ(Page->Threshold(), C.Threshold) << C.Position;
  }
}

// Typing a hue turns every selected dot to that angle around the centre while keeping each dot's
// own distance, all in one step.
TEST_F(ABGridPageTest, TypedHuePointsEverySelectedDotAtItsOwnDistance) {
  Select({{7, 4}, {6, 6}, {5, 7}});
  const int32_t Before = Steps();
  // Typing the text already shown, or nothing at all, is refused and records no step.
  EXPECT_FALSE(Page->TypeHue(Page->HueText()));
  EXPECT_FALSE(Page->TypeHue(""));
  EXPECT_EQ(Steps(), Before);
  // Each selected dot's distance from the centre before the edit, for comparing after the hue is
  // typed.
  const int32_t R[3] = {GridDistance(G().Dots[7][4].X, G().Dots[7][4].Y),
                        GridDistance(G().Dots[6][6].X, G().Dots[6][6].Y),
                        GridDistance(G().Dots[5][7].X, G().Dots[5][7].Y)};
  EXPECT_TRUE(Page->TypeHue("90"));
  EXPECT_EQ(Steps(), Before + 1);
  EXPECT_EQ(LastStep(), "Set Hue to 90.00");
  const std::pair<int32_t, int32_t> Cells[3] = {{7, 4}, {6, 6}, {5, 7}};
  for (int32_t I = 0; I < 3; ++I) {
    const TDotPoint& D = G().Dots[size_t(Cells[I].first)][size_t(Cells[I].second)];
    // The typed 90 is 900 tenths of a degree; two tenths of rounding slack is allowed in the angle
    // and one grid unit in the distance.
    EXPECT_NEAR(GridHue(D.X, D.Y), 900, 2) << I;
    EXPECT_NEAR(GridDistance(D.X, D.Y), R[I], 1) << I;
    // A typed hue pins each dot it moves.
    EXPECT_TRUE(D.Pinned);
  }
  // The hue box holds tenths too: 900 / 10 = 90.
  EXPECT_EQ(Page->HueSat.Hue / 10, 90);
  // The typed edit also enables the A/B grid.
  EXPECT_NE(S().Preset().ABGrid->Enabled->Value, 0);
}

// Each kind of label drag records one step named for its kind, even a hue drag with two changes,
// and three undos bring the current dot back to where it started.
TEST_F(ABGridPageTest, LabelDragsEndInOneNamedStepAndUndoRestores) {
  Select({{6, 6}, {6, 5}});
  const TDotPoint Start = G().Dots[6][6];
  const struct {
    int32_t Which;
    const char* Step;
  } Cases[] = {{0, "A/B Hue Rotate"}, {1, "A/B Saturation scale"}, {2, "A/B Luminance change"}};
  for (const auto& C : Cases) {
    const int32_t Before = Steps();
    Page->LabelPress();
    if (C.Which == 0) {
      Page->HueChange(Page->HueSat.Hue, Page->HueSat.Hue + 100, true);
      Page->HueChange(Page->HueSat.Hue, Page->HueSat.Hue + 300, true);
      Page->HueChangeEnd();
    } else if (C.Which == 1) {
      Page->SatChange(Page->HueSat.Sat, Page->HueSat.Sat + 50, true);
      Page->SatChangeEnd();
    } else {
      // A luminance change from 0 to 20 becomes the dot's Z of 20.
      Page->LumChange(0, 20, true);
      Page->LumChangeEnd();
    }
    EXPECT_EQ(Steps(), Before + 1) << C.Step;
    EXPECT_EQ(LastStep(), C.Step);
  }
  EXPECT_NE(G().Dots[6][6].X, Start.X);
  EXPECT_EQ(G().Dots[6][6].Z, 20);
  for (int32_t I = 0; I < 3; ++I) ASSERT_TRUE(P().UndoStep());
  EXPECT_EQ(G().Dots[6][6].X, Start.X);
  EXPECT_EQ(G().Dots[6][6].Y, Start.Y);
  EXPECT_EQ(G().Dots[6][6].Z, Start.Z);
}

// A hue drag is measured from the dots as they stood at the label press: rotating by 300 tenths
// and then going back to the starting value puts both dots exactly where they were.
TEST_F(ABGridPageTest, AHueDragThatEndsWhereItBeganMovesNothing) {
  Select({{7, 4}, {2, 3}});
  const TDotPoint A = G().Dots[7][4], B = G().Dots[2][3];
  Page->LabelPress();
  Page->HueChange(100, 400, true);
  Page->HueChange(100, 100, true);
  EXPECT_EQ(G().Dots[7][4].X, A.X);
  EXPECT_EQ(G().Dots[7][4].Y, A.Y);
  EXPECT_EQ(G().Dots[2][3].X, B.X);
  EXPECT_EQ(G().Dots[2][3].Y, B.Y);
}

// Step names follow the current dot: with one, the move names its column and row; with the flag
// set it is the brightness name; with no current column it is the general move.
TEST_F(ABGridPageTest, GridMovesAndStructureCommandsRecordTheirNames) {
  P().Select([&](TPresetSelection& Pr) { Pr.Of(G()).SetCurrent(3, 5); });
  EXPECT_EQ(TABGridPage::GridMoveStepName(G(), false), "A/B Grid: move point 3,5");
  EXPECT_EQ(TABGridPage::GridMoveStepName(G(), true), "Transform Grid change brightness");
  P().Select([&](TPresetSelection& Pr) { Pr.Of(G()).SetCurrent(-1, G().CurRow); });
  EXPECT_EQ(TABGridPage::GridMoveStepName(G(), false), "Transform Grid Move");

  // The highlights grid gets a pinned displaced dot, which the copy-down below must carry to the
  // shadows grid.
  testing::EditPreset(P(), [](TKromelPreset& Pr) {
    G(Pr).Dots[3][3].X += 120;
    G(Pr).Dots[3][3].Pinned = true;
  });
  Page->CopyDown(false);
  EXPECT_EQ(LastStep(), "Copy A/B grid down");
  EXPECT_EQ(G(1).Dots[3][3].X, G().Dots[3][3].X);
  testing::EditPreset(P(), [](TKromelPreset& Pr) { G(Pr, 1).Dots[2][2].Y -= 90; });
  // After the swap, the shadows grid's edit of Y - 90 at (2, 2) shows in the highlights grid.
  Page->Swap();
  EXPECT_EQ(LastStep(), "Swap transform grids");
  EXPECT_EQ(G().Dots[2][2].Y, G().DefaultDots[2][2].Y - 90);
  Page->SetPinAll(true);
  EXPECT_EQ(LastStep(), "Turn Pin All On");
  // Pin All covers the shadows grid too.
  EXPECT_TRUE(G(1).Dots[4][4].Pinned);
  Page->SetPinAll(false);
  EXPECT_EQ(LastStep(), "Turn Pin All Off");
  EXPECT_FALSE(G(1).Dots[4][4].Pinned);
  // Pin All follows undo and redo (the window hands each edit to the
  // page): no button stays on over unpinned dots.
  const auto Moved = [&](bool Done) {
    ASSERT_TRUE(Done);
    Page->PresetEdited(TPresetEdit{TPresetEditKind::Undo, {}});
  };
  // The steps run Pin All On then Off, so undoing goes back to on and then to before on, and
  // redoing does the reverse.
  Moved(P().UndoStep());
  EXPECT_TRUE(Page->PinAllState);
  Moved(P().UndoStep());
  EXPECT_FALSE(Page->PinAllState);
  Moved(P().RedoStep());
  EXPECT_TRUE(Page->PinAllState);
  Moved(P().RedoStep());
  EXPECT_FALSE(Page->PinAllState);
  Page->Smooth();
  EXPECT_EQ(LastStep(), "Smooth A/B grid");
  // Reset clears both grids to default and turns the A/B grid off.
  Page->Reset();
  EXPECT_EQ(LastStep(), "Reset A/B grid");
  EXPECT_TRUE(G().IsDefault());
  EXPECT_TRUE(G(1).IsDefault());
  EXPECT_EQ(S().Preset().ABGrid->Enabled->Value, 0);
}

// Turning the bound switches records steps under the page's own names; with Shift held, turning
// shadows on instead smooths the shadows grid and leaves the switch off.
TEST_F(ABGridPageTest, BoundSwitchesRecordThePageNames) {
  auto* Double = S().Controls.Get<TSwitchControl>("DoubleCheckBox");
  auto* Shadows = S().Controls.Get<TSwitchControl>("AffectShadowsCheckBox");
  ASSERT_NE(Double, nullptr);
  ASSERT_NE(Shadows, nullptr);
  Double->SetState(true);
  EXPECT_EQ(LastStep(), "Switch Double Grid On");
  EXPECT_TRUE(Page->Double());
  Shadows->SetState(false);
  EXPECT_EQ(LastStep(), "Turn off Shadows");
  // Shift: the switch stays and the shadows grid is smoothed.
  testing::EditPreset(P(), [](TKromelPreset& Pr) {
    G(Pr, 1).Dots[4][4].X += 300;
    G(Pr, 1).Dots[4][4].Pinned = true;
  });
  // KeyState is replaced so the page reads Shift as held when the switch changes.
  Page->KeyState = [] { return TModifiers(modShift); };
  Shadows->SetState(true);
  EXPECT_EQ(LastStep(), "Smooth Transform Shadows");
  EXPECT_FALSE(Shadows->State);
  // The pinned dot pushed out by 300 is drawn back by the smoothing.
  EXPECT_LT(G(1).Dots[4][4].X, G(1).DefaultDots[4][4].X + 300);
}

// A strip under two rows high has no ramp: it is left alone.
TEST_F(ABGridPageTest, GradientStripUnderTwoRowsDrawsNothing) {
  // Each strip is filled with a fixed value first, so any pixel the page draws shows as a change;
  // a height of 1 must stay untouched, while 2 and 40 must be drawn.
  for (int32_t H : {1, 2, 40}) {
    TImage32 Strip;
    Strip.Alloc(22, H);
    for (int64_t K = 0; K < 22 * H; ++K) Strip.Pixels[K].Value = 0x12345678u;
    Page->DrawGradient(Strip);
    bool Untouched = true;
    for (int64_t K = 0; K < 22 * H; ++K) Untouched = Untouched && Strip.Pixels[K].Value == 0x12345678u;
    EXPECT_EQ(Untouched, H < 2) << H;
  }
  // The top row is light, the bottom row dark.
  TImage32 Strip;
  Strip.Alloc(22, 40);
  Page->DrawGradient(Strip);
  // Pixel 39 × 22 is the first pixel of the last row of a 22 pixel wide strip.
  EXPECT_GT(Strip.Pixels[0].BGRA.G, 200);
  EXPECT_LT(Strip.Pixels[39 * 22].BGRA.G, 40);
}

// ---- backgrounds

TImage32 Colourful(int32_t W, int32_t H) {
  TImage32 I;
  I.Alloc(W, H);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      TBGRAPixel32& P = I.Pixels[int64_t(Y) * W + X].BGRA;
      P.R = uint8_t(40 + X * 180 / W);
      P.G = uint8_t(200 - Y * 150 / H);
      P.B = uint8_t(X < W / 2 ? 60 : 190);
      P.A = 255;
    }
  return I;
}

// Counts pixels whose colour, alpha masked off, differs from Plain, skipping the 11 by 11 square
// where both offsets from the centre lie within -5 to 5.
int64_t OffCentre(const TImage32& I, uint32_t Plain) {
  int64_t N = 0;
  for (int32_t Y = 0; Y < I.Height; ++Y)
    for (int32_t X = 0; X < I.Width; ++X) {
      if (std::abs(X - I.Width / 2) < 6 && std::abs(Y - I.Height / 2) < 6) continue;
      N += (I.Pixels[int64_t(Y) * I.Width + X].Value & 0xFFFFFFu) != Plain;
    }
  return N;
}

// A coloured source spreads marks away from the centre and a grey one marks only the centre; in
// double mode with the distribution off, each picture is just its background colour.
TEST(ABDistribution, APhotographShowsColoursAGreyImageOnlyTheCentre) {
  TABDistributionInput In;
  In.Width = 160;
  In.Height = 140;
  In.ColourPlane = false;
  In.Source = Colourful(200, 150);
  TABDistributionResult Photo;
  ASSERT_TRUE(ComputeABDistribution(In, Photo));
  EXPECT_GT(OffCentre(Photo.Upper, 0x606060), 100);
  // Without double mode no lower picture is allocated.
  EXPECT_EQ(Photo.Lower.Pixels, nullptr);

  TImage32 Grey;
  Grey.Alloc(200, 150);
  for (int64_t K = 0; K < 200 * 150; ++K) Grey.Pixels[K].Value = 0xFF808080u;
  In.Source = std::move(Grey);
  TABDistributionResult Flat;
  ASSERT_TRUE(ComputeABDistribution(In, Flat));
  EXPECT_EQ(OffCentre(Flat.Upper, 0x606060), 0);

  // Double mode: two pictures, the lower on its darker grey.
  In.Double = true;
  In.Distribution = false;
  TABDistributionResult Two;
  ASSERT_TRUE(ComputeABDistribution(In, Two));
  EXPECT_EQ(Two.Upper.Pixels[0].Value & 0xFFFFFFu, 0x606060u);
  EXPECT_EQ(Two.Lower.Pixels[0].Value & 0xFFFFFFu, 0x404040u);
}

// Four requests in a row get increasing generations; only the newest result is delivered, and the
// callback runs on the main thread.
TEST(ABDistribution, ANewerRequestAbandonsTheOlderAndOnlyTheLatestArrives) {
  TABDistributionJob Job;
  std::vector<uint64_t> Arrived;
  bool OnMain = true;
  Job.OnDone = [&](const TABDistributionResult& R) {
    OnMain = OnMain && IsMainThread();
    Arrived.push_back(R.Generation);
  };
  uint64_t Last = 0;
  for (int32_t I = 0; I < 4; ++I) {
    TABDistributionInput In;
    In.Width = 300;
    In.Height = 300;
    In.Source = Colourful(1600, 1200);
    Last = Job.Request(std::move(In));
  }
  // Runs queued main thread calls until the job reports the last generation delivered, so OnDone
  // has had its chance to run here.
  DrainMainThreadCallsUntil([&] { return Job.Delivered() == Last; });
  EXPECT_TRUE(OnMain);
  ASSERT_FALSE(Arrived.empty());
  EXPECT_EQ(Arrived.back(), Last);
  EXPECT_EQ(Arrived.size(), 1u);
  // Older requests are either finished or abandoned, never both for one request, so together they
  // count no more than the four requests.
  EXPECT_EQ(Job.Finished() + Job.Abandoned() <= 4, true);
}

// ---- tension smoothing, Alt previews, the overlay and the replace type

// Command on the smooth button runs the menu's "Smooth tensions" on both
// grids, each above 4/5 of its own largest tension.
TEST_F(ABGridPageTest, CommandSmoothSmoothsTheTensionsOfBothGrids) {
  // Box 0's dot moves 400 units and box 1's 400 - 150 = 250, so the two grids have different
  // largest tensions.
  testing::EditPreset(P(), [](TKromelPreset& Pr) {
    for (int32_t B = 0; B < 2; ++B) {
      G(Pr, B).Dots[4][4].X += 400 - 150 * B;
      G(Pr, B).Dots[4][4].Pinned = true;
    }
  });
  // The expected result: copies of both grids smoothed above 4/5 of each copy's own largest
  // tension, to compare dot by dot.
  T2DEnvelopeDots Expected[2];
  for (int32_t B = 0; B < 2; ++B) {
    Expected[B].Assign(G(B));
    Expected[B].SmoothTensions(Expected[B].GetMaxTension() * 4 / 5);
  }
  Page->ActiveBox = 0;
  // KeyState reports Ctrl as held, which turns Smooth into the tension smoothing of both grids in
  // one step.
  Page->KeyState = [] { return TModifiers(modCtrl); };
  const int32_t Before = Steps();
  Page->Smooth();
  EXPECT_EQ(Steps(), Before + 1);
  EXPECT_EQ(LastStep(), "A/B grid smooth tensions");
  for (int32_t B = 0; B < 2; ++B) {
    SCOPED_TRACE(B);
    EXPECT_LT(G(B).Dots[4][4].X, G(B).DefaultDots[4][4].X + 400 - 150 * B);
    for (int32_t Col = 0; Col < G(B).Cols(); ++Col)
      for (int32_t Row = 0; Row < G(B).Rows(); ++Row) {
        EXPECT_EQ(G(B).Dots[size_t(Col)][size_t(Row)].X, Expected[B].Dots[size_t(Col)][size_t(Row)].X);
        EXPECT_EQ(G(B).Dots[size_t(Col)][size_t(Row)].Y, Expected[B].Dots[size_t(Col)][size_t(Row)].Y);
      }
  }
}

// An Alt press previews the pressed box's grid through the pipeline until the drag preview ends; a
// balance press previews the split until the bar's change end, and a release alone changes
// nothing.
TEST_F(ABGridPageTest, AltPressesShowTheDotsInfluenceOrTheSplitUntilTheRelease) {
  TLutPipeline& L = S().Pipeline();
  P().Select([&](TPresetSelection& Pr) { Pr.Of(G(1)).SetCurrent(2, 2); });
  // The Alt press also makes box 1 the active box.
  Page->GridAltPress(1);
  EXPECT_EQ(Page->ActiveBox, 1);
  EXPECT_EQ(L.PreviewMode, smTransform);
  EXPECT_EQ(L.EditedGrid, &G(1));
  Page->EndDragPreview();
  EXPECT_EQ(L.PreviewMode, smNone);
  EXPECT_EQ(L.EditedGrid, nullptr);
  Page->BalancePress(true);
  EXPECT_EQ(L.PreviewMode, smShadowsHighlights);
  // The bar's change end ends it too.
  S().Controls.Get<TScrollBarControl>("ShadowsHighlightsBalanceScrollBar")->OnChangeEnd(nullptr);
  EXPECT_EQ(L.PreviewMode, smNone);
  Page->BalancePress(false);
  EXPECT_EQ(L.PreviewMode, smNone);
}

TEST_F(ABGridPageTest, OverlayArrowRunsFromThePickedColourToWhereTheActiveGridTakesIt) {
  TPickerState& Pk = Root.PageContext->Picker;
  // Picker coordinates are in model units; GridUnits gives tenths, so 21.4 and -8.6 become 214 and
  // -86 on the grid.
  Pk.GridA = 21.4f;
  Pk.GridB = -8.6f;
  int32_t Near = -1, NearRow = -1;
  G().GetDotAt(214, -86, Near, NearRow);
  ASSERT_GE(Near, 0);
  // The dot nearest the picked colour is pushed 200 units in X and pinned, and the untouched dots
  // are recomputed, so the grid takes the picked colour somewhere else.
  testing::EditPreset(P(), [&](TKromelPreset& Pr) {
    T2DEnvelopeDots& Grid = G(Pr);
    Grid.Dots[size_t(Near)][size_t(NearRow)].X += 200;
    Grid.Dots[size_t(Near)][size_t(NearRow)].Pinned = true;
    Grid.InterpolateUntouchedDots();
  });
  // Interpolation maps the picked point through the grid in place; X and Y then hold where the
  // arrow should end.
  float X = 214, Y = -86, Z = 0;
  G().Interpolation(X, Y, Z);
  const struct {
    int32_t Box;
    bool Arrow, Unprocessed, OverPreview;
    int32_t Tool;
    size_t Frames;
  } Cases[] = {{0, true, false, false, ToolMovePoint, 0},
               {0, false, false, true, ToolMovePoint, 1},
               {0, true, true, true, ToolMoveFour, 4},
               {1, true, false, true, ToolMovePoint, 0}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Box << C.Arrow << C.Unprocessed << C.Tool);
    Root.PageContext->GridView.ChangeArrow = C.Arrow;
    Pk.PickerUnprocessed = C.Unprocessed;
    Pk.PointerOverPreview = C.OverPreview;
    Root.PageContext->Tools.ToolItem = C.Tool % 32;
    // Box 0 stays active, so box 1 gets neither arrow nor frames.
    Page->ActiveBox = 0;
    const TGridOverlay O = Page->Overlay(C.Box);
    EXPECT_EQ(O.Arrow, C.Box == 0 && C.Arrow);
    EXPECT_EQ(O.Frames.size(), C.Frames);
    if (C.Box != 0) continue;
    EXPECT_EQ(O.Picked.X, 214);
    EXPECT_EQ(O.Picked.Y, -86);
    EXPECT_EQ(O.Moved.X, C.Unprocessed ? 214 : int32_t(std::nearbyint(X)));
    EXPECT_EQ(O.Moved.Y, C.Unprocessed ? -86 : int32_t(std::nearbyint(Y)));
  }
  // The edit must move the picked point, or the Moved checks above could not tell the cases apart.
  EXPECT_NE(int32_t(std::nearbyint(X)), 214);
  // The frame is round the nearest dot where it is now.
  Pk.PickerUnprocessed = false;
  Pk.PointerOverPreview = true;
  Root.PageContext->Tools.ToolItem = ToolMovePoint;
  int32_t Col = -1, Row = -1;
  // The nearest dot is looked up again after the edit, since the frame follows the dot's current
  // place, not its default.
  G().GetDotAt(214, -86, Col, Row);
  const TGridOverlay O = Page->Overlay(0);
  ASSERT_EQ(O.Frames.size(), 1u);
  EXPECT_EQ(O.Frames[0].X, G().Dots[size_t(Col)][size_t(Row)].X);
}

// The four frames of the four-point tool wrap round the columns of a
// circular grid.
TEST_F(ABGridPageTest, FourPointFramesWrapRoundACircularGrid) {
  // Item 0 with a circular shape gives the circular grid with the fewest columns.
  Page->SwitchGridSize(0, true);
  ASSERT_TRUE(G().Circular);
  TPickerState& Pk = Root.PageContext->Picker;
  Pk.PointerOverPreview = true;
  Root.PageContext->Tools.ToolItem = ToolMoveFour;
  int32_t Found = 0;
  // Points on a circle of radius 50 model units, 0.05 radians apart, are tried until one falls in
  // the last column of cells; the loop stops after the first.
  for (float Angle = 0; Angle < 6.28f && Found == 0; Angle += 0.05f) {
    Pk.GridA = 50 * std::sin(Angle);
    Pk.GridB = 50 * std::cos(Angle);
    int32_t C = -1, R = -1;
    G().GetCellAt(GridUnits(Pk.GridA), GridUnits(Pk.GridB), C, R);
    if (C != G().Cols() - 1) continue;
    ++Found;
    const TGridOverlay O = Page->Overlay(0);
    ASSERT_EQ(O.Frames.size(), 4u);
    // The third frame belongs to the next column, which wraps round to column 0 on the same row.
    EXPECT_EQ(O.Frames[2].X, G().Dots[0][size_t(R)].X);
    EXPECT_EQ(O.Frames[2].Y, G().Dots[0][size_t(R)].Y);
  }
  EXPECT_EQ(Found, 1);
}

// Chart lines and crosses appear only once chart points are shown; lines run from each active
// patch's reference to its source, crosses mark every patch, and in double mode each goes to the
// box of its lightness.
TEST_F(ABGridPageTest, ChartPairsDrawLinesAndCrossesOnlyWhenShown) {
  TPageContext& C = *Root.PageContext;
  C.Chart.Reference = {{0.8f, 0.3f, 0.2f}, {0.2f, 0.4f, 0.8f}, {0.5f, 0.5f, 0.5f}};
  C.Chart.Source = {{0.7f, 0.35f, 0.25f}, {0.25f, 0.4f, 0.7f}, {0.5f, 0.5f, 0.5f}};
  C.Chart.Active = {true, true, false};
  EXPECT_TRUE(Page->Overlay(0).ChartLines.empty());
  EXPECT_TRUE(Page->ChartCrosses().empty());
  C.GridView.ChartPoints = true;
  const TGridOverlay O = Page->Overlay(0);
  ASSERT_EQ(O.ChartLines.size(), 2u);
  float L = 0, A = 0, B = 0;
  // A line's first end is the reference colour through the current model conversion.
  CurrentRGBToModel.load()(0.8f, 0.3f, 0.2f, L, A, B);
  EXPECT_EQ(O.ChartLines[0].first.X, GridUnits(A));
  EXPECT_EQ(O.ChartLines[0].first.Y, GridUnits(B));
  // The second end is the source colour taken through an 8-bit BGRA pixel first, then converted.
  ModelOfBGRA(BGRAOfRGB(0.7f, 0.35f, 0.25f), L, A, B);
  EXPECT_EQ(O.ChartLines[0].second.X, GridUnits(A));
  // Single mode: nothing goes to the shadows box.
  EXPECT_TRUE(Page->Overlay(1).ChartLines.empty());
  // Crosses mark every patch, lines only the active ones.
  const std::vector<TABGridPage::TChartCross> Plain = Page->ChartCrosses();
  ASSERT_EQ(Plain.size(), 3u);
  CurrentRGBToModel.load()(0.5f, 0.5f, 0.5f, L, A, B);
  EXPECT_EQ(Plain[2].X, GridUnits(A));
  // A stop of exposure moves the crosses.
  C.Chart.ExposureShift = 1;
  const std::vector<TABGridPage::TChartCross> Lit = Page->ChartCrosses();
  ASSERT_EQ(Lit.size(), 3u);
  EXPECT_NE(Lit[0].X, Plain[0].X);
  // Double mode with the threshold at the top: every patch on the shadows grid.
  S().Controls.Get<TSwitchControl>("DoubleCheckBox")->SetState(true);
  // Setting the bar's display position to 100 puts every patch below the threshold.
  S().Controls.Get<TScrollBarControl>("ShadowsHighlightsBalanceScrollBar")->SetDisplayPosition(100);
  EXPECT_EQ(Page->Overlay(0).ChartLines.size(), 0u);
  EXPECT_EQ(Page->Overlay(1).ChartLines.size(), 2u);
  EXPECT_TRUE(Page->ChartCrosses()[0].Lower);
}

TEST_F(ABGridPageTest, GlobalSwatchesAreCrossedOnTheUpperPictureOnly) {
  // With no swatches there are no crosses.
  EXPECT_TRUE(Page->SwatchCrosses().empty());
  Root.Swatches.Add(0x2040C0, true, nullptr);  // TColor: red lowest
  Root.Swatches.Add(0x00FF00, false, nullptr);
  // Only the swatch added with the flag set is crossed, so one of the two appears.
  const std::vector<TPoint> Crosses = Page->SwatchCrosses();
  ASSERT_EQ(Crosses.size(), 1u);
  float L = 0, A = 0, B = 0;
  // With red in the lowest byte, 0x2040C0 is red 0xC0, green 0x40 and blue 0x20.
  CurrentRGBToModel.load()(0xC0 / 255.0f, 0x40 / 255.0f, 0x20 / 255.0f, L, A, B);
  EXPECT_EQ(Crosses[0].X, GridUnits(A));
  EXPECT_EQ(Crosses[0].Y, GridUnits(B));

  TABDistributionInput In;
  In.Width = 60;
  In.Height = 50;
  In.ColourPlane = false;
  In.Double = true;
  // The third field is set, yet the swatch cross is drawn on the upper picture only.
  In.SwatchCrosses = {{20, 25, true}};
  TABDistributionResult R;
  ASSERT_TRUE(ComputeABDistribution(In, R));
  // A pixel counts as black when its colour bits, alpha masked off, are all zero.
  auto Black = [](const TImage32& I, int32_t X, int32_t Y) {
    return (I.Pixels[int64_t(Y) * I.Width + X].Value & 0xFFFFFFu) == 0;
  };
  // Strokes from -3 to +4 pixels.
  for (auto [X, Y, On] : {std::tuple{17, 25, true}, {24, 25, true}, {16, 25, false}, {25, 25, false},
                          {20, 22, true}, {20, 29, true}, {20, 21, false}, {20, 30, false}}) {
    EXPECT_EQ(Black(R.Upper, X, Y), On) << X << "," << Y;
    EXPECT_FALSE(Black(R.Lower, X, Y));
  }
}

// On a black canvas with an identity mapping from grid to canvas points, the AB style draws a
// white arrow, target mark and chart line and a light grey frame; the CL2 style draws a blue line
// and a round frame.
TEST(GridOverlayPaint, ArrowMarkHeadAndFramesLandWhereTheyShould) {
  TRawBitmap Bitmap(100, 100, pf32bit);
  TCanvas C(Bitmap);
  C.Brush = {0, bsSolid};
  C.FillRect(0, 0, 100, 100);
  TGridOverlay O;
  O.Arrow = true;
  O.Picked = {70, 50};
  O.Moved = {30, 50};
  // The frame drawn for the dot at (30, 20) reaches 7 pixels out, so the square's corner is at
  // (23, 13).
  O.Frames = {{30, 20}};
  O.ChartLines = {{{10, 90}, {40, 90}}};
  PaintGridOverlay(C, O, TGridOverlayStyle::AB, [](TPoint P) { return P; });
  const struct {
    int32_t X, Y;
    TColor Colour;
  } Pixels[] = {{50, 50, 0xFFFFFF},   // the line from D to S
                {65, 45, 0xFFFFFF},   // the target mark's square round S
                {70, 55, 0xFFFFFF},   // its cross
                {39, 53, 0xFFFFFF},   // a stroke of the head at D, towards S
                {23, 13, 0xD0D0D0},   // the frame's corner
                {20, 90, 0xFFFFFF},   // the chart line
                {50, 60, 0}};         // nothing else
  for (const auto& P : Pixels) EXPECT_EQ(C.Pixel(P.X, P.Y) & 0xFFFFFF, P.Colour) << P.X << "," << P.Y;
  // C/L grid 2: a blue line with a white head and a round frame.
  C.FillRect(0, 0, 100, 100);
  PaintGridOverlay(C, O, TGridOverlayStyle::CL2, [](TPoint P) { return P; });
  // In a TColor red is the lowest byte, so 0xFF0000 is blue.
  EXPECT_EQ(C.Pixel(50, 50) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(C.Pixel(39, 53) & 0xFFFFFF, 0xFFFFFFu);
  // The round frame passes through (37, 20), 7 pixels right of its dot, and leaves the square's
  // corner black.
  EXPECT_EQ(C.Pixel(37, 20) & 0xFFFFFF, 0xD0D0D0u);
  EXPECT_EQ(C.Pixel(23, 13) & 0xFFFFFF, 0u);
}

// Choosing a replace type parks the current tool and leaves no tool code; type 0 keeps the tool
// parked, while -1 parks the type and restores the tool; each of the three calls notifies once.
TEST_F(ABGridPageTest, AReplaceTypeParksTheToolAndNoneBringsItBack) {
  TToolState& T = Root.PageContext->Tools;
  int32_t Told = 0;
  Root.PageContext->OnToolsChanged = [&] { ++Told; };
  T.ToolItem = 3;
  Page->SetTatType(2);
  EXPECT_EQ(T.ABTatType, 2);
  EXPECT_EQ(T.ToolItem, ParkedIndex(3));
  EXPECT_EQ(T.Code(), -1);
  Page->SetTatType(0);
  EXPECT_EQ(T.ABTatType, 0);
  EXPECT_EQ(T.ToolItem, ParkedIndex(3));
  Page->SetTatType(-1);
  EXPECT_EQ(T.ABTatType, ParkedIndex(0));
  EXPECT_EQ(T.ToolItem, 3);
  EXPECT_EQ(Told, 3);
  Root.PageContext->OnToolsChanged = nullptr;
}

// A chart cross's third field picks the picture: false draws on the upper one, true on the lower.
TEST(ABDistribution, ChartCrossesGoOnThePictureOfTheirLightness) {
  TABDistributionInput In;
  In.Width = 120;
  In.Height = 100;
  In.Double = true;
  In.ChartCrosses = {{30, 40, false}, {80, 60, true}};
  TABDistributionResult R;
  ASSERT_TRUE(ComputeABDistribution(In, R));
  auto Black = [](const TImage32& I, int32_t X, int32_t Y) {
    return (I.Pixels[int64_t(Y) * I.Width + X].Value & 0xFFFFFFu) == 0;
  };
  EXPECT_TRUE(Black(R.Upper, 30, 40));
  // The horizontal stroke reaches three pixels right of its centre, and the vertical one three
  // pixels above it.
  EXPECT_TRUE(Black(R.Upper, 33, 40));
  EXPECT_FALSE(Black(R.Upper, 80, 60));
  EXPECT_TRUE(Black(R.Lower, 80, 57));
  EXPECT_FALSE(Black(R.Lower, 30, 40));
}

}  // namespace
}  // namespace kromel

namespace kromel::session_test {
namespace {

// The black marks' extent in device pixels: bounding box and the thickness
// of the stroke at its left end.
struct TCrossSize {
  // Width and Height are the bounding box of black pixels; Thick is how many black pixels lie in
  // the box's leftmost column.
  int32_t Width = 0, Height = 0, Thick = 0;
};
// Scans every pixel for the black bounding box, then counts black pixels down the leftmost column
// as the stroke's thickness; a picture with no black pixel returns all zeros.
TCrossSize MeasureCross(const TImage32& I) {
  int32_t X0 = I.Width, X1 = -1, Y0 = I.Height, Y1 = -1;
  auto Black = [&](int32_t X, int32_t Y) { return (I.Pixels[int64_t(Y) * I.Width + X].Value & 0xFFFFFFu) == 0; };
  for (int32_t Y = 0; Y < I.Height; ++Y)
    for (int32_t X = 0; X < I.Width; ++X)
      if (Black(X, Y)) X0 = std::min(X0, X), X1 = std::max(X1, X), Y0 = std::min(Y0, Y), Y1 = std::max(Y1, Y);
  TCrossSize S;
  if (X1 < 0) return S;
  S.Width = X1 - X0 + 1, S.Height = Y1 - Y0 + 1;
  for (int32_t Y = Y0; Y <= Y1; ++Y) S.Thick += Black(X0, Y);
  return S;
}

// Chart and swatch crosses on both pages keep their size in box pixels at
// every ratio: at 2x they are twice as many device pixels each way and
// their strokes two device pixels thick.
TEST(GridCrosses, KeepTheirBoxSizeAtEveryRatio) {
  enum class TWhat { ABChart, ABSwatch, CLChart, CLSwatch };
  const struct {
    TWhat What;
    int32_t Span;  // box pixels from end to end
  } Cases[] = {{TWhat::ABChart, 7}, {TWhat::ABSwatch, 8}, {TWhat::CLChart, 9}, {TWhat::CLSwatch, 8}};
  for (const auto& C : Cases)
    for (const int32_t Ratio : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << int(C.What) << " at " << Ratio << "x");
      TImage32 Picture;
      const int32_t W = 60 * Ratio, H = 50 * Ratio, X = 30 * Ratio, Y = 25 * Ratio;
      if (C.What == TWhat::ABChart || C.What == TWhat::ABSwatch) {
        TABDistributionInput In;
        In.Width = W, In.Height = H, In.Ratio = Ratio;
        // With neither colour plane nor distribution drawn, the cross's strokes are the black
        // pixels the measurement finds.
        In.ColourPlane = In.Distribution = false;
        (C.What == TWhat::ABChart ? In.ChartCrosses : In.SwatchCrosses) = {{X, Y, false}};
        TABDistributionResult R;
        ASSERT_TRUE(ComputeABDistribution(In, R));
        Picture = std::move(R.Upper);
      } else {
        TCLDistributionInput In;
        In.Width = W, In.Height = H, In.Ratio = Ratio;
        In.ColourPlane = In.Distribution = false;
        (C.What == TWhat::CLChart ? In.ChartCrosses : In.SwatchCrosses) = {{X, Y, false}};
        TCLDistributionResult R;
        ASSERT_TRUE(ComputeCLDistribution(In, R));
        Picture = std::move(R.LA);
      }
      const TCrossSize S = MeasureCross(Picture);
      EXPECT_EQ(S.Width, C.Span * Ratio);
      EXPECT_EQ(S.Height, C.Span * Ratio);
      EXPECT_EQ(S.Thick, Ratio);
    }
  // A chart cross at the A/B picture's edge still lies whole inside it.
  TABDistributionInput In;
  In.Width = 120, In.Height = 100, In.Ratio = 2;
  In.ColourPlane = In.Distribution = false;
  // At (0, 99) in a 120 by 100 picture the cross would reach past the left and bottom edges, yet
  // it must keep its full 7 × 2 = 14 pixels each way.
  In.ChartCrosses = {{0, 99, false}};
  TABDistributionResult R;
  ASSERT_TRUE(ComputeABDistribution(In, R));
  const TCrossSize S = MeasureCross(R.Upper);
  EXPECT_EQ(S.Width, 14);
  EXPECT_EQ(S.Height, 14);
}


// A box's editor shows a copy of its grid: its moves reach the grid only as
// the page applies their proposal (one step at the drag's end), its
// selection reaches the grid with no step, and undo and redo show the grid
// back in the editor.
TEST_F(ABGridPageTest, AnEditorProposesACopyThatThePageAppliesAsOneStep) {
  TDotGridEditor Editor;
  Editor.SetSize(300, 300);
  // The link is kept alive for the whole test, so undo and redo still reach the editor.
  const std::unique_ptr<TEditorLink> Link = Page->LinkEditor(0, Editor);
  Editor.OnChange = [&](void*) { Page->GridChanged(0, Editor.Proposal()); };
  Editor.OnChangeEnd = [&](void*) { Page->GridChangeEnd(0, false); };
  // Both selection callbacks share one handler, which passes the editor's proposal to the page.
  Editor.OnSelectionChange = Editor.OnSelectDots = [&](void*) { Page->GridSelected(0, Editor.Proposal()); };
  // The editor works on its own grid copy, not on the page's grid.
  ASSERT_EQ(Editor.Grid, &Editor.OwnGrid);
  ASSERT_TRUE(Editor.Proposal().Dots == G().Dots);
  const std::string Before = P().PresetBytes();
  const int32_t Steps0 = Steps();
  // The middle dot of the middle column.
  const size_t C = G().Dots.size() / 2, R = G().Dots[C].size() / 2;
  // CalibrateDot gives the editor pixel where that dot is drawn.
  const TPoint At = Editor.CalibrateDot(G().Dots[C][R], true);
  // A click picks the dot: the grid has the selection, and no step.
  Editor.MouseDown(TEditButton::Left, 0, At.X, At.Y);
  Editor.MouseUp(TEditButton::Left, 0, At.X, At.Y);
  EXPECT_EQ(Steps(), Steps0);
  // The serialised preset is unchanged, so the selection is kept outside the preset bytes.
  EXPECT_TRUE(P().PresetBytes() == Before);
  EXPECT_TRUE(G().Dots[C][R].Selected);
  EXPECT_EQ(G().CurCol, int32_t(C));
  EXPECT_EQ(G().CurRow, int32_t(R));
  // A drag: the grid follows each move, one step at the end.
  Editor.MouseDown(TEditButton::Left, 0, At.X, At.Y);
  for (int32_t K = 1; K <= 4; ++K) {
    // Each move of 3 pixels left and 2 down reaches the grid at once, before the drag ends; four
    // moves end at 12 left and 8 down.
    Editor.MouseMove(0, At.X - 3 * K, At.Y + 2 * K);
    EXPECT_TRUE(G().Dots == Editor.Proposal().Dots) << K;
  }
  Editor.MouseUp(TEditButton::Left, 0, At.X - 12, At.Y + 8);
  // Only the mouse-up records a step, one for the whole drag.
  EXPECT_EQ(Steps(), Steps0 + 1);
  const std::string After = P().PresetBytes();
  EXPECT_FALSE(After == Before);
  EXPECT_NE(G().Dots[C][R].X, G().DefaultDots[C][R].X);
  // Undo and redo: the editor shows the grid each time.
  ASSERT_TRUE(P().UndoStep());
  EXPECT_TRUE(P().PresetBytes() == Before);
  // After the undo the editor's proposal shows the grid back at its default dot.
  EXPECT_EQ(Editor.Proposal().Dots[C][R].X, G().Dots[C][R].X);
  EXPECT_EQ(Editor.Proposal().Dots[C][R].X, G().DefaultDots[C][R].X);
  ASSERT_TRUE(P().RedoStep());
  EXPECT_TRUE(P().PresetBytes() == After);
  EXPECT_TRUE(Editor.Proposal().Dots == G().Dots);
}

}  // namespace
}  // namespace kromel::session_test
