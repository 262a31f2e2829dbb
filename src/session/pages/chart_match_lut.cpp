/*
 * Forwards the session's chart requests to the matching library: the matching 3D LUT fit, the
 * search for sources too close together, and the lighting compensation of an image. The library's
 * LUT result is narrowed to the session's three outcomes.
 */
#include "session/pages/chart_match_lut.h"

#include "matching/chart_matching.h"

namespace kromel {

TMatchingLutResult BuildMatchingLut(T3DLut& Lut, TImage128& Source, TImage128& Reference,
                                    const TBooleanArray& Neutral, const TMatchingLutOptions& O,
                                    const TProgressCallback& Progress) {
  // The same ExtendedCurves flag fills two consecutive parameters, and a fixed false sits between
  // the low-saturation limit and the experimental steps.
  switch (CreateProfileLUT(Lut, Source, Reference, Neutral, O.ExtendedCurves, O.ExtendedCurves,
                           O.ExtrapolationLimit, O.LowSaturationLimit, false, O.ExperimentalSteps,
                           O.SortOrder, Progress, O.Smooth)) {
    case TProfileLUTResult::Done:
      return TMatchingLutResult::Done;
    case TProfileLUTResult::NoSourceData:
      return TMatchingLutResult::NoSourceData;
    // Every other library result becomes Failed.
    default:
      return TMatchingLutResult::Failed;
  }
}

bool FindDuplicateSources(const TImage128& Source, const TImage128& Reference, int32_t& I,
                          int32_t& J) {
  return FindCloseSourceColors(Source, Reference, I, J);
}

void ApplyChartCompensation(TImage64& Image, const TColorChartTable& Chart, const T2DEnvelopeDots& Grid) {
  // An empty TImage128 fills the library's second image argument.
  ColorChartApplyCompensationToImage(Image, TImage128{}, Chart, Grid);
}

}  // namespace kromel
