// The on-image tools without widgets: tool codes, the parking of the three
// tool groups, the cursor of the preview and the grid boxes, and what a
// click with a tool does to the preset (a grid pull or push towards the
// picked colour, a mask pick), each recorded as one undo step.
#pragma once
#include <cstdint>
#include <string>

#include "controls/main_controls.h"
#include "session/session_presets.h"

namespace kromel {

class T2DEnvelopeDots;
class TKromelPreset;
class TMainWindowControls;
class TSessionPresets;

// Tool codes: item index + 32 * sub-tool index.
enum : int32_t {
  ToolMovePoint = 0,
  ToolMoveFour = 1,
  ToolPullIn = 2,
  ToolPushOut = 34,
  ToolMarquee = 3,
  ToolAddSwatch = 4,
  ToolZoomIn = 5,
  ToolZoomOut = 37,
  ToolZoomWindow = 69,
  ToolAlphaMarquee = 6,
  ToolChartGrid = 7
};
constexpr int32_t ToolCode(int32_t Item, int32_t SubTool) { return Item + 32 * SubTool; }

// A parked group keeps its choice as -i - 1; the same step restores it.
constexpr int32_t ParkedIndex(int32_t Index) { return -Index - 1; }

// The 0..1 channels of a BGRA value (blue lowest).
void ChannelsOfBGRA(uint32_t BGRA, float& R, float& G, float& B);
// The working colour model's coordinates of a BGRA value.
void ModelOfBGRA(uint32_t BGRA, float& L, float& A, float& B);
// V * Scale rounded half to even, limited to +-10^6 (0 when not finite).
int32_t RoundUnits(float V, float Scale);
// The zoom factor of a press with the zoom tools (Alt swaps them); 0 for
// other codes.
float ZoomFactorOfPress(int32_t Code, bool Alt);

struct TToolState {
  int32_t ToolItem = 0;     // ToolVelRadioGroup.ItemIndex (negative: parked)
  int32_t ToolSubTool = 0;  // sub-tool of the selected item
  int32_t ABTatType = -1;   // ABGridTATTypeRadioGroup
  int32_t CurvesTatType = -1;
  int32_t ModelCurvesTatType = -1;
  bool CurvesPicker = false, MaskPicker = false, CLRotationPicker = false,
       WhiteBalancePicker = false;
  // The channel mixer's hue rules of the red, green and blue rows (0 off,
  // 1..6) that the pull and push tools use on the mixer page.
  int32_t MixerRules[3] = {0, 0, 0};
  bool SelectionMode = false;  // the preview draws rectangles
  bool AllowPointsMove = true; // grid boxes drag their dots themselves
  // The page on show; the tools act by it (Window before any).
  TPageId Page = TPageId::Window;

