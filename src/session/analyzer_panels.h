// The analyzer panels that look at the main LUT and the swatches rather
// than the image: the LUT curves, the colour circle (or plane) and the
// gradient of the swatches. Drawn on the caller's
// thread from a LUT the caller holds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "images/image128.h"
#include "images/image32.h"
#include "session/session_swatches.h"

namespace kromel {

class T3DLut;

constexpr int32_t AnalyzerCurvesWidth = 258, AnalyzerCurvesHeight = 278;
constexpr int32_t ColorCircleSide = 256;

struct TAnalyzerCurvesOptions {
  uint32_t PickerColour = 0;   // BGRA before the LUT
  bool LockToNeutral = false;  // "Curves - lock to neutral"
  bool OppositeColours = false; // "Curves grayscale / opposite colors"
  bool ShowBefore = false;     // the LUT left out
};

// Curves is AnalyzerCurvesWidth x AnalyzerCurvesHeight: the ramp's own
// curve dim with the grid, the LUT's curves of it at full strength, the
// processed ramp in rows 256..265 and the ramp in rows 266..275.
void BuildAnalyzerCurves(const T3DLut* Lut, const TAnalyzerCurvesOptions& O, TImage32& Curves);

// Circle is ColorCircleSide square: the hue / saturation disc at
// Lightness (Plane) or the colour circle with its saturation brought to
// Lightness / 255, then through the LUT unless ShowBefore.
void BuildColorCircle(const T3DLut* Lut, int32_t Lightness, bool Plane, bool ShowBefore, TImage32& Circle);

constexpr int32_t GradientAnalyzerWidth = 256, GradientAnalyzerHeight = 120;

// The gradient analyzer's six captions.
struct TGradientAnalyzerLabels {
  std::string MinHue, HueRange, MaxHue, MinSat, SatRange, MaxSat;
};

// The swatches' first colours as float lists, one pixel each (alpha 1):
// Local the swatches not marked "G", Global those marked "G"; a list with
// none is left empty.
void GetSwatchColorSets(const std::vector<TColorSwatch>& Swatches, TImage128& Local, TImage128& Global);

// The local swatches (through the LUT unless ShowBefore) and the global
// ones analysed as two gradients on one scale into Image; ReferenceFirst
// (the reference analysed) draws the local one first and fades it under
// the global one, else the other way round.
void BuildGradientAnalyzer(const std::vector<TColorSwatch>& Swatches, const T3DLut* Lut, bool ShowBefore,
                           bool ReferenceFirst, TImage32& Image, TGradientAnalyzerLabels& Labels);

}  // namespace kromel
