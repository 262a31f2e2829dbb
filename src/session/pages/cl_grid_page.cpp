/*
 * Turns presses, hovers, drags and menu commands on the C/L grid page into edits of the preset's
 * two colour-against-lightness envelope grids, grid 0 (AL) and grid 1 (BL). Edits of grid data go
 * through Edit, which runs them inside one presets Apply call, on one grid or both, and skips them
 * when the preset has no C/L grid. The page also converts between model colours and grid points:
 * Project turns a lightness and chroma pair into a grid point using the axis angle and scale, and
 * GridHover inverts that for the picker. ActiveGrid records which grid box the mouse last used and
 * steers selection, smoothing and pull/push edits.
 */
#include "session/pages/cl_grid_page.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "colour/colour_models.h"
#include "engine/cl_grid.h"
#include "controls/controller.h"
#include "controls/scroll_bar_controls.h"
#include "engine/preview_modes.h"
#include "engine/kromel_preset.h"
#include "params/dot_grid.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/session_core.h"
#include "session/session_presets.h"
#include "session/session_tools.h"

namespace kromel {

namespace {

// Grid sizes in cells per side; a grid of N cells holds N + 1 dots per side, so item 2 (8 cells)
// means a ColCount of 9.
constexpr int32_t GridSizes[] = {4, 6, 8, 12, 16, 24, 32};

// True when any bit of Key is set in Shift.
bool Held(TModifiers Shift, TModifiers Key) { return (Shift & Key) != 0; }

}  // namespace

// Convert the pressed colour through stage 2 first, so every tool works on the colour that reaches
// the C/L stage.
void TCLGridPage::ColourPress(const TColourPress& Press) {
  const int32_t Code = Context.Tools.Code();
  const uint32_t C2 = Context.Stage(2, Press.Colour);
  // The axis picker takes the press before any tool does and consumes it.
  if (Context.Tools.CLRotationPicker) {
    PickAxisAngle(C2);
    return;
  }
  // Pull-in and push-out act at once; move, marquee and move-four start a drag at the press point;
  // a negative tool code means no tool is selected.
  if (Code == ToolPullIn || Code == ToolPushOut)
    CLGridPullPushClick(Context.Presets(), C2, Code == ToolPushOut, Press.ShiftKey());
  else if (Code == ToolMovePoint || Code == ToolMarquee || Code == ToolMoveFour)
    FDrag.StartCL(Context.Presets(), C2, Code == ToolMoveFour, Press.ShiftKey(), Press.X, Press.Y);
  else if (Code < 0)
    PlatformShowMessage(_("No tool selected"));
}

// Index 0 gives the AL grid and any other index gives the BL grid; null when the preset has no C/L
// grid.
const T2DEnvelopeDots* TCLGridPage::Grid(int32_t Index) const {
  const TCLGridAdjustments* CL = Context.Session.Preset().CLGrid;
  if (CL == nullptr) return nullptr;
  return Index == 0 ? &CL->AL->Grid : &CL->BL->Grid;
}

T2DEnvelopeDots* TCLGridPage::Grid(TKromelPreset& P, int32_t Index) {
  TCLGridAdjustments* CL = P.CLGrid;
  if (CL == nullptr) return nullptr;
  return Index == 0 ? &CL->AL->Grid : &CL->BL->Grid;
}

float TCLGridPage::AxisAngle() const {
  const TCLGridAdjustments* CL = Context.Session.Preset().CLGrid;
  // The angle comes from the rotation value with 0.5 as the centre: a limited value of 0.5 gives 0
  // rad, 1 gives pi/2 and 0 gives -pi/2; with no C/L grid the axis stays unturned.
  const float R = CL != nullptr ? CL->GridRotation->Limited() : 0.5f;
  return (R - 0.5f) * std::numbers::pi_v<float>;
}

float TCLGridPage::AxisScale() const {
  const TKromelPreset& P = Context.Session.Preset();
  if (P.CLGrid == nullptr) return 1;
  // The scale depends on both the colour model and the rotation; it is 1 when there is no C/L
  // grid.
  return CLGridAxisScale(P.ColorModel->Value, P.CLGrid->GridRotation->Limited());
}

template <class TFn>
void TCLGridPage::Edit(const std::string& Step, int32_t Index, TFn Fn) {
  // Returning false when the C/L grid is missing lets the presets path drop the step; otherwise Fn
  // gets grid I, with both grids when Index is negative.
  Context.Presets().Apply(Step, TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    if (P.CLGrid == nullptr) return false;
    for (int32_t I = 0; I < 2; ++I)
      if (Index < 0 || Index == I) Fn(I == 0 ? P.CLGrid->AL->Grid : P.CLGrid->BL->Grid, I);
    return true;
  });
}

