// The 2D curves page's model without a window: the grid switches' resets,
// the grid edits' steps and the distributions behind the grids.
#include "session/pages/curves2d_page.h"

#include <cmath>

#include "engine/kromel_preset.h"
#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "params/dot_grid.h"
#include "session/session_test_support.h"
#include "support/preset_edit.h"

namespace kromel::session_test {
namespace {

// Tests the 2D curves page's model without a window: the fixture builds a page context over the
// session and presets, and each test drives one page command, then checks the preset's 2D curves
// unit, the undo list's count and caption, the pipeline's preview state or the picker readouts.
// Moved measures how far a grid is from its defaults, and Bend records one undo step that shifts a
// grid. Context must be declared before Page, because members are initialised in declaration order
// and Page is built from Context.
class Curves2DPage : public SessionWithPresets {
 protected:
  TToolState Tools;
  TPickerState Picker;
  TPageContext Context{S, P, Tools, Picker};
  TCurves2DPage Page{Context};
  const T2DCurvesAdjustments& Unit() { return *S.Preset().Curves2D; }
  std::string LastStep() { return P.CurrentUndoList().GetUndoCaption(); }
  int32_t Steps() { return P.CurrentUndoList().Count(); }
  // Counts the dots whose X or Y differs from the default dot at the same column and row; 0 means
  // the grid is fully at its defaults.
  static int32_t Moved(const T2DEnvelopeDots& G) {
    int32_t N = 0;
    for (int32_t C = 0; C < G.ColCount; ++C)
      for (int32_t R = 0; R < G.RowCount; ++R) {
        const TDotPoint& D = G.Dots[size_t(C)][size_t(R)];
        const TDotPoint& E = G.DefaultDots[size_t(C)][size_t(R)];
        N += D.X != E.X || D.Y != E.Y ? 1 : 0;
      }
    return N;
  }
  // Records one step named "Bend" on the grid Box selects, moving row 2 of each column except the
  // first and last by 100 in X, so a fresh grid then has ColCount - 2 moved dots.
  void Bend(int32_t Box) {
    P.Apply("Bend", 0, [&](TKromelPreset& K) {
      T2DEnvelopeDots& G = Page.Grid(K, Box);
      for (int32_t C = 1; C < G.ColCount - 1; ++C) G.Dots[size_t(C)][2].X += 100;
      return true;
    });
  }
};

TEST_F(Curves2DPage, CommandClickOnAGridSwitchResetsOrPartlyRestoresThatGridOnly) {
  Bend(0);
  Bend(1);
  const int32_t Before = Moved(Page.Grid(1));
  ASSERT_GT(Before, 0);
  Page.GridSwitchClick(1, modCtrl | modShift, false);
  EXPECT_EQ(LastStep(), "Partial restore of RG 2D curve");
  EXPECT_EQ(Unit().RGEnabled->Value, 1);
  // The count stays the same because a partial restore only steps each dot toward its default, and
  // none of them lands on it.
  EXPECT_EQ(Moved(Page.Grid(1)), Before);  // 10 % toward the default
  Page.GridSwitchClick(1, modCtrl, true);
  EXPECT_EQ(LastStep(), "Reset RG 2D curve");
  EXPECT_EQ(Moved(Page.Grid(1)), 0);
  EXPECT_EQ(Unit().RGEnabled->Value, 0);
  EXPECT_GT(Moved(Page.Grid(0)), 0);  // the R/B grid untouched
  Page.GridSwitchClick(2, 0, false);
  EXPECT_EQ(LastStep(), "Switch GB 2D Curve Off");
  EXPECT_EQ(Unit().GBEnabled->Value, 0);
}

TEST_F(Curves2DPage, GridEditsRecordTheirPlaneAndOnlyEarlierPlanesMakeThePlotsStale) {
  const struct {
    int32_t Box;
    const char* Step;
    bool Stale;
  } Cases[] = {{0, "Move R/B 2D curves", true}, {1, "Move R/G 2D curves", true}, {2, "Move G/B 2D curves", false}};
  for (const auto& C : Cases) {
    // Cleared before each case, so the expectation reflects only this case's edit.
    Page.DistributionsStale = false;
    const int32_t Before = Steps();
    session_test::Touch(S);
    Page.GridChangeEnd(C.Box);
    EXPECT_EQ(Steps(), Before + 1);
    EXPECT_EQ(LastStep(), C.Step);
    EXPECT_EQ(Page.DistributionsStale, C.Stale) << C.Step;
  }
}

TEST_F(Curves2DPage, AltOnAGridHighlightsItsCellUntilTheButtonComesUp) {
  // Index by box: 0 is the R/B grid, 1 is the R/G grid, 2 is the G/B grid.
  const TShowMaskType Modes[3] = {smCurves2DRB, smCurves2DRG, smCurves2DGB};
  for (int32_t Box = 0; Box < 3; ++Box) {
    Page.HighlightGrid(Box);
    EXPECT_EQ(S.Pipeline().PreviewMode, Modes[Box]);
    EXPECT_EQ(S.Pipeline().EditedGrid, &Page.Grid(Box));
    Page.EndHighlight();
    EXPECT_EQ(S.Pipeline().PreviewMode, smNone);
    EXPECT_EQ(S.Pipeline().EditedGrid, nullptr);
  }
}

TEST_F(Curves2DPage, ResetSwitchesThePageOffAndShiftResetsOnlyTheBrightness) {
  P.Apply("Bend", 0, [&](TKromelPreset& K) {
    S.Controls.FindGroup("PagesRadioGroup")->SetButtonSwitchState(5, true);
    Page.Grid(K, 0).Dots[3][3].Z = 40;
    Page.Grid(K, 0).Dots[3][2].X += 150;
    return true;
  });
  // The shift reset puts back only the Z (brightness) values, so the X shift made above is still
  // counted by Moved.
  Page.Reset(true);
  EXPECT_EQ(LastStep(), "Reset 2D curves Brightness");
  EXPECT_EQ(Page.Grid(0).Dots[3][3].Z, 0);
  EXPECT_GT(Moved(Page.Grid(0)), 0);
  Page.Reset(false);
  EXPECT_EQ(LastStep(), "Reset 2D curves");
  EXPECT_EQ(Moved(Page.Grid(0)), 0);
  EXPECT_FALSE(S.Controls.FindGroup("PagesRadioGroup")->GetButtonSwitchState(5));
}

TEST_F(Curves2DPage, DistributionsArePlottedWithoutTouchingTheLiveUnit) {
  S.Show();
  TImage64 Photo;
  // Red rises across each row (I % 120 * 500, up to 59500), green rises down the rows (up to 89 *
  // 700 = 62300), and blue is fixed at 30000.
  ASSERT_TRUE(Photo.Alloc(120, 90));
  for (int32_t I = 0; I < 120 * 90; ++I)
    Photo.Pixels[I].Init(uint16_t(I % 120 * 500), uint16_t(I / 120 * 700), 30000, 65535);
  ASSERT_TRUE(SaveImage64ToFile8bit(Photo, File("photo.png"), EmptyICCProfile()));
  ASSERT_TRUE(S.LoadPicture(File("photo.png"), true, false, true));
  Bend(1);
  // The R/G grid is being edited with its highlight on.
  testing::EditPreset(P, [](TKromelPreset& K) {
    K.Curves2D->PreviewMode = 10;
    K.Curves2D->EditedGrid = &K.Curves2D->RG->Grid;
  });
  ASSERT_TRUE(Page.DrawDistributions(100, 100, 0x202020));
  // Drawing must leave the live unit's highlight mode and edited grid as they were set above.
  EXPECT_EQ(Unit().PreviewMode, 10);
  EXPECT_EQ(Unit().EditedGrid, &Unit().RG->Grid);
  EXPECT_FALSE(Page.DistributionsStale);
  for (const TRawBitmap& B : Page.Distributions) {
    ASSERT_EQ(B.Width(), 100);
    int32_t Lit = 0;
    for (int32_t Y = 0; Y < B.Height(); ++Y)
      for (int32_t X = 0; X < B.Width(); ++X) {
        const uint8_t* P = B.ScanLine(Y) + 4 * X;
        // A pixel counts as lit when any of its first three bytes differs from the 0x20
        // background.
        Lit += (P[0] != 0x20 || P[1] != 0x20 || P[2] != 0x20) ? 1 : 0;
      }
    EXPECT_GT(Lit, 50);
  }
  S.Close();
}

TEST_F(Curves2DPage, TheReadoutsShowThePlanesPointLimitedToTheBox) {
  // R/G box: red across, green up, blue 0; outside the box the edge.
  Picker.PointerOverPreview = true;
  Page.Hover(1, 1200, -5, false);
  EXPECT_FALSE(Picker.PointerOverPreview);
  EXPECT_TRUE(Picker.PlaneReadout);
  // The point (1200, -5) is clamped to the box edge at (1000, 0): red 255 and green 0 give
  // 0x00FF0000, with red in bits 16 to 23.
  EXPECT_EQ(Picker.PickerColor, 0x00FF0000u);
  EXPECT_EQ(Picker.PickerColorAfter, 0x00FF0000u);
  // R/B box: blue across, red up; G/B box: blue across, green up.
  Page.Hover(0, 500, 250, false);
  // Blue 500 * 255 / 1000 = 127 (0x7F) and red 250 * 255 / 1000 = 63 (0x3F).
  EXPECT_EQ(Picker.PickerColor, 0x003F007Fu);
  Page.Hover(2, 250, 500, false);
  // Blue 250 gives 0x3F in the low byte, and green 500 gives 0x7F in bits 8 to 15.
  EXPECT_EQ(Picker.PickerColor, 0x00007F3Fu);
  // While a dot is dragged the after colour goes through the grid.
  Bend(0);
  // Hovering at this dot's default position with a drag on: the blue of the after colour must
  // carry Bend's +100 shift, while red stays within 1.
  const TDotPoint& Moved = Page.Grid(0).DefaultDots[3][2];
  Page.Hover(0, Moved.X, Moved.Y, true);
  EXPECT_EQ(Picker.PickerColor & 0xFFu, uint32_t(Moved.X * 255 / 1000));
  EXPECT_NEAR(double(Picker.PickerColorAfter & 0xFFu), (Moved.X + 100) * 255.0 / 1000, 1.0);
  EXPECT_NEAR(double((Picker.PickerColorAfter >> 16) & 0xFFu), double((Picker.PickerColor >> 16) & 0xFFu), 1.0);
  // No mark before the stage before the 2D curves exists.
  int32_t X = 0, Y = 0;
  EXPECT_FALSE(Page.MarkOf(0, X, Y));
}

}  // namespace
}  // namespace kromel::session_test
