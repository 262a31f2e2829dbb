// TModelSaturationAdjustments: scales the chroma components of the working
// colour model.
#pragma once
#include "engine/processing_unit.h"

namespace kromel {

class TModelSaturationAdjustments : public TLUTProcessingUnit {
public:
  explicit TModelSaturationAdjustments(TParameterList* List);

  TChildPtr<TControlledParameterSingle> Saturation;  // 0.5: unchanged

  // Dst in the working model (state 3), its second and third components
  // times 2 * Saturation wherever the model's result at 2.5 times the
  // change still lies inside the RGB cube (and at least 0.25 from its
  // faces, in proportion to the input's own distance); nearer the surface
  // the result bends smoothly inside instead of being clipped there, so
  // that a LUT of 17 points or more follows it.
  void Process(T3DLut* Src, T3DLut* Dst, const TColorModelPreferences& Settings) override;
};

}  // namespace kromel
