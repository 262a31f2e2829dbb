// An integer value between Min and Max with its normalised form, the
// controller interface over it (0..32768) and the change events: the common
// model of the knob and the label box.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>

#include "controls/control_input.h"
#include "controls/controller.h"

namespace kromel {

// Positions of ranges as wide as the whole 32 bits, in 64 bits and double.
// (P - Min) / (Max - Min); 0 for an empty range.
double NormalizedInRange(int64_t P, int32_t Min, int32_t Max);
// Min + trunc((Max - Min) * X + 0.5), limited to Min..Max; false for a NaN.
bool PositionInRange(double X, int32_t Min, int32_t Max, int32_t& P);
// A pixel distance limited to 32 bits, so that its product with a range
// stays inside 64.
inline int64_t PixelSpan(int64_t D) { return std::clamp<int64_t>(D, -INT32_MAX, INT32_MAX); }

class TRangedValueControl : public TController {
public:
  using TController::TController;

  int32_t Value = 0;
  int32_t Min = 0;
  int32_t Max = 200;
  bool ValueChanged = false;
  TNotifyEvent OnChange;
  TNotifyEvent OnChangeEnd;
  // A change that needs a repaint (silent ones included).
  TNotifyEvent OnInvalidate;

  // Clamped into the range; nothing for an empty range or the same value.
  void SetValue(int32_t V);
  void SetMin(int32_t V);
  // Keeps the value's relative position in the range.
  void SetMax(int32_t V);
  float GetNormalizedValue() const;
  void SetNormalizedValue(float X);
  void SetNormalizedValueSilent(float X);
  // Half a percent of the range per wheel step (a notch of 120, or smaller
  // deltas that add up to one), up or down.
  void MouseWheel(int32_t Delta);

  int32_t GetControllerValue() const override;
  void SetControllerValue(int32_t V) override;
  float GetControllerValueS() const override { return GetNormalizedValue(); }
  void SetControllerValueS(float X) override;
  void SetControllerValueSSilent(float X) override;

protected:
  TWheelSteps Wheel;
  // Tells the controller registry the current value.
  void ReportValue();
  virtual void Invalidated() {
    if (OnInvalidate) OnInvalidate(this);
  }
};

}  // namespace kromel
