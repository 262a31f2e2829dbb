// The A/B grid page's model: the two grids of the A/B unit (highlights,
// the only one in single mode, and shadows) as the page's boxes edit them,
// the page's layout, the gradient strip, the hue/saturation/luminance
// boxes of the current dot, the grids' structure and switches, and the
// tools on the image that move, pull and push the dots of the grid that
// holds the colour's lightness.
//
// Every change goes through the session's edit path. The A/B stage is
// recalculated by every run, so only the colour model invalidates stages.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "images/image32.h"
#include "params/dot_grid.h"
#include "session/pages/ab_grid_operations.h"
#include "session/pages/grid_overlay.h"
#include "session/pages/page_model.h"
#include "session/session_tools_drag.h"

namespace kromel {

class TKromelPreset;

// Where the page's parts go in a panel of W x H (box 2 is the shadows
// grid; its width is 0 in single mode).
struct TABGridRect {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};
struct TABGridLayout {
  bool Double = false;
  bool Stacked = false;
  TABGridRect Box1, Box2;
  // Top of the copy and swap buttons (double mode).
  int32_t SwitchTop = 0;
  TABGridRect Strip, Bar, AffectHighlights, AffectShadows;
};
TABGridLayout ABGridLayout(int32_t W, int32_t H, bool Double, bool Square,
                           int32_t SwitchHeight = 20);

// Hue of a grid point in tenths of a degree, 0..3599: 45 degrees minus
// atan2(X, Y).
int32_t GridHue(int32_t X, int32_t Y);
// Distance from the centre in grid units.
int32_t GridDistance(int32_t X, int32_t Y);
// "Hue 45.0->315.0" (the value wrapped into 0..360), "Sat 0.0->12.5",
// "Lum +5" / "Lum -5" / "Lum  0".
std::string HueCaption(int32_t Default, int32_t Value);
std::string SatCaption(int32_t Default, int32_t Value);
std::string LumCaption(int32_t Value);

// The grid sizes of the size selector.
inline constexpr int32_t ABGridSizes[] = {4, 6, 8, 12, 16, 20, 24, 32};
inline constexpr const char* ABGridSizeItems = "4;6;8;12;16;20;24;32";
struct TABGridShape {
  int32_t Cols = 0, Rows = 0, Range = 0;
};
// Division N: N + 1 columns and rows over -1000..1000, or, circular, N
// sectors and at most 12 rings over round(1170 Scale).
TABGridShape ABGridShapeOf(int32_t N, bool Circular, float Scale);

class TABGridPage : public TDraggingPage<TABGridDrag> {
 public:
  // The page's id in the page catalogue.
  static constexpr TPageId Id = TPageId::ABGrid;
  explicit TABGridPage(TPageContext& Context);
  ~TABGridPage() override;
  void ColourPress(const TColourPress& Press) override;
  void PresetEdited(const TPresetEdit& Edit) override;
  void PickerMoved() override {
    if (OnPickerMoved) OnPickerMoved();
  }
  TPageContext& PageContext() { return Context; }
  const TPageContext& PageContext() const { return Context; }

  // The modifier keys as a handler starts (the view supplies them).
  std::function<TModifiers()> KeyState;
  // The page's grids changed in a way the boxes must show again (size,
  // layout, double mode).
  std::function<void()> OnStructureChanged;
  // The double grid, the affected-range switches (Shift, Command) and the
  // balance bar's end.
  bool ControlChanging(TController& Control, TControlEvent Event, bool User) override;
  void ControlChanged(TController& Control, TControlEvent Event, bool User) override;
  // The hue/sat/lum boxes must show HueSat again.
  std::function<void()> OnHueSatChanged;
  // The picked colour moved (its grid position is in the picker state).
  std::function<void()> OnPickerMoved;

  // ---- grids: box 0 is the highlights grid (upper, or the only one), 1
  // the shadows grid
  const T2DEnvelopeDots& Grid(int32_t Box) const;
  // The same in the preset an edit hands over.
  static T2DEnvelopeDots& Grid(TKromelPreset& P, int32_t Box);
  bool Double() const;
  // The box last pressed or dragged over.
  int32_t ActiveBox = 0;
  // The balance bar's shown position, -100..100.
  int32_t Balance() const;
  // (Balance + 100) / 2 in integer division: the lightness that splits shadows from
  // highlights.
  int32_t Threshold() const;

  // ---- the boxes' events
  void GridPressed(int32_t Box);
  // A left press on box Box at grid point (X, Y) with the pull-in or
  // push-out tool: the dots pulled or pushed (all of them while fewer than
  // 3 are selected), the A/B stage on, one step. False for another tool.
  bool GridPullPush(int32_t Box, int32_t X, int32_t Y, bool Shift);
  // The grid of box Box shown in Editor (the view keeps the link).
  std::unique_ptr<TEditorLink> LinkEditor(int32_t Box, TDotGridEditor& Editor);
  // Box Box's editor proposes Proposal: a step of the drag, the A/B stage
  // on.
  void GridChanged(int32_t Box, const T2DEnvelopeDots& Proposal);
  // Box Box's editor changed its selection.
  void GridSelected(int32_t Box, const T2DEnvelopeDots& Proposal);
  // The drag ended: one step named after the dot. BrightnessDrag: the
  // drag changed a dot's brightness.
  void GridChangeEnd(int32_t Box, bool BrightnessDrag);
  // The pointer over a box at grid point (X, Y): the picker reads that
  // colour at lightness 50.
  void GridHover(int32_t X, int32_t Y);
  static std::string GridMoveStepName(const T2DEnvelopeDots& Grid, bool BrightnessDrag);
  // The strip beside the grids: 22 x H, left half the picked colour's
  // lightness ramp, right half where the grids take it. Nothing for a strip
  // under 2 pixels high.
  void DrawGradient(TImage32& Strip) const;

