// The colour chart panel without widgets: the chart table and its type
// selector, the grid of dots laid over the photograph (one per patch, in
// image pixels: x right, y down), sampling the image under the dots, the
// Delta E, noise, contrast, exposure and deviation readouts, the patch
// tags, the white point and the reference exposure shift. The chart is
// program state: nothing here touches the preset except the exposure step.
// The window's chart tool and the command line both drive one panel.
#pragma once
#include <lcms2.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "images/image128.h"
#include "matching/colour_chart.h"
#include "matching/colour_pairs.h"
#include "session/pages/chart_match.h"
#include "session/pages/grid_overlay.h"

namespace kromel {

class TKromelSession;
class TSessionPresets;
class TSwatchList;
class TViewColourManagement;
struct TPreferences;

// The selector's items.
enum : int32_t {
  ChartBuiltInLast = 14,
  ChartItemCustom = 15,
  ChartItemLoad = 16,
  ChartItemSave = 17,
  ChartItemSwatches = 18,
  ChartItemCount = 19
};
// The English caption of selector item Index ("" outside).
const char* ChartTypeCaption(int32_t Index);
// The built-in tables whose reference values the program holds.
bool ChartTypeHasData(int32_t Index);

// The smallest sampling radius (image pixels): also the radius when no two
// neighbouring dots are active.
constexpr int32_t ChartMinimumSampleRadius = 2;
// Delta E above which "Mark patches with big Delta E" marks a dot.
constexpr float ChartBigDeltaE = 1.5f;

// A label's font colour from a reference colour: c x 3/4 + 63 per byte.
constexpr uint32_t LightenedLabelColour(uint32_t C) {
  return ((C >> 1) & 0x7F7F7Fu) + ((C >> 2) & 0x3F3F3Fu) + 0x3F3F3Fu;
}

// The white points of the popup's "White point..." items (x, y, Y).
enum class TChartWhitePoint { D50, D60, D65 };
cmsCIExyY ChartWhitePointOf(TChartWhitePoint Point);

struct TChartDot {
  int32_t X = 0, Y = 0;  // image pixels
  bool Enabled = true;   // a disabled dot is not sampled
  bool Selected = false;
  bool Pinned = false;   // placed by hand: the corner interpolation keeps it
  bool Highlight = false;
  std::string Tag;       // "B", "W", "N" or empty
  uint32_t Colour = 0;   // the reference colour, TColor (red lowest)
};

// Columns x Rows dots, row-major: dot (c, r) is patch r x Columns + c.
struct TChartGrid {
  int32_t Columns = 0, Rows = 0;
  // The grid's ranges: the image's pixels, 0..1000 without an image.
  int32_t MinX = 0, MaxX = 1000, MinY = 0, MaxY = 1000;
  std::vector<TChartDot> Dots;
  int32_t Current = -1;  // the selected patch's dot, -1 none

  int32_t Count() const { return int32_t(Dots.size()); }
  TChartDot& At(int32_t Col, int32_t Row) { return Dots[size_t(Row * Columns + Col)]; }
  const TChartDot& At(int32_t Col, int32_t Row) const { return Dots[size_t(Row * Columns + Col)]; }
  // The four corner dots' indices: first column first row, last column
  // first row, first column last row, last column last row.
  std::array<int32_t, 4> Corners() const;
  bool IsCorner(int32_t Index) const;
  // Every dot that is neither a corner nor pinned, bilinear from the four
  // corners.
  void Interpolate();
  // The dot within Reach pixels of (X, Y) nearest to it, -1 for none.
  int32_t DotAt(int32_t X, int32_t Y, int32_t Reach) const;
  int32_t SelectedCount() const;
};

// The readouts of the panel, as shown.
struct TChartReadouts {
  std::string DeltaE = "---", MaxDeltaE = "---", SelectedDeltaE;
  uint32_t MaxDeltaEColour = 0xFFFFFF, SelectedColour = 0xFFFFFF;  // TColor
  bool SelectedVisible = false;
  uint32_t ReferencePlate = 0, CurrentPlate = 0;  // "Ref:" and "Cur:" (TColor)
  std::string Noise, Contrast, Exposure, Deviation, Neutral;
  // The measured exposure in stops (none while the label shows "-").
  std::optional<float> ExposureStops;
};

// What the panel asks the user (the window's boxes; a headless run or a
// test answers itself). A missing answer is a cancel.
struct TChartPrompts {
  // An input box: false when cancelled; Value holds the default on entry.
  std::function<bool(const std::string& Caption, std::string& Value)> Input;
  std::function<std::string()> OpenChartFile;
  std::function<std::string()> SaveChartFile;
  // Yes 1, No 0, Cancel -1.
  std::function<int32_t(const std::string& Text)> YesNoCancel;
};

class TColourChartPanel {
 public:
  TColourChartPanel(TKromelSession& Session, TSessionPresets& Presets, TViewColourManagement& Colour,
                    const TPreferences& Preferences);
  TColourChartPanel(const TColourChartPanel&) = delete;
  TColourChartPanel& operator=(const TColourChartPanel&) = delete;