bool TCLGridPage::PinAllOn() const {
  TController* C = Context.Session.Controls.Find("GridCLPinAllButton");
  return C != nullptr && C->GetControllerValue() > 0;
}

void TCLGridPage::PinAllIfOn(TKromelPreset& P, int32_t Index) {
  if (!PinAllOn() || P.CLGrid == nullptr) return;
  for (int32_t I = 0; I < 2; ++I)
    if (Index < 0 || Index == I) (I == 0 ? P.CLGrid->AL->Grid : P.CLGrid->BL->Grid).PinAll();
}

// Alt blends 10 % toward the defaults and then sets or clears every pin to match the pin-all
// button, Shift resets only the depth (Z) shifts, and no modifier lays both grids out afresh
// through the menu path.
void TCLGridPage::Reset(TModifiers Shift) {
  if (Held(Shift, modAlt)) {
    const bool Pin = PinAllOn();
    Edit(_("Restore C/L grid"), -1, [Pin](T2DEnvelopeDots& G, int32_t) {
      G.BlendToDefault(true, false, 0.1f);
      if (Pin)
        G.PinAll();
      else
        G.UnPinAll();
    });
  } else if (Held(Shift, modShift)) {
    Edit(_("Reset C/L shifts"), -1, [](T2DEnvelopeDots& G, int32_t) { G.ResetZ(false); });
  } else {
    MenuReset(TReset::All);
    return;
  }
}

void TCLGridPage::Smooth(TModifiers Shift, bool LumaOnly) {
  // Smoothing is limited to the selection only when the active grid has more than one dot
  // selected; otherwise both grids are smoothed whole.
  const T2DEnvelopeDots* Active = Grid(ActiveGrid);
  const bool Selected = Active != nullptr && Active->GetSelectedCount() > 1;
  const bool SkipMiddle = CtrlHeld(Shift);
  // Holding Shift turns off smoothing along X and Y, so only the third smoothing channel changes.
  const bool XY = !Held(Shift, modShift);
  std::string Step;
  if (LumaOnly)
    Step = Selected ? _("Smooth selected C/L transform grid points luminance")
                    : _("Smooth C/L transform grid luminance");
  else
    Step = Selected ? _("Smooth selected C/L transform grid points") : _("Smooth C/L transform grid");
  Edit(Step, Selected ? ActiveGrid : -1, [&](T2DEnvelopeDots& G, int32_t) {
    if (LumaOnly)
      G.Smooth(false, true, false, SkipMiddle, false, Selected);
    else
      G.Smooth(XY, XY, true, SkipMiddle, false, Selected);
  });
}

void TCLGridPage::SmoothGrid(int32_t Index, TModifiers Shift) {
  const T2DEnvelopeDots* G = Grid(Index);
  // The selection limit is read from grid Index itself rather than from the active grid.
  const bool Selected = G != nullptr && G->GetSelectedCount() > 1;
  const bool SkipMiddle = CtrlHeld(Shift);
  Edit(Index == 0 ? _("Smooth C/L transform A") : _("Smooth C/L transform B"), Index,
       [&](T2DEnvelopeDots& D, int32_t) { D.Smooth(true, false, true, SkipMiddle, false, Selected); });
}