  // ---- hue, saturation and luminance of the current dot
  struct THueSat {
    bool Enabled = false;
    int32_t HueDefault = 0, Hue = 0, SatDefault = 0, Sat = 0, Lum = 0;
  };
  THueSat HueSat;
  void UpdateHueSat();
  // A press on one of the boxes: the active grid's snapshot.
  void LabelPress();
  // Live changes of a box from its start value (Dragging false: a key or
  // reset, the snapshot is taken first).
  void HueChange(int32_t Start, int32_t Value, bool Dragging);
  void SatChange(int32_t Start, int32_t Value, bool Dragging);
  void LumChange(int32_t Start, int32_t Value, bool Dragging);
  void HueChangeEnd();
  void SatChangeEnd();
  void LumChangeEnd();
  // The text a typed value opens with.
  std::string HueText() const;
  std::string SatText() const;
  std::string LumText() const;
  // A typed value; false (nothing recorded) for an empty or unchanged text.
  bool TypeHue(const std::string& Text);
  bool TypeSat(const std::string& Text);
  bool TypeLum(const std::string& Text);
  void ResetHue();
  void ResetSaturation();
  void ResetLuminance();
  // The box with the keyboard focus (-1 none), for the resets that follow
  // the focus.
  std::function<int32_t()> FocusedBox;

  // ---- structure and switches
  int32_t GridSizeItem() const;
  bool Circular() const;
  void SwitchGridSize(int32_t Item, bool Circular);
  void SetColorModel(int32_t Index);
  void CopyDown(bool Shift);
  void CopyUp(bool Shift);
  void Swap();
  bool PinAllState = false;
  void SetPinAll(bool On);
  void Smooth();
  void Reset();
  // Alt on a grid box: the preview shows what the box's current dot
  // moves; Alt on the balance bar: the shadows/highlights split. Until
  // EndDragPreview (the release).
  void GridAltPress(int32_t Box);
  void BalancePress(bool Alt);
  void EndDragPreview();

  // ---- what the boxes draw over their dots
  // Box's overlay: the arrow from the picked colour to where the box's grid
  // takes it and the frames round the dots under the pointer (the active
  // box only), the chart lines whose sample belongs to Box.
  TGridOverlay Overlay(int32_t Box) const;
  // The chart's reference colours where the backgrounds cross them
  // (exposure shift applied), in grid units; Lower: on the shadows grid.
  struct TChartCross {
    int32_t X = 0, Y = 0;
    bool Lower = false;
  };
  std::vector<TChartCross> ChartCrosses() const;
  // The global swatches' places on the upper grid, in grid units.
  std::vector<TPoint> SwatchCrosses() const;

  // ---- the page's targeted-adjustment type (0 Exact, 1 Color, 2 Hue,
  // 3 Luminance; -1 none): a chosen type parks the tool selector and resets
  // the page pickers.
  int32_t TatType() const { return Context.Tools.ABTatType; }
  void SetTatType(int32_t Type);

  // Selection commands of the Edit menu on the active grid; Deselect
  // clears all four A/B and C/L grids.
  void SelectAll();
  void InvertSelection();
  void Deselect();
  // The "Select color" items: the dots of a hue range on the highlights
  // grid, or of a saturation range on both grids (no step).
  void SelectHue(TABHueRange Range);
  void SelectSaturation(TABSaturationRange Range);

 private:
  T2DEnvelopeDots FSnapshot;
  // Each grid's selection and current dot as last shown: a preset put back
  // by undo, redo or history carries no selection, so it is laid on again.
  struct TKeptSelection {
    int32_t Cols = 0, Rows = 0;
    bool Circular = false;
    std::vector<std::vector<bool>> Selected;
    int32_t CurCol = -1, CurRow = -1;
  };
  TKeptSelection FKept[2];
  void KeepSelection();
  void RestoreSelection();
  // The bound controls the page answers for.
  TController* FDouble = nullptr;
  TController* FAffect[2] = {nullptr, nullptr};
  TController* FBalance = nullptr;
  TModifiers Keys() const { return KeyState ? KeyState() : 0; }
  // Runs Change on the grids through the edit path (drag step when Step is
  // empty); the A/B stage is switched on when SwitchOn.
  bool Edit(const std::string& Step, const std::function<bool(TKromelPreset&)>& Change,
            bool SwitchOn = true);
  void TakeSnapshot();
  // Fn on every selected dot of the active grid with its snapshot dot, a
  // selected centre copied to every sector, the other dots spread when
  // Spread.
  using TDotEdit = std::function<void(int32_t Col, int32_t Row, TDotPoint& Dot, const TDotPoint& Snap)>;
  void EditSelected(const std::string& Step, bool Spread, const TDotEdit& Fn);
  // Fn(grid, only its selected dots) on box Target's grid when it has
  // selected dots, else on both grids whole; then Pin All again.
  void ResetDots(const std::string& Step, int32_t Target,
                 const std::function<void(T2DEnvelopeDots&, bool)>& Fn);
  // Re-applies the Pin All state to the preset an edit hands over.
  void ApplyPinAll(TKromelPreset& P);
  void CopyGrid(int32_t From, int32_t To, bool Shift, const char* Step, const char* BlendStep);
  void BindSwitches();
  // Shift or Command on an affected-range switch: the switch stays, its
  // grid is smoothed or rebuilt.
  void AffectGrid(bool Shadows, bool Smooth);
  void BalanceChangeEnd();
};

}  // namespace kromel
