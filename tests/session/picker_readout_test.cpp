// The picked colour beyond the pages: its marker on the grid editors that
// show it, and the readout line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "controls/dot_grid_editor.h"
#include "session/picker_readout.h"
#include "session/session_picker.h"

namespace kromel {
namespace {

TEST(PickerGrids, EachEditorPlotsItsAxesOrHidesTheMarker) {
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* Name;
    TPickerAxes Axes;
    float A, B, L;
    bool Over;
    bool Visible;
    int32_t X, Y;
  } Cases[] = {
      {"A/B plane", TPickerAxes::AB, 1.5f, -3.25f, 50, true, true, 15, -32},
      {"L against A", TPickerAxes::AL, 1.5f, -3.25f, 50, true, true, 15, 500},
      {"L against B", TPickerAxes::BL, 1.5f, -3.25f, 50, true, true, -32, 500},
      {"halves to even", TPickerAxes::AB, 0.25f, -0.25f, 0, true, true, 2, -2},
      {"beyond range is clamped", TPickerAxes::AB, 1e9f, -1e9f, 0, true, true, 1000000, -1000000},
      {"off the preview", TPickerAxes::AB, 1, 2, 3, false, false, 0, 0},
      {"not a number", TPickerAxes::AL, NaN, 2, 3, true, false, 0, 0},
      {"the unused axis may be anything", TPickerAxes::AB, 1, 2, NaN, true, true, 10, 20},
  };
  // Each case gets fresh editors, so Other shows whether Show touches an editor that was never
  // added.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDotGridEditor Editor, Other;
    int32_t Drawn = 0;
    Editor.OnInvalidate = [&] { ++Drawn; };
    TPickerGrids Grids;
    Grids.Add(Editor, C.Axes);
    // Adding the same editor twice must register it once; the single invalidation counted below
    // proves this.
    Grids.Add(Editor, C.Axes);  // once only
    TPickerState P;
    P.GridA = C.A;
    P.GridB = C.B;
    P.GridL = C.L;
    P.PointerOverPreview = C.Over;
    // The expected numbers show a scale of ten with rounding half to even: 1.5 gives 15, -3.25
    // gives -32 (from -32.5), and 0.25 gives 2. Very large values are clamped to plus or minus
    // 1000000. A NaN on a plotted axis, or a pointer off the preview, hides the marker.
    Grids.Show(P);
    EXPECT_EQ(Drawn, 1);
    EXPECT_EQ(Editor.PickerVisible, C.Visible);
    EXPECT_EQ(Editor.PickerX, C.X);
    EXPECT_EQ(Editor.PickerY, C.Y);
    EXPECT_FALSE(Other.PickerVisible);
    Grids.Remove(Editor);
    // Once removed, the editor is not invalidated again by Show.
    Grids.Show(P);
    EXPECT_EQ(Drawn, 1);
  }
}

TEST(PickerReadout, BeforeAndAfterInTheChosenFormat) {
  TPickerState P;
  P.PickerColor = 0xFF0080FFu;  // BGRA: red 0, green 128, blue 255
  P.PickerColorAfter = 0xFFFF0000u;
  // The fields are padded to three characters, and After reads 0xFFFF0000 as red 255.
  EXPECT_EQ(PickerReadout(P, 0, nullptr, 1), "Before: R:   0 G: 128 B: 255    After: R: 255 G:   0 B:   0");
}

}  // namespace
}  // namespace kromel