  TColorChartTable Table;
  TChartGrid Grid;
  int32_t ChartType = 0;  // the selector's position
  int32_t MatchMode = ChartMatch3DLut;  // the matching mode selector's position
  int32_t DeltaEFormula = 0;    // 0 "76", 1 "94", 2 "00"
  int32_t DeltaEGroupMode = 0;  // 0 AvgDE/MaxDE, 1 ColDE/GreyDE
  float ExposureShift = 0;      // stops
  TChartWhitePoint WhitePoint = TChartWhitePoint::D50;
  // The popup's ticks and the pin.
  bool AutoPreserveExposure = false;
  bool ShowTags = false;
  bool MarkBigDeltaE = false;
  bool Pinned = false;
  // The view shows only the before image: Delta E compares the samples.
  bool ShowBeforeOnly = false;
  // The results of the lighting compensation.
  float BlackLevel = 0, WhiteLevel = 0;
  int32_t BlackPatch = -1, WhitePatch = -1;
  // The last sampled pairs (the colour plates, the compensation commands).
  TImage128 SourceColors, ReferenceColors;
  // Delta E of every pair of the last reading; NaN for the skipped ones.
  std::vector<float> PatchDeltaE;
  TChartReadouts Readouts;
  // The sampled pairs as the A/B and C/L pages draw them.
  TChartColourPairs Pairs;
  // Also written here after every reading (the pages' "Color Chart points").
  TChartColourPairs* PairsOut = nullptr;
  // The pages' View switches: while they show the chart points, a chart
  // whose reference colours moved marks their pictures for redrawing.
  const TGridViewSwitches* GridView = nullptr;
  // Something the view shows changed.
  std::function<void()> OnChanged;

  // ---- the grid on the image
  // The image's size (0 x 0 without one): a new size re-places the grid at
  // its next build.
  void SetImageSize(int32_t Width, int32_t Height);
  // Builds the dots from the table (tags, colours, enabled), re-placing
  // the grid when its size changed or it was never placed.
  void InitializeGrid();
  // Reset layout: the grid over half the image in the limiting direction.
  void ResetLayout();
  // Every dot turned by Tag x 90 degrees (1 clockwise on the image, -1
  // counter-clockwise) about the mean of the active dots.
  void Rotate(int32_t Tag);
  // Drags: a corner takes the unpinned dots with it, another dot moves
  // alone and stays where it was put.
  void MoveDot(int32_t Index, int32_t X, int32_t Y);
  // A dot's end of a gesture: the readouts again.
  void GridChanged();
  void SelectDot(int32_t Index, bool AddToSelection);
  void ToggleDotEnabled(int32_t Index);
  // The corners from the command line (x1, y1 .. x4, y4 in the order of
  // TChartGrid::Corners), the other dots interpolated.
  void SetCorners(const std::array<int32_t, 8>& XY);
  // The corners as dump 3 writes them: eight integers separated by commas.
  std::string CornerText() const;
  // Dump 3's clipboard text: the options that place this chart again.
  std::string CommandLineText(const std::string& ImageFileName) const;

