/*
 * An editor for a two-dimensional grid of dots, each with X, Y and a Z brightness, shown on a
 * rectangular or 45-degree rotated plane. Every edit works on the grid that Grid points to, which
 * is the editor's own OwnGrid from construction. Calibrate maps values to pixels and back, and
 * mouse, keyboard and tool calls change that grid through it, then repaint and fire OnChange and
 * OnChangeEnd. Each public selection edit opens a TSelectionWatch, so OnSelectionChange fires once
 * per outermost call, and only when the selection state really changed. Paint draws the whole box
 * from the same mapping, after any pending interpolation.
 */
#include "controls/dot_grid_editor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ab_grid_maths.h"
#include "foundation/number_format.h"
#include "foundation/numeric.h"
#include "images/image32.h"
#include "params/composite_parameters.h"
#include "platform/canvas.h"
#include "platform/message_sink.h"

namespace kromel {

namespace {

// Z, the brightness, is kept within -128..128 by ClampDot and by brightness drags.
constexpr int32_t ZLimit = 128;
// Used as both the cosine and the sine in the 45-degree turn of the rotated view; its square,
// about 0.5, is the shrink that turn applies.
constexpr long double Diag = 0.7071L;

// Saturates 64-bit intermediate results into int32, so pixel and value arithmetic never wraps.
int32_t Sat(int64_t V) {
  return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
}
// A zero divisor gives 0 instead of a fault, so a degenerate range or zoom maps to 0.
int32_t Div(int64_t A, int64_t B) { return B == 0 ? 0 : Sat(A / B); }
int32_t Rnd(long double V) {
  if (std::isnan(V)) return 0;
  // The clamp to ±9e18 keeps the conversion to int64 defined for huge or infinite values; the
  // result is then saturated into int32.
  return Sat(static_cast<int64_t>(std::clamp(std::nearbyintl(V), -9.0e18L, 9.0e18L)));
}
int32_t Limit(int64_t V, int32_t A, int32_t B) {
  // The bounds may come in either order: Limit(5, 10, -10) clamps into -10..10 and gives 5.
  return static_cast<int32_t>(std::clamp<int64_t>(V, std::min(A, B), std::max(A, B)));
}
// A float to an index in 0..Count-1 (NaN gives 0).
int32_t ToIndex(double V, int32_t Count) {
  // The index is truncated, not rounded: 2.9 with Count 5 gives 2, 7.9 gives 4, and Count 0 gives
  // 0.
  if (std::isnan(V) || V < 0) return 0;
  if (V > Count - 1) return std::max(Count - 1, 0);
  return static_cast<int32_t>(V);
}

}  // namespace

TDotGridEditor::TDotGridEditor() : Grid(&OwnGrid) {
  OwnGrid.OnChange = [this](void*) { Repaint(); };
  OwnGrid.Circular = false;
  OwnGrid.SetRanges(-100, -100, 100, 100);
  SetGridSize(1, 1);
  CreateGrid();
}

// ---------------------------------------------------------------------------
// Properties

void TDotGridEditor::SetMargin(int32_t Value) {
  // Re-running SetSize with the stored size recomputes the calibration for the new margin.
  FMargin = Value;
  SetSize(FWidth, FHeight);
}

void TDotGridEditor::SetManualFocus(bool Value) {
  // Setting the same value again fires no OnManualFocusChange and does not repaint.
  if (Value == FManualFocus) return;
  FManualFocus = Value;
  Fire(OnManualFocusChange);
  Repaint();
}

void TDotGridEditor::SetMinX(int32_t Value) {
  Grid->MinX = Value;
  // The zoom is the full value span, worked out in 64 bits, so MinX = -2^31 with MaxX = 2^31-1
  // saturates to INT32_MAX instead of wrapping.
  ZoomX = Sat(int64_t(Grid->MaxX) - Grid->MinX);
  UpdateCalibration();
}

void TDotGridEditor::SetMaxX(int32_t Value) {
  Grid->MaxX = Value;
  ZoomX = Sat(int64_t(Grid->MaxX) - Grid->MinX);
  UpdateCalibration();
}

void TDotGridEditor::SetMinY(int32_t Value) {
  Grid->MinY = Value;
  ZoomY = Sat(int64_t(Grid->MaxY) - Grid->MinY);
  UpdateCalibration();
}

void TDotGridEditor::SetMaxY(int32_t Value) {
  Grid->MaxY = Value;
  ZoomY = Sat(int64_t(Grid->MaxY) - Grid->MinY);
  UpdateCalibration();
}

void TDotGridEditor::SetNumberOfDotsRow(int32_t Value) { Grid->SetRowCount(Value); }
void TDotGridEditor::SetNumberOfDotsCol(int32_t Value) { Grid->SetColCount(Value); }

void TDotGridEditor::SetGridSize(int32_t Cols, int32_t Rows) {
  // Rows are set before columns; the grid's own setters decide how the dots are rebuilt.
  SetNumberOfDotsRow(Rows);
  SetNumberOfDotsCol(Cols);
}

void TDotGridEditor::SetRotated(bool Value) {
  Grid->Rotated = Value;
  Repaint();
}

void TDotGridEditor::ResetZoom() {
  // Brings both zooms back to the full range spans, the same values the range setters and ShowGrid
  // compute.
  ZoomY = Sat(int64_t(Grid->MaxY) - Grid->MinY);
  ZoomX = Sat(int64_t(Grid->MaxX) - Grid->MinX);
}

void TDotGridEditor::Repaint() {
  if (OnInvalidate) OnInvalidate();
}

void TDotGridEditor::Fire(const TNotifyEvent& Event) {
  // A missing handler leaves FFiring untouched.
  if (!Event) return;
  struct TFiring {
    int32_t& Depth;
    // The depth is raised for as long as the handler runs and lowered again on any exit,
    // exceptions included; while it is above zero ShowGrid ignores the grid the page sends back.
    explicit TFiring(int32_t& D) : Depth(D) { ++Depth; }
    ~TFiring() { --Depth; }
  } Firing(FFiring);
  Event(this);
}

std::vector<int32_t> TDotGridEditor::SelectionState() const {
  const T2DEnvelopeDots& G = *Grid;
  // Flattens everything the selection consists of into one vector: the current and hot cells, the
  // grid's shape, every dot's Selected flag and the saved selection with its column lengths.
  // Including the shape makes a grid with a different layout but the same flags compare unequal.
  std::vector<int32_t> State{G.CurCol, G.CurRow, G.HotCol, G.HotRow, G.Cols(), G.Rows()};
  for (const auto& Column : G.Dots)
    for (const TDotPoint& D : Column) State.push_back(D.Selected ? 1 : 0);
  State.push_back(int32_t(G.SavedSelection.size()));
  for (const auto& Column : G.SavedSelection) {
    State.push_back(int32_t(Column.size()));
    for (bool B : Column) State.push_back(B ? 1 : 0);
  }
  return State;
}

TDotGridEditor::TSelectionWatch::TSelectionWatch(TDotGridEditor& Editor)
    : FEditor(Editor), FOuter(Editor.FWatching++ == 0) {
  if (FOuter) FBefore = Editor.SelectionState();
}

TDotGridEditor::TSelectionWatch::~TSelectionWatch() {
  --FEditor.FWatching;
  // Runs on every exit, early returns included, so one outer call fires OnSelectionChange at most
  // once, and only after all its changes.
  if (FOuter && FEditor.SelectionState() != FBefore) FEditor.Fire(FEditor.OnSelectionChange);
}

void TDotGridEditor::ShowGrid(const T2DEnvelopeDots& Source) {
  // While the editor is firing, the page's answer is the editor's own proposal, and the same
  // object passed back would be assigned onto itself; both are ignored.
  if (FFiring > 0 || &Source == Grid) return;
  const T2DEnvelopeDots& G = *Grid;
  // The same grid shown again repaints nothing.
  if (G.Dots == Source.Dots && G.DefaultDots == Source.DefaultDots && G.MinX == Source.MinX &&
      G.MaxX == Source.MaxX && G.MinY == Source.MinY && G.MaxY == Source.MaxY &&
      G.ColCount == Source.ColCount && G.RowCount == Source.RowCount && G.Circular == Source.Circular &&
      G.Rotated == Source.Rotated && G.PatternMode == Source.PatternMode &&
      G.AllPinned == Source.AllPinned && G.ClickOption == Source.ClickOption &&
      G.NeedsInterpolation == Source.NeedsInterpolation && G.CurCol == Source.CurCol &&
      G.CurRow == Source.CurRow && G.HotCol == Source.HotCol && G.HotRow == Source.HotRow &&
      G.SavedSelection == Source.SavedSelection)
    return;
  // After the assignment the zooms go back to the full ranges and the calibration is recomputed,
  // so a grid with other ranges is drawn to fit.
  Grid->AssignEdits(Source);
  ZoomX = Sat(int64_t(Grid->MaxX) - Grid->MinX);
  ZoomY = Sat(int64_t(Grid->MaxY) - Grid->MinY);
  UpdateCalibration();
  Repaint();
}

bool TDotGridEditor::HasCurrent() const {
  // Current() relies on this check: it indexes Dots without testing CurCol and CurRow.
  return Grid->CurCol >= 0 && Grid->CurCol < Grid->Cols() && Grid->CurRow >= 0 &&
         Grid->CurRow < Grid->Rows();
}

TDotPoint& TDotGridEditor::Current() {
  return Grid->Dots[size_t(Grid->CurCol)][size_t(Grid->CurRow)];
}

void TDotGridEditor::CopyCentre(int32_t FromCol) {
  // Only X, Y and Z are copied into row 0 of every column; each dot keeps its own Selected, Pinned
  // and other flags. A grid without rows or an out-of-range column changes nothing.
  if (Grid->Rows() < 1 || FromCol < 0 || FromCol >= Grid->Cols()) return;
  const TDotPoint Source = Grid->Dots[size_t(FromCol)][0];
  for (auto& Column : Grid->Dots) {
    Column[0].X = Source.X;
    Column[0].Y = Source.Y;
    Column[0].Z = Source.Z;
  }
}

void TDotGridEditor::ClampDot(TDotPoint& D) const {
  // X and Y are kept inside the grid's ranges whichever way round the bounds are; Z is kept inside
  // ±128.
  D.X = Limit(D.X, Grid->MinX, Grid->MaxX);
  D.Y = Limit(D.Y, Grid->MinY, Grid->MaxY);
  D.Z = Limit(D.Z, -ZLimit, ZLimit);
}

// ---------------------------------------------------------------------------
// Mapping

void TDotGridEditor::SetSize(int32_t Width, int32_t Height) {
  // A negative size counts as 0; Calibrate then maps every point to (0, 0).
  FWidth = std::max(Width, 0);
  FHeight = std::max(Height, 0);
  UpdateCalibration();
  Repaint();
}

void TDotGridEditor::UpdateCalibration() {
  const T2DEnvelopeDots& G = *Grid;
  // An empty X range leaves the previous calibration in place, since every origin below divides by
  // the span.
  if (G.MaxX == G.MinX) return;
  const int64_t W = FWidth, H = FHeight, M = FMargin;
  const int64_t SpanX = int64_t(G.MaxX) - G.MinX, SpanY = int64_t(G.MaxY) - G.MinY;
  if (!G.Rotated) {
    // Worked example: box 216x216, margin 8, ranges -100..100 give GridWidth = GridHeight = 200,
    // OriginX = 216*100/200 = 108 and OriginY = 200*100/200 + 8 = 108. OriginX is measured over
    // the whole width, OriginY over the grid height plus the margin.
    GridWidth = Sat(W - 2 * M);
    GridHeight = Sat(H - 2 * M);
    OriginX = Div(W * -int64_t(G.MinX), SpanX);
    OriginY = SpanY == 0 ? 0 : Sat(int64_t(Div(int64_t(GridHeight) * -int64_t(G.MinY), SpanY)) + M);
  } else {
    // The rotated view uses a square of the smaller side less 2, with no margin: 202x202 over
    // -100..100 gives 200 and origins 202*100/200 - 1 = 100.
    GridWidth = GridHeight = Sat(std::min(W - 2, H - 2));
    OriginX = Sat(int64_t(Div(W * -int64_t(G.MinX), SpanX)) - 1);
    OriginY = Sat(int64_t(Div(H * -int64_t(G.MinY), SpanY)) - 1);
  }
  Repaint();
}

TPoint TDotGridEditor::Calibrate(int32_t X, int32_t Y, bool ToPixels) const {
  // Any zero zoom or empty box maps every point to (0, 0) in both directions.
  if (ZoomX == 0 || ZoomY == 0 || FWidth <= 0 || FHeight <= 0) return {0, 0};
  const int64_t H = FHeight;
  if (ToPixels) {
    // Rows grow downwards, so Y is negated and counted up from the bottom row H-1. With the
    // 216x216 example, value (50, 50) gives column 200*50/200 + 108 = 158 and row -50 + 215 - 108
    // = 57.
    int64_t PX = int64_t(Div(int64_t(GridWidth) * X, ZoomX)) + OriginX;
    int64_t PY = int64_t(Div(int64_t(GridHeight) * -int64_t(Y), ZoomY)) + H - 1 - OriginY;
    if (Grid->Rotated) {
      // The turn is made about the grid's centre: forward it gives ((A+B)·D², (B−A)·D²), about
      // ((A+B)/2, (B−A)/2), so (20, 0) becomes (10, -10).
      PX -= GridWidth / 2;
      PY -= GridHeight / 2;
      const long double A = static_cast<long double>(PX), B = static_cast<long double>(PY);
      return {Sat(int64_t(Rnd((A * Diag + B * Diag) * Diag)) + GridWidth / 2),
              Sat(int64_t(Rnd((-A * Diag + B * Diag) * Diag)) + GridHeight / 2)};
    }
    return {Sat(PX), Sat(PY)};
  }
  int64_t PX = X, PY = Y;
  if (Grid->Rotated) {
    const long double TX = static_cast<long double>(PX - GridWidth / 2);
    const long double TY = static_cast<long double>(PY - GridHeight / 2);
    // The inverse of the forward turn: (X−Y, X+Y) about the centre, so (10, -10) goes back to (20,
    // 0) apart from rounding.
    PX = int64_t(Rnd((TX * Diag - TY * Diag) / Diag)) + GridWidth / 2;
    PY = int64_t(Rnd((TX * Diag + TY * Diag) / Diag)) + GridHeight / 2;
  }
  // A grid area of no pixels maps every pixel to 0.
  return {GridWidth == 0 ? 0 : Sat(int64_t(Div((PX - OriginX) * ZoomX, GridWidth)) + 1),
          Div((H - 1 - PY - OriginY) * ZoomY, GridHeight)};
}

TPoint TDotGridEditor::CalibrateDot(const TDotPoint& Dot, bool ToPixels) const {
  return Calibrate(Dot.X, Dot.Y, ToPixels);
}

float TDotGridEditor::ColumnToX(int32_t Index) const {
  // Index as a fraction of the last index, times the span: ColCount 5 over -100..100 puts index 1
  // at -100 + 0.25*200 = -50.
  return static_cast<float>(Grid->MinX) + static_cast<float>(Index) /
                                              static_cast<float>(Grid->ColCount - 1) *
                                              static_cast<float>(Grid->MaxX - Grid->MinX);
}

float TDotGridEditor::ColumnToY(int32_t Index) const {
  return static_cast<float>(Grid->MinY) + static_cast<float>(Index) /
                                              static_cast<float>(Grid->RowCount - 1) *
                                              static_cast<float>(Grid->MaxY - Grid->MinY);
}

int32_t TDotGridEditor::DotToGridX(int32_t Col, int32_t Row) const {
  // A cell outside the grid gives 0; otherwise the dot's X and Y go through the pixel-to-value
  // direction of Calibrate.
  if (Col < 0 || Col >= Grid->Cols() || Row < 0 || Row >= Grid->Rows()) return 0;
  const TDotPoint& D = Grid->Dots[size_t(Col)][size_t(Row)];
  return Calibrate(D.X, D.Y, false).X;
}

int32_t TDotGridEditor::DotToGridY(int32_t Col, int32_t Row) const {
  if (Col < 0 || Col >= Grid->Cols() || Row < 0 || Row >= Grid->Rows()) return 0;
  const TDotPoint& D = Grid->Dots[size_t(Col)][size_t(Row)];
  return Calibrate(D.X, D.Y, false).Y;
}

// ---------------------------------------------------------------------------
// Mouse

void TDotGridEditor::FindDotAt(int32_t X, int32_t Y, int32_t& Col, int32_t& Row) const {
  // Dist is the Manhattan distance in pixels and must be 10 or less. An unpinned dot scores Dist +
  // 100, so any pinned dot in reach wins: a pinned dot 8 px away scores 8, an unpinned one 3 px
  // away scores 103.
  int64_t Best = 111;
  Col = Row = -1;
  const int32_t N = Grid->Cols(), M = Grid->Rows();
  for (int32_t C = 0; C < N; ++C)
    for (int32_t R = 0; R < M; ++R) {
      const TDotPoint& D = Grid->Dots[size_t(C)][size_t(R)];
      const TPoint S = Calibrate(D.X, D.Y, true);
      const int64_t Dist = std::abs(int64_t(S.X) - X) + std::abs(int64_t(S.Y) - Y);
      const int64_t Score = D.Pinned ? Dist : Dist + 100;
      // Ties go to the later dot in column-then-row order because of <=; only Active dots count.
      if (Score <= Best && Dist <= 10 && D.Active) {
        // Best is raised before the corner test, so a corner passed over while StopMoveangle is
        // set still sets the score later dots must match.
        Best = Score;
        const bool Corner = (C == 0 || C == N - 1) && (R == 0 || R == M - 1);
        if (StopMoveangle && Corner) continue;
        Col = C;
        Row = R;
      }
    }
}

void TDotGridEditor::Pick(uint32_t Shift, bool FromMove) {
  // Pick opens a gesture. Its steps are these: a dot not yet selected becomes the only selection
  // (the whole centre row on a press); a dot already selected starts a group move from a snapshot.
  Fire(OnChangeStart);
  T2DEnvelopeDots& G = *Grid;
  const int32_t C = G.CurCol, R = G.CurRow;
  if (!Current().Selected) {
    G.DeselectAll();
    MoveSelection = false;
    Current().Selected = true;
    if (!FromMove && IsCentre(R))
      for (auto& Column : G.Dots) Column[0].Selected = true;
  } else {
    // MoveSelectedDots moves the others by the current dot's travel relative to this snapshot.
    SaveDotsSnapshot();
    MoveSelection = true;
  }
  // Alt on its own picks without dragging, unless AltDrags is set and the pick comes from the
  // first move.
  if (!(Shift & modAlt) || (AltDrags && FromMove)) Dragging = true;
  // Shift turns the drag into a brightness drag, which changes Z by the vertical travel instead of
  // moving the dot.
  BrightnessDrag = (Shift & modShift) && Dragging;
  LastDragY = DownY;
  if (Shift & modDouble) {
    if (FromMove) {
      if ((Shift & modShift) && MoveSelection) {
        // A Shift double click on a selected dot hands the reset to the grid's ResetSelected for
        // the whole selection.
        G.ResetSelected(true, true);
      } else {
        TDotPoint& D = Current();
        if (!(Shift & modShift)) {
          // Without Shift the dot goes back to its default position; Z is reset to 0 either way.
          D.X = G.DefaultDots[size_t(C)][size_t(R)].X;
          D.Y = G.DefaultDots[size_t(C)][size_t(R)].Y;
        }
        D.Z = 0;
      }
    } else {
      // On a press in a centre row the reset is made on column 0 and then copied to every column's
      // row 0.
      if (IsCentre(R)) G.CurCol = 0;
      TDotPoint& D = Current();
      const TDotPoint& E = G.DefaultDots[size_t(G.CurCol)][size_t(G.CurRow)];
      if (!(Shift & modShift)) {
        D.X = E.X;
        D.Y = E.Y;
      }
      D.Z = 0;
      if (IsCentre(G.CurRow)) CopyCentre(G.CurCol);
    }
    // A double click is a whole gesture: the change and its end fire together, and the drag is
    // cancelled.
    G.InterpolateUntouchedDots();
    Repaint();
    Fire(OnChange);
    Fire(OnChangeEnd);
    if (!FromMove) Fire(OnSelectDots);
    Dragging = BrightnessDrag = false;
  } else if (Dragging) {
    // The dot is pinned by the drag's first move: a click moves nothing.
    DragMoved = false;
    if (!FromMove) Fire(OnSelectDots);
  }
}

void TDotGridEditor::MouseDown(TEditButton Button, uint32_t Shift, int32_t X, int32_t Y) {
  // The watch compares the selection from here to the end of the call, including the early
  // returns.
  const TSelectionWatch Watch(*this);
  Focused = true;
  SetManualFocus(true);
  Repaint();
  // Offsets from an earlier StartDragDotNear or BeginDotDrag are cleared; a plain press drags the
  // dot from where the pointer is.
  DragOffsetX = DragOffsetY = 0;
  DownX = X;
  DownY = Y;
  // PendingPick stays set until the first move, which resolves the press again at DownX, DownY;
  // Ctrl and Right presses clear it.
  PendingPick = true;
  T2DEnvelopeDots& G = *Grid;
  if (!AllowPointsMove) {
    // With moving disabled no dot becomes current, so the press starts nothing.
    G.CurCol = G.CurRow = -1;
  } else {
    FindDotAt(X, Y, G.CurCol, G.CurRow);
    if (!HasCurrent()) {
      if (AllowMultiSelect) {
        // A press on empty ground with multi-select starts a marquee of zero size at the press
        // point.
        MarqueeActive = true;
        MarqueeLeft = MarqueeRight = X;
        MarqueeTop = MarqueeBottom = Y;
      }
    } else if ((Shift & modShift) && (Shift & modAlt) &&
               (Shift & modCtrl)) {
      // Ctrl+Shift+Alt pins the selection and ends at once, without calling OnMouseDown.
      G.PinSelected();
      G.InterpolateUntouchedDots();
      Fire(OnChange);
      Fire(OnChangeEnd);
      return;
    } else if (Shift & modCtrl) {
      // Ctrl toggles the dot's selection and picks nothing, so the drag never starts.
      Current().Selected = !Current().Selected;
      PendingPick = false;
    } else if (Button == TEditButton::Right || (Shift & modMeta)) {
      const int32_t C = G.CurCol, R = G.CurRow;
      TDotPoint& D = Current();
      const TDotPoint& E = G.DefaultDots[size_t(C)][size_t(R)];
      // Right button or Meta resets: a selected dot resets the whole selection (Shift keeps
      // positions), and an unselected one only takes its default pin state.
      if (D.Selected)
        G.ResetSelected((Shift & modShift) != 0, G.AllPinned);
      else
        D.Pinned = E.Pinned;
      // Without Shift the values also go back to their defaults; in a centre row the whole centre
      // is reset through the grid.
      if (!(Shift & modShift)) {
        if (IsCentre(R))
          G.ResetCentreDots();
        else
          D.AssignValues(E);
      }
      G.InterpolateUntouchedDots();
      Fire(OnChange);
      // On this path Dragging and BrightnessDrag can only be left over from an earlier gesture;
      // the Right button alone makes this test pass on a fresh press.
      if (Dragging || BrightnessDrag || (Shift & modCtrl) || Button == TEditButton::Right)
        Fire(OnChangeEnd);
      Dragging = BrightnessDrag = false;
      Repaint();
      Fire(OnSelectDots);
      PendingPick = false;
      return;
    } else {
      Pick(Shift, false);
    }
  }
  if (OnMouseDown) OnMouseDown(Button, Shift, X, Y);
}

void TDotGridEditor::MouseMove(uint32_t Shift, int32_t X, int32_t Y) {
  const TSelectionWatch Watch(*this);
  // The pointer still on the press point moves no dot (its pixel does not
  // map back to the dot's value exactly).
  const bool AtPress = X == DownX && Y == DownY;
  if (Dragging) {
    // The offset set by StartDragDotNear or BeginDotDrag lands the dot on its own position moved
    // by the pointer's travel.
    X = Sat(int64_t(X) + DragOffsetX);
    Y = Sat(int64_t(Y) + DragOffsetY);
  }
  T2DEnvelopeDots& G = *Grid;
  // The first move after a press re-finds the dot under the press point and picks it as a move
  // (FromMove = true), or starts a marquee when there is none and the view is not rotated.
  if (PendingPick && AllowPointsMove) {
    PendingPick = false;
    FindDotAt(DownX, DownY, G.CurCol, G.CurRow);
    if (HasCurrent()) {
      Pick(Shift, true);
    } else if (AllowMultiSelect && !G.Rotated) {
      MarqueeActive = true;
      MarqueeLeft = DownX;
      MarqueeTop = DownY;
    }
  }
  // Only an Active editor goes further: the pick above still happens while inactive, but nothing
  // moves.
  if (!Active) return;
  if (MarqueeActive) {
    MarqueeRight = X;
    MarqueeBottom = Y;
    Repaint();
  }
  // Without a drag the move only updates the hot cell under the pointer and passes the event on.
  if (!HasCurrent() || !(Dragging || BrightnessDrag)) {
    FindDotAt(X, Y, G.HotCol, G.HotRow);
    if (OnMouseMove) OnMouseMove(Shift, X, Y);
    return;
  }
  if (AtPress && !DragMoved) return;
  TDotPoint& D = Current();
  const TDotPoint Was = D;
  if (BrightnessDrag) {
    // A LastDragY of -10000 or less counts as unset, and the first move starts from its own row.
    if (LastDragY <= -10000) LastDragY = Y;
    // Z follows the upward travel: moving up 5 px since the last move adds 5, within ±128.
    D.Z = Limit(int64_t(D.Z) + LastDragY - Y, -ZLimit, ZLimit);
    // Until something has actually changed, a move that leaves Z as it was pins nothing and fires
    // nothing.
    if (!DragMoved && D.Z == Was.Z) return;
    DragMoved = D.Pinned = true;
    if (MoveSelection) MoveSelectedDots();
    // The dots around follow now: what the preview and the step get is the
    // grid as drawn.
    G.InterpolateUntouchedDots();
    LastDragY = Y;
    Repaint();
    if (OnMouseMove) OnMouseMove(Shift, X, Y);
    Fire(OnChange);
    return;
  }
  const TPoint P = Calibrate(X, Y, false);
  // OnMouseMove gets the mapped X when that is negative and the pixel X otherwise.
  const int32_t EventX = P.X < 0 ? P.X : X;
  if (ShowValues) {
    // The hint shows the mapped Y divided by 327.67, formatted by FloatToStrD1.
    Hint = FloatToStrD1(static_cast<float>(P.Y) / 327.67f);
    if (OnShowHint) OnShowHint(Hint);
  }
  D.X = Limit(P.X, G.MinX, G.MaxX);
  D.Y = Limit(P.Y, G.MinY, G.MaxY);
  // The first move that changes nothing does not pin the dot or fire OnChange; once DragMoved is
  // set every move fires.
  if (!DragMoved && D.X == Was.X && D.Y == Was.Y) return;
  DragMoved = D.Pinned = true;
  // A centre dot carries the shared centre: row 0 of every column takes its X and Y.
  if (IsCentre(G.CurRow))
    for (auto& Column : G.Dots) {
      Column[0].X = D.X;
      Column[0].Y = D.Y;
    }
  if (MoveSelection) MoveSelectedDots();
  G.InterpolateUntouchedDots();
  Repaint();
  if (OnMouseMove) OnMouseMove(Shift, EventX, Y);
  Fire(OnChange);
}

void TDotGridEditor::MouseUp(TEditButton Button, uint32_t Shift, int32_t X, int32_t Y) {
  const TSelectionWatch Watch(*this);
  // A marquee only ends here once the pending pick has been resolved by a move; a press and
  // release in place falls through to the normal end.
  if (MarqueeActive && !PendingPick) {
    MarqueeRight = X;
    MarqueeBottom = Y;
    MarqueeActive = false;
    if (MarqueeLeft > MarqueeRight) std::swap(MarqueeLeft, MarqueeRight);
    // Afterwards Top holds the larger row; SelectDotsInRect orders the rows itself, so either
    // order selects the same dots.
    if (MarqueeTop < MarqueeBottom) std::swap(MarqueeTop, MarqueeBottom);
    // Without Shift or Ctrl the marquee replaces the selection; with either it adds to it.
    if (!(Shift & (modShift | modCtrl))) Grid->DeselectAll();
    SelectDotsInRect(MarqueeLeft, MarqueeTop, MarqueeRight, MarqueeBottom);
    Fire(OnSelectDots);
    Repaint();
    return;
  }
  MarqueeActive = PendingPick = false;
  // OnChange and OnChangeEnd fire only for a drag that moved something, so a click alone does not
  // close a gesture.
  if (HasCurrent() && (Dragging || BrightnessDrag)) {
    Repaint();
    // LastDragWasBrightness keeps what kind the finished drag was after the flags are cleared.
    LastDragWasBrightness = BrightnessDrag;
    Dragging = BrightnessDrag = false;
    // A press and release in place changes nothing.
    if (DragMoved) {
      Fire(OnChange);
      Fire(OnChangeEnd);
    }
    DragMoved = false;
  }
  if (OnHideHint) OnHideHint();
  if (OnMouseUp) OnMouseUp(Button, Shift, X, Y);
  DragOffsetX = DragOffsetY = 0;
}

void TDotGridEditor::SelectDotsInRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  const TSelectionWatch Watch(*this);
  if (Y2 < Y1) std::swap(Y1, Y2);
  for (auto& Column : Grid->Dots)
    for (TDotPoint& D : Column) {
      const TPoint S = Calibrate(D.X, D.Y, true);
      // Bounds are inclusive and in pixels from the forward mapping; dots are only ever added to
      // the selection here.
      if (X1 <= S.X && S.X <= X2 && Y1 <= S.Y && S.Y <= Y2) D.Selected = true;
    }
}

