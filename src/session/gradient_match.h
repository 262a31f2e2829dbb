// The gradient matching dialog without widgets: the analyzer's local
// swatches (the source) and global swatches (the reference) analysed as
// gradients ordered by lightness in HSP3, and the Curves page's Luminance,
// Sat/Luma and RGB curves written so that the source's tonal gradient
// follows the reference's.
//
// Every write goes through the edit path as a step of one gesture: OK
// records "Match color gradient to reference"; Cancel puts back the preset
// captured at opening and records nothing.
#pragma once
#include <cstdint>
#include <string>

#include "analysis/gradient_analyzer.h"
#include "session/session_presets.h"

namespace kromel {

class TSessionRoot;
struct TImage128;

// What the opener's checks found.
enum class TGradientCheck {
  Ready,
  NoSource,
  NoReference,
  NarrowSource,
  NarrowReference,
  NarrowOverlap,
};

// The checks on the two sets' lightness levels (0..255): a set without
// swatches, a range of less than 20 levels, and ends that overlap by less
// than 20 levels.
TGradientCheck CheckGradientLevels(bool HasSource, int32_t SourceLow, int32_t SourceHigh, bool HasReference,
                                   int32_t ReferenceLow, int32_t ReferenceHigh);
// The message of a failed check (translated); "" for Ready.
std::string GradientCheckMessage(TGradientCheck Check);

// The saturation arithmetic of one application: m the source's largest
// saturation (at least 0.05), v the saturation factor from "Variability"
// (0..1 position), a the matching amount from "Saturation" (0..1).
struct TGradientSaturation {
  float M = 0, V = 0, A = 0;
  // The main window's transform saturation knob, as a position 0..1.
  float Knob = 0;
};
TGradientSaturation GradientSaturation(float LargestSaturation, float Variability, float Saturation);

class TGradientMatchModel {
 public:
  explicit TGradientMatchModel(TSessionRoot& Root);
  ~TGradientMatchModel();
  TGradientMatchModel(const TGradientMatchModel&) = delete;
  TGradientMatchModel& operator=(const TGradientMatchModel&) = delete;

  // The three bars: the values shown (0..100, 0..200, 0..100).
  int32_t Luminance = 50, Variability = 100, Saturation = 80;
  static constexpr int32_t LuminanceMax = 100, VariabilityMax = 200, SaturationMax = 100;

  TGradientAnalyzer Source, Reference;
  // Swatches of either kind.
  bool HasSource = false, HasReference = false;
  // The last application added no Sat/Luma dot (the swatches hold no
  // colour): the curve was kept flat.
  bool NoColour = false;

  // The swatches analysed: the reference's as they are, the source's
  // through the grade before the A/B grid (a stage of a copy of the
  // preset; the calculator's own stages are left alone).
  void PrepareGradients();
  // The opener's checks on what PrepareGradients found.
  TGradientCheck Check() const;

  // The dialog shows: the preset is captured, the swatches analysed and
  // the matching applied. False (nothing changed, the message shown) when
  // a check fails.
  bool Open();
  bool IsOpen() const { return FDrag.Active(); }
  // The curves rewritten from the bars (a step of the gesture).
  void ApplyGradientMatching();
  // A bar moved: its value and the matching.
  void SetLuminance(int32_t Value);
  void SetVariability(int32_t Value);
  void SetSaturation(int32_t Value);
  // "Variability" and "Saturation" to 100, "Luminance" kept, applied.
  void Reset();
  // OK: one undo step "Match color gradient to reference". Cancel: the
  // preset as at opening, byte for byte, no step.
  void Accept();
  void Cancel();

 private:
  TSessionRoot& FRoot;
  TSessionPresets::TDrag FDrag;
  std::string FOpenedPreset;
  bool FWasUnmodified = true;
  // Local through a private "Channel Mixer" stage LUT in gamma RGB.
  bool ThroughChannelMixer(const TImage128& Local, TImage128& Out);
};

}  // namespace kromel
