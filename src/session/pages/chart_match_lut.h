// The chart pieces that come from the matching library (the matching 3D
// LUT, the lighting compensation of the image), kept apart from the
// session's headers (their tetrahedra are another type).
#pragma once
#include <cstdint>

#include "images/image128.h"
#include "images/image64.h"
#include "lut/lut.h"
#include "matching/colour_chart.h"
#include "matching/colour_pairs.h"
#include "params/dot_grid.h"

namespace kromel {

enum class TMatchingLutResult { Done, NoSourceData, Failed };

struct TMatchingLutOptions {
  bool ExtendedCurves = false;
  float ExtrapolationLimit = 0.5f;
  float LowSaturationLimit = 0.15f;
  bool ExperimentalSteps = false;
  int32_t SortOrder = 0;
  bool Smooth = true;
};

// Lut (sized by the caller) maps the sources onto the references.
TMatchingLutResult BuildMatchingLut(T3DLut& Lut, TImage128& Source, TImage128& Reference,
                                    const TBooleanArray& Neutral, const TMatchingLutOptions& Options,
                                    const TProgressCallback& Progress);
// The first two usable pairs whose sources are too close to become two
// colours; false when none.
bool FindDuplicateSources(const TImage128& Source, const TImage128& Reference, int32_t& I,
                          int32_t& J);
// Each pixel of Image moved from the black and white levels of its nearest
// active patch (Grid in image pixels) onto the chart-wide levels.
void ApplyChartCompensation(TImage64& Image, const TColorChartTable& Chart, const T2DEnvelopeDots& Grid);

}  // namespace kromel