void TDotGridEditor::MoveSelectedDots() {
  if (!HasCurrent()) return;
  T2DEnvelopeDots& G = *Grid;
  const T2DEnvelopeDots& S = SnapshotGrid;
  const int32_t PC = G.CurCol, PR = G.CurRow;
  // Moves relative to a snapshot of another grid would index past it.
  if (S.Cols() != G.Cols() || S.Rows() != G.Rows()) return;
  const TDotPoint P = Current();
  const TDotPoint& SP = S.Dots[size_t(PC)][size_t(PR)];
  const int32_t N = G.Cols(), M = G.Rows();
  for (int32_t C = 0; C < N; ++C)
    for (int32_t R = 0; R < M; ++R) {
      if (C == PC && R == PR) continue;
      TDotPoint& D = G.Dots[size_t(C)][size_t(R)];
      // In a circular grid, while the current dot is in row 0, every row-0 dot follows it even
      // when not selected.
      if (!D.Selected && !(G.Circular && PR == 0 && R == 0)) continue;
      const TDotPoint& SD = S.Dots[size_t(C)][size_t(R)];
      D.Pinned = true;
      // Each dot keeps its offset from the current dot as it was in the snapshot: current (10, 0)
      // with another at (30, 5), current now at (15, 2), puts the other at (35, 7).
      D.X = Sat(int64_t(P.X) + SD.X - SP.X);
      D.Y = Sat(int64_t(P.Y) + SD.Y - SP.Y);
      D.Z = Sat(int64_t(P.Z) + SD.Z - SP.Z);
      ClampDot(D);
    }
  // The selected dots that were not pins are let go together and spread
  // once; those the spreading puts more than 4 away get their place back
  // as pins.
  struct TLetGo {
    int32_t C, R, X, Y, Z;
  };
  std::vector<TLetGo> LetGo;
  for (int32_t C = 0; C < N; ++C)
    for (int32_t R = 0; R < M; ++R) {
      if (C == PC && R == PR) continue;
      TDotPoint& D = G.Dots[size_t(C)][size_t(R)];
      // Only selected dots that were not pinned in the snapshot are let go.
      if (!D.Selected || S.Dots[size_t(C)][size_t(R)].Pinned) continue;
      LetGo.push_back({C, R, D.X, D.Y, D.Z});
      D.Pinned = false;
    }
  if (LetGo.empty()) return;
  G.InterpolateUntouchedDots();
  for (const TLetGo& L : LetGo) {
    TDotPoint& E = G.Dots[size_t(L.C)][size_t(L.R)];
    // The test uses the sum of the X, Y and Z differences: a dot the spreading moves by 3, 1 and 1
    // (5 in all) goes back to its dragged place as a pin.
    if (std::abs(int64_t(E.X) - L.X) + std::abs(int64_t(E.Y) - L.Y) + std::abs(int64_t(E.Z) - L.Z) > 4) {
      E.X = L.X;
      E.Y = L.Y;
      E.Z = L.Z;
      E.Pinned = true;
    }
  }
}