  // ---- the chart type selector and files
  // False, with one message, when nothing changed (a table without data,
  // a bad custom size, a cancelled dialog, a failed file).
  bool SelectChartType(int32_t Index, const TChartPrompts& Prompts, bool Shift = false);
  // A chart file (".cie", ".txt") becomes the "Custom" chart; a file that
  // fails leaves chart and selector as they were, with the reader's one
  // message.
  bool LoadColorChart(const std::string& FileName);
  // A chart file, or with ".png" in the name the sampled colours as a
  // picture (the table stays then); Shift writes the black compensation
  // samples.
  bool SaveColorChart(const std::string& FileName, bool Shift);
  // A custom Columns x Rows test chart (1..50 each).
  bool MakeCustomChart(int32_t Columns, int32_t Rows);

  // ---- popup
  void SetWhitePoint(TChartWhitePoint Point);
  // The answer's leading number becomes the shift; an answer without one
  // changes nothing.
  bool SetExposureShiftText(const std::string& Answer);
  std::string ExposureShiftCaption() const;
  void SetShowTags(bool On);
  void SetAutoPreserveExposure(bool On);
  void SetMarkBigDeltaE(bool On);
  // "Sample blacks" / "Sample whites" (experimental): each active patch's
  // reference becomes its black (white) compensation sample through the
  // grade, rounded to 8 bits. False, with one message and the chart as it
  // was, without a chart or a patch sampled on the image.
  bool SampleCompensation(bool Whites);
  // "Apply Black/White compensation to image" (experimental): the loaded
  // image itself is evened out by the chart's black and white patches,
  // then everything is drawn again from it. False, with one message and
  // the image untouched, when the chart gives no usable compensation.
  bool ApplyCompensationToImage();
  // "Add colors to swatches": false when cancelled, or with one message
  // and the swatches as they were when nothing can be sampled.
  bool AddColorsToSwatches(TSwatchList& Swatches, bool Shift, const TChartPrompts& Prompts);

  // ---- readouts
  // Samples the image under the dots; false in swatch mode or without a
  // chart. Neutral: one flag per reference colour.
  bool GetColorChartColorPairs(TImage128& Source, TImage128& Reference, TBooleanArray& Neutral);
  // Every readout again (the labels, the dots' marks, Pairs).
  void CalculateDeltaE();
  // A click on a Delta E label: Shift swaps the groups, else the formula
  // moves on.
  void DeltaELabelClick(bool Shift);
  // "Neutral"/"Colored" toggled for the selected patch or patches.
  void ToggleNeutral();
  // Double click on the exposure readout: ToChart moves the reference
  // exposure shift (no undo step), else the exposure knob with the step
  // "Set Exposure from color checker". False, with nothing changed, while
  // no exposure is measured.
  bool SetExposureFromChart(bool ToChart);
  // A patch's name: "A1" .. by column and row, "-" below 0, the number in
  // swatch mode.
  std::string PatchName(int32_t Index) const;
  // The patch under the selection, -1 with none or several.
  int32_t SelectedPatch() const;
  // The sampling radius for the grid as it lies.
  int32_t SampleRadius() const;

  // The grid is drawn (tool on, space not held, not swatch mode).
  bool GridVisible(bool ToolOn, bool SpaceHeld) const {
    return ToolOn && !SpaceHeld && ChartType != ChartItemSwatches;
  }

 private:
  TKromelSession& FSession;
  TSessionPresets& FPresets;
  TViewColourManagement& FColour;
  const TPreferences& FPreferences;
  bool FNeverPlaced = true;
  int32_t FImageWidth = 0, FImageHeight = 0;
  void Changed();
  // Pairs to PairsOut, marking the pages' pictures when the chart moved.
  void PublishPairs();
  // Compensate: the lighting compensation of the preferences.
  bool SamplePairs(TImage128& Source, TImage128& Reference, TBooleanArray& Neutral, bool Compensate);
  // The chart's pairs with at least one patch sampled on the image; else
  // false with the message that says why.
  bool SampledPairs(TImage128& Source, TImage128& Reference, TBooleanArray& Neutral);
  void UpdateNeutralLabel();
  // The patch's reference Lab into image RGB 0..1.
  void LabToRGB(float L, float A, float B, float (&RGB)[3]) const;
  // The chart white's Lab adapted to D50 (the Lab of the transforms).
  void AdaptToD50(float& L, float& A, float& B) const;
  // A patch's D50 Lab with the exposure shift, never clipped to a gamut.
  std::array<float, 3> ReferenceLab(const TColorCheckerPixel128& P) const;
};

}  // namespace kromel