void TCLGridPage::ResetLuma(TModifiers Shift) {
  // Shift blends only 10 % of the way back to the default lightness; without Shift the blend goes
  // all the way.
  const float A = Held(Shift, modShift) ? 0.1f : 1.0f;
  Edit(_("Reset C/L luminance"), -1, [A](T2DEnvelopeDots& G, int32_t) { G.BlendYToDefault(A); });
}

void TCLGridPage::ResetChroma(int32_t Index) {
  Edit(Index == 0 ? _("Reset C/L A") : _("Reset C/L B"), Index,
       [](T2DEnvelopeDots& G, int32_t) { G.ResetX(); });
}

void TCLGridPage::MenuReset(TReset Item) {
  const bool Pin = PinAllOn();
  // The layout is rebuilt rectangularly; when pin-all is on, all dots are pinned again, because
  // the new dots start unpinned.
  auto Rebuild = [Pin](T2DEnvelopeDots& G, int32_t) {
    G.InitializeRectangular(true);
    if (Pin) G.PinAll();
  };
  switch (Item) {
    case TReset::All: Edit(_("Reset C/L grid"), -1, Rebuild); break;
    case TReset::Grid1: Edit(_("Reset C/L grid 1"), 0, Rebuild); break;
    case TReset::Grid2: Edit(_("Reset C/L grid 2"), 1, Rebuild); break;
    case TReset::Grid1Chroma:
    case TReset::Grid2Chroma: {
      const int32_t I = Item == TReset::Grid1Chroma ? 0 : 1;
      Edit(I == 0 ? _("Reset C/L grid 1 chroma") : _("Reset C/L grid 2 chroma"), I,
           [](T2DEnvelopeDots& G, int32_t) { G.ResetX(); });
      break;
    }
    case TReset::Grid1Luma:
    case TReset::Grid2Luma: {
      const int32_t I = Item == TReset::Grid1Luma ? 0 : 1;
      Edit(I == 0 ? _("Reset C/L grid 1 luma") : _("Reset C/L grid 2 luma"), I,
           [](T2DEnvelopeDots& G, int32_t) { G.BlendYToDefault(1.0f); });
      break;
    }
    case TReset::Grid1Depth:
    case TReset::Grid2Depth: {
      const int32_t I = Item == TReset::Grid1Depth ? 0 : 1;
      Edit(I == 0 ? _("Reset C/L grid 1 depth changes") : _("Reset C/L grid 2 depth changes"), I,
           [](T2DEnvelopeDots& G, int32_t) { G.ResetZ(false); });
      break;
    }
    case TReset::Luma: ResetLuma(0); break;
  }
}

void TCLGridPage::PinNeutral() {
  const T2DEnvelopeDots* G1 = Grid(0);
  if (G1 == nullptr) return;
  // The middle column of grid 1 is taken as the neutral column, for example column 4 in a grid
  // with 9 columns; both grids use that same column.
  const int32_t Column = (G1->Cols() - 1) / 2;
  Edit(_("C/L Pin Neutrals"), -1, [Column](T2DEnvelopeDots& G, int32_t) {
    // Skips a grid whose column count leaves the computed column out of range.
    if (Column < 0 || Column >= G.Cols()) return;
    for (TDotPoint& D : G.Dots[size_t(Column)]) D.Pinned = true;
  });
}

void TCLGridPage::SetPinAll(bool On) {
  // The button's value is part of the step (set inside the edit, its own
  // handler records nothing).
  auto Pin = [this, On](T2DEnvelopeDots& G, int32_t) {
    if (TController* C = Context.Session.Controls.Find("GridCLPinAllButton")) C->SetControllerValue(On ? 1 : 0);
    if (On)
      G.PinAll();
    else
      G.UnPinAll();
  };
  Edit(_("Set C/L Pin All"), -1, Pin);
}