// ---------------------------------------------------------------------------
// Keyboard

bool TDotGridEditor::KeyDown(uint16_t& Key, uint32_t Shift) {
  const TSelectionWatch Watch(*this);
  T2DEnvelopeDots& G = *Grid;
  const bool Arrow =
      Key == vk::Left || Key == vk::Right || Key == vk::Up || Key == vk::Down;
  // With Alt or Shift the arrows move the current cell instead of the dots; other keys are taken
  // and do nothing. With no current cell the move starts from cell (0, 0).
  if (Shift & (modAlt | modShift)) {
    if (!Arrow || G.Cols() < 1 || G.Rows() < 1) return true;
    if (!HasCurrent()) G.CurCol = G.CurRow = 0;
    const int32_t N = G.Cols(), M = G.Rows();
    int32_t C = G.CurCol, R = G.CurRow;
    if (Key == vk::Right)
      ++C;
    else if (Key == vk::Left)
      --C;
    else if (Key == vk::Up)
      ++R;
    else
      --R;
    // Columns wrap around in a circular grid and stop at the edges otherwise; rows always stop at
    // the edges.
    if (C > N - 1) C = G.Circular ? 0 : N - 1;
    if (C < 0) C = G.Circular ? N - 1 : 0;
    G.CurCol = C;
    G.CurRow = std::clamp(R, 0, M - 1);
    // Ctrl adds the new cell to the selection instead of replacing it.
    if (!(Shift & modCtrl)) G.DeselectAll();
    Current().Selected = true;
    Fire(OnSelectDots);
    Repaint();
    return true;
  }
  // Steps are 10 units, or 1 with Ctrl; PageUp and PageDown change Z, and the arrows change X and
  // Y.
  const int32_t Step = (Shift & modCtrl) ? 1 : 10;
  switch (Key) {
    case vk::Back: G.ToggleSelectedFlag(); break;
    case vk::PageUp: MoveCurrentDotBy(0, 0, Step); break;
    case vk::PageDown: MoveCurrentDotBy(0, 0, -Step); break;
    case vk::Left: MoveCurrentDotBy(-Step, 0, 0); break;
    case vk::Right: MoveCurrentDotBy(Step, 0, 0); break;
    case vk::Up: MoveCurrentDotBy(0, Step, 0); break;
    case vk::Down: MoveCurrentDotBy(0, -Step, 0); break;
    case vk::Delete:
      G.UnPinSelected();
      Fire(OnChange);
      Fire(OnChangeEnd);
      break;
    case vk::Add:
      if (!(Shift & modCtrl)) MoveCurrentDotBy(0, 0, 10);
      break;
    case vk::Subtract:
      if (!(Shift & modCtrl)) MoveCurrentDotBy(0, 0, -10);
      break;
    default: break;
  }
  Repaint();
  // Every key is reported as taken, including those the switch ignores.
  return true;
}

