// Chart matching without widgets: the colour pairs of a photographed chart
// (or of the swatch panel) become settings of the adjustment pages, so that
// the sampled colours land on the reference colours. The mode decides what
// is written: white balance, channel mixer, RGB curves, the A/B grid or a
// matching 3D LUT as the external LUT.
//
// The fits run as jobs on a copy of the preset with stage LUTs of their
// own; the session's preset, stage LUTs and main LUT are only read. The
// result goes into the preset through the edit path as the step "Match
// Color Chart with method " + the mode's name (a log image also records the
// two intermediate steps before it). A refused, failed or cancelled match
// shows one message at most and changes nothing.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "images/image128.h"
#include "matching/colour_pairs.h"

namespace kromel {

class TColourChartPanel;
class TJobProgress;
class TKromelPreset;
class TSessionPresets;
struct TColorSwatch;
struct TPreferences;

// The modes of the matching selector, in its order.
enum : int32_t {
  ChartMatchWhiteBalance,
  ChartMatchMatrix,
  ChartMatchOffsetsMatrix,
  ChartMatchCurves,
  ChartMatchCurvesMatrix,
  ChartMatchAB,
  ChartMatch3DLut,
  ChartMatchCurves3DLut,
  ChartMatchModeCount
};
// The selector's items, ";"-separated (English).
extern const char* const ChartMatchModeItems;
// The mode's name in the step after the translated prefix ("" outside).
const char* ChartMatchStepName(int32_t Mode);
// "Match Color Chart with method " (translated) + the mode's step name.
std::string ChartMatchStep(int32_t Mode);
// "Matching: " + Percent + "%".
std::string MatchingProgressText(int32_t Percent);
// The preferences' extrapolation limit for slider position P:
// P/10 + max(0, 2P/10 - 1).
float MatchingExtrapolationLimit(int32_t P);
// 0.15 when low-saturated patches are ignored, else 0.
float MatchingLowSaturationLimit(bool Ignore);

enum class TChartMatchOutcome { Done, Refused, Cancelled, Failed };

class TChartMatch {
 public:
  TChartMatch(TSessionPresets& Presets, TColourChartPanel& Chart,
              const std::vector<TColorSwatch>& Swatches, const TPreferences& Preferences);

  int32_t Mode = ChartMatch3DLut;
  // Shift: the curve fits without the neutral guess, the 3D LUT without
  // smoothing. Shift with Alt and Command: diagonal gains only.
  bool Shift = false;
  bool EstimateMatrix = true;
  // The hidden modes and command-line switches handed to the fits.
  bool ExperimentalMode = false;
  bool ExtendedCurvesMode = false;
  bool ExperimentalSteps = false;
  int32_t MatchingSortOrder = 0;
  TJobProgress* Progress = nullptr;
  // An OK/Cancel warning; true for OK. Unset: Cancel.
  std::function<bool(const std::string& Text)> Confirm;
  // "Matching: n%" as the fits report it, on the job's thread.
  std::function<void(const std::string& Text)> OnProgressText;
  // Tests: called on the job's thread at named points ("pairs", "mode4",
  // "lut"); a throw there is a failure of the match.
  std::function<void(const std::string& Point)> Checkpoint;

  // True when the preset took the match.
  bool Run();
  TChartMatchOutcome Outcome = TChartMatchOutcome::Refused;
  // The one message of a refusal or failure, or the warning answered with
  // Cancel (empty after success).
  std::string Message;
  // Milliseconds of the last fit.
  int64_t MatchTime = 0;

 private:
  TSessionPresets& FPresets;
  TColourChartPanel& FChart;
  const std::vector<TColorSwatch>& FSwatches;
  const TPreferences& FPreferences;
  bool Refuse(const std::string& Text, TChartMatchOutcome Outcome = TChartMatchOutcome::Refused);
  bool Ask(const std::string& Text);
};

}  // namespace kromel