int32_t TCLGridPage::GridSizeItem() const {
  const T2DEnvelopeDots* G = Grid(0);
  // Returns the item whose cells + 1 equals grid 1's column count, or -1 when there is no grid or
  // the size matches no item.
  for (int32_t I = 0; G != nullptr && I < int32_t(std::size(GridSizes)); ++I)
    if (GridSizes[I] + 1 == G->ColCount) return I;
  return -1;
}

void TCLGridPage::SetGridSize(int32_t Item) {
  // An item out of range does nothing, so no step is recorded.
  if (Item < 0 || Item >= int32_t(std::size(GridSizes))) return;
  const int32_t N = GridSizes[Item] + 1;
  const bool Pin = PinAllOn();
  Edit(_("Switch C/L grid size"), -1, [N, Pin](T2DEnvelopeDots& G, int32_t) {
    // Both grids are resampled to N x N dots, and the pins are then set again according to the
    // pin-all button.
    G.Resize(N, N, false, 0);
    if (Pin)
      G.PinAll();
    else
      G.UnPinAll();
  });
}

void TCLGridPage::SmoothTensions() {
  Edit(_("C/L grid smooth tensions"), -1,
       [](T2DEnvelopeDots& G, int32_t) { G.SmoothTensions(G.GetMaxTension() * 4 / 5); });
}

void TCLGridPage::RemoveOverlappings() {
  Edit(_("Remove overlappings on A/B grid"), -1,
       [](T2DEnvelopeDots& G, int32_t) { G.RemoveOverlappings(); });
}

bool TCLGridPage::SavePagePreset(const std::string& FileName) {
  // Only the "CLGrid" section of the preset is written to FileName.
  return Context.Presets().SavePagePresetToFile(FileName, "CLGrid");
}

std::unique_ptr<TEditorLink> TCLGridPage::LinkEditor(int32_t Index, TDotGridEditor& Editor) {
  // The link looks up the grid again on each call through the lambda, so it follows the current
  // preset rather than holding a pointer that could go stale.
  return LinkGrid(Editor, [this, Index] { return Grid(Index); });
}

void TCLGridPage::GridChanged(int32_t Index, const T2DEnvelopeDots& Proposal) {
  // Any index other than 1 is treated as grid 0; the accepted proposal also turns the C/L stage
  // on.
  ActiveGrid = Index == 1 ? 1 : 0;
  ProposeGrid(TSessionPresets::NoInvalidation, [Index](TKromelPreset& P) { return Grid(P, Index); }, Proposal,
              [](TKromelPreset& P) { P.CLGrid->Enabled->SetValue(1); });
}

void TCLGridPage::GridSelected(int32_t Index, const T2DEnvelopeDots& Proposal) {
  TakeSelection(Grid(Index), Proposal);
}

void TCLGridPage::GridChangeEnd(int32_t Index) {
  // Closes the drag begun by GridChanged, using the step name of the grid it ran on.
  DragEnd(Index == 0 ? _("Transform AL Grid Move") : _("Transform BL Grid Move"));
}

TPoint TCLGridPage::Project(int32_t Index, float L, float A, float B) const {
  const float Angle = AxisAngle(), Scale = AxisScale();
  const float Cos = std::cos(Angle), Sin = std::sin(Angle);
  // The chroma is rotated onto each grid's axis: grid 0 takes a·cos − b·sin and grid 1 takes b·cos
  // + a·sin, both multiplied by Scale.
  const float U = Index == 0 ? (A * Cos - B * Sin) * Scale : (B * Cos + A * Sin) * Scale;
  return {GridUnits(U), GridUnits(L)};
}