void TDotGridEditor::MoveCurrentDotBy(int32_t DX, int32_t DY, int32_t DZ) {
  T2DEnvelopeDots& G = *Grid;
  int64_t X = DX, Y = DY;
  if (G.Rotated) {
    // In the rotated view the step turns with the grid: Right with step 10 gives X = 10, Y = -10.
    X = int64_t(DX) + DY;
    Y = int64_t(DY) - DX;
  }
  // A Y range given high-to-low flips the step, so Up still moves the dot up on screen.
  if (G.MinY > G.MaxY) Y = -Y;
  bool Any = false;
  for (auto& Column : G.Dots)
    for (TDotPoint& D : Column) {
      if (!D.Selected) continue;
      Any = true;
      D.Pinned = true;
      D.X = Sat(D.X + X);
      D.Y = Sat(D.Y + Y);
      D.Z = Sat(int64_t(D.Z) + DZ);
      ClampDot(D);
    }
  // A selected row-0 dot in a circular grid copies its values to row 0 of every column.
  if (G.Circular && G.Rows() > 0)
    for (int32_t C = 0; C < G.Cols(); ++C)
      if (G.Dots[size_t(C)][0].Selected) CopyCentre(C);
  // With nothing selected the current dot moves on its own, with the same clamping and centre
  // copy.
  if (!Any && HasCurrent()) {
    // The current dot stays inside the ranges like a selected one.
    TDotPoint& D = Current();
    D.Pinned = true;
    D.X = Sat(D.X + X);
    D.Y = Sat(D.Y + Y);
    D.Z = Sat(int64_t(D.Z) + DZ);
    ClampDot(D);
    if (IsCentre(G.CurRow)) CopyCentre(G.CurCol);
  }
  G.InterpolateUntouchedDots();
  Repaint();
  // OnChangeStep, OnChange and OnChangeEnd fire on every call, even when no dot moved.
  Fire(OnChangeStep);
  Fire(OnChange);
  // A key's move is a whole gesture: its end records the step.
  Fire(OnChangeEnd);
}

