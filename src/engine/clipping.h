// TClippingAdjustments: highlight and colour recovery at the start of the
// second stage, against the channel maxima of the first.
#pragma once
#include "engine/processing_unit.h"

namespace kromel {

class TClippingAdjustments : public TLUTProcessingUnit {
public:
  explicit TClippingAdjustments(TParameterList* List);

  TChildPtr<TControlledParameterSingle> HighlightRecovery;
  TChildPtr<TControlledParameterSingle> ColorRecovery;

  void Process(T3DLut* Src, T3DLut* Dst, const TColorModelPreferences& Settings) override;
};

}  // namespace kromel
