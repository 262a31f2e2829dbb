// The LUT smoothing dialog without widgets: it smooths the preset's external
// LUT with one of the smoothing methods, shows the result live in the
// preview and, when closed, keeps it as one undo step or puts the LUT back.
#pragma once
#include <cstdint>

#include "lut/lut.h"

namespace kromel {

class TSessionPresets;

class TLutSmoothingModel {
 public:
  explicit TLutSmoothingModel(TSessionPresets& Presets);

  // The dialog's controls: a method of SmoothingMethodCaptions, iterations
  // 1..20, the two protections and "Show effect".
  int32_t Method = 0;
  int32_t Iterations = 1;
  bool ProtectNeutrals = false;
  bool ProtectBlacks = false;
  bool ShowEffect = true;

  // "Smooth Ext. LUT": an empty external LUT is refused with the message;
  // otherwise the LUT is kept as the source, "Show effect" is checked and
  // the smoothing runs. False when refused.
  bool Begin();
  // The smoothing run on the source, then Apply. ShowMask: the protection
  // weights shown as grey instead (the Alt key).
  void Run(bool ShowMask = false);
  // The external LUT shows the work ("Show effect") or the source; the
  // preview follows.
  void Apply();
  void SetShowEffect(bool Show);
  // OK: the smoothed LUT stays, one step "Smooth Ext. LUT". Cancel: the
  // source goes back and no step is recorded.
  void Finish(bool Accepted);

  bool Active() const { return FActive; }
  const T3DLut& Source() const { return FSource; }
  const T3DLut& Work() const { return FWork; }
  // How many smoothing runs were made since Begin.
  int32_t Runs() const { return FRuns; }

 private:
  TSessionPresets& FPresets;
  T3DLut FSource, FWork;
  bool FActive = false;
  bool FWasUnmodified = false;
  int32_t FRuns = 0;
};

}  // namespace kromel