// ---------------------------------------------------------------------------
// Grid building, binding, selection storage

void TDotGridEditor::CreateGrid() {
  if (Grid->Circular)
    Grid->InitializeCircular(true);
  else
    Grid->InitializeRectangular(true);
  // The saved selection is reset to all false with the new shape, so LoadSelection right after
  // restores an empty selection.
  Grid->SavedSelection.assign(size_t(Grid->Cols()), std::vector<bool>(size_t(Grid->Rows()), false));
  Repaint();
  Fire(OnChange);
}

void TDotGridEditor::SaveSelection() {
  const TSelectionWatch Watch(*this);
  T2DEnvelopeDots& G = *Grid;
  G.SavedSelection.assign(size_t(G.Cols()), std::vector<bool>(size_t(G.Rows()), false));
  for (int32_t C = 0; C < G.Cols(); ++C)
    for (int32_t R = 0; R < G.Rows(); ++R)
      G.SavedSelection[size_t(C)][size_t(R)] = G.Dots[size_t(C)][size_t(R)].Selected;
}

bool TDotGridEditor::LoadSelection() {
  const TSelectionWatch Watch(*this);
  T2DEnvelopeDots& G = *Grid;
  const auto& S = G.SavedSelection;
  // The saved selection must have exactly the grid's columns and rows and must not be empty;
  // otherwise the user is told and the selection stays as it was.
  bool Fits = S.size() == size_t(G.Cols()) && !S.empty() && S[0].size() == size_t(G.Rows());
  for (size_t C = 0; Fits && C < S.size(); ++C) Fits = S[C].size() == size_t(G.Rows());
  if (!Fits) {
    PlatformShowMessage("Can not restore selection: size is different");
    return false;
  }
  for (int32_t C = 0; C < G.Cols(); ++C)
    for (int32_t R = 0; R < G.Rows(); ++R)
      G.Dots[size_t(C)][size_t(R)].Selected = S[size_t(C)][size_t(R)];
  Repaint();
  return true;
}