void TCLGridPage::GridHover(int32_t Index, int32_t X, int32_t Y) {
  TPickerState& Pk = Context.Picker;
  const float Angle = AxisAngle(), Scale = AxisScale();
  const float Cos = std::cos(Angle), Sin = std::sin(Angle);
  // Grid X is ten times the chroma value U and grid Y is ten times L; the lines below invert
  // Project. For grid 0 with U = 5, the picker gets a = 5·cos/Scale and b = −5·sin/Scale, which
  // Project maps back to U = 5.
  const float A = float(X) / 10;
  Pk.PointerOverPreview = false;
  Pk.GridL = float(Y) / 10;
  if (Index == 0) {
    Pk.GridB = -Sin * A / Scale;
    Pk.GridA = Cos * A / Scale;
  } else {
    Pk.GridB = Cos * A / Scale;
    Pk.GridA = Sin * A / Scale;
  }
  // The colour built from the computed lightness and chroma becomes the picker colour shown in the
  // readout.
  Pk.PickerColor = BGRAOfModel(Pk.GridL, Pk.GridA, Pk.GridB);
  ShowGridReadout(Context);
}

void TCLGridPage::GridAltPress(int32_t Index) {
  ActiveGrid = Index == 1 ? 1 : 0;
  // The drag preview shows the image mode of the grid that was pressed, for the dot the grid has
  // as current.
  DragPreview(ActiveGrid == 0 ? smTransformAL : smTransformBL, Grid(ActiveGrid));
}

void TCLGridPage::EndDragPreview() { DragPreviewEnd(); }

TGridOverlay TCLGridPage::Overlay(int32_t Index) const {
  TGridOverlay O;
  const T2DEnvelopeDots* G = Grid(Index);
  if (G == nullptr) return O;
  const TChartColourPairs& Chart = Context.Chart;
  // Each active chart patch draws a line from its reference colour to the sample as it arrives at
  // the C/L stage (stage 3).
  if (Context.GridView.ChartPoints)
    for (int32_t I = 0; I < Chart.Count(); ++I) {
      if (!Chart.Active[size_t(I)]) continue;
      const auto& T = Chart.Reference[size_t(I)];
      float L = 0, A = 0, B = 0;
      CurrentRGBToModel.load()(T[0], T[1], T[2], L, A, B);
      const TPoint P1 = Project(Index, L, A, B);
      // The sample as the C/L stage takes it in.
      ModelOfBGRA(Context.Stage(3, BGRAOfRGB(Chart.Source[size_t(I)])), L, A, B);
      O.ChartLines.push_back({P1, Project(Index, L, A, B)});
    }
  const TPickerState& Pk = Context.Picker;
  O.Picked = Project(Index, Pk.GridL, Pk.GridA, Pk.GridB);
  // Interpolation moves the picked grid point in place; dividing by 10 puts it back on the model
  // scale that GridUnits takes, as GridHover does.
  float X = float(O.Picked.X), Y = float(O.Picked.Y), Z = 0;
  G->Interpolation(X, Y, Z);
  O.Moved = {GridUnits(X / 10), GridUnits(Y / 10)};
  O.Arrow = Context.GridView.ChangeArrow;
  // A frame is drawn only while the pointer is over the preview and GetDotAt returns a cell inside
  // the grid.
  if (Pk.PointerOverPreview && G->Cols() > 0 && G->Rows() > 0) {
    int32_t C = -1, R = -1;
    G->GetDotAt(O.Picked.X, O.Picked.Y, C, R);
    if (C >= 0 && R >= 0 && C < G->Cols() && R < G->Rows()) {
      const TDotPoint& D = G->Dots[size_t(C)][size_t(R)];
      O.Frames.push_back({D.X, D.Y});
    }
  }
  return O;
}

std::vector<TPoint> TCLGridPage::ChartCrosses(int32_t Index) const {
  std::vector<TPoint> Crosses;
  const TChartColourPairs& Chart = Context.Chart;
  if (!Context.GridView.ChartPoints) return Crosses;
  for (int32_t I = 0; I < Chart.Count(); ++I) {
    if (!Chart.Active[size_t(I)]) continue;
    const auto& T = Chart.Reference[size_t(I)];
    float L = 0, A = 0, B = 0;
    CurrentRGBToModel.load()(T[0], T[1], T[2], L, A, B);
    Crosses.push_back(Project(Index, L, A, B));
  }
  return Crosses;
}

