// TRGBContrastAdjustments: contrast around a pivot in gamma RGB.
#pragma once
#include "engine/processing_unit.h"

namespace kromel {

class TRGBContrastAdjustments : public TLUTProcessingUnit {
public:
  explicit TRGBContrastAdjustments(TParameterList* List);

  TChildPtr<TControlledParameterSingle> Contrast;  // 0.5: none
  TChildPtr<TControlledParameterSingle> Pivot;

  // The contrast's strength from its control; 0 leaves gamma RGB as it is.
  float Strength() const;
  void Process(T3DLut* Src, T3DLut* Dst, const TColorModelPreferences& Settings) override;
};

}  // namespace kromel