void TDotGridEditor::SelectAllMovedDots() {
  const TSelectionWatch Watch(*this);
  T2DEnvelopeDots& G = *Grid;
  G.DeselectAll();
  for (int32_t C = 0; C < G.Cols(); ++C)
    for (int32_t R = 0; R < G.Rows(); ++R) {
      TDotPoint& D = G.Dots[size_t(C)][size_t(R)];
      const TDotPoint& E = G.DefaultDots[size_t(C)][size_t(R)];
      // A dot counts as moved when X or Y is more than 1 from its default or Z differs at all;
      // only pinned dots that moved are selected.
      const bool Moved =
          std::abs(int64_t(D.X) - E.X) > 1 || std::abs(int64_t(D.Y) - E.Y) > 1 || D.Z != E.Z;
      if (D.Pinned && Moved) D.Selected = true;
    }
  Repaint();
}

void TDotGridEditor::SelectAllPinnedDots() {
  const TSelectionWatch Watch(*this);
  Grid->DeselectAll();
  for (auto& Column : Grid->Dots)
    for (TDotPoint& D : Column) D.Selected = D.Pinned;
  Repaint();
}

void TDotGridEditor::ExpandSelection() {
  const TSelectionWatch Watch(*this);
  Grid->GrowSelection();
  Repaint();
}

void TDotGridEditor::SaveDotsSnapshot() { SnapshotGrid.Assign(*Grid); }

void TDotGridEditor::RestoreDotsSnapshot() {
  // A snapshot whose RowCount is 2 or less is not restored.
  if (SnapshotGrid.RowCount <= 2) return;
  Grid->Assign(SnapshotGrid);
  Repaint();
  Fire(OnChange);
}

// ---------------------------------------------------------------------------
// Tool operations

void TDotGridEditor::SelectDotNear(int32_t X, int32_t Y, bool AddToSelection) {
  const TSelectionWatch Watch(*this);
  int32_t C = -1, R = -1;
  // GetDotAt reports -1 for no dot, in which case nothing changes.
  Grid->GetDotAt(X, Y, C, R);
  if (C < 0 || R < 0) return;
  // Adding selects the dot without making it current; otherwise the dot becomes current without
  // being selected.
  if (AddToSelection)
    Grid->Dots[size_t(C)][size_t(R)].Selected = true;
  else {
    Grid->CurCol = C;
    Grid->CurRow = R;
  }
}

TPoint TDotGridEditor::StartDragDotNear(int32_t X, int32_t Y, int32_t CursorX, int32_t CursorY) {
  const TSelectionWatch Watch(*this);
  Dragging = true;
  MoveSelection = false;
  // The found dot becomes the only selection, and it is pinned before the drag starts.
  Grid->DeselectAll();
  Grid->GetDotAt(X, Y, Grid->CurCol, Grid->CurRow);
  if (!HasCurrent()) return {0, 0};
  TDotPoint& D = Current();
  D.Selected = true;
  const TPoint Q = Calibrate(D.X, D.Y, true);
  D.Pinned = true;
  // The offset lands later pointer positions on the dot: pointer at (100, 50) with the dot drawn
  // at (104, 47) gives (4, -3), so MouseMove moves the dot only by the pointer's travel.
  DragOffsetX = Sat(int64_t(Q.X) - CursorX);
  DragOffsetY = Sat(int64_t(Q.Y) - CursorY);
  Fire(OnSelectDots);
  return Q;
}

void TDotGridEditor::BeginDotDrag(int32_t X, int32_t Y, int32_t CursorX, int32_t CursorY) {
  const TSelectionWatch Watch(*this);
  // OnChangeStart fires and Dragging is set even when the grid has no dots and the call returns
  // early.
  Fire(OnChangeStart);
  Dragging = true;
  MoveSelection = true;
  T2DEnvelopeDots& G = *Grid;
  int32_t C = 0, R = 0;
  CellAt(X, Y, C, R);
  G.CurCol = C;
  G.CurRow = R;
  G.DeselectAll();
  const int32_t N = G.Cols(), M = G.Rows();
  if (N < 1 || M < 1) return;
  const auto Select = [&](int32_t SC, int32_t SR) {
    if (SC >= 0 && SC < N && SR >= 0 && SR < M) G.Dots[size_t(SC)][size_t(SR)].Selected = true;
  };
  // The four corners of the cell at (X, Y) are selected; in a circular grid the next column wraps
  // to column 0, and a rectangular grid's last column or row takes fewer corners.
  Select(C, R);
  if (R + 1 <= M - 1) Select(C, R + 1);
  if (G.Circular) {
    Select((C + 1) % N, R);
    if (R + 1 <= M - 1) Select((C + 1) % N, R + 1);
  } else if (C + 1 <= N - 1) {
    Select(C + 1, R);
    if (R + 1 <= M - 1) Select(C + 1, R + 1);
  }
  // The drag moves the current corner, and MoveSelection makes the other corners follow it.
  TDotPoint& D = Current();
  const TPoint Q = Calibrate(D.X, D.Y, true);
  D.Pinned = true;
  DragOffsetX = Sat(int64_t(Q.X) - CursorX);
  DragOffsetY = Sat(int64_t(Q.Y) - CursorY);
}

void TDotGridEditor::CellAt(int32_t X, int32_t Y, int32_t& Col, int32_t& Row) const {
  const T2DEnvelopeDots& G = *Grid;
  const int32_t N = G.Cols(), M = G.Rows();
  Col = Row = 0;
  if (N < 1 || M < 1) return;
  if (!G.Circular) {
    const double SX = double(G.MaxX) - G.MinX, SY = double(G.MaxY) - G.MinY;
    // In a rectangular grid the cell is the fraction along each range times the last index,
    // truncated: N = 5 over -100..100 and X = 30 give 130/200*4 = 2.6, so column 2.
    Col = SX == 0 ? 0 : ToIndex(std::trunc((X - double(G.MinX)) / SX * (N - 1)), N);
    Row = SY == 0 ? 0 : ToIndex(std::trunc((Y - double(G.MinY)) / SY * (M - 1)), M);
    return;
  }
  const float Pi = static_cast<float>(M_PI);
  const float Radius = static_cast<float>((double(G.MaxX) - G.MinX) * 0.5);
  // Angles are measured with atan2(X, Y), and 4π is added so the angle is positive before it is
  // cut into N sectors.
  const float A = std::atan2(static_cast<float>(X), static_cast<float>(Y)) + 4 * Pi;
  const float Sectors = std::trunc(static_cast<float>(N) * A / (2 * Pi));
  Col = ToIndex(std::fmod(Sectors, static_cast<float>(N)), N);
  const float Q = std::trunc(static_cast<float>(N) * A / Pi);
  // Half is made even, so H is a multiple of 2π/N.
  const float Half = std::fmod(Q, 2.0f) != 0 ? Q + 1 : Q;
  const float H = Pi / static_cast<float>(N) * Half;
  // With an empty X range the column is set but the row stays 0.
  if (Radius == 0) return;
  const float Distance = std::sqrt(static_cast<float>(X) * static_cast<float>(X) +
                                   static_cast<float>(Y) * static_cast<float>(Y));
  // The row is the distance from the centre as a fraction of the radius, times M−1, weighted by
  // cos(H−A)/cos(π/N).
  Row = ToIndex(std::trunc(static_cast<float>(M - 1) * Distance / Radius * std::cos(H - A) /
                           std::cos(Pi / static_cast<float>(N))),
                M);
}

