/*
 * Implements the value models behind the colour plate, the colour wheel and the multi-range bar.
 * The plate stores one colour, writes it to its parameter through ApplyColor and fires its change
 * events unless it is loading. The wheel and the bar edit their bound parameter's storage in place
 * until a user change starts a proposal, which copies the values into their own storage. Later
 * edits go to that copy until WriteProposal copies it into a target parameter, or an outside
 * parameter change drops it. Mouse and key handlers turn gestures into these writes and fire the
 * OnChange family of events.
 */
#include "controls/multi_value_controls.h"

#include <algorithm>
#include <cmath>

#include "controls/ranged_value_control.h"
#include "foundation/number_format.h"

namespace kromel {

namespace {

// Lo + round((Hi - Lo) * V) in single precision, halves to even; false for
// a value that gives no finite integer.
bool ScaledInteger(int32_t Lo, int32_t Hi, float V, int32_t& Out) {
  // Example: Lo -100, Hi 100, V 0.25 gives -100 + 200 * 0.25 = -50, and V 0.5 gives 0.
  const float T = std::nearbyint(static_cast<float>(Lo) + static_cast<float>(Hi - Lo) * V);
  // The negated comparison also rejects NaN and infinities, and the bound keeps the cast to
  // int32_t in range.
  if (!(std::fabs(T) < 2.0e9f)) return false;
  Out = static_cast<int32_t>(T);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// TColorPlateControl

TColorPlateControl::TColorPlateControl(std::string Name, int32_t Color)
    : TController(std::move(Name)), Color(Color) {}

void TColorPlateControl::SetColor(int32_t C) {
  // An isolated plate ignores this path, and SetControllerValue with it; ColorChosen does not
  // check the flag.
  if (!PlateIsolate) ApplyColor(C);
}

void TColorPlateControl::ColorChosen(int32_t C) { ApplyColor(C); }

TColorPlateControl::TPlateRects TColorPlateControl::Rects(int32_t W, int32_t H, int32_t Bevel) {
  TPlateRects R;
  // Example: W 20, H 10, Bevel 2 gives Fill {2, 2, 18, 8} and the strips top {0, 0, 20, 2}, left
  // {0, 0, 2, 10}, right {18, 0, 20, 10} and bottom {0, 8, 20, 10}.
  R.Fill = {Bevel, Bevel, W - Bevel, H - Bevel};
  if (Bevel > 0)
    R.Frame = {TRect{0, 0, W, Bevel}, TRect{0, 0, Bevel, H}, TRect{W - Bevel, 0, W, H},
               TRect{0, H - Bevel, W, H}};
  return R;
}

void TColorPlateControl::ApplyColor(int32_t C) {
  Color = C;
  // The parameter is written even while Loading; only the events are held back. OnChangeEnd
  // follows OnChange directly, so each pick is a complete gesture.
  WriteParameterInteger(C);
  if (Loading) return;
  if (OnChange) OnChange(this);
  if (OnChangeEnd) OnChangeEnd(this);
}

// ---------------------------------------------------------------------------
// TColorWheelControl

TColorWheelControl::TColorWheelControl(std::string Name, std::string Caption)
    : TController(std::move(Name), std::move(Caption)) {
  // Sub-value 0 is X, 1 is Y and 2 is brightness, as the Get and Set SubControllerValueS methods
  // use them.
  ControllersCount = 3;
}

TColorWheelControl::~TColorWheelControl() {
  // Removes the handler that ConnectToParameter added, so the parameter keeps no handler into a
  // destroyed wheel.
  if (FWheelParameter != nullptr) FWheelParameter->OnChange.Remove(this);
}

void TColorWheelControl::ConnectToParameter(TControlledParameterColorWheel* P) {
  if (P == nullptr) return;
  FWheelParameter = P;
  // Dot now points into the parameter, so the shown point is the parameter's own, and the wheel's
  // range is handed to the parameter. The handler below drops any proposal, so an outside change
  // replaces an unwritten user edit.
  Dot = &P->Point;
  P->SetRange(MinX, MaxX, MinY, MaxY);
  P->OnChange.Add(this, [this](const void*) {
    Unpropose();
    if (OnInvalidate) OnInvalidate(this);
    if (OnChange) OnChange(this);
  });
}

void TColorWheelControl::Propose() {
  // Makes one copy per proposal, and only when bound and ProposesNow allows it. Otherwise edits
  // land in whatever Dot points at, which is OwnDot when unbound.
  if (FProposed || FWheelParameter == nullptr || !ProposesNow()) return;
  OwnDot = *Dot;
  Dot = &OwnDot;
  FProposed = true;
}

void TColorWheelControl::Unpropose() {
  if (!FProposed) return;
  FProposed = false;
  Dot = &FWheelParameter->Point;
}

bool TColorWheelControl::WriteProposal(TControlledParameter& Target) {
  if (!FProposed) return false;
  // The proposal is copied out before Unpropose points Dot back at the parameter. The proposal
  // ends and true is returned even when Target is not a colour wheel parameter; nothing is written
  // then.
  const TCWDotPoint Proposal = OwnDot;
  Unpropose();
  if (auto* W = dynamic_cast<TControlledParameterColorWheel*>(&Target)) W->Point = Proposal;
  return true;
}

float TColorWheelControl::GetSubControllerValueS(int32_t Index) const {
  // An empty range on either axis makes all three sub-values 0, brightness included. Example: MinX
  // -100, MaxX 100, X 50 gives 150 / 200 = 0.75, and Brightness 0 gives 128 / 256 = 0.5.
  if (MinX == MaxX || MinY == MaxY) return 0;
  double V;
  // In double: a point or range far out would overflow in integers.
  if (Index == 2)
    V = (static_cast<double>(Dot->Brightness) + 128) / 256.0;
  else if (Index == 1)
    V = (static_cast<double>(Dot->Y) - MinY) / (static_cast<double>(MaxY) - MinY);
  else
    V = (static_cast<double>(Dot->X) - MinX) / (static_cast<double>(MaxX) - MinX);
  return static_cast<float>(V);
}

void TColorWheelControl::SetSubControllerValueS(int32_t Index, float Value) {
  // The field of the point shown (the proposal once there is one).
  auto Field = [this, Index] { return Index == 2 ? &Dot->Brightness : Index == 1 ? &Dot->Y : &Dot->X; };
  int32_t V = 0;
  bool Ok;
  if (Index == 2)
    Ok = ScaledInteger(-128, 128, Value, V);
  else if (Index == 1)
    Ok = ScaledInteger(MinY, MaxY, Value, V);
  else
    Ok = ScaledInteger(MinX, MaxX, Value, V);
  // The value is compared with the shown point before proposing, so an unchanged value or a NaN
  // makes no copy and fires nothing. Field is evaluated again after Propose because Dot may then
  // point at OwnDot.
  if (!Ok || V == *Field()) return;
  Propose();
  *Field() = V;
  if (OnInvalidate) OnInvalidate(this);
  if (OnChange) OnChange(this);
  if (OnChangeEnd) OnChangeEnd(this);
}

void TColorWheelControl::ResetDot() {
  Propose();
  // There is no unchanged test here, so the events fire even when the point is already zero.
  Dot->X = Dot->Y = Dot->Brightness = 0;
  if (OnInvalidate) OnInvalidate(this);
  if (OnChange) OnChange(this);
  if (OnChangeEnd) OnChangeEnd(this);
}

void TColorWheelControl::SetMinX(int32_t V) {
  MinX = V;
  // The zoom is the raw span; a reversed range gives a zoom of zero or less, for which Calibrate
  // returns (0, 0).
  ZoomX = MaxX - MinX;
  CalcZero();
}

void TColorWheelControl::SetMaxX(int32_t V) {
  MaxX = V;
  ZoomX = MaxX - MinX;
  CalcZero();
}

void TColorWheelControl::SetMinY(int32_t V) {
  MinY = V;
  ZoomY = MaxY - MinY;
  CalcZero();
}

void TColorWheelControl::SetMaxY(int32_t V) {
  MaxY = V;
  ZoomY = MaxY - MinY;
  CalcZero();
}

void TColorWheelControl::SetMargin(int32_t V) {
  Margin = V;
  CalcZero();
}

void TColorWheelControl::SetBounds(int32_t W, int32_t H) {
  Width = W;
  Height = H;
  CalcZero();
}

void TColorWheelControl::CalcZero() {
  const bool HasCaption = !Caption.empty();
  DrawWidth = Width - 2 * Margin;
  // The caption strip takes 15 pixels: DrawHeight loses them here and ZeroY gains them below.
  // Example: Height 100, Margin 5 and a caption give DrawHeight 85.
  DrawHeight = Height - 2 * Margin - (HasCaption ? 15 : 0);
  const int64_t RX = static_cast<int64_t>(MaxX) - MinX;
  // Products run in 64 bits. Example: Width 200, MinX -100, MaxX 100 gives ZeroX = 200 * 100 / 200
  // = 100.
  ZeroX = RX > 0 ? static_cast<int32_t>(static_cast<int64_t>(Width) * -static_cast<int64_t>(MinX) / RX) : 0;
  const int64_t RY = static_cast<int64_t>(MaxY) - MinY;
  // Example: DrawHeight 85, MinY -100, MaxY 100, Margin 5 give 85 * 100 / 200 = 42 in integers,
  // plus 5, then plus 15 for a caption: 62.
  ZeroY = RY != 0 ? static_cast<int32_t>(static_cast<int64_t>(DrawHeight) * -static_cast<int64_t>(MinY) / RY +
                                         Margin)
                  : 0;
  if (HasCaption) ZeroY += 15;
  if (OnInvalidate) OnInvalidate(this);
}

TPoint TColorWheelControl::Calibrate(int32_t X, int32_t Y, bool ToPixels) const {
  if (ZoomX <= 0 || ZoomY <= 0 || Width <= 0 || Height <= 0) return {0, 0};
  auto Narrow = [](int64_t V) {
    return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
  };
  // Values grow upward and pixels downward, hence the negated Y and the Height - 1 - ZeroY origin.
  // The 64-bit results are clamped to int32.
  if (ToPixels)
    return {Narrow(static_cast<int64_t>(DrawWidth) * X / ZoomX + ZeroX),
            Narrow(static_cast<int64_t>(DrawHeight) * -static_cast<int64_t>(Y) / ZoomY + Height - 1 - ZeroY)};
  // A drawing area used up by margins and caption maps every pixel to 0.
  const int64_t VX =
      DrawWidth != 0 ? (static_cast<int64_t>(X) - ZeroX) * ZoomX / DrawWidth + 1 : 0;
  const int64_t VY =
      DrawHeight != 0 ? (static_cast<int64_t>(Height) - Y - 1 - ZeroY) * ZoomY / DrawHeight : 0;
  return {Narrow(VX), Narrow(VY)};
}

void TColorWheelControl::MouseDown(TPressButton Button, TModifiers Shift, int32_t X, int32_t Y) {
  (void)Button;
  (void)X;
  Pressed = true;
  if (OnChangeStart) OnChangeStart(this);
  // Alt makes the press a non-drag; Shift with a drag edits brightness instead of position.
  Dragging = (Shift & modAlt) == 0;
  EditingBrightness = (Shift & modShift) != 0 && Dragging;
  BrightnessLastY = Y;
  // Only a double click changes the point on press: with Shift it zeroes brightness, without it
  // the whole point, and the gesture ends at once as a Reset.
  if ((Shift & modDouble) == 0) return;
  Propose();
  if ((Shift & modShift) != 0) {
    Dot->Brightness = 0;
  } else {
    Dot->X = Dot->Y = Dot->Brightness = 0;
  }
  if (OnInvalidate) OnInvalidate(this);
  if (OnChange) OnChange(this);
  EndGesture(TGestureKind::Reset, OnChangeEnd);
  Dragging = EditingBrightness = false;
}

bool TColorWheelControl::MouseMove(TModifiers Shift, int32_t X, int32_t Y) {
  // The first move after a press reads the modifiers again, so keys pressed between press and move
  // decide the gesture; with AllowPointsMove off the press's choice stands.
  if (Pressed && AllowPointsMove) {
    Pressed = false;
    Dragging = (Shift & modAlt) == 0;
    EditingBrightness = (Shift & modShift) != 0 && Dragging;
    BrightnessLastY = Y;
  }
  if (EditingBrightness) {
    // A last Y at or below -10000 is replaced by the current Y, so that step adds nothing.
    if (BrightnessLastY <= -10000) BrightnessLastY = Y;
    Propose();
    // Moving up (smaller Y) raises brightness by one per pixel, within -128..128. Example:
    // Brightness 10, last Y 50, Y 40 gives 20.
    Dot->Brightness = static_cast<int32_t>(std::clamp<int64_t>(
        static_cast<int64_t>(Dot->Brightness) + BrightnessLastY - Y, -128, 128));
    BrightnessLastY = Y;
    if (OnChange) OnChange(this);
    return false;
  }
  if (!Dragging) return false;
  const TPoint V = Calibrate(X, Y, false);
  bool ShowHint = false;
  if (ShowValues) {
    Hint = FloatToStrD1(static_cast<float>(V.Y / 327.67));
    ShowHint = true;
  }
  Propose();
  Dot->X = std::min(std::max(V.X, MinX), MaxX);
  // Y is clamped between the smaller and the larger end, so a reversed Y range still bounds it.
  Dot->Y = std::clamp(V.Y, std::min(MinY, MaxY), std::max(MinY, MaxY));
  if (OnChange) OnChange(this);
  return ShowHint;
}

void TColorWheelControl::MouseUp() {
  Pressed = false;
  // A press ended by a double-click reset, or made with Alt, fires nothing here.
  if (!Dragging && !EditingBrightness) return;
  if (OnChangeEnd) OnChangeEnd(this);
  Dragging = EditingBrightness = false;
  if (OnChange) OnChange(this);
}

bool TColorWheelControl::KeyDown(uint16_t Key, TModifiers Shift) {
  if ((Shift & modAlt) != 0) return false;
  const bool Ctrl = CtrlHeld(Shift);
  const int32_t Step = Ctrl || (Shift & modShift) != 0 ? 1 : 10;
  switch (Key) {
    case vk::Left: MoveDotBy(-Step, 0, 0); return true;
    case vk::Up: MoveDotBy(0, Step, 0); return true;
    case vk::Right: MoveDotBy(Step, 0, 0); return true;
    case vk::Down: MoveDotBy(0, -Step, 0); return true;
    // Ctrl with keypad + or - returns false, so the key counts as unused.
    case vk::Add:
      if (Ctrl) return false;
      MoveDotBy(0, 0, Step);
      return true;
    case vk::Subtract:
      if (Ctrl) return false;
      MoveDotBy(0, 0, -Step);
      return true;
    default: return false;
  }
}

void TColorWheelControl::MoveDotBy(int32_t DX, int32_t DY, int32_t DB) {
  // A reversed Y range flips the sign of the vertical step.
  if (MinY > MaxY) DY = -DY;
  auto Limit = [](int64_t V, int32_t Lo, int32_t Hi) {
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(V, Lo), Hi));
  };
  Propose();
  Dot->X = Limit(static_cast<int64_t>(Dot->X) + DX, MinX, MaxX);
  Dot->Y = Limit(static_cast<int64_t>(Dot->Y) + DY, MinY, MaxY);
  Dot->Brightness = Limit(static_cast<int64_t>(Dot->Brightness) + DB, -128, 128);
  if (OnInvalidate) OnInvalidate(this);
  if (OnChangeStep) OnChangeStep(this);
  if (OnChange) OnChange(this);
  EndGesture(TGestureKind::Burst, OnChangeEnd);
}

void TColorWheelControl::Randomize(const std::function<int32_t(int32_t)>& Random) {
  Propose();
  Dot->X = (Random(MaxX - MinX) + MinX) / 2;
  Dot->Y = (Random(MaxY - MinY) + MinY) / 2;
  if (OnInvalidate) OnInvalidate(this);
  if (OnChange) OnChange(this);
  if (OnChangeEnd) OnChangeEnd(this);
}

int32_t TColorWheelControl::DotFillColor() const {
  if (!AllowBrightnessEdit) return Dot->Color;
  // Brightness -128..128 maps to grey 0..255, with 256 clamped to 255. Multiplying by 0x010101
  // copies the level into all three byte channels; Brightness 0 gives 0x808080.
  const int32_t G = std::clamp(Dot->Brightness + 128, 0, 255);
  return G * 0x010101;
}

std::vector<std::pair<TPoint, TPoint>> TColorWheelControl::RulerLines() const {
  std::vector<std::pair<TPoint, TPoint>> L;
  auto Line = [&](int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    L.emplace_back(Calibrate(X1, Y1, true), Calibrate(X2, Y2, true));
  };
  // Lines are built in values and converted with Calibrate, so they follow the current zoom and
  // zero point. With MinY -100 and MaxY 100 the horizontal lines sit at 0, -50 and 50.
  const int32_t RX = MaxX - MinX, RY = MaxY - MinY;
  if (RulerShowCenter) {
    Line(MinX, MinY + RY / 2, MaxX, MinY + RY / 2);
    Line(MinX + RX / 2, MinY, MinX + RX / 2, MaxY);
    Line(MinX, MinY + RY / 4, MaxX, MinY + RY / 4);
    Line(MinX + RX / 4, MinY, MinX + RX / 4, MaxY);
    Line(MinX, MinY + (3 * MaxY - 3 * MinY) / 4, MaxX, MinY + (3 * MaxY - 3 * MinY) / 4);
    Line(MinX + (3 * MaxX - 3 * MinX) / 4, MinY, MinX + (3 * MaxX - 3 * MinX) / 4, MaxY);
  }
  if (RulerShowDiagonal) {
    Line(MinX, MinY, MaxX, MaxY);
    Line(MaxX, MinY, MinX, MaxY);
  }
  return L;
}

// ---------------------------------------------------------------------------
// TMultiRangeControl

TMultiRangeControl::TMultiRangeControl(std::string Name, int32_t Count)
    : TController(std::move(Name)) {
  // The seed positions go through the constrained write while the bar is unbound, so they land in
  // FOwn. With a count of 1 the second call is clamped to index 0, which leaves the only dot at
  // 100.
  SetDotCount(Count);
  SetDotPosition(0, 0);
  SetDotPosition(1, 100);
}

TMultiRangeControl::~TMultiRangeControl() {
  if (FArrayParameter != nullptr) FArrayParameter->OnChange.Remove(this);
}

void TMultiRangeControl::ConnectToParameter(TControlledParameterIntegerArray* P) {
  // A too-short array is refused without a report, which leaves the bar unbound.
  if (P == nullptr || static_cast<int32_t>(P->Values.size()) < DotCount) return;
  FArrayParameter = P;
  P->OnChange.Add(this, [this](const void*) {
    // An outside change drops the proposal, so At reads the array again.
    FProposed = false;
    if (OnInvalidate) OnInvalidate(this);
    if (OnChange) OnChange(this);
  });
}

int32_t TMultiRangeControl::UsableDots() const {
  if (FArrayParameter == nullptr) return DotCount;
  // Example: DotCount 4 bound to an array that a load shortened to 3 gives 3.
  return std::min(DotCount, static_cast<int32_t>(std::min<size_t>(FArrayParameter->Values.size(), MaxDots)));
}

int32_t& TMultiRangeControl::At(int32_t Index) const {
  // The array is used only while bound and not proposing. The returned reference lets callers
  // assign through it.
  if (FArrayParameter != nullptr && !FProposed) return FArrayParameter->Values[static_cast<size_t>(Index)];
  return FOwn[static_cast<size_t>(Index)];
}

int32_t TMultiRangeControl::GetDotPosition(int32_t Index) const {
  const int32_t N = UsableDots();
  // An index out of range is clamped to the last usable dot; with no usable dot, Min is returned.
  return N > 0 ? At(std::clamp(Index, 0, N - 1)) : Min;
}

void TMultiRangeControl::SetDotPosition(int32_t Index, int32_t Value) {
  // Never past the end of a bound array that a load made shorter.
  const int32_t N = UsableDots();
  if (N <= 0) return;
  Index = std::clamp(Index, 0, N - 1);
  // Each dot leaves room for the dots on either side at one step apart. Example: Min 0, Max 100, N
  // 3 and Index 1 limit Value to 1..99.
  int64_t V = std::max<int64_t>(Value, static_cast<int64_t>(Min) + Index);
  V = std::min<int64_t>(V, static_cast<int64_t>(Max) - N + Index + 1);
  Value = static_cast<int32_t>(V);
  if (At(Index) == Value) return;
  // The first change of a bound bar that is not loading and that ProposesNow allows copies all
  // usable dots into FOwn, and At then writes there. Otherwise the array is written directly.
  if (!FProposed && FArrayParameter != nullptr && !Loading && ProposesNow()) {
    for (int32_t I = 0; I < N; ++I) FOwn[static_cast<size_t>(I)] = At(I);
    FProposed = true;
  }
  At(Index) = Value;
  // Neighbours are pushed so the dots stay strictly increasing. Example: dots 10, 20, 30 with dot
  // 1 set to 35 turn dot 2 into 36.
  for (int32_t I = Index - 1; I >= 0; --I)
    if (At(I) >= Value) At(I) = Value - 1;
  for (int32_t I = Index + 1; I < N; ++I)
    if (At(I) <= Value) At(I) = Value + 1;
  if (!Loading && OnChange) OnChange(this);
}

bool TMultiRangeControl::WriteProposal(TControlledParameter& Target) {
  if (!FProposed) return false;
  FProposed = false;
  if (auto* A = dynamic_cast<TControlledParameterIntegerArray*>(&Target)) {
    // Only as many values as both the usable dots and the target hold are copied. A target of
    // another class gets nothing, but the proposal still ends and true is returned.
    const int32_t N = std::min(UsableDots(), static_cast<int32_t>(A->Values.size()));
    for (int32_t I = 0; I < N; ++I) A->Values[static_cast<size_t>(I)] = FOwn[static_cast<size_t>(I)];
  }
  return true;
}

float TMultiRangeControl::GetDotPositionS(int32_t Index) const {
  if (Max <= Min) return 0;
  return static_cast<float>(NormalizedInRange(GetDotPosition(Index), Min, Max));
}

bool TMultiRangeControl::PositionOfS(float Value, int32_t& P) const {
  // Reverse mirrors the normalised value before it is converted to a position.
  return PositionInRange(Reverse ? 1.0 - Value : Value, Min, Max, P);
}

void TMultiRangeControl::SetDotPositionS(int32_t Index, float Value) {
  int32_t P = 0;
  // Dropped while GetIsolate is set or when the value has no position. Otherwise this is the
  // constrained write, with its pushing, proposal and events.
  if (!GetIsolate() && PositionOfS(Value, P)) SetDotPosition(Index, P);
}

void TMultiRangeControl::SetDotPositionSSilent(int32_t Index, float Value) {
  int32_t P = 0;
  const int32_t N = UsableDots();
  if (N <= 0 || GetIsolate() || !PositionOfS(Value, P)) return;
  // This write skips neighbour pushing, the proposal and OnChange. It stores P clamped to the
  // range wherever At points, and only asks for a repaint.
  At(std::clamp(Index, 0, N - 1)) = std::clamp(P, Min, std::max(Min, Max));
  if (OnInvalidate) OnInvalidate(this);
}

void TMultiRangeControl::SetDotCount(int32_t Value) {
  DotCount = std::clamp(Value, 1, MaxDots);
  ControllersCount = DotCount;
}

float TMultiRangeControl::GetControllerValueS() const {
  // Reports dot 0 only, mirrored when Reverse is set; GetDotPositionS does not mirror.
  if (Max == Min) return 0;
  const float V = static_cast<float>(NormalizedInRange(GetDotPosition(0), Min, Max));
  return Reverse ? 1.0f - V : V;
}

float TMultiRangeControl::GetSubControllerValueS(int32_t Index) const {
  return GetDotPositionS(std::clamp(Index, 0, ControllersCount - 1));
}

void TMultiRangeControl::SetSubControllerValueS(int32_t Index, float Value) {
  SetDotPositionS(std::clamp(Index, 0, ControllersCount - 1), Value);
}

void TMultiRangeControl::SetMin(int32_t Value) {
  Min = Value;
  // Raising Min above Max lifts Max to it, and SetMax then finds the ends in order. The dots are
  // clamped one by one, with no pushing and no events.
  if (Max < Min) SetMax(Min);
  for (int32_t I = 0; I < UsableDots(); ++I) At(I) = std::max(At(I), Min);
}

void TMultiRangeControl::SetMax(int32_t Value) {
  Max = Value;
  if (Max < Min) SetMin(Max);
  for (int32_t I = 0; I < UsableDots(); ++I) At(I) = std::min(At(I), Max);
}

void TMultiRangeControl::UpdateThumbSize(int32_t Index, TRect& Thumb, TRect& Rail) {
  const int32_t Picture = Vertical ? ThumbPictureHeight : ThumbPictureWidth;
  // A thumb picture sets ThumbSize to its extent along the bar.
  if (ThumbPictureWidth > 0 && ThumbPictureHeight > 0) ThumbSize = Picture;
  const int64_t Range = static_cast<int64_t>(Max) - Min;
  const int64_t Pos = static_cast<int64_t>(GetDotPosition(Index)) - Min;
  int64_t X = 0, Y = 0;
  // Vertically, the track length reserves room for every thumb, but a dot's offset adds no thumb
  // heights for lower indexes.
  if (Vertical) {
    ThumbWidth = Width;
    ThumbHeight = ThumbSize;
    TrackLength = Height - ThumbHeight * DotCount - ShadowSize;
    Y = Range == 0 ? 0 : Pos * TrackLength / Range;
  } else {
    ThumbHeight = Height - 1;
    ThumbWidth = ThumbSize;
    // A stretched horizontal thumb grows to span ThumbArea units of the range in pixels, never
    // less than ThumbSize.
    if (Stretched && Range != 0)
      ThumbWidth = static_cast<int32_t>(
          std::max<int64_t>(ThumbWidth, static_cast<int64_t>(Width) * ThumbArea / Range));
    TrackLength = Width - 1 - ThumbWidth * DotCount;
    // Horizontal thumbs sit side by side. Example: Width 201, ThumbWidth 32 and DotCount 2 give
    // TrackLength 136, and dot 1 at 50 of 0..100 lands at 68 + 32 = 100.
    X = (Range == 0 ? 0 : Pos * TrackLength / Range) + static_cast<int64_t>(Index) * ThumbWidth;
  }
  Thumb = {static_cast<int32_t>(X), static_cast<int32_t>(Y), static_cast<int32_t>(X) + ThumbWidth,
           static_cast<int32_t>(Y) + ThumbHeight};
  Rail = {0, 0, Width, Height};
}

int32_t TMultiRangeControl::FindThumbAt(int32_t X) {
  int32_t Found = -1;
  TRect Thumb, Rail;
  for (int32_t I = 0; I < UsableDots(); ++I) {
    UpdateThumbSize(I, Thumb, Rail);
    const int64_t Centre = static_cast<int64_t>(Thumb.Left) + ThumbSize / 2;
    // The last hit is kept, so where thumbs overlap the higher dot is picked.
    if (std::llabs(Centre - X) < ThumbSize / 2 + 2) Found = I;
  }
  return Found;
}

bool TMultiRangeControl::MouseDown(TPressButton Button, TModifiers Shift, int32_t X, int32_t Y) {
  if ((Shift & modDouble) != 0) return false;
  PickedDot = FindThumbAt(X);
  if (PickedDot < 0) return false;
  if (CtrlHeld(Shift)) {
    // A Ctrl-click moves the dot to its evenly spaced slot: Min 0, Max 100 and 3 dots send dot 1
    // to 50. A single dot is sent to 0, then constrained.
    SetDotPosition(PickedDot, DotCount == 1 ? 0
                                            : static_cast<int32_t>(Min + (static_cast<int64_t>(Max) - Min) *
                                                                             PickedDot / (DotCount - 1)));
    return false;
  }
  if (Button != TPressButton::Left && Button != TPressButton::Middle) return false;
  FineDrag = (Shift & modShift) != 0;
  if (Max == Min) return false;
  TRect Thumb, Rail;
  UpdateThumbSize(PickedDot, Thumb, Rail);
  // Dragging starts only when the press falls within the thumb plus one pixel. GrabOffset keeps
  // the grab point under the cursor; for a fine drag it holds the start coordinate.
  if (X >= Thumb.Left - 1 && X < Thumb.Right + 1 && Y >= Thumb.Top - 1 && Y < Thumb.Bottom + 1) {
    const int32_t M = Vertical ? Y : X;
    GrabOffset = FineDrag ? M : M - (Vertical ? Thumb.Top : Thumb.Left);
    Dragging = true;
    StartPosition = GetDotPosition(PickedDot);
  }
  const bool ShowHint = Dragging && HintShowOnPress;
  if (ShowHint && OnControllerChange)
    OnControllerChange(this, GetControllerNumber(), static_cast<float>(GetControllerValue()));
  if (OnChangeStart) OnChangeStart(nullptr);
  return ShowHint;
}

void TMultiRangeControl::MouseMove(int32_t X, int32_t Y) {
  if (!Dragging || PickedDot < 0) return;
  TRect Thumb, Rail;
  UpdateThumbSize(PickedDot, Thumb, Rail);
  // A track with no room ignores moves, so the divisions below never divide by zero.
  if (TrackLength <= 0) return;
  const int64_t Range = static_cast<int64_t>(Max) - Min;
  int64_t P;
  // A fine drag moves a tenth as fast from the start position. Example: range 100, track 200 and a
  // span of 40 pixels give 40 * 100 / 200 / 10 = 2 units.
  if (Vertical)
    P = Min + PixelSpan(static_cast<int64_t>(Y) - GrabOffset - Rail.Top) * Range / TrackLength;
  else if (FineDrag)
    P = StartPosition + (PixelSpan(static_cast<int64_t>(X) - GrabOffset - Rail.Left) * Range / TrackLength) / 10;
  else
    P = Min + PixelSpan(static_cast<int64_t>(X) - static_cast<int64_t>(PickedDot) * ThumbWidth - GrabOffset -
                        Rail.Left) *
                  Range / TrackLength;
  // The 64-bit result is clamped to int32, then constrained by SetDotPosition, which pushes
  // neighbours and may start a proposal.
  SetDotPosition(PickedDot, static_cast<int32_t>(std::clamp<int64_t>(P, INT32_MIN, INT32_MAX)));
}

void TMultiRangeControl::MouseUp() {
  // Fires on every release, even one that never dragged.
  if (OnChangeEnd) OnChangeEnd(this);
  Dragging = false;
}

}  // namespace kromel