std::vector<TPoint> TCLGridPage::SwatchCrosses(int32_t Index) const {
  std::vector<TPoint> Crosses;
  // Each swatch model triple is read as L, a, b.
  for (const auto& M : GlobalSwatchModels(Context.Swatches)) Crosses.push_back(Project(Index, M[0], M[1], M[2]));
  return Crosses;
}

std::unique_ptr<TPageModel> MakeCLGridPage(TPageContext& Context) {
  return std::make_unique<TCLGridPage>(Context);
}

void TCLGridPage::SelectAll() {
  // Selection changes go through Select, not Apply, so no undo step is recorded.
  Context.Presets().Select([&](TPresetSelection& P) { P.Of(Grid(ActiveGrid)).SelectAll(); });
}

void TCLGridPage::InvertSelection() {
  Context.Presets().Select([&](TPresetSelection& P) { P.Of(Grid(ActiveGrid)).InvertSelection(); });
}

bool TCLGridPage::GridPullPush(int32_t Index, int32_t X, int32_t Y, bool Shift) {
  const int32_t Code = Context.Tools.Code();
  // Returns false so that other tools can handle the press; grid Index must exist.
  if ((Code != ToolPullIn && Code != ToolPushOut) || Grid(Index) == nullptr) return false;
  const bool Push = Code == ToolPushOut;
  ActiveGrid = Index == 1 ? 1 : 0;
  Context.Presets().Apply(Push ? _("CL Grid Push Out") : _("CL Grid Pull In"), TSessionPresets::NoInvalidation,
                            [&](TKromelPreset& P) {
                              T2DEnvelopeDots& G = *Grid(P, ActiveGrid);
                              // Push uses a negative strength (−0.2) and pull a positive one;
                              // fewer than 3 selected dots means all dots are moved, and Shift
                              // keeps the lightness axis fixed.
                              G.PullInPushOut(float(X), float(Y), Push ? -0.2f : 0.2f, true,
                                              G.GetSelectedCount() < 3, true, !Shift, false);
                              P.CLGrid->Enabled->SetValue(1);
                              return true;
                            });
  return true;
}

int32_t CLAxisAngleOf(float A, float B) {
  // The angle is measured from the b axis (atan2 of a over b) and folded into −90..90, because an
  // axis and its opposite are the same axis: a = 1, b = −1 gives 135°, which becomes −45.
  double Angle = std::atan2(double(A), double(B)) * 180 / std::numbers::pi;
  if (Angle > 90) Angle -= 180;
  if (Angle < -90) Angle += 180;
  return int32_t(std::nearbyint(Angle));
}

bool TCLGridPage::PickAxisAngle(uint32_t Stage2Colour) {
  auto* Bar = Context.Session.Controls.Get<TCaptionedScrollBarControl>("CLGridRotationGlyphScrollBar");
  if (Bar == nullptr) return false;
  float L = 0, A = 0, B = 0;
  ModelOfBGRA(Stage2Colour, L, A, B);
  // After SetValue, the bar's own end-of-change handler is called so that the pick records one
  // step and updates the image, just as a drag of the bar would.
  Bar->SetValue(CLAxisAngleOf(A, B));
  // The bar's own end of drag: its step and the image update.
  if (Bar->OnChangeEnd) Bar->OnChangeEnd(Bar);
  return true;
}

void TCLGridPage::SetAxisPicker(bool On) {
  TToolState& T = Context.Tools;
  // Other pickers are reset first; turning this picker on also deactivates the image tools, so a
  // press can reach only PickAxisAngle.
  T.ResetPickers();
  if (On) T.DeactivateTools();
  T.CLRotationPicker = On;
  if (Context.OnCursorChanged) Context.OnCursorChanged();
  if (Context.OnToolsChanged) Context.OnToolsChanged();
}

}  // namespace kromel