void TDotGridEditor::ShiftCellDots(int32_t SourceLum, int32_t SourceX, int32_t SourceY,
                                   int32_t TargetLum, int32_t TargetX, int32_t TargetY, bool Move,
                                   bool Scale, bool Brightness) {
  T2DEnvelopeDots& G = *Grid;
  float DX0 = static_cast<float>(SourceX), DY0 = static_cast<float>(SourceY), DZ0 = 0;
  // The source point goes through the grid's Interpolation before use; the move is measured from
  // DX0, DY0 afterwards.
  G.Interpolation(DX0, DY0, DZ0);
  int32_t C = 0, R = 0;
  CellAt(SourceX, SourceY, C, R);
  const int32_t N = G.Cols(), M = G.Rows();
  const auto Dot = [&](int32_t DC, int32_t DR) -> TDotPoint& {
    return G.Dots[size_t(DC)][size_t(DR)];
  };
  const auto Bright = [&] {
    return Rnd(LumaModeCalcBrightness(float(SourceLum), float(TargetLum)) * 100.0f);
  };
  if (!G.Circular) {
    // In a rectangular grid, a cell with a column and a row after it has its four corners pinned
    // and moved by the same target-minus-source step; Z is set from LumaModeCalcBrightness times
    // 100.
    if (C + 1 < N && R + 1 < M) {
      const int32_t SX = Rnd(static_cast<long double>(TargetX) - DX0);
      const int32_t SY = Rnd(static_cast<long double>(TargetY) - DY0);
      for (const auto& [DC, DR] : {std::pair{C, R}, {C + 1, R}, {C, R + 1}, {C + 1, R + 1}}) {
        TDotPoint& D = Dot(DC, DR);
        D.Pinned = true;
        if (Move) {
          D.X = Sat(int64_t(D.X) + SX);
          D.Y = Sat(int64_t(D.Y) + SY);
        }
        if (Brightness) D.Z = Bright();
      }
    }
  } else if (N > 0 && R + 1 < M) {
    int32_t C2 = (C + 1) % N, R2 = R + 1;
    const double SourceSq = double(SourceX) * SourceX + double(SourceY) * SourceY;
    // Within about 1.7 units of the centre (a squared distance under 3) the four corners collapse
    // onto the one cell.
    if (SourceSq < 3) {
      C2 = C;
      R2 = R;
    }
    const float A1 = std::atan2(DX0, DY0), R1 = std::sqrt(DX0 * DX0 + DY0 * DY0);
    const float A2 = std::atan2(float(TargetX), float(TargetY));
    const float Rad2 = std::sqrt(float(TargetX) * float(TargetX) + float(TargetY) * float(TargetY));
    const std::pair<int32_t, int32_t> Corners[] = {{C, R}, {C2, R}, {C, R2}, {C2, R2}};
    for (const auto& [DC, DR] : Corners) Dot(DC, DR).Pinned = true;
    // Moving turns the corners by the angle between source and target; scaling multiplies them by
    // the ratio of the radii, or near the centre puts the one dot on the target.
    if (Move)
      for (const auto& [DC, DR] : Corners) Dot(DC, DR).Rotate(A1 - A2);
    if (Scale) {
      if (R1 <= 3 || SourceSq <= 3) {
        Dot(C, R).X = TargetX;
        Dot(C, R).Y = TargetY;
      } else {
        for (const auto& [DC, DR] : Corners) Dot(DC, DR).Scale(Rad2 / R1);
      }
    }
    if (Brightness) {
      Dot(C, R).Z = Dot(C2, R).Z = Bright();
      // The outer corners take the brightness only when the source lies more than 3 units from the
      // centre.
      if (R1 > 3) Dot(C, R2).Z = Dot(C2, R2).Z = Bright();
    }
    // Whenever row 0 is touched, every column's row 0 takes a copy of column C's centre dot, flags
    // included.
    if (R == 0 || R2 == 0) {
      const TDotPoint Centre = Dot(C, 0);
      for (auto& Column : G.Dots) Column[0] = Centre;
    }
  }
  // After the edits the grid's FixGrid runs, then its InterpolateUntouchedDots.
  G.FixGrid();
  G.InterpolateUntouchedDots();
}

// ---------------------------------------------------------------------------
// Drawing

