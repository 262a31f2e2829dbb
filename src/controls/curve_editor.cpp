/*
 * Implements the curve editor: it owns Slots envelope curves, each with a backup copy, and
 * CurrentDots points at the one being edited. Mouse, wheel, key and value-edit input add, move or
 * delete dots on the current curve. Each edit recomputes the spline and asks for a repaint through
 * OnInvalidate. Changed (OnChange) reports each step of an edit and ChangeEnded (OnChangeEnd)
 * reports its end, with FFiring counted so that ShowCurve ignores curves pushed in while those
 * handlers run. Layout maps curve units to a pixel box beside the button column, and DrawGraph
 * paints rulers, all curves with the current one last, and the picker lines.
 */
#include "controls/curve_editor.h"

#include <algorithm>

#include "foundation/number_format.h"
#include "images/image32.h"
#include "platform/canvas.h"
#include "platform/translate.h"

namespace kromel {

namespace {

// Arrow keys move the selected dot by this many curve units per press.
constexpr int32_t KeyStep = 50;
// Smallest X distance a key move keeps from each neighbour; LimitX narrows it when the neighbours
// are closer than this.
constexpr int32_t KeyGap = 10;

// A zero divisor gives 0 instead of dividing by zero.
int32_t Div64(int64_t A, int64_t B) { return B == 0 ? 0 : static_cast<int32_t>(A / B); }

// Callers pass 64-bit products of coordinates, so clamping before narrowing keeps them from
// wrapping.
int32_t ClampInt(int64_t V, int64_t Lo, int64_t Hi) {
  return static_cast<int32_t>(std::clamp(V, Lo, Hi));
}

}  // namespace

// The forward pass forces each X one above its predecessor, allowing up to EnvelopeMaxX+N so no
// dots collapse together; the backward pass then pulls each below its successor. Example with N=3
// and all X at EnvelopeMaxX: the forward pass gives Max, Max+1, Max+2, the last is capped to Max,
// and the backward pass yields Max-2, Max-1, Max. Callers must run CalcSpline afterwards because
// SplineValid is cleared.
void KeepDotsAscending(TEnvelopeDots& Curve) {
  // Clamping the count keeps an out-of-range NumDots from indexing beyond EnvelopeMaxDots.
  const int32_t N = std::clamp(Curve.NumDots, 0, EnvelopeMaxDots);
  if (N == 0) return;
  Curve.Dot(0).X = std::clamp(Curve.Dot(0).X, 0, EnvelopeMaxX);
  for (int32_t I = 1; I < N; ++I)
    Curve.Dot(I).X = ClampInt(std::max<int64_t>(Curve.Dot(I).X, int64_t(Curve.Dot(I - 1).X) + 1), 0,
                              EnvelopeMaxX + int64_t(N));
  Curve.Dot(N - 1).X = std::min(Curve.Dot(N - 1).X, EnvelopeMaxX);
  for (int32_t I = N - 2; I >= 0; --I)
    Curve.Dot(I).X = std::min(Curve.Dot(I).X, Curve.Dot(I + 1).X - 1);
  Curve.SplineValid = false;
}

// ---------------------------------------------------------------------------
// Construction and properties

TCurveEditor::TCurveEditor() {
  for (int32_t I = 0; I < Slots; ++I) {
    FOwn[size_t(I)] = std::make_unique<TEnvelopeDots>();
    FBackup[size_t(I)] = std::make_unique<TEnvelopeDots>();
    TEnvelopeDots& E = *FOwn[size_t(I)];
    // The lambda captures the slot index, not a pointer. It repaints on every change but reports
    // Changed only while the curve's UpdateCount is 0.
    E.OnChange = [this, I](void*) {
      Invalidate();
      if (FOwn[size_t(I)]->UpdateCount == 0) Changed();
    };
    E.GraphControl = this;
    // Each slot starts as a flat line at Y 0 across the full width. Two dots is also the minimum
    // that a right click keeps.
    E.NumDots = 2;
    E.Dot(0) = {0, 0, 0};
    E.Dot(1) = {EnvelopeMaxX, 0, 0};
    E.AllowNegative = true;
    // Nothing is selected and the picker is hidden; DrawGraph skips a negative picker.
    E.SelectedDot = -1;
    E.SetPickerPosition(-1);
    E.CalcSpline();
  }
  CurrentDots = FOwn[0].get();
  SetLineColor(0);
  // SetNumberOfButtons runs before Layout, so Layout already sees FNumberOfButtons and reserves
  // the button column.
  SetNumberOfButtons(6);
  Layout();
  FDragging = false;
}

TCurveEditor::~TCurveEditor() = default;

void TCurveEditor::SetMargin(int32_t Value) {
  FMargin = Value;
  Layout();
}

void TCurveEditor::SetNumberOfButtons(int32_t Value) {
  FNumberOfButtons = Value;
  RebuildButtons();
}

// Bipolarity is read from the current curve; SetBipolar keeps every slot the same.
bool TCurveEditor::Bipolar() const { return CurrentDots->AllowNegative; }

// Switching polarity resets the current curve to flat, which fires Changed and ChangeEnded. The
// buttons are rebuilt because Invert is offered only when the curve is bipolar.
void TCurveEditor::SetBipolar(bool Value) {
  for (int32_t I = 0; I < Slots; ++I) GetEnvelope(I)->AllowNegative = Value;
  CurrentDots->AllowNegative = Value;
  Operate(TCurveOperation::Reset);
  RebuildButtons();
}

void TCurveEditor::SetCurrentEnvelope(int32_t Value) {
  // The value is clamped to the envelopes in use, or to 0 when there are none; for example, 7 with
  // NumberOfEnvelopes 3 selects slot 2.
  FCurrentEnvelope = ClampSlot(std::clamp(Value, 0, std::max(NumberOfEnvelopes - 1, 0)));
  CurrentDots = GetEnvelope(FCurrentEnvelope);
  Invalidate();
}

// Always reads slot 0's colour, whichever slot is current.
TColor TCurveEditor::LineColor() { return static_cast<TColor>(GetEnvelope(0)->Color); }

void TCurveEditor::SetLineColor(TColor Value) { SetCurveColor(0, Value); }

void TCurveEditor::SetCurveColor(int32_t Index, TColor Value) {
  GetEnvelope(Index)->Color = static_cast<int32_t>(Value);
  Invalidate();
}

// Only the current curve receives the flag.
void TCurveEditor::SetIsolate(bool Value) {
  FIsolate = Value;
  CurrentDots->Isolate = Value;
}

void TCurveEditor::SetButtonWidth(int32_t Width) {
  // The width never goes below 52, and an unchanged width skips the rebuild and relayout.
  const int32_t W = std::max(Width, 52);
  if (W == FButtonWidth) return;
  FButtonWidth = W;
  RebuildButtons();
  Layout();
}

// Buttons keep a fixed order, and a hidden one leaves no gap. The first FNumberOfButtons kinds are
// shown, except that Invert also needs a bipolar curve.
void TCurveEditor::RebuildButtons() {
  FButtons.clear();
  struct TKind {
    TCurveOperation Operation;
    const char* Caption;
    bool Shown;
  };
  const TKind Kinds[] = {
      {TCurveOperation::Reset, N_("Reset"), FNumberOfButtons >= 1},
      {TCurveOperation::Invert, N_("Invert"), FNumberOfButtons >= 2 && Bipolar()},
      {TCurveOperation::Reverse, N_("Reverse"), FNumberOfButtons >= 3},
      {TCurveOperation::FadeIn, N_("FadeIn"), FNumberOfButtons >= 4},
      {TCurveOperation::FadeOut, N_("FadeOut"), FNumberOfButtons >= 5},
      {TCurveOperation::Double, N_("Double!"), FNumberOfButtons >= 6},
  };
  // Rows of 24 pixels, closer together when the box is too short for them.
  int32_t Shown = 0;
  for (const TKind& K : Kinds) Shown += K.Shown ? 1 : 0;
  // For example, FHeight 100 with six buttons gives 90/6=15, so Step is 15, the top is 5 and each
  // button is 14 high. FHeight 200 gives 31, clamped to 24. An unsized box (height 0) uses 24.
  const int32_t Step = FHeight > 0 && Shown > 0 ? std::clamp((FHeight - 10) / Shown, 13, 24) : 24;
  int32_t Top = Step == 24 ? 8 : 5;
  for (const TKind& K : Kinds) {
    if (!K.Shown) continue;
    // Each button is drawn 4 pixels shorter than its row at full spacing, or 1 pixel shorter when
    // packed, leaving a visible gap.
    FButtons.push_back({K.Operation, K.Caption, 7, Top, FButtonWidth, Step - (Step >= 20 ? 4 : 1)});
    Top += Step;
  }
}

// ---------------------------------------------------------------------------
// Layout and mapping

void TCurveEditor::SetSize(int32_t Width, int32_t Height) {
  FWidth = std::max(Width, 0);
  const bool HeightChanged = FHeight != std::max(Height, 0);
  FHeight = std::max(Height, 0);
  // Row spacing depends only on FHeight, so a change of width alone does not rebuild the buttons.
  if (HeightChanged) RebuildButtons();
  Layout();
}

// The graph is the area right of the button column, inside the margin. Width and height stay at
// least 1 so the mapping divisions never see zero. Example: FWidth 300, margin 5 and column 60
// give GraphLeft 65 and GraphWidth 230.
void TCurveEditor::Layout() {
  const int32_t B = FNumberOfButtons >= 1 ? ButtonColumn() : 0;
  GraphWidth = std::max<int32_t>(
      1, ClampInt(int64_t(FWidth) - 2 * int64_t(FMargin) - B, INT32_MIN, INT32_MAX));
  GraphHeight =
      std::max<int32_t>(1, ClampInt(int64_t(FHeight) - 2 * int64_t(FMargin), INT32_MIN, INT32_MAX));
  GraphLeft = ClampInt(int64_t(B) + FMargin, INT32_MIN, INT32_MAX);
  GraphTop = FMargin;
  Invalidate();
}

// The graph height spans 65536 units centred on Base when bipolar, or 32768 units above Base at
// the bottom when unipolar.
int32_t TCurveEditor::Scale() const { return Bipolar() ? 65536 : 32768; }
int32_t TCurveEditor::Base() const { return Bipolar() ? GraphHeight / 2 : GraphHeight; }

// With GraphLeft 65 and GraphWidth 230, X 0 maps to pixel 65 and EnvelopeMaxX maps to 295.
int32_t TCurveEditor::CurveToPixelX(int32_t X) const {
  return ClampInt(GraphLeft + int64_t(X) * GraphWidth / EnvelopeMaxX, INT32_MIN, INT32_MAX);
}

// Example, bipolar with GraphTop 5 and GraphHeight 200: Base is 100, so Y 32768 maps to
// 5+100-100=5, the top edge.
int32_t TCurveEditor::CurveToPixelY(int32_t Y) const {
  return ClampInt(int64_t(GraphTop) + Base() - int64_t(Y) * GraphHeight / Scale(), INT32_MIN,
                  INT32_MAX);
}

// This is the inverse of CurveToPixelX, truncated, so a pixel round trip can land one unit low.
int32_t TCurveEditor::PixelToCurveX(int32_t X) const {
  return Div64((int64_t(X) - GraphLeft) * EnvelopeMaxX, GraphWidth);
}

// With the same bipolar example, pixel 5 gives (5+100-5)*65536/200=32768.
int32_t TCurveEditor::PixelToCurveY(int32_t Y) const {
  return Div64((int64_t(GraphTop) + Base() - Y) * Scale(), GraphHeight);
}

// ---------------------------------------------------------------------------
// Curves and binding

TEnvelopeDots* TCurveEditor::GetEnvelope(int32_t Index) { return FOwn[size_t(ClampSlot(Index))].get(); }

// Copies an external curve into a slot. It does nothing while the editor's own OnChange or
// OnChangeEnd runs, so a curve handed back from that handler cannot overwrite the edit in
// progress. It also does nothing when Source is the slot itself.
void TCurveEditor::ShowCurve(int32_t Index, const TEnvelopeDots& Source) {
  TEnvelopeDots& C = *FOwn[size_t(ClampSlot(Index))];
  if (FFiring > 0 || &Source == &C) return;
  // The same curve shown again repaints nothing.
  if (C.NumDots == Source.NumDots && C.Dots == Source.Dots && C.SplineType == Source.SplineType &&
      C.Circular == Source.Circular && C.Attenuation == Source.Attenuation && C.Smooth == Source.Smooth &&
      C.AllowNegative == Source.AllowNegative && C.Isolate == Source.Isolate &&
      C.PickerPosition == Source.PickerPosition)
    return;
  C.CopyFrom(&Source);
  // These fields are assigned from Source explicitly after CopyFrom.
  C.Attenuation = Source.Attenuation;
  C.Smooth = Source.Smooth;
  C.AllowNegative = Source.AllowNegative;
  C.Isolate = Source.Isolate;
  C.PickerPosition = Source.PickerPosition;
  // A selection past the new dot count is dropped.
  if (C.SelectedDot >= std::clamp(C.NumDots, 0, EnvelopeMaxDots)) C.SelectedDot = -1;
  // The edit boxes follow the new values only for the current curve, and not during a drag.
  if (&C == CurrentDots && !FDragging) UpdateValueEdits();
  Invalidate();
}

void TCurveEditor::Invalidate() {
  if (OnInvalidate) OnInvalidate();
}

int32_t TCurveEditor::Count() const { return std::clamp(CurrentDots->NumDots, 0, EnvelopeMaxDots); }

bool TCurveEditor::HasSelection() const {
  return CurrentDots->SelectedDot >= 0 && CurrentDots->SelectedDot < Count();
}

namespace {

// Counts a handler of the editor's own change while it runs.
struct TFiring {
  // The count rises for the handler's scope and falls in the destructor, even if the handler
  // throws.
  explicit TFiring(int32_t& Count) : FCount(Count) { ++FCount; }
  ~TFiring() { --FCount; }
  TFiring(const TFiring&) = delete;
  TFiring& operator=(const TFiring&) = delete;
  int32_t& FCount;
};

}  // namespace

void TCurveEditor::Changed() {
  if (!OnChange) return;
  const TFiring Firing(FFiring);
  OnChange(this);
}

void TCurveEditor::ChangeEnded() {
  if (!OnChangeEnd) return;
  const TFiring Firing(FFiring);
  OnChangeEnd(this);
}

// The listener reads Gesture during ChangeEnded and sees Burst; it is restored to Drag afterwards.
void TCurveEditor::EndBurst() {
  Gesture = TGestureKind::Burst;
  ChangeEnded();
  Gesture = TGestureKind::Drag;
}

int32_t TCurveEditor::MinY() const { return CurrentDots->AllowNegative ? -EnvelopeMaxY : 0; }

// Keeps X strictly between its neighbours, then within 0..EnvelopeMaxX. With neighbours at 100 and
// 200, X 250 becomes 199 and X 50 becomes 101.
int32_t TCurveEditor::LimitX(int32_t Index, int32_t X) const {
  const TEnvelopeDots& C = *CurrentDots;
  if (Index + 1 < Count() && X >= C.Dot(Index + 1).X) X = C.Dot(Index + 1).X - 1;
  if (Index > 0 && X <= C.Dot(Index - 1).X) X = C.Dot(Index - 1).X + 1;
  return std::clamp(X, 0, EnvelopeMaxX);
}

// ---------------------------------------------------------------------------
// Mouse

int32_t TCurveEditor::FindDotAt(int32_t X, int32_t Y) const {
  // Picks the dot nearest by pixel distance (|dx|+|dy|), accepting up to 11 pixels. The test is
  // <=, so on a tie the later dot wins. Returns -1 when no dot is close enough.
  int64_t Best = 11;
  int32_t Result = -1;
  for (int32_t I = 0; I < Count(); ++I) {
    const int64_t D = std::abs(int64_t(CurveToPixelX(CurrentDots->Dot(I).X)) - X) +
                      std::abs(int64_t(CurveToPixelY(CurrentDots->Dot(I).Y)) - Y);
    if (D <= Best) {
      Best = D;
      Result = I;
    }
  }
  return Result;
}

void TCurveEditor::MouseDown(TEditButton Button, uint32_t Shift, int32_t X, int32_t Y) {
  if (GraphWidth <= 0) return;
  FDragOffsetX = 0;
  FDragOffsetY = 0;
  Focused = true;
  TEnvelopeDots& C = *CurrentDots;
  // Shift with Ctrl toggles the spline type. Shift alone toggles bit 0 of the flags on the
  // segment's left dot. A Shift press right of the last dot finds no segment and falls through to
  // normal handling.
  if (Shift & modShift) {
    if (Shift & modCtrl) {
      C.SplineType = C.SplineType == stAkima ? stPhotoshopSpline : stAkima;
      C.CalcSpline();
      Invalidate();
      Changed();
      ChangeEnded();
      return;
    }
    // Example: dots at pixels 65, 150 and 295 with X 200. Dot 2 is the first past the pointer, so
    // dot 1's flag toggles.
    for (int32_t I = 1; I < Count(); ++I)
      if (CurveToPixelX(C.Dot(I).X) > X) {
        C.Dot(I - 1).Flags ^= 1;
        C.CalcSpline();
        Invalidate();
        Changed();
        ChangeEnded();
        return;
      }
  }
  if (Button == TEditButton::Right) {
    C.SelectedDot = FindDotAt(X, Y);
    // The right click always updates the selection, but deletes only when more than two dots
    // remain.
    if (C.SelectedDot >= 0 && Count() > 2) {
      C.DeleteDot(C.SelectedDot);
      C.SelectedDot = -1;
      Invalidate();
      Changed();
      ChangeEnded();
    }
    UpdateValueEdits();
    return;
  }
  C.SelectedDot = FindDotAt(X, Y);
  if (C.SelectedDot >= 0) {
    // The backup records the curve at press time; Moved and the Alt stretch compare against it.
    FBackup[size_t(FCurrentEnvelope)]->CopyFrom(&C);
    // The dot stays where it is until the pointer moves: a press on it
    // changes nothing.
    StartDragDot(C.SelectedDot, X, Y);
    if (OnMouseDown) OnMouseDown(Button, Shift, X, Y);
    return;
  }
  if (Count() >= EnvelopeMaxDots) return;
  const int32_t CX = PixelToCurveX(X);
  const int32_t Before = C.NumDots;
  // The new dot takes the curve's current value at that X, so it sits on the line. The backup is
  // taken afterwards, so adding the dot does not count as a move. If AddDot leaves NumDots
  // unchanged, Changed does not fire.
  C.SelectedDot = C.AddDot(CX, C.GetValue(CX), 100);
  FBackup[size_t(FCurrentEnvelope)]->CopyFrom(&C);
  if (C.NumDots != Before) Changed();
  // A drag starts only if the new dot is selected and under the pointer; otherwise the press ends
  // the gesture at once. Here the drag offsets stay 0.
  if (HasSelection() && FindDotAt(X, Y) == C.SelectedDot)
    FDragging = true;
  else
    ChangeEnded();
  UpdateValueEdits();
  if (OnMouseDown) OnMouseDown(Button, Shift, X, Y);
  Invalidate();
}

void TCurveEditor::MouseMove(uint32_t Shift, int32_t X, int32_t Y) {
  if (!Active) return;
  // The offsets from StartDragDot keep the dot at the same distance from the cursor as when it was
  // pressed.
  X = ClampInt(int64_t(X) + FDragOffsetX, INT32_MIN, INT32_MAX);
  Y = ClampInt(int64_t(Y) + FDragOffsetY, INT32_MIN, INT32_MAX);
  if (!HasSelection() || !FDragging) return;
  TEnvelopeDots& C = *CurrentDots;
  const int32_t Index = C.SelectedDot;
  int32_t CX = PixelToCurveX(X);
  int32_t CY = PixelToCurveY(Y);
  // Dragging an inner dot far outside the box deletes it and ends the gesture. The first and last
  // dots are never deleted and are clamped instead.
  if (CY > 50000 || CY < -50000 || CX > 24576 || CX < -8192) {
    if (Index > 0 && Index < Count() - 1) {
      C.DeleteDot(Index);
      C.SelectedDot = -1;
      Invalidate();
      Changed();
      ChangeEnded();
      return;
    }
  }
  CX = LimitX(Index, CX);
  CY = std::clamp(CY, MinY(), EnvelopeMaxY);
  if (ShowValues) {
    // CY/327.67 gives the value as a percentage; for example, 16384 shows about 50.
    Hint = FloatToStrD1(static_cast<float>(CY) / 327.67f);
    if (OnShowHint) OnShowHint(Hint);
  }
  // A move that leaves the dot where it is changes nothing.
  if (C.Dot(Index).X == CX && C.Dot(Index).Y == CY && !(Shift & modAlt)) return;
  C.Dot(Index).X = CX;
  C.Dot(Index).Y = CY;
  if (Shift & modAlt) {
    // Alt rescales the other dots from the press-time backup around the moved one.
    C.StretchFrom(FBackup[size_t(FCurrentEnvelope)].get(), Index);
    // The stretch may squeeze dots onto one X or past the value range.
    KeepDotsAscending(C);
    for (int32_t I = 0; I < Count(); ++I) C.Dot(I).Y = std::clamp(C.Dot(I).Y, MinY(), EnvelopeMaxY);
  }
  C.CalcSpline();
  Invalidate();
  UpdateValueEdits();
  if (OnMouseMove) OnMouseMove(Shift, X, Y);
  // Each move reports Changed; ChangeEnded waits for MouseUp.
  Changed();
}

void TCurveEditor::MouseUp(TEditButton Button, uint32_t Shift, int32_t X, int32_t Y) {
  if (HasSelection() && FDragging) {
    FDragging = false;
    if (Moved()) {
      TCurveDotPoint& D = CurrentDots->Dot(CurrentDots->SelectedDot);
      // A drop close to zero snaps to 0: Snap is about 2 pixels when bipolar and 4 when unipolar.
      // With GraphHeight 200, Snap is 655, so Y 500 becomes 0.
      const int32_t Snap = 131072 / std::max(GraphHeight, 1);
      if (D.Y > -Snap && D.Y < Snap) D.Y = 0;
      CurrentDots->CalcSpline();
      Invalidate();
      Changed();
    }
    // The gesture's end: a step when it changed the grade.
    ChangeEnded();
  }
  FDragging = false;
  if (OnHideHint) OnHideHint();
  if (OnMouseUp) OnMouseUp(Button, Shift, X, Y);
}

// Moves the dot under the pointer by WheelDelta raw units, each notch as a burst. Returns true
// even when no dot is hit.
bool TCurveEditor::MouseWheel(uint32_t, int32_t WheelDelta, int32_t X, int32_t Y) {
  const int32_t I = FindDotAt(X, Y);
  if (I >= 0) {
    TCurveDotPoint& D = CurrentDots->Dot(I);
    D.Y = ClampInt(int64_t(D.Y) + WheelDelta, MinY(), EnvelopeMaxY);
    CurrentDots->CalcSpline();
    Invalidate();
    Changed();
    EndBurst();
  }
  return true;
}

// Compares the dot count and every dot with the press-time backup.
bool TCurveEditor::Moved() const {
  const TEnvelopeDots& C = *CurrentDots;
  const TEnvelopeDots& B = *FBackup[size_t(FCurrentEnvelope)];
  if (C.NumDots != B.NumDots) return true;
  for (int32_t I = 0; I < C.NumDots; ++I)
    if (C.Dot(I) != B.Dot(I)) return true;
  return false;
}

void TCurveEditor::StartDragDot(int32_t Index, int32_t CursorX, int32_t CursorY) {
  if (GraphWidth < 1 || GraphHeight < 1 || Count() == 0) return;
  FDragging = true;
  Index = std::clamp(Index, 0, Count() - 1);
  CurrentDots->SelectedDot = Index;
  // The offset is the dot's pixel minus the cursor. Example: dot at 150, press at 147, offset 3; a
  // move to 157 places the dot at 160.
  FDragOffsetX =
      ClampInt(int64_t(CurveToPixelX(CurrentDots->Dot(Index).X)) - CursorX, INT32_MIN, INT32_MAX);
  FDragOffsetY =
      ClampInt(int64_t(CurveToPixelY(CurrentDots->Dot(Index).Y)) - CursorY, INT32_MIN, INT32_MAX);
}

// ---------------------------------------------------------------------------
// Keyboard

bool TCurveEditor::KeyDown(uint16_t& Key, uint32_t) {
  TEnvelopeDots& C = *CurrentDots;
  // A handled key is zeroed and returns true. Any other key returns false and leaves Key
  // unchanged.
  switch (Key) {
    case vk::Down: MoveActiveDot(0, -KeyStep); break;
    case vk::Up: MoveActiveDot(0, KeyStep); break;
    case vk::Left: MoveActiveDot(-KeyStep, 0); break;
    case vk::Right: MoveActiveDot(KeyStep, 0); break;
    case vk::Add:
      C.SelectedDot = std::min(C.SelectedDot + 1, Count() - 1);
      Invalidate();
      break;
    case vk::Subtract:
      C.SelectedDot = std::max(C.SelectedDot - 1, 0);
      Invalidate();
      break;
    // Return selects dot 0 if nothing is selected and toggles both edit boxes together. EditLock
    // is held while focus moves, so FocusLost does not hide them and EditChange ignores any text
    // events.
    case vk::Return: {
      if (C.SelectedDot < 0) C.SelectedDot = 0;
      UpdateValueEdits();
      PositionEdit.Visible = !PositionEdit.Visible;
      ValueEdit.Visible = PositionEdit.Visible;
      PositionEdit.Enabled = ValueEdit.Enabled = PositionEdit.Visible;
      if (PositionEdit.Visible) {
        ++EditLock;
        if (OnFocusEdit) OnFocusEdit();
        --EditLock;
      }
      break;
    }
    default: return false;
  }
  Key = 0;
  return true;
}

void TCurveEditor::MoveActiveDot(int32_t DX, int32_t DY) {
  if (!HasSelection()) return;
  TEnvelopeDots& C = *CurrentDots;
  const int32_t I = C.SelectedDot;
  int64_t X = int64_t(C.Dot(I).X) + DX;
  const int64_t Y = int64_t(C.Dot(I).Y) + DY;
  // The KeyGap rule may conflict when neighbours are close. With neighbours at 1000 and 1015, a
  // dot at 1005 moved right by 50 is cut to 1005, then raised to 1010, and LimitX keeps 1010.
  if (I + 1 < Count() && X > int64_t(C.Dot(I + 1).X) - KeyGap) X = int64_t(C.Dot(I + 1).X) - KeyGap;
  if (I > 0 && X < int64_t(C.Dot(I - 1).X) + KeyGap) X = int64_t(C.Dot(I - 1).X) + KeyGap;
  // Close neighbours leave less than the gap: the dot still stays between them.
  C.Dot(I).X = LimitX(I, ClampInt(X, INT32_MIN, INT32_MAX));
  C.Dot(I).Y = ClampInt(Y, MinY(), EnvelopeMaxY);
  C.CalcSpline();
  Invalidate();
  Changed();
  // Each key press is a complete burst edit.
  EndBurst();
}

// ---------------------------------------------------------------------------
// Value edits

void TCurveEditor::UpdateValueEdits() {
  // EditLock makes EditChange ignore the text written here.
  ++EditLock;
  if (!HasSelection()) {
    PositionEdit.Text.clear();
    ValueEdit.Text.clear();
    PositionEdit.Enabled = ValueEdit.Enabled = false;
  } else {
    const TCurveDotPoint& D = CurrentDots->Dot(CurrentDots->SelectedDot);
    // Rounds X in 0..16384 to 0..255, so 8192 shows as 128. Y 32767 shows as 255.
    PositionEdit.Text = std::to_string((int64_t(D.X) * 255 + 8192) / 16384);
    ValueEdit.Text = std::to_string((int64_t(D.Y) * 255 + 16383) / 32767);
    PositionEdit.Enabled = ValueEdit.Enabled = true;
  }
  --EditLock;
}

void TCurveEditor::EditChange(bool Position) {
  if (EditLock > 0 || !HasSelection()) return;
  // The boxes hold 0..255 only, so a value written here is at least 0. The mapping is coarse: 128
  // written back gives X 8224, not 8192.
  const int32_t V = std::clamp(StrToIntLeading((Position ? PositionEdit : ValueEdit).Text), 0, 255);
  const int32_t I = CurrentDots->SelectedDot;
  if (Position)
    CurrentDots->Dot(I).X = LimitX(I, (V * 16384 + 127) / 255);
  else
    CurrentDots->Dot(I).Y = (V * 32767 + 127) / 255;
  CurrentDots->CalcSpline();
  Invalidate();
  // Typed values report Changed but not ChangeEnded.
  Changed();
}

void TCurveEditor::SetEditText(bool Position, const std::string& Text) {
  (Position ? PositionEdit : ValueEdit).Text = Text;
  EditChange(Position);
}

void TCurveEditor::EditKeyDown(bool Position, uint16_t& Key) {
  TCurveValueEdit& E = Position ? PositionEdit : ValueEdit;
  TEnvelopeDots& C = *CurrentDots;
  switch (Key) {
    case vk::Up:
    case vk::Down: {
      // Up and Down step the number by 1 within 0..255 and apply it immediately through
      // SetEditText.
      const int32_t V = std::clamp(StrToIntLeading(E.Text) + (Key == vk::Up ? 1 : -1), 0, 255);
      SetEditText(Position, std::to_string(V));
      break;
    }
    case vk::Add:
    case vk::Subtract:
      C.SelectedDot = Key == vk::Add ? std::min(C.SelectedDot + 1, Count() - 1)
                                          : std::max(C.SelectedDot - 1, 0);
      UpdateValueEdits();
      Invalidate();
      break;
    case vk::Return:
      // Return hides both boxes and hands focus back to the graph.
      PositionEdit.Visible = ValueEdit.Visible = false;
      PositionEdit.Enabled = ValueEdit.Enabled = false;
      if (OnFocusBox) OnFocusBox();
      break;
    default: return;
  }
  Key = 0;
}

void TCurveEditor::EditExit() {
  PositionEdit.Visible = ValueEdit.Visible = false;
  if (OnFocusBox) OnFocusBox();
}

void TCurveEditor::FocusLost() {
  Focused = false;
  Invalidate();
  // Inside EditLock, as while OnFocusEdit moves focus to the boxes, the boxes stay visible.
  if (EditLock <= 0) PositionEdit.Visible = ValueEdit.Visible = false;
}

// ---------------------------------------------------------------------------
// Operations

void TCurveEditor::Operate(TCurveOperation Operation) {
  TEnvelopeDots& C = *CurrentDots;
  const int32_t N = Count();
  switch (Operation) {
    case TCurveOperation::Reset:
      C.NumDots = 2;
      C.Dot(0).X = 0;
      C.Dot(0).Y = 0;
      C.Dot(1).X = EnvelopeMaxX;
      C.Dot(1).Y = 0;
      // Dots 0 and 1 still exist after a reset, so their selection is kept.
      if (C.SelectedDot >= 2) C.SelectedDot = -1;
      break;
    // Invert negates every Y; MinY then clamps a unipolar curve at 0.
    case TCurveOperation::Invert:
      // A unipolar curve keeps its values at 0 or above.
      for (int32_t I = 0; I < N; ++I)
        C.Dot(I).Y = ClampInt(-int64_t(C.Dot(I).Y), MinY(), EnvelopeMaxY);
      break;
    case TCurveOperation::Reverse:
      // Swaps pairs from both ends; for N=4 these are (0,3) and (1,2). Mirroring X afterwards
      // restores ascending order.
      for (int32_t I = 0; I <= (N - 1) / 2; ++I) std::swap(C.Dot(I), C.Dot(N - 1 - I));
      for (int32_t I = 0; I < N; ++I)
        C.Dot(I).X = ClampInt(int64_t(EnvelopeMaxX) - C.Dot(I).X, INT32_MIN, INT32_MAX);
      break;
    case TCurveOperation::FadeIn:
      for (int32_t I = 0; I < N; ++I)
        C.Dot(I).Y =
            ClampInt(int64_t(C.Dot(I).Y) * C.Dot(I).X / EnvelopeMaxX, INT32_MIN, INT32_MAX);
      break;
    case TCurveOperation::FadeOut:
      for (int32_t I = 0; I < N; ++I)
        C.Dot(I).Y =
            ClampInt(int64_t(C.Dot(I).Y) * (EnvelopeMaxX - int64_t(C.Dot(I).X)) / EnvelopeMaxX,
                     INT32_MIN, INT32_MAX);
      break;
    case TCurveOperation::Double:
      // Doubling that would exceed EnvelopeMaxDots returns with no spline update, repaint or
      // events.
      if (2 * N > EnvelopeMaxDots) return;
      for (int32_t I = 0; I < N; ++I) {
        // The copy is made before halving, so the second half starts from the original X values.
        C.Dot(I + N) = C.Dot(I);
        C.Dot(I).X = C.Dot(I).X / 2;
        C.Dot(I + N).X = C.Dot(I + N).X / 2 + EnvelopeMaxX / 2;
      }
      C.NumDots = 2 * N;
      // Halving merges neighbours and the halves meet at 8192.
      KeepDotsAscending(C);
      break;
  }
  C.CalcSpline();
  Invalidate();
  // A button's operation is a whole edit of its own.
  Changed();
  ChangeEnded();
}

void TCurveEditor::PopupMenuClick(int32_t Tag) {
  // Tags 0 to 5 are taken as TCurveOperation values. Any other tag only repaints and reports
  // Changed, with no end.
  if (Tag >= 0 && Tag <= 5) {
    Operate(static_cast<TCurveOperation>(Tag));
    return;
  }
  Invalidate();
  Changed();
}

void TCurveEditor::SetAmplitude(int32_t Position) {
  // Attenuation is held to 0..256 and reported as a step only, with no ChangeEnded.
  CurrentDots->Attenuation = std::clamp(Position, 0, 256);
  Changed();
}

// ---------------------------------------------------------------------------
// Drawing

void TCurveEditor::DrawGraph(TCanvas& Canvas) {
  // Fills the whole canvas, draws the focus frame and the plain or image background, then the
  // rulers: an optional diagonal, three horizontal lines at quarter heights, and nine verticals
  // (centre and eighths). It then draws the selected dot's values, the curves, and the pickers.
  const int32_t L = GraphLeft, T = GraphTop, W = GraphWidth, H = GraphHeight;
  if (W < 1 || H < 1) return;
  const int32_t BW = Canvas.Width(), BH = Canvas.Height();
  Canvas.Pen = {Color, 1, psSolid};
  Canvas.Brush = {Color, bsSolid};
  Canvas.FillRect(0, 0, BW, BH);
  if (Focused) {
    Canvas.Pen = {0x707070, 1, psSolid};
    Canvas.Brush.Style = bsClear;
    Canvas.Rectangle(2, 2, FWidth - 2, FHeight - 2);
  }
  if (Background.Width() == 0 || Background.Height() == 0) {
    Canvas.Pen = {0x393939, 1, psSolid};
    Canvas.Brush = {Color, bsSolid};
    Canvas.Rectangle(L, T, L + W, T + H);
  } else {
    // Drawn at the box's size in units or at the screen's density.
    Canvas.StretchDraw(L, T, W, H, Background);
    Canvas.Pen = {FrameColor, 1, psSolid};
    Canvas.Brush.Style = bsClear;
    Canvas.Rectangle(L, T, L + W, T + H);
  }

  Canvas.Pen = {RulerColor, 1, psSolid};
  if (ShowDiagonal) {
    Canvas.MoveTo(L + 1, T + H);
    Canvas.LineTo(L + W - 1, T + 1);
  }
  for (int32_t Row : {T + H / 2 + 1, T + H / 4 + 1, T + (3 * H) / 4 + 1}) {
    Canvas.MoveTo(L + 1, Row);
    Canvas.LineTo(L + W - 1, Row);
  }
  Canvas.MoveTo(L + W / 2, T + 1);
  Canvas.LineTo(L + W / 2, T + H + 1);
  for (int32_t K = 1; K <= 7; ++K) {
    const int32_t X = L + Div64(int64_t(K) * W, 8);
    Canvas.MoveTo(X, T + 1);
    Canvas.LineTo(X, T + H + 1);
  }

  // The same 0..255 text as the edit boxes, shown only while those boxes are hidden.
  if (Focused && HasSelection() && ShowCurveValues && !PositionEdit.Visible) {
    const TCurveDotPoint& D = CurrentDots->Dot(CurrentDots->SelectedDot);
    const std::string Text = std::to_string((int64_t(D.X) * 255 + 8192) / 16384) + " / " +
                             std::to_string((int64_t(D.Y) * 255 + 16383) / 32767);
    Canvas.Brush.Style = bsClear;
    Canvas.Font.Color = 0xD0D0D0;
    int32_t TW = 0, TH = 0;
    MeasureTextLines(Canvas, Text, TW, TH);
    DrawTextLines(Canvas, Text, L + 2, T + 2, TW, TH, 0);
  }

  const int32_t N = std::clamp(NumberOfEnvelopes, 1, Slots);
  for (int32_t J = 0; J < N; ++J) {
    // The current curve is drawn last, on top of the others. Example: N=3 with current 1 draws
    // slots 0, 2, then 1.
    const int32_t I = J == N - 1 ? FCurrentEnvelope : J < FCurrentEnvelope ? J : J + 1;
    if (I >= Slots) continue;
    const bool Current = I == FCurrentEnvelope;
    TEnvelopeDots* E = Current ? CurrentDots : GetEnvelope(I);
    E->Draw(&Canvas, L, T, W, H, Scale(), Base(), Focused && Current, !Current, BoldLines);
  }

  for (int32_t J = 0; J < N; ++J) {
    TEnvelopeDots* E = J == FCurrentEnvelope ? CurrentDots : GetEnvelope(J);
    const int32_t P = E->PickerPosition;
    if (P < 0) continue;
    const bool Current = J == FCurrentEnvelope;
    const TColor C = static_cast<TColor>(E->Color);
    // Masking before the shift keeps bits from crossing channels, giving a quarter of each channel
    // plus 0x54; white becomes 0x939393. The current curve's picker is 2 pixels solid, the others
    // dotted.
    Canvas.Pen = {((C & 0xFCFCFC) >> 2) + 0x545454, Current ? 2 : 1, Current ? psSolid : psDot};
    Canvas.Brush.Style = bsClear;
    const int32_t X = CurveToPixelX(P);
    Canvas.MoveTo(X, T + 1);
    Canvas.LineTo(X, T + H);
    // A horizontal line at the curve's value at the picker's X, mapped as in CurveToPixelY but one
    // pixel lower.
    const int32_t Y = ClampInt(int64_t(T) + 1 + Base() - int64_t(E->GetValue(P)) * H / Scale(),
                               INT32_MIN, INT32_MAX);
    Canvas.MoveTo(L, Y);
    Canvas.LineTo(L + W, Y);
  }
}

}  // namespace kromel