  int32_t Code() const { return ToolItem < 0 ? -1 : ToolCode(ToolItem, ToolSubTool); }
  // The tool selector changed (Count items; EmptyItem tells which texts
  // are empty).
  void ToolChanged(int32_t Count = 8, bool (*EmptyItem)(int32_t) = nullptr);
  void ResetPickers();
  // A page picker takes the mouse: the tools step aside and every picker
  // goes off (the caller then sets its own).
  void DeactivateTools();
  // A replace or target type is chosen: the pickers go off (one picking
  // tool at a time).
  void PickersOff();
};

// The preview's cursor number for the state and the live keys; the grid
// boxes' cursor through GridCursor.
struct TToolCursors {
  int32_t Image = 0;
  int32_t Grid = 0;
};
TToolCursors ToolCursors(const TToolState& State, bool Alt, bool Shift, bool TatSameColor);

// The preview mode an Alt press (without Shift) with a grid tool asks for:
// 5 on the A/B page, 9 on the 2D curves page, 6 or 7 on the C/L page for
// its L/A or L/B box (LBBox); 0 otherwise.
uint8_t DragPreviewModeOfPress(const TToolState& State, bool Alt, bool Shift, bool LBBox);

// Rectangles drawn on the preview (sum of width and height in client
// pixels): a zoom window under 15 refits the view, an alpha rectangle
// under 5 takes the whole image.
constexpr bool ZoomWindowRefits(int32_t Width, int32_t Height) { return Width + Height < 15; }
constexpr bool AlphaRectIsWholeImage(int32_t Width, int32_t Height) { return Width + Height < 5; }

// The colour replace of an A/B replace type (0 Exact, 1 Color, 2 Hue,
// 3 Luminance): what the grid cell takes from the target, and the undo
// step; Known false for other types ("No tool selected").
struct TColourReplaceMode {
  bool Known = false;
  bool MovePosition = false, SetRadius = false, SetBrightness = false;
  const char* StepName = "";
};
TColourReplaceMode ColourReplaceMode(int32_t TatType);

// The reference view switched on: the chart grid tool (item 7) gives way to
// item 0.
void ReferenceShown(TToolState& State);

// The A/B grid that a colour of lightness L (model units) edits: with two
// grids the shadows grid up to the balance t = (shown position of the
// balance bar + 100) / 2 (integer division), else the highlights grid;
// nullptr without an A/B unit.
T2DEnvelopeDots* ABGridByLightness(TKromelPreset& P, const TMainWindowControls& Controls, float L);

// The point of a colour (BGRA through stage 2) on the C/L page's grids in
// grid units (model units * 10): its chroma on the turned A and B axes (scaled by
// AxisScale) and its lightness.
void CLGridPointOf(const TKromelPreset& P, float AxisScale, uint32_t Stage2Colour, int32_t& A,
                   int32_t& B, int32_t& L);

// The pull-in or push-out click on the C/L page: the L/A grid's dots move
// towards or away from the colour (BGRA through stage 2) along the chroma
// axis, and along the lightness too unless Shift is held; the C/L stage is
// switched on and "Pull In tool" or "Push Out tool" recorded.
bool CLGridPullPushClick(TSessionPresets& Presets, uint32_t Stage2Colour, bool Push, bool Shift);

// Pull (Push false) or push the dots of Grid around the point (X, Y) in
// grid units: strength +0.2 or -0.2; all dots when at most one is
// selected, else the selected ones; Shift turns the dots instead of moving
// them (TurnOnly); on a C/L grid (CLGrid) the Y axis stays while Shift is
// held and nothing turns. Ctrl or Alt: nothing.
bool PullInPushOutGrid(T2DEnvelopeDots& Grid, int32_t X, int32_t Y, bool Push, bool Shift,
                       bool Ctrl, bool Alt, bool CLGrid);

// The click of the pull-in or push-out tool on the A/B page: the colour
// (BGRA through stage 1) in the current colour model, the A/B grid of its
// lightness pulled or pushed around it, the A/B stage switched on and the undo step
// "Pull In tool" or "Push Out tool". False when nothing changed.
bool ABGridPullPushClick(TSessionPresets& Presets, uint32_t Stage1Colour, bool Push, bool Shift);

// The mask picker (selector 20: HSP, 21: LCh) with a colour through the
// mask source stage: Shift widens the ranges to take it in, Alt narrows
// them to leave it out, neither sets them around it. The release records
// "Change HSL Mask". False for other selectors.
bool MaskPickClick(TSessionPresets& Presets, int32_t Selector, uint32_t Stage6Colour, bool Shift,
                   bool Alt);

// The channel mixer page's picked colour as the mixer sees it: linear by
// the image's profile when the mixer's auto gamma is on, else through the
// mixer's own gamma (3.5f * ChannelMixerGamma + 0.5f).
void MixerLinearColour(TSessionPresets& Presets, int32_t ImageColorSpace, uint32_t BGRA, float& R,
                       float& G, float& B);

// A click on the channel mixer page at a picked linear colour: code 1
// shuffles the matrix keeping the colour; code 2 (34 with Alt) steps the
// hue by -0.01, code 34 (2 with Alt) by +0.01, by the three rule groups
// (Rules: red, green, blue rows, 0 off .. 6). The mixer is switched on and
// "Channel mixer hue rotate" recorded. False for other codes.
bool ChannelMixerToolClick(TSessionPresets& Presets, int32_t Code, float R, float G, float B, bool Alt,
                           const int32_t (&Rules)[3]);

// The curves pick with Shift and Command and no targeted-adjustment type:
// the red, green and blue curves each get a dot on their own value at the
// colour's byte (BGRA before the curves; X = byte * 16384 / 255 in integer
// arithmetic), merged
// with a dot closer than 321; "Change RGB curves None" is recorded.
bool CurvesAddToRGBClick(TSessionPresets& Presets, uint32_t CurvesColour);

// The 2D curves grids (0 R/B, 1 R/G, 2 G/B) and a colour's point in one of
// them (grid units: byte * 1000 / 255 in integer arithmetic): R/B (blue,
// red), R/G (red, green), G/B (blue, green).
void Curves2DPointOf(int32_t Box, uint32_t BGRA, int32_t& X, int32_t& Y);
// The pull-in (Push false) or push-out click on a 2D curves grid at a
// colour (BGRA through stage 5, or as it is from a reference): the grid's
// dots move towards or away from the weighted centre near the point, X
// only, strength +0.15 or -0.15; the stage is switched on and "Pull in 2D
// curves" or "Push out 2D curves" recorded.
bool Curves2DPullPushClick(TSessionPresets& Presets, int32_t Box, uint32_t Colour, bool Push);

// The mask page's colour picker: the colour (BGRA through the mask source
// stage) becomes the mask's reference colour, the mask is rebuilt and
// "Pick mask color" recorded.
bool MaskReferencePickClick(TSessionPresets& Presets, uint32_t Stage6Colour);

// The mask curve pick (mask selectors other than 20, 21 and 22) at X, the
// first curve's picker position (0..16384): the dot within 321 of X is
// selected, or one is added there on the curve's own value (merged with a
// dot closer than 100) and selected. An added dot rebuilds the mask and
// records "Mask curve change"; True then.
bool MaskCurvePickClick(TSessionPresets& Presets, int32_t X);

// The 3D HSL mask painted on the image (mask selector 22): the press and
// every drag step paint the mask LUT's box of nodes around the colour
// (BGRA, not through a stage) with (m, 1, 1), m = 0 while Alt is held,
// else 1; Wide (the four-dot tool) paints half-widths 1, else 0. The mask
// is rebuilt and the image updated at every step; the release records
// "Change 3D Mask".
class TMaskBoxPaint {
 public:
  bool Start(TSessionPresets& Presets, uint32_t Colour, bool Wide, bool Alt);
  void Move(uint32_t Colour, bool Alt);
  bool End();
  bool Active() const { return FDrag.Active(); }

 private:
  bool Paint(uint32_t Colour, bool Alt);
  TSessionPresets* FPresets = nullptr;
  TSessionPresets::TDrag FDrag;
  bool FWide = false;
};

}  // namespace kromel