void TDotGridEditor::Paint(TCanvas& Canvas) {
  T2DEnvelopeDots& G = *Grid;
  if (G.Dots.empty()) return;
  // Interpolation that was put off is done here once, before any dot is drawn.
  if (G.NeedsInterpolation) {
    G.InterpolateUntouchedDots();
    G.NeedsInterpolation = false;
  }
  const int32_t BW = Canvas.Width(), BH = Canvas.Height();
  const auto Map = [&](int64_t X, int64_t Y) { return Calibrate(Sat(X), Sat(Y), true); };
  const auto Line = [&](TPoint A, TPoint B) {
    Canvas.MoveTo(A.X, A.Y);
    Canvas.LineTo(B.X, B.Y);
  };
  const bool Lit = Focused || FManualFocus;

  Canvas.Brush = {0xFFF0E8, bsSolid};
  if (Background.Width() == 0 || Background.Height() == 0) {
    Canvas.FillRect(0, 0, BW, BH);
  } else {
    // A background made for another size (a newer one is on its way after a
    // resize) is stretched over the whole box, never left short of it; one
    // drawn at the screen's density keeps its own pixels.
    Canvas.StretchDraw(0, 0, BW, BH, Background);
  }
  const int64_t X0 = G.MinX, X1 = G.MaxX, Y0 = G.MinY, Y1 = G.MaxY;
  Canvas.Pen = {0x606060, 1, psSolid};
  if (RulerShowCenter) {
    // Guide lines at a quarter, half and three quarters of each range, drawn through the same
    // mapping so they turn with the rotated view.
    const int64_t HY[] = {Y0 + (Y1 - Y0) / 2, Y0 + (Y1 - Y0) / 4, Y0 + (3 * Y1 - 3 * Y0) / 4};
    const int64_t VX[] = {X0 + (X1 - X0) / 2, X0 + (X1 - X0) / 4, X0 + (3 * X1 - 3 * X0) / 4};
    for (int K = 0; K < 3; ++K) {
      Line(Map(X0, HY[K]), Map(X1, HY[K]));
      Line(Map(VX[K], Y0), Map(VX[K], Y1));
    }
  }
  if (RulerShowDiagonal) {
    Line(Map(X0, Y0), Map(X1, Y1));
    Line(Map(X1, Y0), Map(X0, Y1));
  }
  // The frame is white while the widget or manual focus is set and black otherwise.
  const TColor FrameColor = Lit ? 0xFFFFFF : 0;
  if (!G.Rotated) {
    Canvas.Pen = {FrameColor, 1, psSolid};
    Canvas.Brush.Style = bsClear;
    Canvas.Rectangle(0, 0, BW, BH);
  } else {
    Canvas.Pen = {FrameColor, 1, psSolid};
    // In the rotated view the frame is the range's outline, a diamond with each corner pushed 2
    // px.
    TPoint A = Map(X0, Y0), B = Map(X1, Y0), C = Map(X1, Y1), D = Map(X0, Y1);
    A.Y += 2;
    B.X += 2;
    C.Y -= 2;
    D.X -= 2;
    Canvas.MoveTo(A.X, A.Y);
    Canvas.LineTo(B.X, B.Y);
    Canvas.LineTo(C.X, C.Y);
    Canvas.LineTo(D.X, D.Y);
    Canvas.LineTo(A.X, A.Y);
  }
  const int32_t N = G.Cols(), M = G.Rows();
  if (ShowStartDotsPos) {
    Canvas.Pen = {0x6060A0, 1, psSolid};
    for (int32_t C = 0; C < N; ++C)
      for (int32_t R = 0; R < M; ++R) {
        const TDotPoint& D = G.Dots[size_t(C)][size_t(R)];
        // Each line joins a dot's default place to where it is now; with
        // ShowStartDotsPosOnlyTouched only pinned dots get one.
        if (ShowStartDotsPosOnlyTouched && !D.Pinned) continue;
        Line(CalibrateDot(G.DefaultDots[size_t(C)][size_t(R)], true), CalibrateDot(D, true));
      }
  }
  Canvas.Brush.Style = bsClear;
  // A caption that would cover one drawn before goes above its dot.
  std::vector<TRect> Drawn;
  for (int32_t C = 0; C < N && size_t(C) < G.Labels.size(); ++C)
    for (int32_t R = 0; R < M && size_t(R) < G.Labels[size_t(C)].size(); ++R) {
      const std::string& Label = G.Labels[size_t(C)][size_t(R)];
      if (Label.empty()) continue;
      const TPoint P = CalibrateDot(G.Dots[size_t(C)][size_t(R)], true);
      int32_t TW = 0, TH = 0;
      MeasureTextLines(Canvas, Label, TW, TH);
      // The caption starts 3 px per character left of the dot and 6 px below it; if that covers a
      // caption drawn earlier it goes 6 px above the dot instead.
      const int32_t X = Sat(P.X - 3 * int64_t(Label.size()));
      int32_t Y = Sat(int64_t(P.Y) + 6);
      auto Covers = [&](const TRect& D) {
        return X < D.Right && D.Left < X + TW && Y < D.Bottom && D.Top < Y + TH;
      };
      if (std::any_of(Drawn.begin(), Drawn.end(), Covers)) Y = Sat(int64_t(P.Y) - 6 - TH);
      Drawn.push_back({X, Y, X + TW, Y + TH});
      // Light on a dark plate: readable over any colour of the plane.
      Canvas.Brush = {0x202020, bsSolid};
      Canvas.FillRect(X - 2, Y, X + TW + 2, Y + TH);
      Canvas.Brush.Style = bsClear;
      Canvas.Font.Color = 0xF0F0F0;
      DrawTextLines(Canvas, Label, X, Y, TW, TH, 0);
    }

  const bool Wrap = WrapColumns || G.Circular;
  // When wrapping, the loop runs one extra column, C = N, which is column 0 again: the link from
  // column N−1 to 0 is drawn at C = N−1, and at C = N the rightward line is skipped.
  const int32_t Last = N - 1 + (Wrap ? 1 : 0);
  for (int32_t C = 0; C <= Last && N > 0; ++C)
    for (int32_t R = 0; R < M; ++R) {
      const TDotPoint& A = G.Dots[size_t(C % N)][size_t(R)];
      if (!A.Active) continue;
      const TPoint P = CalibrateDot(A, true);
      Canvas.Pen = {0, 1, psSolid};
      const TDotPoint& Right = G.Dots[size_t((C + 1) % N)][size_t(R)];
      if (Right.Active) {
        Canvas.MoveTo(P.X, P.Y);
        if (C + 1 < N + (Wrap ? 1 : 0)) {
          const TPoint Q = CalibrateDot(Right, true);
          Canvas.LineTo(Q.X, Q.Y);
        }
      }
      // Each active dot is also joined to the next row in the same column when that dot is active.
      if (R + 1 < M && G.Dots[size_t(C % N)][size_t(R + 1)].Active) {
        Line(P, CalibrateDot(G.Dots[size_t(C % N)][size_t(R + 1)], true));
      }
      // With brightness editing the dot is grey from Z + 128, clamped to a byte: Z = 0 gives
      // 0x808080 and Z = -128 gives black.
      const TColor Fill = AllowBrightnessEdit ? TColor(ClampByte(A.Z + 128)) * 0x010101
                                              : static_cast<TColor>(A.Color) & 0xFFFFFF;
      Canvas.Brush = {Fill, bsSolid};
      Canvas.Pen.Color = static_cast<TColor>(A.Color) & 0xFFFFFF;
      // Pinned dots are drawn 2 px larger on each side; the selection box is 4 px outside the dot
      // and the mark 5 px.
      const int64_t S = A.Pinned ? int64_t(DotSize) + 2 : DotSize;
      const auto Box = [&](int64_t Grow) {
        Canvas.Rectangle(Sat(P.X - S - Grow), Sat(P.Y - S - Grow), Sat(P.X + S + Grow),
                         Sat(P.Y + S + Grow));
      };
      Box(0);
      Canvas.Brush.Style = bsClear;
      if (A.Selected) {
        Canvas.Pen.Color = Lit ? 0xFFFFFF : 0x808080;
        Box(4);
      }
      if (A.MarkColor != 0) {
        Canvas.Pen.Color = static_cast<TColor>(A.MarkColor) & 0xFFFFFF;
        Box(5);
      }
      // Excluded dots are crossed out only while AllowDisabling is set.
      if (A.Excluded && AllowDisabling) {
        Canvas.Pen.Color = 0x0000FF;
        Line({Sat(P.X - 7), Sat(P.Y - 7)}, {Sat(P.X + 7), Sat(P.Y + 7)});
        Line({Sat(P.X - 7), Sat(P.Y + 7)}, {Sat(P.X + 7), Sat(P.Y - 7)});
      }
    }

  if (BrightnessDrag && HasCurrent()) {
    const TPoint P = CalibrateDot(Current(), true);
    const std::string Text = std::to_string(Current().Z);
    Canvas.Font.Color = 0xFFFFFF;
    int32_t TW = 0, TH = 0;
    MeasureTextLines(Canvas, Text, TW, TH);
    // The Z value goes 10 px below the dot, or 22 px above it when it would come within 10 px of
    // the bottom.
    const int64_t TY = int64_t(P.Y) + 10 > int64_t(BH) - 10 ? int64_t(P.Y) - 22 : int64_t(P.Y) + 10;
    DrawTextLines(Canvas, Text, Sat(P.X - 10), Sat(TY), TW, TH, 0);
  }
  if (MarqueeActive) {
    Canvas.Pen = {0x7F7F7F, 1, psDot};
    // The marquee is drawn between its stored corners in whatever order they are in.
    Canvas.MoveTo(MarqueeLeft, MarqueeTop);
    Canvas.LineTo(MarqueeRight, MarqueeTop);
    Canvas.LineTo(MarqueeRight, MarqueeBottom);
    Canvas.LineTo(MarqueeLeft, MarqueeBottom);
    Canvas.LineTo(MarqueeLeft, MarqueeTop);
  }
  // PickerCross draws a small diagonal cross; otherwise the larger marker below is drawn.
  if (PickerVisible && PickerCross) {
    const TPoint P = Calibrate(PickerX, PickerY, true);
    Canvas.Pen = {0xFFFFFF, 1, psSolid};
    Canvas.MoveTo(Sat(int64_t(P.X) - 4), Sat(int64_t(P.Y) - 4));
    Canvas.LineTo(Sat(int64_t(P.X) + 5), Sat(int64_t(P.Y) + 5));
    Canvas.MoveTo(Sat(int64_t(P.X) - 4), Sat(int64_t(P.Y) + 4));
    Canvas.LineTo(Sat(int64_t(P.X) + 5), Sat(int64_t(P.Y) - 5));
  } else if (PickerVisible) {
    // The picked colour: a cross and nested squares, dark and white, that
    // show on light and dark backgrounds alike.
    const TPoint P = Calibrate(PickerX, PickerY, true);
    const auto Square = [&](int64_t R, TColor Color) {
      Canvas.Pen = {Color, 1, psSolid};
      Canvas.Rectangle(Sat(int64_t(P.X) - R), Sat(int64_t(P.Y) - R), Sat(int64_t(P.X) + R + 1),
                       Sat(int64_t(P.Y) + R + 1));
    };
    Canvas.Brush.Style = bsClear;
    Canvas.Pen = {0x000000, 1, psSolid};
    Canvas.MoveTo(Sat(int64_t(P.X) - 11), P.Y);
    Canvas.LineTo(Sat(int64_t(P.X) + 12), P.Y);
    Canvas.MoveTo(P.X, Sat(int64_t(P.Y) - 11));
    Canvas.LineTo(P.X, Sat(int64_t(P.Y) + 12));
    Square(7, 0x000000);
    Square(6, 0xFFFFFF);
    Square(5, 0x000000);
  }
  // OnPaint fires last, after the editor's own drawing is done.
  Fire(OnPaint);
}

}  // namespace kromel
