/*
 * Converts between an integer position in Min..Max and its 0..1 form and keeps
 * TRangedValueControl's value inside its range. The arithmetic runs in 64 bits and double, so
 * ranges as wide as 32 bits do not overflow. The setters clamp, then invalidate, then fire
 * OnChange; the silent setter only invalidates. The controller interface maps the normalised value
 * onto 0..32768.
 */
#include "controls/ranged_value_control.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>

namespace kromel {

namespace {

// Lo + nearest(float(Hi - Lo) * X), the product in single precision.
int32_t ScaleToRange(int32_t Lo, int32_t Hi, float X) {
  // The range is taken in 64 bits before it becomes a float, and the sum is clamped so that float
  // rounding cannot leave the range: Lo 0, Hi 200 and X 0.5 give 100.
  const float T = std::nearbyint(static_cast<float>(static_cast<int64_t>(Hi) - Lo) * X);
  return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(Lo) + static_cast<int64_t>(T),
                                                  std::min(Lo, Hi), std::max(Lo, Hi)));
}

}  // namespace

double NormalizedInRange(int64_t P, int32_t Min, int32_t Max) {
  if (Min == Max) return 0;
  return static_cast<double>(P - Min) / (static_cast<double>(Max) - Min);
}

bool PositionInRange(double X, int32_t Min, int32_t Max, int32_t& P) {
  const double Range = static_cast<double>(Max) - Min;
  // Adding 0.5 and truncating rounds to the nearest position; a reversed range clamps to 0 and
  // gives Min. An infinite X over an empty range gives NaN, which returns false.
  const double T = std::trunc(Range * X + 0.5);
  if (std::isnan(T)) return false;
  P = static_cast<int32_t>(Min + static_cast<int64_t>(std::clamp(T, 0.0, std::max(Range, 0.0))));
  return true;
}

void TRangedValueControl::SetValue(int32_t V) {
  if (Min == Max) return;
  V = std::clamp(V, std::min(Min, Max), std::max(Min, Max));
  if (V == Value) return;
  ValueChanged = true;
  Value = V;
  Invalidated();
  if (OnChange) OnChange(this);
}

void TRangedValueControl::SetMin(int32_t V) {
  Min = V;
  if (Max < Min) SetMax(Min);
  SetValue(Value);
}

void TRangedValueControl::SetMax(int32_t V) {
  // The position is read before Max changes: Value 100 in 0..200 is 0.5, so a new Max of 400 moves
  // the value to 200.
  const float N = GetNormalizedValue();
  Max = V;
  if (Max < Min) SetMin(Max);
  SetNormalizedValue(N);
  if (OnInvalidate) OnInvalidate(this);
}

float TRangedValueControl::GetNormalizedValue() const {
  return static_cast<float>(NormalizedInRange(Value, Min, Max));
}

void TRangedValueControl::SetNormalizedValue(float X) {
  if (Min == Max || std::isnan(X)) return;
  SetValue(ScaleToRange(Min, Max, std::clamp(X, 0.0f, 1.0f)));
}

void TRangedValueControl::SetNormalizedValueSilent(float X) {
  if (Min == Max || std::isnan(X)) return;
  const int32_t V = ScaleToRange(Min, Max, std::clamp(X, 0.0f, 1.0f));
  if (V == Value) return;
  Value = V;
  Invalidated();
}

void TRangedValueControl::MouseWheel(int32_t Delta) {
  // Each step rounds on its own; 200 steps cover any range.
  const int32_t Steps = std::clamp(Wheel.Add(Delta), -200, 200);
  const int32_t Before = Value;
  for (int32_t I = 0; I < std::abs(Steps); ++I)
    SetNormalizedValue(GetNormalizedValue() + (Steps > 0 ? 0.005f : -0.005f));
  // The wheel gesture is closed only when the value moved.
  if (Value != Before) EndGesture(TGestureKind::Burst, OnChangeEnd);
}

int32_t TRangedValueControl::GetControllerValue() const {
  // Value 100 in 0..200 gives 16384.
  return static_cast<int32_t>(std::nearbyint(GetNormalizedValue() * 32768.0f));
}

void TRangedValueControl::SetControllerValue(int32_t V) {
  SetNormalizedValue(static_cast<float>(V) / 32768.0f);
}

void TRangedValueControl::SetControllerValueS(float X) {
  if (X != GetNormalizedValue()) SetNormalizedValue(X);
}

void TRangedValueControl::SetControllerValueSSilent(float X) {
  if (X != GetNormalizedValue()) SetNormalizedValueSilent(X);
}

void TRangedValueControl::ReportValue() {
  if (OnControllerChange)
    OnControllerChange(this, GetControllerNumber(), static_cast<float>(GetControllerValue()));
}

}  // namespace kromel
