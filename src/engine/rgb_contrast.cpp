/*
 * Contrast unit: the LUT is converted to gamma RGB, then ProcessRGBContrast runs around the pivot
 * with a strength taken from the control.
 */
#include "engine/rgb_contrast.h"

#include "engine/lut_procedures.h"

namespace kromel {

TRGBContrastAdjustments::TRGBContrastAdjustments(TParameterList* List)
    : TLUTProcessingUnit(List, "RGBContrast"),
      Contrast(AddSingle("Contrast", 0.5f)),
      Pivot(AddSingle("Pivot", 0.5f)) {}

float TRGBContrastAdjustments::Strength() const {
  const float v = Contrast->Limited();
  // Piecewise linear around 0.5. For example 1 gives 1, 0.75 gives 0.5, 0.5 gives 0, and 0 gives
  // -0.75.
  return v > 0.5f ? 2 * v - 1 : 1.5f * v - 0.75f;
}

void TRGBContrastAdjustments::Process(T3DLut* Src, T3DLut* Dst,
                                      const TColorModelPreferences& Settings) {
  if (!LutsGiven(Src, Dst, "TRGBContrastAdjustments.Process")) return;
  ProcessColorModelConversion(*Src, Dst, lcsProfileRGB, &Settings);
  // When the conversion did not end in gamma RGB, contrast is skipped.
  if (Dst->ColorSpace != lcsProfileRGB) return;
  const float c = Strength();
  if (c != 0) ProcessRGBContrast(*Dst, *Dst, c, Pivot->Limited());
}

}  // namespace kromel
