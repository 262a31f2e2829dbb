// The C/L grid page's model: the tools on the image work on its L/A grid
// at the colour's turned chroma and lightness; the page's commands reset,
// smooth, pin and resize both colour-against-lightness grids.
#pragma once
#include "session/pages/grid_overlay.h"
#include "session/pages/page_model.h"
#include "session/session_tools_drag.h"

namespace kromel {

class T2DEnvelopeDots;
class TKromelPreset;

// The cell counts of the grid size selector.
inline constexpr const char* CLGridSizeItems = "4;6;8;12;16;24;32";

// The axis angle in degrees (-90..90, rounded) that the "P" picker sets for
// a colour of model chroma (A, B).
int32_t CLAxisAngleOf(float A, float B);

class TCLGridPage : public TDraggingPage<TABGridDrag> {
 public:
  // The page's id in the page catalogue.
  static constexpr TPageId Id = TPageId::CLGrid;
  using TDraggingPage::TDraggingPage;
  void ColourPress(const TColourPress& Press) override;

  // The menu's reset items, in menu order.
  enum class TReset : int32_t {
    All, Grid1, Grid1Chroma, Grid1Luma, Grid1Depth, Grid2, Grid2Chroma, Grid2Luma, Grid2Depth, Luma
  };

  TKromelSession& Session() const { return Context.Session; }

  // The "P" switch: a press on the image sets the axis angle from the
  // colour (through stage 2) as the rotation bar's one step.
  void SetAxisPicker(bool On);
  bool AxisPicker() const { return Context.Tools.CLRotationPicker; }
  bool PickAxisAngle(uint32_t Stage2Colour);

  // The grid box that last had the mouse: 0 grid 1, 1 grid 2.
  int32_t ActiveGrid = 0;
  const T2DEnvelopeDots* Grid(int32_t Index) const;
  // The same in the preset an edit hands over.
  static T2DEnvelopeDots* Grid(TKromelPreset& P, int32_t Index);

  // The reset button: Alt 10 % toward the defaults, Shift the depth only,
  // else both grids laid out afresh.
  void Reset(TModifiers Shift);
  // Smooth (LumaOnly: "Smooth Luma"): the active grid's selected dots when
  // it has more than one, else both grids; Command keeps the neutral column.
  void Smooth(TModifiers Shift, bool LumaOnly);
  // "Smooth Grid 1" / "Smooth Grid 2": chroma and depth.
  void SmoothGrid(int32_t Index, TModifiers Shift);
  // "Reset Luma": the lightness back to the defaults (Shift: 10 %).
  void ResetLuma(TModifiers Shift);
  // "Reset Grid 1" / "Reset Grid 2" buttons: the chroma back.
  void ResetChroma(int32_t Index);
  void MenuReset(TReset Item);
  void PinNeutral();
  // The pin-all switch changed: both grids pinned, or the redundant pins
  // taken off, as one step.
  void SetPinAll(bool On);
  bool PinAllOn() const;
  // Item of CLGridSizeItems: both grids resampled to cells + 1 dots a side.
  void SetGridSize(int32_t Item);
  int32_t GridSizeItem() const;
  void SmoothTensions();
  void RemoveOverlappings();
  // The Edit menu's selection commands on the active grid; none records a
  // step.
  void SelectAll();
  void InvertSelection();
  bool SavePagePreset(const std::string& FileName);

  // Grid Index shown in Editor (the view keeps the link).
  std::unique_ptr<TEditorLink> LinkEditor(int32_t Index, TDotGridEditor& Editor);
  // The grid boxes' drags: grid Index's editor proposes Proposal as a step
  // of the drag (the C/L stage on), and the drag's end.
  void GridChanged(int32_t Index, const T2DEnvelopeDots& Proposal);
  // Grid Index's editor changed its selection.
  void GridSelected(int32_t Index, const T2DEnvelopeDots& Proposal);
  void GridChangeEnd(int32_t Index);
  // A left press on grid Index at grid point (X, Y) with the pull-in or
  // push-out tool: the dots move along the chroma axis, and along the
  // lightness unless Shift is held (all dots while fewer than 3 are
  // selected); the C/L stage on, one step. False for another tool.
  bool GridPullPush(int32_t Index, int32_t X, int32_t Y, bool Shift);

  // The axis: angle (radians), its sine and cosine and the scale that keeps
  // a turned plane inside the other models' square chroma range.
  float AxisAngle() const;
  float AxisScale() const;
  // A model colour's point on grid Index in grid units: its chroma on the
  // grid's turned axis and its lightness.
  TPoint Project(int32_t Index, float L, float A, float B) const;

  // The pointer over grid Index at grid point (X, Y): the picker reads the
  // colour of that chroma and lightness.
  void GridHover(int32_t Index, int32_t X, int32_t Y);
  // Alt on grid Index: the preview shows what its current dot moves, until
  // EndDragPreview.
  void GridAltPress(int32_t Index);
  void EndDragPreview();
  // Grid Index's overlay: the chart lines, the arrow from the picked colour
  // to where the grid takes it and the ring round the dot nearest it while
  // the pointer is over the preview.
  TGridOverlay Overlay(int32_t Index) const;
  // The chart's reference colours on grid Index, in grid units.
  std::vector<TPoint> ChartCrosses(int32_t Index) const;
  // The global swatches' places on grid Index, in grid units.
  std::vector<TPoint> SwatchCrosses(int32_t Index) const;

 private:
  // One step over both grids (or the one of Index, 0 or 1) through the edit
  // path.
  template <class TFn>
  void Edit(const std::string& Step, int32_t Index, TFn Fn);
  void PinAllIfOn(TKromelPreset& P, int32_t Index);
};

}  // namespace kromel
