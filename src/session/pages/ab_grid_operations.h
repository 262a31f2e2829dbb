// Whole-grid operations of the A/B grids without widgets: colour-range
// selection, tension smoothing, overlapping removal, randomising and the
// hue equalisation from the image. The edits go through the edit path as
// one step each; the selections are not steps.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "images/image32.h"

namespace kromel {

class T2DEnvelopeDots;
class TKromelSession;
class TSessionPresets;
class TJobProgress;

// The hue items of "Select color", in menu order.
enum class TABHueRange : int32_t { Red, Orange, Yellow, Green, Aqua, Blue, Purple, Magenta, Warm, Cold };
// The saturation items of "Select color".
enum class TABSaturationRange : int32_t { Neutrals, Mid, High };

// Selects the dots whose default position's hue angle (pi/4 - atan2(X, Y))
// lies inside Range; dots at the origin keep their selection.
void SelectHueRange(T2DEnvelopeDots& Grid, TABHueRange Range);
// Selects by the squared distance of the default position; Second (the
// shadows grid in double mode, may be null) takes the same selection.
void SelectSaturationRange(T2DEnvelopeDots& Grid, T2DEnvelopeDots* Second, TABSaturationRange Range);

// "Reset all": both A/B grids laid out afresh in their shape and size,
// every dot pinned when PinAll.
void ResetABGrids(TSessionPresets& Presets, bool PinAll);
// "Reset Luma changes": every dot's brightness of both grids back to 0.
void ResetABLuma(TSessionPresets& Presets);
// "Pin All Selected Points" on grid Index (0 highlights, 1 shadows).
void PinSelectedABDots(TSessionPresets& Presets, int32_t Index);

// "Smooth tensions" on both A/B grids: the neighbourhoods stretched over
// 4/5 of the largest tension are smoothed.
void SmoothABTensions(TSessionPresets& Presets);
// "Remove overlappings" on both A/B grids.
void RemoveABOverlappings(TSessionPresets& Presets);
// "Randomize A/B grid": both grids from their defaults to a random shape.
void RandomizeABGrid(TSessionPresets& Presets);
// Dot-by-dot blend of the highlights grid toward the shadows grid (or the
// other way round), amount A in 0..1.
void BlendABGrids(TSessionPresets& Presets, bool IntoShadows, float A);
// "Save A/B grid preset to file...".
bool SaveABGridPreset(TSessionPresets& Presets, const std::string& FileName);

// The preview image as a stage (1: the A/B grid's input) receives it,
// through the last published LUT of that stage. False without an image.
bool StageImage(const TKromelSession& Session, int32_t Stage, TImage32& Image);

enum class TEqualizeResult { Done, NoImage, NoColour, NoReference, Cancelled };
// "Equalize Hue": the highlights grid becomes the largest circular grid
// whose rim spreads Stage1's hues evenly. An image without coloured pixels
// changes nothing; the reason is reported to the user.
TEqualizeResult EqualizeABHue(TSessionPresets& Presets, const TImage32& Stage1);
// The same on the session's preview image.
TEqualizeResult EqualizeABHue(TSessionPresets& Presets);

// "Equalize A/B": the highlights grid becomes the largest square grid that
// spreads Stage1's a and b values evenly.
TEqualizeResult EqualizeAB(TSessionPresets& Presets, const TImage32& Stage1);
// "Match A/B to Reference": the largest square grid that carries Stage1's
// a and b distribution onto Reference's. Progress (may be null) can cancel
// it; nothing changes then.
TEqualizeResult MatchABToReference(TSessionPresets& Presets, const TImage32& Stage1,
                                   const TImage32& Reference, TJobProgress* Progress = nullptr);
// The same on the session's preview and reference images.
TEqualizeResult MatchABToReference(TSessionPresets& Presets, TJobProgress* Progress = nullptr);

}  // namespace kromel

namespace kromel {

class T3DLut;
class TJobProgress;
class TKromelPreset;

// Fits the A/B grids to Target ("OptimizeABApproximation"). Without
// Optimize one fit with the current colour model, grid shape, balance and
// hue twist; with it every colour model in both grid shapes, hue twist 0
// and 1 and (double mode) eight balance positions, keeping the one whose
// LUT has the lowest mean Delta E 94 against Target. KeepGrids: only the
// dots' brightness is reset before the fit (else both grids start afresh).
//
// Works on a private copy of the preset with its own calculator: the
// session's preset, switches, main LUT and stage LUTs stay as they are
// until the winner is put into the preset as one step. Cancel (Progress)
// or a failure leaves everything as it was and records nothing.
class TABApproximation {
 public:
  TABApproximation(TSessionPresets& Presets, const T3DLut& Target) : FPresets(Presets), FTarget(Target) {}
  bool Optimize = false;
  bool KeepGrids = false;
  TJobProgress* Progress = nullptr;
  // Called on the job's thread before each candidate's fit with its index
  // (tests inject faults).
  std::function<void(int32_t Candidate)> BeforeCandidate;
  // The step's name (empty: "Optimize A/B approximation, AVG Delta: " and
  // the winner's delta) and what else the same step changes.
  std::string StepName;
  std::function<void(TKromelPreset&)> AlsoApply;

  // True when the preset took the result.
  bool Run();
  // Each candidate's mean Delta E 94 against Target, and the winner's.
  std::vector<float> Deltas;
  float BestDeltaE = 0;

 private:
  TSessionPresets& FPresets;
  const T3DLut& FTarget;
};

}  // namespace kromel
