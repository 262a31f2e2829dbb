/*
 * Models the A/B grid page without widgets: layout arithmetic and readout captions as free
 * functions, and TABGridPage, which turns box events, the hue, saturation and luminance boxes,
 * menu commands and bound switches into preset edits. Edits pass through Edit, which opens a named
 * step with Apply or, given an empty name, adds a move to the gesture under way that DragEnd names
 * later. Drags compute from FSnapshot, taken when the gesture starts, so each move replaces the
 * last one instead of adding to it. ActiveBox picks the grid most commands act on, ApplyPinAll
 * pushes PinAllState into both grids, and FKept holds the selection so that undo and redo can
 * restore it.
 */
#include "session/pages/ab_grid_page.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "colour/colour_models.h"
#include "engine/ab_grid.h"
#include "colour/log_gamma.h"
#include "engine/cl_grid.h"
#include "engine/kromel_preset.h"
#include "engine/preview_modes.h"
#include "params/envelope_math.h"
#include "platform/translate.h"
#include "session/pages/ab_grid_operations.h"
#include "session/session_core.h"
#include "session/session_presets.h"
#include "session/session_settings.h"
#include "session/session_tools.h"

namespace kromel {

namespace {

constexpr double Pi = std::numbers::pi;

// NaN fails V == V and rounds to 0; other values are clamped into int32 range before nearbyint, so
// huge inputs give the limits instead of overflowing.
int32_t Rnd(double V) {
  if (!(V == V)) return 0;
  return int32_t(std::nearbyint(std::clamp(V, -2147483647.0, 2147483647.0)));
}

// V with Decimals digits after ".".
std::string Fixed(double V, int32_t Decimals) {
  // to_chars does not terminate the buffer, so the string is cut at R.ptr.
  char Buf[64];
  const auto R = std::to_chars(Buf, Buf + sizeof Buf, V, std::chars_format::fixed, Decimals);
  return std::string(Buf, R.ptr);
}

// Zero gets a leading space so captions keep their width: -5 gives "-5", 7 gives "+7", 0 gives "
// 0"; negating in int64 keeps the lowest int32 representable.
std::string Signed(int32_t V) {
  return (V > 0 ? "+" : V < 0 ? "-" : " ") + std::to_string(V < 0 ? -int64_t(V) : int64_t(V));
}

// The leading number of a typed text ("," as "."); false when there is none.
bool LeadingNumber(const std::string& Text, double& V) {
  // from_chars takes neither a plus sign nor a comma decimal, so both are dealt with first; it
  // parses a prefix, so "12,5 deg" gives 12.5.
  std::string T = Text;
  std::replace(T.begin(), T.end(), ',', '.');
  size_t I = T.find_first_not_of(" \t");
  if (I == std::string::npos) return false;
  if (T[I] == '+') ++I;
  const auto R = std::from_chars(T.data() + I, T.data() + T.size(), V);
  return R.ec == std::errc() && std::isfinite(V);
}

// Lays G out afresh in its current shape and clears the saved selection to the new size.
void Rebuild(T2DEnvelopeDots& G) {
  if (G.Circular)
    G.InitializeCircular(true);
  else
    G.InitializeRectangular(true);
  G.SavedSelection.assign(size_t(G.Cols()), std::vector<bool>(size_t(G.Rows()), false));
}

// G laid out afresh at Cols x Rows, Circular, -Range..Range, each new dot
// carrying the old grid's displacement at its place: the old grid's map
// minus the map of its undisplaced layout, so what the edit did not touch
// stays where it is even where the new layout reaches beyond the old one.
void ResizeKeepingDisplacement(T2DEnvelopeDots& G, int32_t Cols, int32_t Rows, bool Circular, int32_t Range) {
  // Nothing to do when the size, the shape and all four ranges already match.
  if (G.ColCount == Cols && G.RowCount == Rows && G.Circular == Circular && G.MaxX == Range &&
      G.MinX == -Range && G.MaxY == Range && G.MinY == -Range)
    return;
  T2DEnvelopeDots Old, Plain;
  Old.Assign(G);
  Plain.Assign(G);
  // Plain is the old layout with no edits, the reference whose map is subtracted.
  Plain.ResetToDefault();
  // A grid with fewer than two dots either way has no map to interpolate; every dot then takes its
  // default place and zero brightness.
  const bool Map = Old.Cols() > 1 && Old.Rows() > 1;
  G.SetRanges(-Range, -Range, Range, Range);
  G.SetSize(Cols, Rows);
  G.Circular = Circular;
  Rebuild(G);
  for (int32_t C = 0; C < G.Cols(); ++C)
    for (int32_t R = 0; R < G.Rows(); ++R) {
      TDotPoint& D = G.Dots[size_t(C)][size_t(R)];
      const TDotPoint& E = G.DefaultDots[size_t(C)][size_t(R)];
      float X = float(E.X), Y = float(E.Y), Z = 0, X0 = X, Y0 = Y, Z0 = 0;
      if (Map) {
        Old.Interpolation(X, Y, Z);
        Plain.Interpolation(X0, Y0, Z0);
      }
      // The new dot is its default plus the old displacement at that spot. Example: if the old map
      // sends (300, 0) to (340, 10) and the plain map leaves it at (300, 0), the dot lands at
      // (340, 10).
      D.X = RoundToInt32(float(E.X) + (X - X0));
      D.Y = RoundToInt32(float(E.Y) + (Y - Y0));
      D.Z = RoundToInt32(Z - Z0);
      float SX = float(E.X), SY = float(E.Y), SZ = 0, Sel = 0;
      // The selection is interpolated too, and a weight above 0.1 keeps the dot selected.
      if (Map) Old.InterpolationSelection(SX, SY, SZ, Sel);
      D.Selected = Sel > 0.1f;
      // Every dot is pinned at first, so the placements count as edits before the pins are trimmed
      // below.
      D.Pinned = true;
    }
  // Pins the new layout does not need go, as after any resize.
  if (Old.AllPinned)
    G.AllPinned = true;
  else
    G.UnPinAll();
}

// On a circular grid a selected centre dot is every sector's centre.
void CopySelectedCentre(T2DEnvelopeDots& G) {
  // Row 0 of a circular grid holds the centre, one copy per column; the first selected copy found
  // is written to all of them, pin included.
  if (!G.Circular || G.Rows() < 1) return;
  for (int32_t C = 0; C < G.Cols(); ++C) {
    const TDotPoint& S = G.Dots[size_t(C)][0];
    if (!S.Selected) continue;
    for (int32_t K = 0; K < G.Cols(); ++K) {
      TDotPoint& D = G.Dots[size_t(K)][0];
      D.X = S.X, D.Y = S.Y, D.Z = S.Z, D.Pinned = S.Pinned;
    }
    return;
  }
}

// Every selected dot of G with its snapshot dot.
template <class TFn>
void EachSelected(T2DEnvelopeDots& G, const T2DEnvelopeDots& Snap, TFn Fn) {
  // With a snapshot of another size, the dot itself stands in for its snapshot.
  const bool Same = Snap.Cols() == G.Cols() && Snap.Rows() == G.Rows();
  for (int32_t C = 0; C < G.Cols(); ++C)
    for (int32_t R = 0; R < G.Rows(); ++R) {
      TDotPoint& D = G.Dots[size_t(C)][size_t(R)];
      if (!D.Selected) continue;
      Fn(C, R, D, Same ? Snap.Dots[size_t(C)][size_t(R)] : D);
    }
}

// True only when both indices lie inside the grid; -1 marks no current dot.
bool HasCurrent(const T2DEnvelopeDots& G) {
  return G.CurCol >= 0 && G.CurCol < G.Cols() && G.CurRow >= 0 && G.CurRow < G.Rows();
}

}  // namespace

// ---------------------------------------------------------------------------
// Free helpers

TABGridLayout ABGridLayout(int32_t W, int32_t H, bool Double, bool Square, int32_t SwitchHeight) {
  // Pixel layout from the page size. Example, double and square at W = 400, H = 300: W - 11 = 389
  // is not under 243, so the boxes sit side by side with W0 = 169 and H0 = 219; both boxes are 169
  // square, the shadows box at x 5 and the highlights box at x 224.
  TABGridLayout L;
  L.Double = Double;
  int32_t W0 = W - 49, H0 = H - 57;
  if (Double) {
    // Stacked when the page is taller than wide, once the side strip and caption margins are taken
    // off.
    L.Stacked = W - 11 < H - 57;
    if (L.Stacked) {
      H0 = (H - 81) / 2;
    } else {
      W0 = (W - 61) / 2;
      H0 = H - 81;
    }
  }
  // Small pages give zero-size boxes, never negative ones.
  W0 = std::max(W0, 0), H0 = std::max(H0, 0);
  const int32_t Wd = Square ? std::min(W0, H0) : W0;
  const int32_t Ht = Square ? std::min(W0, H0) : H0;
  L.Box1 = {5, 27, Wd, Ht};
  if (Double) {
    if (L.Stacked) {
      L.Box2 = {5, H0 + 51, Wd, Ht};
    } else {
      L.Box2 = {5, 27, Wd, Ht};
      L.Box1 = {W0 + 55, 27, Wd, Ht};
    }
    // SwitchTop is set only in double mode.
    L.SwitchTop = Ht + 27;
  }
  // The strip and bar sit right of the first box's width and fill the height less the switches.
  const int32_t Side = std::max(H - 104, 0);
  L.Strip = {Wd + 6, 51, 22, Side};
  L.Bar = {Wd + 28, 51, 17, Side};
  L.AffectHighlights = {Wd + 6, 27, 39, SwitchHeight};
  L.AffectShadows = {Wd + 6, H - SwitchHeight - 30, 39, SwitchHeight};
  return L;
}

// Tenths of a degree, 0..3599: (100, 100) gives 0, (0, 100) gives 450, and (100, -100) gives -900,
// which wraps to 2700.
int32_t GridHue(int32_t X, int32_t Y) {
  int32_t H = Rnd(450.0 - std::atan2(double(X), double(Y)) * 1800.0 / Pi);
  if (H < 0) H += 3600;
  return H;
}

// Distance from the centre, rounded to an integer.
int32_t GridDistance(int32_t X, int32_t Y) { return Rnd(std::hypot(double(X), double(Y))); }

std::string HueCaption(int32_t Default, int32_t Value) {
  // Adding 7200 first brings values down to -7200 into 0..3599; 3700 shows as 10.0.
  const int32_t Shown = int32_t((int64_t(Value) + 7200) % 3600);
  return _("Hue ") + Fixed(Default / 10.0, 1) + "->" + Fixed(Shown / 10.0, 1);
}

std::string SatCaption(int32_t Default, int32_t Value) {
  return _("Sat ") + Fixed(Default / 10.0, 1) + "->" + Fixed(Value / 10.0, 1);
}

std::string LumCaption(int32_t Value) { return _("Lum ") + Signed(Value); }

TABGridShape ABGridShapeOf(int32_t N, bool Circular, float Scale) {
  // A circular grid has N columns and at most 12 rows; a rectangular one needs N + 1 dots a side.
  // Example: N = 16 gives 16 x 12 circular, or 17 x 17 rectangular over -1000..1000.
  if (Circular) return {N, std::min(N, 12), CircularGridRange(Scale)};
  return {N + 1, N + 1, 1000};
}

// ---------------------------------------------------------------------------
// The page

TABGridPage::TABGridPage(TPageContext& Context) : TDraggingPage(Context) {
  // PinAllState starts from the highlights grid, the one ApplyPinAll compares against.
  PinAllState = Grid(0).AllPinned;
  BindSwitches();
}

TABGridPage::~TABGridPage() = default;

void TABGridPage::ColourPress(const TColourPress& Press) {
  // Preview colours go through stage 1 first, so the tools work in the A/B grid's input colours.
  const int32_t Code = Context.Tools.Code();
  const uint32_t C1 = Context.Stage(1, Press.Colour);
  if (Code == ToolPullIn || Code == ToolPushOut)
    ABGridPullPushClick(Context.Presets(), C1, Code == ToolPushOut, Press.ShiftKey());
  else if (Code == ToolMovePoint || Code == ToolMarquee || Code == ToolMoveFour)
    FDrag.Start(Context.Presets(), C1, Code == ToolMoveFour, Press.ShiftKey(), Press.X, Press.Y);
  else if (Code < 0)
    // Without a replace type this says "No tool selected".
    ABColourReplaceClick(Context.Presets(), C1, Context.BrushColor, Context.Tools.ABTatType);
}

void TABGridPage::PresetEdited(const TPresetEdit& Edit) {
  // Gesture moves are skipped; the gesture's end arrives as another kind and refreshes then.
  if (Edit.Kind == TPresetEditKind::DragStep) return;
  // Edits made elsewhere, undo among them, can change the pins, and the page follows them.
  if (Grid(0).AllPinned != PinAllState) PinAllState = Grid(0).AllPinned;
  // Undo, redo and restore bring back grids without the page's selection, so the kept one is put
  // back.
  if (Edit.Kind == TPresetEditKind::Undo || Edit.Kind == TPresetEditKind::Redo ||
      Edit.Kind == TPresetEditKind::Restore)
    RestoreSelection();
  UpdateHueSat();
}

// Records both grids' selection and current dot; UpdateHueSat calls it after every refresh, so
// RestoreSelection has the latest.
void TABGridPage::KeepSelection() {
  for (int32_t B = 0; B < 2; ++B) {
    const T2DEnvelopeDots& G = Grid(B);
    TKeptSelection& K = FKept[B];
    K.Cols = G.Cols();
    K.Rows = G.Rows();
    K.Circular = G.Circular;
    K.CurCol = G.CurCol;
    K.CurRow = G.CurRow;
    K.Selected.assign(size_t(K.Cols), std::vector<bool>(size_t(K.Rows), false));
    for (int32_t C = 0; C < K.Cols; ++C)
      for (int32_t R = 0; R < K.Rows; ++R) K.Selected[size_t(C)][size_t(R)] = G.Dots[size_t(C)][size_t(R)].Selected;
  }
}

void TABGridPage::RestoreSelection() {
  Context.Presets().Select([&](TPresetSelection& P) {
    for (int32_t B = 0; B < 2; ++B) {
      const T2DEnvelopeDots& G = Grid(B);
      TGridSelection S = P.Of(G);
      const TKeptSelection& K = FKept[B];
      // A kept selection is reused only on a grid of the same size and shape; otherwise every dot
      // is deselected.
      const bool Fits = K.Cols == G.Cols() && K.Rows == G.Rows() && K.Circular == G.Circular;
      for (int32_t C = 0; C < G.Cols(); ++C)
        for (int32_t R = 0; R < G.Rows(); ++R) S.SetSelected(C, R, Fits && K.Selected[size_t(C)][size_t(R)]);
      // Another layout: no current dot, the boxes read "-".
      S.SetCurrent(Fits ? K.CurCol : -1, Fits ? K.CurRow : -1);
    }
  });
}

// Reads the session's preset, not an edit's copy; Box 1 is shadows, anything else highlights.
const T2DEnvelopeDots& TABGridPage::Grid(int32_t Box) const {
  const TKromelPreset& P = Context.Session.Preset();
  return Box == 1 ? P.ABGrid->Shadows->Grid : P.ABGrid->Highlights->Grid;
}

// The same choice, made on the preset an edit callback receives.
T2DEnvelopeDots& TABGridPage::Grid(TKromelPreset& P, int32_t Box) {
  return Box == 1 ? P.ABGrid->Shadows->Grid : P.ABGrid->Highlights->Grid;
}

bool TABGridPage::Double() const { return Context.Session.Preset().ABGrid->Double->Value != 0; }

// 0 when the balance bar is not found.
int32_t TABGridPage::Balance() const {
  const auto* Bar = Context.Session.Controls.Get<TScrollBarControl>("ShadowsHighlightsBalanceScrollBar");
  return Bar != nullptr ? Bar->GetDisplayPosition() : 0;
}

// Turns the balance into a lightness threshold: Balance 0 gives 50, and 100 gives 100.
int32_t TABGridPage::Threshold() const { return (Balance() + 100) / 2; }

bool TABGridPage::Edit(const std::string& Step, const std::function<bool(TKromelPreset&)>& Change,
                       bool SwitchOn) {
  // A false from Change stops the step before the grid is switched on.
  auto Edited = [&](TKromelPreset& P) {
    if (!Change(P)) return false;
    if (SwitchOn) P.ABGrid->Enabled->SetValue(1);
    return true;
  };
  // No name: a move of the gesture under way.
  if (Step.empty()) return DragStep(TSessionPresets::NoInvalidation, Edited);
  return Context.Presets().Apply(Step, TSessionPresets::NoInvalidation, Edited);
}

// Copies the active grid as it stands, the base that later drag moves compute from.
void TABGridPage::TakeSnapshot() { FSnapshot.Assign(Grid(ActiveBox)); }

// Applies Fn to each selected dot against its snapshot dot. It then keeps circular centres
// together, lets the untouched dots follow when Spread is set, and signals the change.
void TABGridPage::EditSelected(const std::string& Step, bool Spread, const TDotEdit& Fn) {
  Edit(Step, [&](TKromelPreset& P) {
    T2DEnvelopeDots& G = Grid(P, ActiveBox);
    EachSelected(G, FSnapshot, Fn);
    CopySelectedCentre(G);
    if (Spread) G.InterpolateUntouchedDots();
    G.DoChange();
    return true;
  });
}

void TABGridPage::ResetDots(const std::string& Step, int32_t Target,
                            const std::function<void(T2DEnvelopeDots&, bool)>& Fn) {
  Edit(Step, [&](TKromelPreset& P) {
    // Own when the target grid has a selection: then only that grid is reset, and only its
    // selected dots; otherwise both grids reset whole.
    const bool Own = Target >= 0 && Grid(Target).GetSelectedCount() > 0;
    for (int32_t B = 0; B < 2; ++B)
      if (!Own || B == Target) Fn(Grid(P, B), Own);
    ApplyPinAll(P);
    return true;
  });
  UpdateHueSat();
}

// ---- the boxes' events

void TABGridPage::GridPressed(int32_t Box) { ActiveBox = Box == 1 ? 1 : 0; }

bool TABGridPage::GridPullPush(int32_t Box, int32_t X, int32_t Y, bool Shift) {
  const int32_t Code = Context.Tools.Code();
  // Returns false for other tools so the caller handles the press; pull uses strength 0.2 and push
  // -0.2.
  if (Code != ToolPullIn && Code != ToolPushOut) return false;
  const bool Push = Code == ToolPushOut;
  ActiveBox = Box == 1 ? 1 : 0;
  Context.Presets().Apply(Push ? _("AB Grid Push Out") : _("AB Grid Pull In"), TSessionPresets::NoInvalidation,
                            [&](TKromelPreset& P) {
                              T2DEnvelopeDots& G = Grid(P, ActiveBox);
                              G.PullInPushOut(float(X), float(Y), Push ? -0.2f : 0.2f, true,
                                              G.GetSelectedCount() < 3, true, true, Shift);
                              P.ABGrid->Enabled->SetValue(1);
                              return true;
                            });
  UpdateHueSat();
  return true;
}

std::unique_ptr<TEditorLink> TABGridPage::LinkEditor(int32_t Box, TDotGridEditor& Editor) {
  return LinkGrid(Editor, [this, Box] { return &Grid(Box); });
}

void TABGridPage::GridChanged(int32_t Box, const T2DEnvelopeDots& Proposal) {
  TKromelSession& S = Context.Session;
  // The dirty flags are set even under an update lock, so the distributions are refreshed once it
  // lifts; the proposal itself is dropped while locked.
  S.Dirty.CLDistributionDirty = S.Dirty.CurvesHistogramsDirty = S.Dirty.Curves2DDistributionDirty = true;
  if (S.UpdateLockCount() > 0) return;
  ActiveBox = Box == 1 ? 1 : 0;
  ProposeGrid(TSessionPresets::NoInvalidation, [Box](TKromelPreset& P) { return &Grid(P, Box); }, Proposal,
              [](TKromelPreset& P) { P.ABGrid->Enabled->SetValue(1); });
  UpdateHueSat();
}

void TABGridPage::GridSelected(int32_t Box, const T2DEnvelopeDots& Proposal) {
  TakeSelection(&Grid(Box), Proposal);
}

// A brightness drag, or a move without a current dot, gets a general name; otherwise the step
// names the dot, as in "A/B Grid: move point 3,5".
std::string TABGridPage::GridMoveStepName(const T2DEnvelopeDots& G, bool BrightnessDrag) {
  if (BrightnessDrag) return _("Transform Grid change brightness");
  if (!HasCurrent(G)) return _("Transform Grid Move");
  return _("A/B Grid: move point ") + std::to_string(G.CurCol) + "," + std::to_string(G.CurRow);
}

void TABGridPage::GridChangeEnd(int32_t Box, bool BrightnessDrag) {
  DragEnd(GridMoveStepName(Grid(Box), BrightnessDrag));
}

void TABGridPage::GridHover(int32_t X, int32_t Y) {
  TPickerState& Pk = Context.Picker;
  // Grid units are tenths of the model's a and b; the picker colour is the model colour at
  // lightness 50 with this a and b.
  Pk.PointerOverPreview = false;
  Pk.GridA = float(X) / 10;
  Pk.GridB = float(Y) / 10;
  Pk.GridL = 50;
  float R = 0, G = 0, B = 0;
  CurrentModelToRGB.load()(Pk.GridL, Pk.GridA, Pk.GridB, R, G, B);
  auto C = [](float V) { return uint32_t(std::clamp(Rnd(V * 255.0), 0, 255)); };
  // Blue goes in the low byte, then green and red, with full alpha on top.
  Pk.PickerColor = C(B) | (C(G) << 8) | (C(R) << 16) | 0xFF000000u;
  ShowGridReadout(Context);
}

void TABGridPage::DrawGradient(TImage32& Strip) const {
  const int32_t H = Strip.Height, W = Strip.Width;
  // A strip under two rows has no lightness ramp to show.
  if (Strip.Pixels == nullptr || H < 2 || W < 1) return;
  const TPickerState& Pk = Context.Picker;
  const float Pa = Pk.GridA, Pb = Pk.GridB;
  // Q = 4^(Balance/100): Balance 0 gives 1 and 100 gives 4, bending the shadows-to-highlights
  // blend.
  const double Q = std::pow(4.0, Balance() / 100.0);
  const bool Dbl = Double();
  // The picked point goes through each grid unless the picker shows unprocessed colours.
  float X1 = Pa * 10, Y1 = Pb * 10, Z1 = 0, X2 = X1, Y2 = Y1, Z2 = 0;
  if (!Pk.PickerUnprocessed) {
    Grid(0).Interpolation(X1, Y1, Z1);
    if (Dbl) Grid(1).Interpolation(X2, Y2, Z2);
  }
  const auto Inverse = CurrentModelToRGB.load();
  auto Pixel = [&](float L, float A, float B) {
    float R = 0, G = 0, Bl = 0;
    Inverse(L, A, B, R, G, Bl);
    auto C = [](float V) { return uint32_t(std::clamp(Rnd(V * 255.0), 0, 255)); };
    return C(Bl) | (C(G) << 8) | (C(R) << 16) | 0xFF000000u;
  };
  for (int32_t Y = 0; Y < H; ++Y) {
    // T runs from 1 at the top row to 0 at the bottom and is that row's lightness.
    const double T = 1.0 - double(Y) / (H - 1);
    float Px = X1, Py = Y1;
    if (Dbl) {
      // Wt is 1 at the top and 0 at the bottom: for T = 1 the cosine gives -1 and the sine of Pi/2
      // gives 1; for T = 0 the sine of -Pi/2 gives -1, so Wt = 0.
      const double Wt = 0.5 + 0.5 * std::sin(0.5 * Pi * -std::cos(Pi * std::pow(T, Q)));
      Px = float((1 - Wt) * X2 + Wt * X1);
      Py = float((1 - Wt) * Y2 + Wt * Y1);
    }
    // The left half shows the original colour at this lightness, the right half the grids' result.
    const uint32_t Left = Pixel(float(100 * T), Pa, Pb);
    const uint32_t Right = Pixel(float(100 * T), Px / 10, Py / 10);
    uint32_t* Row = reinterpret_cast<uint32_t*>(Strip.Pixels) + int64_t(Y) * W;
    for (int32_t X = 0; X < W; ++X) Row[X] = X < W / 2 ? Left : Right;
  }
}

// ---- hue, saturation and luminance

void TABGridPage::UpdateHueSat() {
  THueSat S;
  const T2DEnvelopeDots& G = Grid(ActiveBox);
  // A selection without a current dot gets its farthest selected dot as current, so the boxes have
  // a dot to show.
  if (!HasCurrent(G) && G.GetSelectedCount() > 0)
    Context.Presets().Select([&](TPresetSelection& P) { P.Of(G).CurrentToFarthestSelected(); });
  KeepSelection();
  // A current dot without a selection moves nothing: the boxes are off.
  if (HasCurrent(G) && G.GetSelectedCount() > 0) {
    const TDotPoint& D = G.Dots[size_t(G.CurCol)][size_t(G.CurRow)];
    const TDotPoint& E = G.DefaultDots[size_t(G.CurCol)][size_t(G.CurRow)];
    S.Enabled = true;
    S.HueDefault = GridHue(E.X, E.Y);
    S.Hue = GridHue(D.X, D.Y);
    S.SatDefault = GridDistance(E.X, E.Y);
    S.Sat = GridDistance(D.X, D.Y);
    S.Lum = D.Z;
  }
  // HueSat stays off (default) unless there are both a current dot and a selection.
  HueSat = S;
  if (OnHueSatChanged) OnHueSatChanged();
}

void TABGridPage::LabelPress() { TakeSnapshot(); }

void TABGridPage::HueChange(int32_t Start, int32_t Value, bool Dragging) {
  if (Context.Session.UpdateLockCount() > 0) return;
  if (!Dragging) TakeSnapshot();
  // Start and Value are tenths of a degree: a change of 900 turns the selected dots by Pi/2 about
  // the centre, each keeping its snapshot radius.
  const double Delta = double(Value - Start) / 3600.0 * 2 * Pi;
  // Unpinned dots stay where they are until the drag ends.
  EditSelected({}, false, [&](int32_t, int32_t, TDotPoint& D, const TDotPoint& S0) {
    const double R = std::hypot(double(S0.X), double(S0.Y));
    const double A = std::atan2(-double(S0.X), double(S0.Y)) + Delta;
    D.X = Rnd(-R * std::sin(A));
    D.Y = Rnd(R * std::cos(A));
    D.Pinned = true;
  });
}

void TABGridPage::SatChange(int32_t Start, int32_t Value, bool Dragging) {
  if (Context.Session.UpdateLockCount() > 0) return;
  // Held at 10 or more so the ratio below never divides by zero.
  Start = std::max(Start, 10);
  if (!Dragging) TakeSnapshot();
  const T2DEnvelopeDots& G = Grid(ActiveBox);
  EditSelected({}, true, [&](int32_t C, int32_t R, TDotPoint& D, const TDotPoint& S0) {
    const double R0 = std::hypot(double(S0.X), double(S0.Y));
    const double A = std::atan2(-double(S0.X), double(S0.Y));
    const bool Current = C == G.CurCol && R == G.CurRow;
    // The current dot goes to radius Value; the others scale by Value / Start. Example: Start 500
    // and Value 750 move a dot at radius 300 to 450.
    const double NewR = std::max(Current ? double(Value) : double(Value) / Start * R0, 0.0);
    D.X = Rnd(-NewR * std::sin(A));
    D.Y = Rnd(NewR * std::cos(A));
    D.Pinned = true;
  });
}

void TABGridPage::LumChange(int32_t Start, int32_t Value, bool Dragging) {
  if (Context.Session.UpdateLockCount() > 0) return;
  if (!Dragging) TakeSnapshot();
  EditSelected({}, true, [&](int32_t, int32_t, TDotPoint& D, const TDotPoint& S0) {
    // Brightness moves by the drag's change, measured from the snapshot value.
    D.Z = S0.Z + Value - Start;
    D.Pinned = true;
  });
}

void TABGridPage::HueChangeEnd() {
  // The last move of the gesture.
  Edit({}, [&](TKromelPreset& P) {
    // FixGridSavingAngle joins the same gesture, so it is undone together with the rotation.
    Grid(P, ActiveBox).FixGridSavingAngle();
    return true;
  }, false);
  DragEnd(_("A/B Hue Rotate"));
  UpdateHueSat();
}

void TABGridPage::SatChangeEnd() {
  // The last move of the gesture.
  Edit({}, [&](TKromelPreset& P) {
    Grid(P, ActiveBox).FixGridSavingAngle();
    return true;
  }, false);
  DragEnd(_("A/B Saturation scale"));
  UpdateHueSat();
}

void TABGridPage::LumChangeEnd() {
  // The last move of the gesture.
  Edit({}, [&](TKromelPreset& P) {
    // Brightness is clamped once, at the end, so moves during the drag may pass the limit.
    Grid(P, ActiveBox).ClampZ();
    return true;
  }, false);
  DragEnd(_("A/B Luminance change"));
  UpdateHueSat();
}

std::string TABGridPage::HueText() const { return Fixed(HueSat.Hue / 10.0, 2); }
std::string TABGridPage::SatText() const { return Fixed(HueSat.Sat / 10.0, 2); }
std::string TABGridPage::LumText() const { return std::to_string(HueSat.Lum); }

bool TABGridPage::TypeHue(const std::string& Text) {
  double V = 0;
  // Unchanged or unparsable text makes no step and returns false.
  if (Text.empty() || Text == HueText() || !LeadingNumber(Text, V)) return false;
  TakeSnapshot();
  // V is in degrees; subtracting 45 matches GridHue's offset, so typing 45 puts each selected dot
  // straight up at (0, R), which GridHue reads as 450.
  const double A = (V - 45) / 360 * 2 * Pi;
  HueSat.HueDefault = Rnd(10 * V);
  EditSelected(_("Set Hue to ") + Fixed(V, 2), true,
               [&](int32_t, int32_t, TDotPoint& D, const TDotPoint& S0) {
                 const double R = std::hypot(double(S0.X), double(S0.Y));
                 D.X = Rnd(-R * std::sin(A));
                 D.Y = Rnd(R * std::cos(A));
                 D.Pinned = true;
               });
  return true;
}

bool TABGridPage::TypeSat(const std::string& Text) {
  double V = 0;
  if (Text.empty() || Text == SatText() || !LeadingNumber(Text, V)) return false;
  TakeSnapshot();
  EditSelected(_("Set Saturation to ") + Fixed(V, 2), true,
               [&](int32_t, int32_t, TDotPoint& D, const TDotPoint& S0) {
                 const double R0 = std::hypot(double(S0.X), double(S0.Y));
                 // A dot at the centre has no direction to go along.
                 if (R0 > 0.001) {
                   // The readout is in tenths, so the radius becomes 10 * V: typing 30 puts each
                   // selected dot at radius 300 along its snapshot direction.
                   D.X = Rnd(S0.X * 10 * V / R0);
                   D.Y = Rnd(S0.Y * 10 * V / R0);
                 }
                 D.Pinned = true;
               });
  return true;
}

bool TABGridPage::TypeLum(const std::string& Text) {
  if (Text.empty() || Text == LumText()) return false;
  double Number = 0;
  // Text without a number sets brightness 0; numbers are rounded and held to -128..128.
  const int32_t V = LeadingNumber(Text, Number) ? std::clamp(Rnd(Number), -128, 128) : 0;
  TakeSnapshot();
  EditSelected(_("Set Points Luminance to ") + Signed(V), true,
               [&](int32_t, int32_t, TDotPoint& D, const TDotPoint&) {
                 D.Z = V;
                 D.Pinned = true;
               });
  return true;
}

void TABGridPage::ResetHue() {
  // Alt blends the angle 10 % toward its default instead of resetting it.
  const bool Alt = (Keys() & modAlt) != 0;
  ResetDots(_("Reset transform grid hue"), ActiveBox, [Alt](T2DEnvelopeDots& G, bool Own) {
    if (Alt)
      G.BlendAngleToDefault(Own, 0.1f);
    else
      G.ResetAngle(Own);
  });
}

void TABGridPage::ResetSaturation() {
  // Without a FocusedBox callback the target is -1, so both grids are reset whole.
  ResetDots(_("Reset transform grid saturation"), FocusedBox ? FocusedBox() : -1,
            [](T2DEnvelopeDots& G, bool Own) { G.ResetDistance(Own); });
}

void TABGridPage::ResetLuminance() {
  ResetDots(_("Reset transform grid luminance"), FocusedBox ? FocusedBox() : -1,
            [](T2DEnvelopeDots& G, bool Own) { G.ResetZ(Own); });
}

// ---- structure and switches

int32_t TABGridPage::GridSizeItem() const {
  const T2DEnvelopeDots& G = Grid(0);
  // The division is read from the highlights grid: its column count when circular, one less when
  // rectangular; -1 when the division is not in ABGridSizes.
  const int32_t N = G.Circular ? G.ColCount : G.ColCount - 1;
  for (int32_t I = 0; I < 8; ++I)
    if (ABGridSizes[I] == N) return I;
  return -1;
}

bool TABGridPage::Circular() const { return Grid(0).Circular; }

void TABGridPage::SwitchGridSize(int32_t Item, bool NewCircular) {
  // Only the eight selector items are accepted.
  if (Item < 0 || Item >= 8) return;
  const TABGridShape S = ABGridShapeOf(ABGridSizes[Item], NewCircular, ColorModelScale.load());
  Context.Session.Dirty.ABDistributionDirty = true;
  Edit(_("Switch grid size"), [&](TKromelPreset& P) {
    for (int32_t B = 0; B < 2; ++B) {
      T2DEnvelopeDots& G = Grid(P, B);
      // An unedited grid is simply laid out at the new size; an edited one keeps its displacement.
      if (G.IsDefault()) {
        G.SetRanges(-S.Range, -S.Range, S.Range, S.Range);
        G.SetSize(S.Cols, S.Rows);
        G.Circular = NewCircular;
        Rebuild(G);
      } else {
        ResizeKeepingDisplacement(G, S.Cols, S.Rows, NewCircular, S.Range);
      }
      G.DoChange();
    }
    ApplyPinAll(P);
    return true;
  }, false);
  // The selectors are updated after the step whatever Edit returned.
  Context.Presets().ABGridShapeItem = NewCircular ? 1 : 0;
  Context.Presets().GridSizeItem = Item;
  if (OnStructureChanged) OnStructureChanged();
}

void TABGridPage::SetColorModel(int32_t Index) {
  // Colour models 0..15 only.
  if (Index < 0 || Index > 15) return;
  const auto Before = CurrentRGBToModel.load();
  kromel::SetColorModel(Index);
  // Compares the converter before and after, so choosing the current model rebuilds nothing.
  const bool Changed = CurrentRGBToModel.load() != Before;
  std::string Name = "?";
  if (const auto* Combo = Context.Session.Controls.Get<TComboControl>("ColorModelComboBox"))
    Name = Combo->GetItem(Index);
  TKromelSession& S = Context.Session;
  if (Changed)
    S.Dirty.ABDistributionDirty = S.Dirty.CLDistributionDirty = S.Dirty.Curves2DDistributionDirty =
        S.Dirty.CurvesHistogramsDirty = true;
  Context.Presets().Apply(_("Set Color model to ") + Name, 0, [&](TKromelPreset& P) {
    P.ColorModel->SetValue(Index);
    if (Changed)
      for (int32_t B = 0; B < 2; ++B) {
        T2DEnvelopeDots& G = Grid(P, B);
        // Rectangular grids keep their own range; only circular ones take the model's circle
        // range.
        const int32_t R = G.Circular ? CircularGridRange(ColorModelScale.load()) : G.MaxX;
        if (G.IsDefault()) {
          G.SetRanges(-R, -R, R, R);
          Rebuild(G);
        } else {
          // A displaced circular grid follows the model's circle.
          ResizeKeepingDisplacement(G, G.ColCount, G.RowCount, G.Circular, R);
        }
        G.DoChange();
      }
    ApplyPinAll(P);
    return true;
  });
  if (OnStructureChanged) OnStructureChanged();
}

void TABGridPage::CopyGrid(int32_t From, int32_t To, bool Shift, const char* Step,
                           const char* BlendStep) {
  // Step and BlendStep are marked with N_ and translated here; Shift blends 5 % toward the source
  // instead of copying it.
  Edit(_(Shift ? BlendStep : Step), [&](TKromelPreset& P) {
    T2DEnvelopeDots& Target = Grid(P, To);
    if (Shift)
      Target.BlendWith(Grid(From), 0.05f);
    else
      Target.Assign(Grid(From));
    Target.DoChange();
    return true;
  });
  if (OnStructureChanged) OnStructureChanged();
}

void TABGridPage::CopyDown(bool Shift) {
  CopyGrid(0, 1, Shift, N_("Copy A/B grid down"), N_("Pull A/B shadows grid to highlights grid"));
}

void TABGridPage::CopyUp(bool Shift) {
  CopyGrid(1, 0, Shift, N_("Copy A/B grid up"), N_("Pull A/B Highlights grid to Shadows grid"));
}

void TABGridPage::Swap() {
  Edit(_("Swap transform grids"), [&](TKromelPreset& P) {
    T2DEnvelopeDots Temp;
    Temp.Assign(Grid(0));
    Grid(P, 0).Assign(Grid(P, 1));
    Grid(P, 1).Assign(Temp);
    Grid(P, 0).DoChange();
    Grid(P, 1).DoChange();
    return true;
  });
  if (OnStructureChanged) OnStructureChanged();
}

void TABGridPage::ApplyPinAll(TKromelPreset& P) {
  // Only the highlights grid's flag is compared; when it already matches PinAllState neither grid
  // is touched.
  if (Grid(P, 0).AllPinned == PinAllState) return;
  for (int32_t B = 0; B < 2; ++B) {
    T2DEnvelopeDots& G = Grid(P, B);
    if (PinAllState)
      G.PinAll();
    else
      G.UnPinAll();
    G.DoChange();
  }
}

void TABGridPage::SetPinAll(bool On) {
  // PinAllState changes before the step, so ApplyPinAll sees the new value.
  PinAllState = On;
  Edit(On ? _("Turn Pin All On") : _("Turn Pin All Off"), [&](TKromelPreset& P) {
    ApplyPinAll(P);
    return true;
  }, false);
}

void TABGridPage::Smooth() {
  const TModifiers K = Keys();
  // Ctrl runs tension smoothing on both grids as a step of its own.
  if (CtrlHeld(K)) {
    SmoothABTensions(Context.Presets());
    return;
  }
  // With more than one selected dot only the active grid is smoothed, and only its selection;
  // Shift smooths brightness alone.
  const bool Several = Grid(ActiveBox).GetSelectedCount() > 1;
  const bool BrightnessOnly = (K & modShift) != 0;
  const std::string Step = BrightnessOnly ? _("Smooth A/B grid brightness")
                           : Several      ? _("Smooth selected A/B grid points")
                                          : _("Smooth A/B grid");
  Edit(Step, [&](TKromelPreset& P) {
    for (int32_t B = 0; B < 2; ++B) {
      if (Several && B != ActiveBox) continue;
      Grid(P, B).Smooth(!BrightnessOnly, !BrightnessOnly, true, false, false, Several);
      Grid(P, B).DoChange();
    }
    return true;
  });
  UpdateHueSat();
}

void TABGridPage::Reset() {
  const TModifiers K = Keys();
  const bool Alt = (K & modAlt) != 0, Shift = (K & modShift) != 0;
  if (Alt) {
    // With at least two selected dots only the active grid blends 10 % toward its default,
    // otherwise both grids blend whole; Shift is passed on to BlendToDefault.
    const bool Own = Grid(ActiveBox).GetSelectedCount() >= 2;
    Edit(_("Restore transform grid"), [&](TKromelPreset& P) {
      for (int32_t B = 0; B < 2; ++B)
        if (!Own || B == ActiveBox) Grid(P, B).BlendToDefault(!Own, Shift, 0.1f);
      ApplyPinAll(P);
      return true;
    });
  } else if (Shift) {
    Edit(_("Reset transform grid brightness"), [&](TKromelPreset& P) {
      for (int32_t B = 0; B < 2; ++B) Grid(P, B).ResetZ(false);
      ApplyPinAll(P);
      return true;
    });
  } else {
    const int32_t Focus = FocusedBox ? FocusedBox() : -1;
    // More than one selected dot in the focused grid resets only those dots; otherwise both grids
    // are rebuilt and the A/B grid is switched off.
    if (Focus >= 0 && Grid(Focus).GetSelectedCount() > 1) {
      Edit(_("Reset grid points"), [&](TKromelPreset& P) {
        Grid(P, Focus).ResetSelected(false, PinAllState);
        ApplyPinAll(P);
        Grid(P, Focus).DoChange();
        return true;
      });
    } else {
      Edit(_("Reset A/B grid"), [&](TKromelPreset& P) {
        for (int32_t B = 0; B < 2; ++B) {
          Rebuild(Grid(P, B));
          Grid(P, B).DoChange();
        }
        ApplyPinAll(P);
        P.ABGrid->Enabled->SetValue(0);
        return true;
      }, false);
    }
  }
  UpdateHueSat();
}

// ---- Alt visualisations

void TABGridPage::GridAltPress(int32_t Box) {
  ActiveBox = Box == 1 ? 1 : 0;
  // Previews the transform of the pressed grid until EndDragPreview.
  DragPreview(smTransform, &Grid(ActiveBox));
}

void TABGridPage::BalancePress(bool Alt) {
  if (Alt)
    DragPreview(smShadowsHighlights);
  else
    DragPreviewEnd();
}

void TABGridPage::EndDragPreview() { DragPreviewEnd(); }

// ---- overlay

namespace {

void ModelOfRGB(const std::array<float, 3>& C, float& L, float& A, float& B) {
  CurrentRGBToModel.load()(C[0], C[1], C[2], L, A, B);
}

}  // namespace

TGridOverlay TABGridPage::Overlay(int32_t Box) const {
  TGridOverlay O;
  const TChartColourPairs& Chart = Context.Chart;
  if (Context.GridView.ChartPoints)
    for (int32_t I = 0; I < Chart.Count(); ++I) {
      if (!Chart.Active[size_t(I)]) continue;
      float L = 0, A = 0, B = 0;
      ModelOfRGB(Chart.Reference[size_t(I)], L, A, B);
      const TPoint R{GridUnits(A), GridUnits(B)};
      // The sample as the A/B stage gives it out.
      ModelOfBGRA(Context.Stage(2, BGRAOfRGB(Chart.Source[size_t(I)])), L, A, B);
      // In double mode a sample darker than Threshold belongs to the shadows box (1), every other
      // sample to the highlights box.
      const int32_t On = Double() && L < float(Threshold()) ? 1 : 0;
      if (On == Box) O.ChartLines.push_back({R, {GridUnits(A), GridUnits(B)}});
    }
  // Picker marks and frames go only on the active box.
  if (Box != ActiveBox) return O;
  const TPickerState& Pk = Context.Picker;
  const T2DEnvelopeDots& G = Grid(Box);
  O.Picked = {GridUnits(Pk.GridA), GridUnits(Pk.GridB)};
  float X = float(O.Picked.X), Y = float(O.Picked.Y), Z = 0;
  if (!Pk.PickerUnprocessed) G.Interpolation(X, Y, Z);
  // The interpolated point is divided by 10 so GridUnits reads it on the same a and b scale as
  // Picked.
  O.Moved = {GridUnits(X / 10), GridUnits(Y / 10)};
  O.Arrow = Context.GridView.ChangeArrow;
  if (Pk.PointerOverPreview && G.Cols() > 0 && G.Rows() > 0) {
    auto Frame = [&](int32_t C, int32_t R) {
      if (C < 0 || R < 0 || R >= G.Rows()) return;
      // The column wraps with the modulo, so on a circular grid the cell after the last column
      // reaches column 0.
      const TDotPoint& D = G.Dots[size_t(C % G.Cols())][size_t(R)];
      O.Frames.push_back({D.X, D.Y});
    };
    int32_t C = -1, R = -1;
    if (Context.Tools.Code() == ToolMoveFour) {
      G.GetCellAt(O.Picked.X, O.Picked.Y, C, R);
      // MoveFour frames the four corner dots of the cell under the point; without a cell C is -1
      // and nothing is framed.
      for (auto [Dc, Dr] : {std::pair{0, 0}, {0, 1}, {1, 0}, {1, 1}}) Frame(C < 0 ? -1 : C + Dc, R + Dr);
    } else {
      G.GetDotAt(O.Picked.X, O.Picked.Y, C, R);
      Frame(C, R);
    }
  }
  return O;
}

std::vector<TABGridPage::TChartCross> TABGridPage::ChartCrosses() const {
  std::vector<TChartCross> Crosses;
  const TChartColourPairs& Chart = Context.Chart;
  if (!Context.GridView.ChartPoints) return Crosses;
  const TImageProfile Profile = TImageProfile(Context.ImageColorSpace ? Context.ImageColorSpace() : 0);
  // The chart's exposure shift in stops: a shift of 1 doubles each channel, applied in the image's
  // profile.
  const float Factor = float(std::exp2(double(Chart.ExposureShift)));
  for (int32_t I = 0; I < Chart.Count(); ++I) {
    std::array<float, 3> C = Chart.Reference[size_t(I)];
    for (float& V : C) V = ApplyExposureInProfile(Profile, V, Factor);
    float L = 0, A = 0, B = 0;
    ModelOfRGB(C, L, A, B);
    Crosses.push_back({GridUnits(A), GridUnits(B), Double() && L < float(Threshold())});
  }
  return Crosses;
}

std::vector<TPoint> TABGridPage::SwatchCrosses() const {
  std::vector<TPoint> Crosses;
  for (const auto& M : GlobalSwatchModels(Context.Swatches)) Crosses.push_back({GridUnits(M[1]), GridUnits(M[2])});
  return Crosses;
}

// ---- the targeted-adjustment type

void TABGridPage::SetTatType(int32_t Type) {
  TToolState& T = Context.Tools;
  T.Page = TABGridPage::Id;
  // Types 0..3 select a replace type; any other value parks the current type, if there is one.
  if (Type >= 0 && Type <= 3) {
    T.ABTatType = Type;
    if (T.ToolItem >= 0) T.ToolItem = ParkedIndex(T.ToolItem);
  } else if (T.ABTatType >= 0) {
    T.ABTatType = ParkedIndex(T.ABTatType);
  }
  // With no type left the parked tool comes back.
  T.ResetPickers();
  if (Context.OnToolsChanged) Context.OnToolsChanged();
  if (Context.OnCursorChanged) Context.OnCursorChanged();
}

void TABGridPage::SelectAll() {
  Context.Presets().Select([&](TPresetSelection& P) {
    TGridSelection G = P.Of(Grid(ActiveBox));
    // Clearing the current dot lets UpdateHueSat pick the farthest selected one.
    G.SetCurrent(-1, -1);
    G.SelectAll();
    G.Changed();
  });
  UpdateHueSat();
}

void TABGridPage::InvertSelection() {
  Context.Presets().Select([&](TPresetSelection& P) {
    TGridSelection G = P.Of(Grid(ActiveBox));
    G.InvertSelection();
    G.Changed();
  });
  UpdateHueSat();
}

void TABGridPage::SelectHue(TABHueRange Range) {
  // Worked out on a copy; the grid takes only the selection.
  T2DEnvelopeDots Work;
  // The selection is computed on Work and handed to the preset selection only, never written as an
  // edit step.
  Work.AssignEdits(Grid(0));
  SelectHueRange(Work, Range);
  Context.Presets().Select([&](TPresetSelection& P) { P.Of(Grid(0)).AssignSelection(Work); });
}

void TABGridPage::SelectSaturation(TABSaturationRange Range) {
  const bool Both = Double();
  // Worked out on copies; the grids take only the selection.
  T2DEnvelopeDots Work[2];
  for (int32_t B = 0; B < 2; ++B) Work[B].AssignEdits(Grid(B));
  SelectSaturationRange(Work[0], Both ? &Work[1] : nullptr, Range);
  Context.Presets().Select([&](TPresetSelection& P) {
    P.Of(Grid(0)).AssignSelection(Work[0]);
    if (Both) P.Of(Grid(1)).AssignSelection(Work[1]);
  });
}

void TABGridPage::Deselect() {
  const TKromelPreset& K = Context.Session.Preset();
  std::vector<const T2DEnvelopeDots*> Grids{&Grid(0), &Grid(1)};
  // Deselect clears the C/L grids too, when the preset has them.
  if (K.CLGrid != nullptr) Grids.insert(Grids.end(), {&K.CLGrid->AL->Grid, &K.CLGrid->BL->Grid});
  Context.Presets().Select([&](TPresetSelection& P) {
    for (const T2DEnvelopeDots* G : Grids) {
      TGridSelection S = P.Of(G);
      S.DeselectAll();
      S.SetCurrent(-1, -1);
    }
  });
  UpdateHueSat();
}

// ---- the bound switches: the edit path names their steps; the page adds
// what follows them

void TABGridPage::BindSwitches() {
  TMainWindowControls& C = Context.Session.Controls;
  // The switches are looked up once by name; missing ones stay null and match no control.
  FDouble = C.Get<TSwitchControl>("DoubleCheckBox");
  FAffect[0] = C.Get<TSwitchControl>("AffectShadowsCheckBox");
  FAffect[1] = C.Get<TSwitchControl>("AffectHighlightsCheckBox");
  FBalance = C.Get<TScrollBarControl>("ShadowsHighlightsBalanceScrollBar");
}

bool TABGridPage::ControlChanging(TController& Control, TControlEvent Event, bool User) {
  // Only Change events can be vetoed here; returning true lets the change go ahead.
  if (Event != TControlEvent::Change) return true;
  if (&Control == FDouble) Context.Session.Dirty.ABDistributionDirty = true;
  for (int32_t I = 0; I < 2; ++I)
    if (&Control == FAffect[I] && User) {
      // Shift or Command: the switch stays, its grid is smoothed or rebuilt.
      const TModifiers K = Keys();
      // Without Shift or Ctrl the switch toggles as usual.
      if ((K & modShift) == 0 && !CtrlHeld(K)) return true;
      // FAffect[0] is the shadows switch, so index 0 means Shadows; returning false vetoes the
      // toggle while the grid is smoothed (Shift) or rebuilt.
      AffectGrid(I == 0, (K & modShift) != 0);
      return false;
    }
  return true;
}

void TABGridPage::ControlChanged(TController& Control, TControlEvent Event, bool User) {
  // The end of a balance drag closes the preview and marks the distribution dirty before the
  // Change filter below.
  if (Event == TControlEvent::ChangeEnd && &Control == FBalance) BalanceChangeEnd();
  if (Event != TControlEvent::Change) return;
  if (&Control == FDouble && OnStructureChanged) OnStructureChanged();
  if (User && (&Control == FAffect[0] || &Control == FAffect[1]))
    Context.Session.Dirty.SignalPathDirty = true;
}

void TABGridPage::AffectGrid(bool Shadows, bool Smooth) {
  TKromelSession& S = Context.Session;
  auto* Switch = S.Controls.Get<TSwitchControl>(Shadows ? "AffectShadowsCheckBox"
                                                        : "AffectHighlightsCheckBox");
  const std::string Name = Shadows ? "Shadows" : "Highlights";
  Edit(Smooth ? _("Smooth Transform ") + Name : _("Reset Transform ") + Name,
       [&](TKromelPreset& P) {
         // The switch stays as it was.
         Switch->SetState(!Switch->State);
         T2DEnvelopeDots& G = Grid(P, Shadows ? 1 : 0);
         if (Smooth)
           G.Smooth(true, true, true, false, false, false);
         else
           Rebuild(G);
         G.DoChange();
         return true;
       }, false);
  // The distributions are marked dirty after the step whether or not Edit applied it.
  S.Dirty.CLDistributionDirty = S.Dirty.CurvesHistogramsDirty = S.Dirty.Curves2DDistributionDirty = true;
}

void TABGridPage::BalanceChangeEnd() {
  EndDragPreview();
  Context.Session.Dirty.ABDistributionDirty = true;
  if (OnStructureChanged) OnStructureChanged();
}

std::unique_ptr<TPageModel> MakeABGridPage(TPageContext& Context) {
  return std::make_unique<TABGridPage>(Context);
}

}  // namespace kromel
