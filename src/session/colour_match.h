// The colour match dialog without widgets: reduced copies of the photograph
// and the reference, the analysis of both (degrade curves, white balance,
// hue distributions per lightness band, lightness statistics) and the
// write-back into the grade (white balance, RGB grading curves, the
// Luminance curve and the A/B grids), with the dialog's own controls,
// registry and undo list of control snapshots.
//
// Every write goes through the edit path as a step of one gesture: OK
// bakes the first A/B grid and records "Match colors to reference"; Cancel
// puts back the preset captured at opening and records nothing.
#pragma once
#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "controls/controller.h"
#include "controls/scroll_bar_controls.h"
#include "controls/switch_controls.h"
#include "images/image32.h"
#include "images/sample.h"
#include "params/envelope_dots.h"
#include "params/undo_list.h"
#include "session/session_presets.h"

namespace kromel {

struct TLutCompileInput;

class TSessionRoot;
struct TImage96;

// Sectors of the circular A/B grid matching builds, hue bins (4 per
// sector), plot side, lightness bins and the pixel budget of the reduced
// images.
constexpr int32_t MatchSectors = 32;
constexpr int32_t MatchHueBins = 4 * MatchSectors;
constexpr int32_t MatchPlotSize = 128;
constexpr int32_t MatchLightnessBins = 256;
constexpr int64_t MatchMaxPixels = 480000;

// A TSample32 that owns its values (all 0 at first).
struct TMatchSample {
  explicit TMatchSample(int64_t N);
  ~TMatchSample();
  TMatchSample(const TMatchSample&) = delete;
  TMatchSample& operator=(const TMatchSample&) = delete;
  TSample32 S;
  int64_t Capacity = 0;
  float& operator[](int64_t I) { return S.Data[I]; }
  float operator[](int64_t I) const { return S.Data[I]; }
  // Count within the capacity.
  void SetCount(int64_t N);
  void CopyFrom(const TMatchSample& Other);
};

// Per hue bin: weighted amount of coloured pixels, mean saturation, mean
// lightness; 4N + 1 entries, the last repeating the first when closed.
struct TColorMatchingProfile {
  TMatchSample HueAmount{MatchHueBins + 1};
  TMatchSample Saturation{MatchHueBins + 1};
  TMatchSample Luminance{MatchHueBins + 1};
  void SetCount(int64_t N);
};
struct TColorMatchingDoubleProfile {
  TColorMatchingProfile Shadows, Highlights;
  void SetCount(int64_t N);
};

// ---- the arithmetic of matching, apart for its tests

// Halves Image (2 x 2 means) until it holds at most MatchMaxPixels.
void ReduceForMatching(TImage32& Image);
// 0 or 1 at random added to R, G and B of every pixel, saturating.
void AddMatchingNoise(TImage32& Image, std::mt19937& Random);

// The locked hue of the "Locked Hue" and "Locked Range" positions (0..1):
// Hue = frac(0.25 - position) as a fraction of a turn (keeps its sign),
// Width = range position / 3, Radius the half width of the emphasis in
// bins, Index the bin of the locked hue (may be negative).
struct TMatchLock {
  float Hue = 0, Width = 0;
  int32_t Radius = 0, Index = 0;
};
TMatchLock MatchLockOf(float LockedHuePosition, float LockedRangePosition);
// 0.4 (R - k) / R added for k = -R .. R at bin (4N + Index + k) % 4N.
void AddLockEmphasis(TSample32& Hue, const TMatchLock& Lock);
// How much sector hue H (turns) keeps its colour: 1 - d / max(0.1, lw), d
// its circular distance from the locked hue; 0 when lw < 0.01.
float SectorLock(float H, const TMatchLock& Lock);
// The saturation factor of a sector from the reference and source means.
float SaturationFactor(float RefSat, float SrcSat, float Amount);
// The white-balance gains (ref / src)^e; all 1 when a source component is
// below 0.0001.
std::array<float, 3> MatchWhiteBalanceGains(const std::array<float, 3>& Src,
                                            const std::array<float, 3>& Ref, float Exponent,
                                            bool& Neutral);
// The Luminance curve taking the source's cumulative lightness onto the
// reference's by Amount (0: the diagonal).
void MatchLuminanceCurve(TEnvelopeDots& Curve, const TSample32& SourceCumulative,
                         const TSample32& ReferenceCumulative, float Amount);

// Whether the photograph and the reference can be matched: without a
// photograph, or without a reference, the message and false.
bool CanMatchColours(const TSessionRoot& Root);

// A matching dialog's Cancel: the preset back to Opened, its bytes when the
// dialog opened (nothing when empty or unchanged), and marked unmodified
// again when it was then.
void RestoreOpenedPreset(TSessionRoot& Root, const std::string& Opened, bool WasUnmodified);

// Controller numbers of the dialog's controls (the slots of its snapshots).
enum TMatchControl : int32_t {
  mcSimilarImages = 1,
  mcDegradeMethod = 2,
  mcDegradeReference = 3,
  mcLumRange = 4,
  mcArea = 5,
  mcColorModel = 6,
  mcWhiteBalance = 7,
  mcHueMethod = 8,
  mcDouble = 9,
  mcLockedHue = 10,
  mcLockedRange = 11,
  mcHue = 12,
  mcSaturation = 13,
  mcLuminance = 14,
  mcCurvesGrading = 15,
};
constexpr int32_t MatchControlCount = 15;

class TColorMatchModel {
 public:
  explicit TColorMatchModel(TSessionRoot& Root);
  ~TColorMatchModel();
  TColorMatchModel(const TColorMatchModel&) = delete;
  TColorMatchModel& operator=(const TColorMatchModel&) = delete;

