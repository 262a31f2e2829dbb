/*
 * Turns pointer input and the Up and Down keys into value changes on the ranged base, and draws
 * the knob's pointer. A left press stores PressPoint and a DragOrigin that ties the current
 * normalised value to the pointer's Y. MouseMove and MouseUp map later Y values back through that
 * origin. MouseUp closes the change with OnChangeEnd when ValueChanged is set. Strokes turns
 * PointerAngle into eight line strokes scaled by the knob's width.
 */
#include "controls/knob.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kromel {

namespace {

// P - D / M to P + D / M (integer division).
void Grip(TKnobStroke& S, TPoint P, TPoint D, int32_t M, int32_t Color, TKnobPenMode Mode) {
  // A segment centred on P along D: with D = (190, 0) and M = 10 it runs from P.X - 19 to P.X +
  // 19.
  S.From = {P.X - D.X / M, P.Y - D.Y / M};
  S.To = {P.X + D.X / M, P.Y + D.Y / M};
  S.PenWidth = 2;
  S.Color = Color;
  S.Mode = Mode;
}

}  // namespace

TKnobControl::TKnobControl(std::string Name, std::string Caption)
    : TRangedValueControl(std::move(Name), std::move(Caption)) {}

void TKnobControl::Invalidated() {
  NeedsRedraw = true;
  if (OnInvalidate) OnInvalidate(this);
}

bool TKnobControl::MouseDown(TPressButton Button, TModifiers Shift, int32_t X, int32_t Y) {
  if (Button != TPressButton::Left) return false;
  if (CtrlHeld(Shift)) {
    // Ctrl-click toggles: a value away from DefaultValue returns to it, and one already there goes
    // to KnobDefaultValue2. It starts no drag and sends no OnChangeEnd.
    SetValue(Value != DefaultValue ? DefaultValue : KnobDefaultValue2);
    return false;
  }
  bool ShowHint = false;
  if (Locked || HintShowOnPress) {
    ReportValue();
    if (OnChange) OnChange(this);
    ShowHint = true;
    // A locked knob only reports its value and asks for the hint; no drag starts.
    if (Locked) return true;
  }
  Dragging = true;
  // Chosen so that (-DragOrigin - Y) / 400 gives back the normalised value at the press. Value
  // 0.25 at Y = 100 gives -200, and a move up to Y = 60 then yields 140 / 400 = 0.35.
  DragOrigin = -Y - static_cast<int32_t>(
                        std::nearbyint(GetNormalizedValue() * static_cast<float>(DragPixels)));
  ValueChanged = false;
  PressPoint = {X, Y};
  return ShowHint;
}

void TKnobControl::MouseMove(int32_t X, int32_t Y) {
  // A move that lands back on the press point changes nothing, so a plain click keeps the value.
  if (X == PressPoint.X && Y == PressPoint.Y) return;
  if (Dragging)
    SetNormalizedValue(static_cast<float>((-static_cast<double>(DragOrigin) - Y) / DragPixels));
}

void TKnobControl::MouseUp(TPressButton Button, int32_t X, int32_t Y) {
  (void)X;
  if (Button != TPressButton::Left) return;
  if (Dragging) {
    // The release position is applied once more in case no move event carried it.
    SetNormalizedValue(static_cast<float>((-static_cast<double>(DragOrigin) - Y) / DragPixels));
    Dragging = false;
  }
  // ValueChanged is cleared at each press, so only a press that changed the value closes a change;
  // OnChangeEnd runs before ReportValue.
  if (ValueChanged) {
    ValueChanged = false;
    if (OnChangeEnd) OnChangeEnd(this);
    ReportValue();
  }
}

bool TKnobControl::KeyDown(uint16_t Key) {
  if (Key != vk::Down && Key != vk::Up) return false;
  const int32_t Before = Value;
  if (Key == vk::Down)
    SetValue(Value > INT32_MIN ? Value - 1 : Value);
  else
    SetValue(Value < INT32_MAX ? Value + 1 : Value);
  // The guards keep the step from overflowing at the int32 limits. A gesture closes only when the
  // value moved, yet Up and Down count as used either way.
  if (Value != Before) EndGesture(TGestureKind::Burst, OnChangeEnd);
  return true;
}

double TKnobControl::PointerAngle() const {
  const double R = RangeAngle * std::numbers::pi / 180.0;
  // With RangeAngle 270 the pointer sweeps 3π/2: normalised 0 gives -π/4 and 1 gives 5π/4.
  return R * (GetNormalizedValue() - 0.5) + std::numbers::pi / 2;
}

TKnobStrokes TKnobControl::Strokes(int32_t W, int32_t H, bool Focused, bool Enabled) const {
  const TPoint C{W / 2, H / 2};
  // Radii scale with width: W = 64 gives R1 = 20 and R2 = 190. The 64-bit product keeps W * 190
  // from overflowing.
  const int32_t R1 = static_cast<int32_t>(static_cast<int64_t>(W) * 20 / 64);
  const int32_t R2 = static_cast<int32_t>(static_cast<int64_t>(W) * 190 / 64);
  const double A = PointerAngle();
  const TPoint D1{static_cast<int32_t>(std::nearbyint(std::cos(A) * R1)),
                  static_cast<int32_t>(std::nearbyint(std::sin(A) * R1))};
  // D2 is D1's direction turned a quarter-turn, so the grips lie across the pointer.
  const TPoint D2{static_cast<int32_t>(std::nearbyint(std::sin(A) * R2)),
                  static_cast<int32_t>(std::nearbyint(-std::cos(A) * R2))};
  // centre + K * D1 / 5 (integer division)
  auto Along = [&](int32_t K) { return TPoint{C.X + K * D1.X / 5, C.Y + K * D1.Y / 5}; };
  TKnobStrokes S{};
  // At A = π/2 with R1 = 20, Along(-6) lies 24 pixels above the centre and Along(-2) lies 8 above.
  const TPoint P0 = Along(-6), P1 = Along(-2);
  S[0] = {P0, P1, 4, 0x808080, TKnobPenMode::Copy};
  // With the default FocusedColor of 0x202020, the XOR gives 0 for a focused body.
  S[1] = {P0, P1, 2, Focused ? (FocusedColor ^ 0x202020) : Enabled ? 0xC0C0C0 : 0x9F9F9F,
          TKnobPenMode::Copy};
  S[2] = {P0, P1, 1, Focused ? FocusedColor : Enabled ? 0xFFFFFF : 0xAFAFAF, TKnobPenMode::Copy};
  Grip(S[3], C, D2, 10, 0xF5F5F5, TKnobPenMode::Mask);
  Grip(S[4], Along(2), D2, 11, 0xF5F5F5, TKnobPenMode::Mask);
  Grip(S[5], Along(4), D2, 20, 0xF5F5F5, TKnobPenMode::Mask);
  Grip(S[6], Along(1), D2, 10, 0x080808, TKnobPenMode::Merge);
  Grip(S[7], Along(3), D2, 15, 0x080808, TKnobPenMode::Merge);
  return S;
}

}  // namespace kromel
