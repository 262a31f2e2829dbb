// TModelSaturationAdjustments: scales the chroma components of the working
// colour model.
#pragma once
#include "engine/processing_unit.h"

namespace kromel {

class TModelSaturationAdjustments : public TLUTProcessingUnit {
public:
  explicit TModelSaturationAdjustments(TParameterList* List);

  TControlledParameterSingle* Saturation;  // 0.5: unchanged

  // Dst in the working model (state 3), its second and third components
  // times 2 * Saturation wherever the model's result stays inside the RGB
  // cube; near the cube's surface the result bends smoothly inside instead
  // of being clipped there by the model's inverse.
  void Process(T3DLut* Src, T3DLut* Dst, const TColorModelPreferences& Settings) override;
};

}  // namespace kromel