  // ---- the controls (value = the integer shown, position = 0..1)
  TSwitchControl SimilarImages;
  TComboControl DegradeMethod;
  TScrollBarControl DegradeReference, LumRange, Area;
  TComboControl ColorModel;
  TScrollBarControl WhiteBalance;
  TComboControl HueMethod;
  TSwitchControl Double;
  TScrollBarControl LockedHue, LockedRange, Hue, Saturation, Luminance, CurvesGrading;
  TSwitchControl PreviewLockedHues;
  TControllersArray Registry;
  TUndoRedoList UndoList;
  // The control of a number (nullptr outside 1..15), its value and position.
  TController* Control(int32_t Number);
  const TController* Control(int32_t Number) const;
  int32_t Value(int32_t Number) const;
  float Position(int32_t Number) const;
  // The undo caption a user's change of the control records ("" for none).
  static std::string StepCaption(int32_t Number);
  // The reset value of a control (its initial value is what it opens with).
  static int32_t ResetValue(int32_t Number);

  // ---- state
  bool Smoothing = true;
  bool ShowMatchedSource = false;
  int32_t Reentry = 0;
  // The reference noise's generator; tests seed it.
  std::mt19937 Random{0x4B52u};
  // The last popup ("No undo steps available", ...).
  std::string PopupText;

  TImage32 ReducedSource, ReducedReference, DegradedReference;
  TEnvelopeDots DegradeR, DegradeG, DegradeB;
  TColorMatchingDoubleProfile SourceProfile, ReferenceProfile;
  TMatchSample SourceHue{MatchHueBins + 1}, ReferenceHue{MatchHueBins + 1};
  TMatchSample SourceSat{MatchHueBins + 1}, ReferenceSat{MatchHueBins + 1};
  TMatchSample SourceLightness{MatchLightnessBins}, SourceCumulative{MatchLightnessBins},
      SourceChroma{MatchLightnessBins};
  TMatchSample ReferenceLightness{MatchLightnessBins}, ReferenceCumulative{MatchLightnessBins},
      ReferenceChroma{MatchLightnessBins};
  float Low = 5, High = 95, Mid = 50;
  // The white balance and its neutral flag of the last analysis.
  std::array<float, 3> Gains{1, 1, 1};
  bool NeutralWhiteBalance = false;

  // ---- the views the dialog shows (BGRA, opaque)
  TImage32 SourceDistribution, ReferenceDistribution;  // 128 x 128
  TImage32 SourceHues, ReferenceHues;                  // 25 x 128
  TImage32 SourceHistogram, ReferenceHistogram;        // 128 x 33
  TImage32 HueScale;                                   // 149 x 10

  // ---- the matching
  // The reduced images from the session's image and reference; false,
  // reported, on failure.
  bool PrepareSourceImages();
  void FreeSourceImages();
  void StartMatching();
  void DoMatching();
  void MakeHueScale();
  void DrawLuminanceHistograms();

  // ---- the dialog's handlers
  // The dialog shows: the preset is captured (Cancel puts it back), the
  // colour model follows the main window's, then the reduced images, the
  // analysis and the matching. False (nothing changed) when the images
  // cannot be prepared.
  bool Open();
  bool IsOpen() const { return FOpen; }
  // The user moved control Number to Value: the matching its handler runs.
  void Change(int32_t Number, int32_t Value);
  // The user's gesture on Number ended: its undo state.
  void ChangeEnd(int32_t Number);
  void SetPreviewLockedHues(bool On);
  // "Reset": the defaults, no undo state. "Reset to zero": the amounts to
  // 0, the state "Reset to zero".
  void Reset();
  void ResetToZero();
  bool UndoStep();
  bool RedoStep();
  void AddUndoState(const std::string& Caption);
  void ToggleSmoothing();
  void ToggleShowMatchedSource();
  // "<" / ">": the previous or next picture of the reference's folder; at
  // the folder's end the reference stays (the session says so).
  bool StepReference(bool Next);
  // OK: preview marks released, the first A/B grid baked, one undo step
  // "Match colors to reference". Cancel: the preset as at opening, no step.
  void Accept();
  void Cancel();
  // The preset's bytes when the dialog opened.
  const std::string& OpenedPreset() const { return FOpenedPreset; }

 private:
  // One state back (undo) or forward (redo) of the dialog's own list.
  bool StepThroughUndo(bool Back);
  TSessionRoot& FRoot;
  TControlNode FControls;
  std::string FOpenedPreset;
  // The dialog's changes from opening to OK or Cancel: one gesture.
  TSessionPresets::TDrag FDrag;
  // A move of the dialog on the preset, from Level on.
  bool Step(int32_t Level, const std::function<bool(TKromelPreset&)>& Change);
  bool FWasUnmodified = true;
  bool FOpen = false;
  // Colour of the reduced source through the preset's stage Stage (1 the
  // channel mixer, 2 the A/B grid) in gamma RGB, on a copy of the preset.
  bool ThroughStage(TImage32& Image, int32_t Stage);
  // The same in two halves: the copy of the preset (main thread), and the
  // stage and the image worked on the copy (any thread).
  bool PrepareStage(TLutCompileInput& In);
  static bool StageThrough(TLutCompileInput& In, TImage32& Image, int32_t Stage);
  void DrawPlotView(TImage96& Plot, TImage32& View);
  void ShowMatchedSourceView();
  void Analyse();
  void ApplyWhiteBalance();
  // The model selector's position into the preset and the working model.
  void ApplyColorModel();
  void RunAll();
};

}  // namespace kromel
