/*
 * Turns an integer Position inside Min..Max into a thumb on a rail with two step buttons, and
 * turns presses, drags, the wheel and keys back into position changes; the captioned form keeps a
 * caption, this bar, a label box, an edit field and a value label in step. CalcLayout stores the
 * thumb and button sizes in members, and MouseDown and MouseMove then read them. The captioned
 * control links the bar and the label box through their change events, and LockCount guards each
 * update so a change made by one side is not echoed back. Typed text goes through EditChange, and
 * EditKeyDown or EditDone ends the editing.
 */
#include "controls/scroll_bar_controls.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/number_format.h"

namespace kromel {

// ---------------------------------------------------------------------------
// TScrollBarControl

TScrollBarControl::TScrollBarControl(std::string Name, std::string Caption)
    : TController(std::move(Name), std::move(Caption)) {}

void TScrollBarControl::SetPosition(int32_t Value) {
  // When Max is below Min, the position is pinned to Min.
  Value = std::clamp(Value, Min, std::max(Min, Max));
  if (Value == Position) return;
  Position = Value;
  if (OnInvalidate) OnInvalidate(this);
  // This setter writes the normalised value to the parameter and notifies unless loading; the
  // silent setter below only repaints.
  WriteParameterSingle(GetControllerValueS());
  if (!Loading && OnChange) OnChange(this);
}

void TScrollBarControl::SetPositionSilent(int32_t Value) {
  Value = std::clamp(Value, Min, std::max(Min, Max));
  if (Value == Position) return;
  Position = Value;
  if (OnInvalidate) OnInvalidate(this);
}

void TScrollBarControl::SetMin(int32_t Value) {
  Min = Value;
  // SetMin and SetMax drag each other along and then pull the position inside the range. The
  // nested call finds the range in order and goes no further.
  if (Max < Value) SetMax(Value);
  if (Position < Min) SetPosition(Min);
}

void TScrollBarControl::SetMax(int32_t Value) {
  Max = Value;
  if (Value < Min) SetMin(Value);
  if (Position > Max) SetPosition(Max);
}

float TScrollBarControl::GetControllerValueS() const {
  if (Min == Max) return 0;
  const float V = static_cast<float>(NormalizedInRange(Position, Min, Max));
  // Reverse flips the scale: Position 25 in 0..100 gives 0.25, or 0.75 when reversed.
  return Reverse ? 1.0f - V : V;
}

bool TScrollBarControl::PositionOfS(float X, int32_t& P) const {
  // Out-of-range values end at the ends, as SetPosition limits them.
  return PositionInRange(Reverse ? 1.0 - X : X, Min, Max, P);
}

void TScrollBarControl::SetSPosition(float X) {
  int32_t P = 0;
  if (!GetIsolate() && PositionOfS(X, P)) SetPosition(P);
}

void TScrollBarControl::SetSPositionSilent(float X) {
  int32_t P = 0;
  if (!GetIsolate() && PositionOfS(X, P)) SetPositionSilent(P);
}

void TScrollBarControl::SetControllerValueS(float X) {
  // While the parameter is locked nothing happens, not even OnChange. An isolated control still
  // fires OnChange without moving.
  if (ParameterLock > 0) return;
  if (!GetIsolate()) SetSPosition(X);
  if (OnChange) OnChange(this);
}

void TScrollBarControl::SetControllerValueSSilent(float X) {
  if (!GetIsolate()) SetSPositionSilent(X);
}

void TScrollBarControl::SetPosition64(int64_t Value) {
  // Clamping in 64 bits first keeps the cast to 32 bits in range.
  SetPosition(static_cast<int32_t>(std::clamp<int64_t>(Value, Min, std::max(Min, Max))));
}

TScrollBarLayout TScrollBarControl::CalcLayout() {
  TScrollBarLayout L;
  ThumbSize = Vertical ? ThumbPictureHeight : ThumbPictureWidth;
  const int32_t B = HasButtons ? ButtonsSize : 0;
  const int64_t Range = static_cast<int64_t>(Max) - Min;
  const int64_t Pos = static_cast<int64_t>(Position) - Min;
  if (Vertical) {
    ThumbWidth = Width;
    ThumbHeight = ThumbSize;
    ButtonWidth = Width;
    ButtonHeight = B;
    // The thumb travels the height minus both buttons, the thumb and the shadow. With Height 200,
    // buttons 16, thumb 20 and shadow 4 that leaves 144, so Position 50 of 0..100 puts the top at
    // 72 + 16 = 88.
    const int64_t Travel = static_cast<int64_t>(Height) - 2 * ButtonHeight - ThumbHeight - ShadowSize;
    const int32_t Top =
        Range == 0 ? ButtonHeight : static_cast<int32_t>(Pos * Travel / Range + ButtonHeight);
    L.Thumb = {0, Top, ThumbWidth, Top + ThumbHeight};
    L.Button1 = {0, 0, ButtonWidth, ButtonHeight};
    L.Button2 = {0, Height - ButtonHeight, ButtonWidth, Height};
    L.Rail = {0, L.Button1.Bottom, ButtonWidth, L.Button2.Top};
  } else {
    ThumbHeight = Height;
    ThumbWidth = ThumbSize;
    ButtonHeight = Height;
    ButtonWidth = B;
    // A stretched thumb over an empty range keeps its picture's width.
    if (Stretched && Range != 0)
      ThumbWidth = static_cast<int32_t>(std::max<int64_t>(
          ThumbWidth, static_cast<int64_t>(ThumbArea) * (Width - 2 * ButtonWidth) / Range));
    const int64_t Travel = static_cast<int64_t>(Width) - 2 * ButtonWidth - ThumbWidth;
    const int32_t Left =
        Range == 0 ? ButtonWidth : static_cast<int32_t>(Pos * Travel / Range + ButtonWidth);
    L.Thumb = {Left, 0, Left + ThumbWidth, ThumbHeight};
    L.Button1 = {0, 0, ButtonWidth, ButtonHeight};
    L.Button2 = {Width - ButtonWidth, 0, Width, ButtonHeight};
    L.Rail = {L.Button1.Right, 0, L.Button2.Left, ButtonHeight};
  }
  return L;
}

bool TScrollBarControl::MouseDown(TPressButton Button, TModifiers Shift, int32_t X, int32_t Y) {
  // The press that belongs to a double click is left to DblClick.
  if ((Shift & modDouble) != 0) return false;
  if (CtrlHeld(Shift)) {
    SetDisplayPosition(DefaultValue);
    return false;
  }
  if (Button != TPressButton::Left && Button != TPressButton::Middle) return false;
  // FineDrag is read before the empty-range check, so it is set even when nothing can move.
  FineDrag = (Shift & modShift) != 0;
  if (Min == Max) return false;
  const TScrollBarLayout L = CalcLayout();
  const int64_t Range = static_cast<int64_t>(Max) - Min;
  const int64_t Pos = static_cast<int64_t>(Position) - Min;
  // The thumb's leading edge, computed from the sizes CalcLayout just stored, bounds the page-step
  // zones.
  const int64_t P =
      Vertical ? Pos * (static_cast<int64_t>(Height) - 2 * ButtonHeight - ThumbHeight) / Range + ButtonHeight
               : Pos * (static_cast<int64_t>(Width) - 2 * ButtonWidth - ThumbWidth) / Range + ButtonWidth;
  const TRect& T = L.Thumb;
  // The thumb is hit with one pixel of slack. A fine drag remembers the pointer coordinate itself;
  // a normal drag remembers its offset into the thumb.
  if (X >= T.Left - 1 && X < T.Right + 1 && Y >= T.Top - 1 && Y < T.Bottom + 1) {
    const int32_t M = Vertical ? Y : X;
    DragOffset = FineDrag ? M : M - (Vertical ? T.Top : T.Left);
    Dragging = true;
    DragStartPosition = Position;
  }
  const bool ShowHint = Dragging && HintShowOnPress;
  if (ShowHint && OnControllerChange)
    OnControllerChange(this, GetControllerNumber(), static_cast<float>(GetControllerValue()));
  if (Vertical) {
    // A press in the rail before the thumb pages back, and a press after it pages forward.
    if (ButtonHeight < Y && Y < P)
      SetPosition64(static_cast<int64_t>(Position) - LargeChange);
    else if (P + ThumbHeight < Y && Y < Height - ButtonHeight)
      SetPosition64(static_cast<int64_t>(Position) + LargeChange);
  } else {
    if (ButtonWidth < X && X < P)
      SetPosition64(static_cast<int64_t>(Position) - LargeChange);
    else if (P + ThumbWidth < X && X < Width - ButtonWidth)
      SetPosition64(static_cast<int64_t>(Position) + LargeChange);
  }
  // The buttons' rectangles include their right and bottom edges; a bar
  // without buttons has none to press.
  auto InButton = [&](const TRect& R) {
    return HasButtons && X >= R.Left && X <= R.Right && Y >= R.Top && Y <= R.Bottom;
  };
  if (InButton(L.Button1)) {
    SetPosition64(static_cast<int64_t>(Position) - SmallChange);
    Button1Down = true;
  } else if (InButton(L.Button2)) {
    SetPosition64(static_cast<int64_t>(Position) + SmallChange);
    Button2Down = true;
  }
  if (OnChangeStart) OnChangeStart(nullptr);
  // True when the press reported the value for the hint.
  return ShowHint;
}

void TScrollBarControl::MouseMove(int32_t X, int32_t Y) {
  if (!Dragging) return;
  const TScrollBarLayout L = CalcLayout();
  const int64_t Span = Vertical ? static_cast<int64_t>(L.Rail.Bottom - L.Rail.Top) - ThumbHeight
                                : static_cast<int64_t>(L.Rail.Right - L.Rail.Left) - ThumbWidth;
  // A thumb as long as the rail has no room to move.
  if (Span <= 0) return;
  const int64_t M = Vertical ? Y : X;
  const int64_t Range = static_cast<int64_t>(Max) - Min;
  if (FineDrag)
    SetPosition64(DragStartPosition + (Range * PixelSpan(M - DragOffset) / Span) / 10);
  else
    SetPosition64(Min + Range * PixelSpan(M - DragOffset - (Vertical ? L.Rail.Top : L.Rail.Left)) / Span);
}

void TScrollBarControl::MouseUp() {
  Button1Down = Button2Down = false;
  // OnChangeEnd runs while Dragging is still set.
  if (OnChangeEnd) OnChangeEnd(this);
  Dragging = false;
}

void TScrollBarControl::MouseWheel(int32_t Delta) {
  const int64_t Steps = Wheel.Add(Delta);
  if (Steps == 0) return;
  const int32_t Before = Position;
  // Each wheel step moves one unit, in the opposite direction when Reverse is set.
  SetPosition64(static_cast<int64_t>(Position) + (Reverse ? -Steps : Steps));
  if (Position != Before) EndGesture(TGestureKind::Burst, OnChangeEnd);
}

bool TScrollBarControl::KeyStep(int32_t Step) {
  const int32_t Before = Position;
  // Steps apply to the displayed position, and a step that moves nothing closes no gesture.
  SetDisplayPosition(GetDisplayPosition() + Step);
  if (Position != Before) EndGesture(TGestureKind::Burst, OnChangeEnd);
  return Position != Before;
}

bool TScrollBarControl::DblClick() {
  if (PopupEditorEnable) return true;
  // A double click toggles between the two defaults; with the popup editor enabled, it only
  // returns true.
  SetDisplayPosition(GetDisplayPosition() == DefaultValue ? DefaultValue2 : DefaultValue);
  // One step with the double-click's first click; the release that
  // follows finds nothing more to record.
  EndGesture(TGestureKind::Reset, OnChangeEnd);
  return false;
}

int32_t TScrollBarControl::ThumbImageIndex(int32_t Count) {
  if (Count <= 0) return -1;
  // With Count 5 and a value of 0.6, nearbyint(2.4) picks frame 2; a Count of zero or less gives
  // -1.
  return static_cast<int32_t>(std::nearbyint(GetControllerValueS() * static_cast<float>(Count - 1)));
}

// ---------------------------------------------------------------------------
// TCaptionedScrollBarControl

TCaptionedLayout CaptionedBarLayout(int32_t W, int32_t H, int32_t LabelBoxWidth, int32_t EditWidth,
                                    int32_t Max, bool FromSetBounds) {
  TCaptionedLayout L;
  // Given widths take precedence. Otherwise the caption is 85 wide when W is over 250 and 75
  // otherwise, and the edit is 50 for a Max of 10000 or more and 35 otherwise. W 300 and Max 100
  // leave a 180-pixel bar and put the edit at 265.
  L.CaptionWidth = LabelBoxWidth > 0 ? LabelBoxWidth : W > 250 ? 85 : 75;
  L.Caption = {0, 0, L.CaptionWidth, H};
  L.EditWidthInUse = EditWidth > 0 ? EditWidth : Max >= 10000 ? 50 : 35;
  const int32_t B = std::max(W - L.CaptionWidth - L.EditWidthInUse, 2);
  // The bar is shown only when it is wider than 10, and its width never drops below 2.
  L.BarVisible = B > 10;
  L.Bar = {L.CaptionWidth, 0, B, H};
  const int32_t Right = W - L.EditWidthInUse;
  // When placed from SetBounds, the edit sits 3 pixels higher and is 6 pixels wider.
  L.Edit = FromSetBounds ? TBounds{Right, -3, L.EditWidthInUse + 6, H} : TBounds{Right, 0, L.EditWidthInUse, H};
  L.ValueLabel = {Right, 0, std::max(L.EditWidthInUse - 1, 0), H};
  return L;
}

int32_t TCaptionedScrollBarControl::CaptionBoxWidth(int32_t W) const {
  // Zero means the usual width, which is how CaptionedBarLayout reads it. A set width, or caption
  // text with no width, returns LabelBoxWidth unchanged.
  if (LabelBoxWidth > 0 || CaptionTextWidth <= 0) return LabelBoxWidth;
  const int32_t Usual = W > 250 ? 85 : 75, Need = CaptionTextWidth + 4;
  if (Need <= Usual) return 0;
  const int32_t Edit = EditWidth > 0 ? EditWidth : ScrollBar.Max >= 10000 ? 50 : 35;
  // A longer caption widens the box but leaves room for the edit and 60 pixels: W 300, text 120
  // and an edit of 35 give max(85, min(124, 205)) = 124.
  return std::max(Usual, std::min(Need, W - Edit - 60));
}

TCaptionedScrollBarControl::TCaptionedScrollBarControl(std::string Name, std::string Caption)
    : TController(std::move(Name), std::move(Caption)) {
  CaptionBox.ChangeDirection = cdHorizontal;
  CaptionBox.Max = 100;
  ScrollBar.PopupEditorEnable = false;
  ScrollBar.OnChange = [this](void*) { ScrollBarChange(); };
  ScrollBar.OnChangeEnd = [this](void*) {
    // The gesture kind recorded by the bar ends the gesture, and that kind is reset to Drag.
    // Changes made under the lock end no gesture.
    if (LockCount == 0) EndGesture(std::exchange(ScrollBar.Gesture, TGestureKind::Drag), OnChangeEnd);
  };
  CaptionBox.OnChange = [this](void*) { LabelBoxChange(); };
  CaptionBox.OnChangeEnd = [this](void*) { LabelBoxChangeEnd(); };
  RefreshTexts();
}

TCaptionedScrollBarControl::~TCaptionedScrollBarControl() {
  ScrollBar.OnChange = nullptr;
  ScrollBar.OnChangeEnd = nullptr;
  CaptionBox.OnChange = nullptr;
  CaptionBox.OnChangeEnd = nullptr;
}

void TCaptionedScrollBarControl::RefreshTexts() {
  EditText = FormatScaledValue();
  ValueLabelText = EditText + UnitsStr;
  if (OnTextChanged) OnTextChanged(this);
}

void TCaptionedScrollBarControl::UpdateText() {
  ++LockCount;
  // The lock keeps the label box's change handler from writing back to the bar.
  CaptionBox.SetValue(ScrollBar.GetDisplayPosition());
  RefreshTexts();
  --LockCount;
}

void TCaptionedScrollBarControl::ScrollBarChange() {
  if (LockCount > 0) return;
  UpdateText();
  if (!Loading) {
    ++LockCount;
    // The lock keeps the bar events raised by the controller write from re-entering here.
    SetControllerValueS(GetSPosition());
    if (OnChange) OnChange(this);
    --LockCount;
  }
  ValueChanged = true;
}

void TCaptionedScrollBarControl::LabelBoxChange() {
  if (LockCount > 0) return;
  // The bar's own change handler stays quiet: one OnChange per step.
  ++LockCount;
  RefreshTexts();
  ScrollBar.SetDisplayPosition(CaptionBox.Value);
  SetControllerValueS(GetSPosition());
  --LockCount;
  if (!Loading && OnChange) OnChange(this);
}

void TCaptionedScrollBarControl::LabelBoxChangeEnd() {
  ValueChanged = false;
  if (LockCount == 0) EndGesture(std::exchange(CaptionBox.Gesture, TGestureKind::Drag), OnChangeEnd);
}

void TCaptionedScrollBarControl::SetMin(int32_t Value) {
  CaptionBox.SetMin(Value);
  ScrollBar.SetMin(Value);
}

void TCaptionedScrollBarControl::SetMax(int32_t Value) {
  ScrollBar.SetMax(Value);
  CaptionBox.SetMax(Value);
}

void TCaptionedScrollBarControl::SetValueSilent(int32_t Value) {
  ScrollBar.SetDisplayPositionSilent(Value);
  UpdateText();
}

void TCaptionedScrollBarControl::SetSPositionSilent(float X) {
  ScrollBar.SetSPositionSilent(X);
  UpdateText();
}

std::string TCaptionedScrollBarControl::FormatScaledValue() const {
  const int32_t V = CaptionBox.Value;
  const float S = ValueScale;
  // A scale of 1 or more shows the raw value. Smaller scales get 1, 2 or 4 decimals, and the
  // 0.00999 bound lets 0.01 stored as a float count as 0.01. Value 125 at scale 0.1 shows 12.5.
  if (S >= 1) return std::to_string(V);
  const float X = static_cast<float>(V) * S;
  if (S >= 0.1f) return FloatToStrD1(X);
  if (S >= 0.00999f) return FloatToStrD2(X);
  return FloatToStrD4(X);
}

double ShownValuePosition(double Shown, float Scale) {
  const double S = Scale;
  const double Inverse = std::nearbyint(1.0 / S);
  // A scale that is the reciprocal of a whole number multiplies instead of dividing, which avoids
  // float error: 0.1f has inverse 10, so 12.5 becomes 125. A scale of 0.3 divides instead: 1.5 /
  // 0.3 = 5.
  if (Inverse >= 1 && std::fabs(Inverse * S - 1.0) < 1e-6) return std::nearbyint(Shown * Inverse);
  return std::nearbyint(Shown / S);
}

void TCaptionedScrollBarControl::SetValueScale(float S) {
  ValueScale = S;
  ++LockCount;
  RefreshTexts();
  // Under the lock, moving the bar to the label box's value does not echo back into the texts.
  ScrollBar.SetDisplayPosition(CaptionBox.Value);
  --LockCount;
}

void TCaptionedScrollBarControl::SetUnitsStr(const std::string& Text) {
  UnitsStr = Text;
  UpdateText();
}

void TCaptionedScrollBarControl::SetChangeSpeed(int32_t V) {
  ChangeSpeed = V;
  CaptionBox.ChangeSpeed = V;
}

void TCaptionedScrollBarControl::ValueLabelClick() {
  Editing = true;
  // The value is saved so that Escape can restore it.
  SavedValue = GetValue();
}

void TCaptionedScrollBarControl::EditChange(const std::string& Text) {
  EditText = Text;
  double T = 0;
  // Text that does not parse leaves the bar as it was, and the label box then follows the bar.
  const bool Valid = TPopupEditModel::ParseNumber(TPopupEditModel::NormalizeText(Text), T);
  ++LockCount;
  if (Valid) {
    const double P = ShownValuePosition(T, ValueScale);
    if (std::isfinite(P))
      ScrollBar.SetDisplayPosition(static_cast<int32_t>(std::clamp(P, -2147483648.0, 2147483647.0)));
  }
  CaptionBox.SetValue(ScrollBar.GetDisplayPosition());
  // The typed text stays in EditText; only the value label is reformatted.
  ValueLabelText = FormatScaledValue() + UnitsStr;
  if (OnTextChanged) OnTextChanged(this);
  ValueChanged = true;
  SetControllerValueS(GetSPosition());
  --LockCount;
  if (!Loading && OnChange) OnChange(this);
}

bool TCaptionedScrollBarControl::EditKeyDown(uint16_t Key, TModifiers Shift) {
  if (Key == vk::Return || Key == vk::Tab) {
    EditDone();
    return true;
  }
  if (Key == vk::Escape) {
    SetValue(SavedValue);
    EditDone();
    return true;
  }
  // Up and Down move the raw position by 1, or by 10 with Ctrl; other keys are not handled.
  const int64_t Step = CtrlHeld(Shift) ? 10 : 1;
  int64_t P = ScrollBar.Position;
  if (Key == vk::Down)
    P -= Step;
  else if (Key == vk::Up)
    P += Step;
  else
    return false;
  ScrollBar.SetPosition(static_cast<int32_t>(
      std::clamp<int64_t>(P, ScrollBar.Min, std::max(ScrollBar.Min, ScrollBar.Max))));
  return true;
}

void TCaptionedScrollBarControl::EditDone() {
  Editing = false;
  ValueLabelText = FormatScaledValue() + UnitsStr;
  EditText = ValueLabelText;
  if (OnTextChanged) OnTextChanged(this);
  // Under the lock the texts update, but no end of change is reported.
  if (LockCount > 0) return;
  if (ValueChanged && OnChangeEnd) OnChangeEnd(this);
  ValueChanged = false;
}

void TCaptionedScrollBarControl::SetDefaultValue(int32_t Value) {
  DefaultValue = Value;
  ScrollBar.SetDefaultValue(Value);
  CaptionBox.SetDefaultValue(Value);
}

void TCaptionedScrollBarControl::SetDefaultValue2(int32_t Value) {
  TController::SetDefaultValue2(Value);
  ScrollBar.SetDefaultValue2(Value);
  CaptionBox.SetDefaultValue2(Value);
}

void TCaptionedScrollBarControl::SetControllerValue(int32_t Value) {
  ScrollBar.SetControllerValue(Value);
  TController::SetControllerValue(Value);
}

bool TCaptionedScrollBarControl::WriteProposal(TControlledParameter& Target) {
  ++LockCount;
  // The lock keeps the bar and label box events caused by writing the proposal from running this
  // control's handlers.
  const bool Written = TController::WriteProposal(Target);
  --LockCount;
  return Written;
}

void TCaptionedScrollBarControl::SetControllerValueS(float X) {
  TController::SetControllerValueS(X);
  // Under a caller's lock, ScrollBarChange ignores the bar's change that follows from this call.
  ScrollBar.SetControllerValueS(X);
}

}  // namespace kromel
