/*
 * Implements the label box's pointer and key handling on the ranged base, plus the pop-up edit's
 * text parsing. MouseDown fixes a DragOrigin on the axis that ChangeDirection picks. DragTo maps
 * later coordinates through that origin at DragSpeed pixels per full range. MouseUp ends the
 * change only if the value changed and the pointer moved on that axis. TPopupEditModel passes text
 * through NormalizeText and ParseNumber, then WParamOf.
 */
#include "controls/label_box.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "foundation/number_format.h"

namespace kromel {

TLabelBoxControl::TLabelBoxControl(std::string Name, std::string Caption)
    : TRangedValueControl(std::move(Name), std::move(Caption)) {}

double TLabelBoxControl::DragSpeed() const {
  // ChangeSpeed 2 gives 2000 pixels over the whole range, or 20000 while Shift was held at the
  // press.
  return (FineDrag ? 10000.0 : 1000.0) * ChangeSpeed;
}

bool TLabelBoxControl::MouseDown(TPressButton Button, TModifiers Shift, int32_t X, int32_t Y) {
  // The right button resets to DefaultValue and closes the change at once, whether or not the
  // value moved.
  if (Button == TPressButton::Right) {
    SetValue(DefaultValue);
    if (OnChangeEnd) OnChangeEnd(this);
    return false;
  }
  if (Button != TPressButton::Left) return false;
  bool ShowHint = false;
  if (Locked || HintShowOnPress) {
    ReportValue();
    if (OnChange) OnChange(this);
    ShowHint = true;
    if (Locked) return true;
  }
  // The press that belongs to a double-click starts no drag; DblClick handles it.
  if ((Shift & modDouble) != 0) return ShowHint;
  Dragging = true;
  Moved = false;
  FineDrag = (Shift & modShift) != 0;
  const double Travel = std::nearbyint(static_cast<float>(DragSpeed()) * GetNormalizedValue());
  // Travel is clamped before the integer cast, and the origin is clamped again to int32, so a
  // large ChangeSpeed cannot overflow either.
  const int64_t T = static_cast<int64_t>(std::clamp(Travel, -1.0e12, 1.0e12));
  const auto Origin = [](int64_t V) { return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); };
  switch (ChangeDirection) {
    case cdVertical: DragOrigin = Origin(-int64_t(Y) - T); break;
    // Horizontal example: speed 1000, value 0.5 and X = 10 give an origin of -490. DragTo at X =
    // 110 then gives (110 + 490) / 1000 = 0.6.
    case cdHorizontal: DragOrigin = Origin(int64_t(X) - T); break;
    case cdHorizontalInverted: DragOrigin = Origin(-int64_t(X) - T); break;
    case cdVerticalInverted: break;
  }
  ValueChanged = false;
  PressPoint = {X, Y};
  return ShowHint;
}

void TLabelBoxControl::DragTo(int32_t X, int32_t Y) {
  const double Speed = DragSpeed();
  switch (ChangeDirection) {
    case cdVertical:
      // Moved records travel along the active axis only; motion across it does not count.
      if (Y != PressPoint.Y) Moved = true;
      SetNormalizedValue(static_cast<float>((-static_cast<double>(DragOrigin) - Y) / Speed));
      break;
    case cdHorizontalInverted:
      if (X != PressPoint.X) Moved = true;
      SetNormalizedValue(static_cast<float>((-static_cast<double>(DragOrigin) - X) / Speed));
      break;
    case cdHorizontal:
      if (X != PressPoint.X) Moved = true;
      SetNormalizedValue(static_cast<float>((static_cast<double>(X) - DragOrigin) / Speed));
      break;
    case cdVerticalInverted: break;
  }
}

void TLabelBoxControl::MouseMove(int32_t X, int32_t Y) {
  if (X == PressPoint.X && Y == PressPoint.Y) return;
  if (Dragging) DragTo(X, Y);
}

void TLabelBoxControl::MouseUp(TPressButton Button, int32_t X, int32_t Y) {
  if (Button != TPressButton::Left) return;
  if (Dragging) DragTo(X, Y);
  Dragging = false;
  // Both flags are needed: a press that changed nothing, or a release without travel on the axis,
  // sends no OnChangeEnd.
  if (ValueChanged && Moved) {
    ValueChanged = false;
    if (OnChangeEnd) OnChangeEnd(this);
    ReportValue();
  }
}

void TLabelBoxControl::DblClick() {
  Dragging = false;
  if (!ResetOnDoubleClick) return;
  // Toggles between the two defaults; the Reset kind joins this step with the click before it.
  SetValue(Value == DefaultValue ? DefaultValue2 : DefaultValue);
  EndGesture(TGestureKind::Reset, OnChangeEnd);
}

bool TLabelBoxControl::KeyDown(uint16_t Key) {
  if (Key == vk::Up || Key == vk::Down) {
    const int32_t Before = Value;
    if (Key == vk::Up)
      SetValue(Value + (Value < INT32_MAX ? 1 : 0));
    else
      SetValue(Value - (Value > INT32_MIN ? 1 : 0));
    // Steps stop at the int32 limits, and a gesture closes only when the value moved.
    if (Value != Before) EndGesture(TGestureKind::Burst, OnChangeEnd);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// TPopupEditModel

std::string TPopupEditModel::InitialText(float Value) { return FloatToStrGeneral(Value); }

std::string TPopupEditModel::NormalizeText(const std::string& Text) {
  std::string S = Text;
  std::replace(S.begin(), S.end(), ',', '.');
  return S;
}

bool TPopupEditModel::ParseNumber(const std::string& Text, double& Number) {
  if (Text.size() >= 256) return false;
  size_t B = 0, E = Text.size();
  while (B < E && (Text[B] == ' ' || Text[B] == '\t')) ++B;
  while (E > B && (Text[E - 1] == ' ' || Text[E - 1] == '\t')) --E;
  // One leading '+' is skipped because from_chars does not take it. " +1.5 " parses as 1.5, while
  // "1,5" fails unless NormalizeText ran first.
  if (B < E && Text[B] == '+') ++B;
  if (B == E) return false;
  double V = 0;
  const auto R = std::from_chars(Text.data() + B, Text.data() + E, V, std::chars_format::general);
  // The whole trimmed span must parse, and infinities and NaN are refused.
  if (R.ec != std::errc() || R.ptr != Text.data() + E || !std::isfinite(V)) return false;
  Number = V;
  return true;
}

bool TPopupEditModel::WParamOf(double Number, int64_t& WParam) const {
  const double Range = static_cast<double>(MaxValue) - MinValue;
  if (Range == 0 || !std::isfinite(Range)) return false;
  // With MinValue 0 and MaxValue 1, a Number of 0.5 gives 32767.5, which nearbyint under the
  // default rounding mode takes to 32768.
  const double W = std::nearbyint((Number - MinValue) * 65535.0 / Range);
  if (!std::isfinite(W)) return false;
  // The target clamps; far-out numbers only need to stay far out.
  WParam = static_cast<int64_t>(std::clamp(W, -1.0e12, 1.0e12));
  return true;
}

bool TPopupEditModel::WParamOfText(const std::string& Text, int64_t& WParam) const {
  double N = 0;
  // Commas become points before parsing, so "0,25" is read as 0.25.
  return ParseNumber(NormalizeText(Text), N) && WParamOf(N, WParam);
}

}  // namespace kromel
