// T2DCurvesAdjustments: bends pairs of RGB channels against each other
// through three dot grids ("RB", "RG", "GB"); a dot's Z bends the third
// channel, the proportional mode carries the pair's change over to it, and
// the result is blended with the input.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/preview_modes.h"
#include "engine/processing_unit.h"
#include "params/composite_parameters.h"

namespace kromel {

// The third channel V (0..1000) bent by Z: 0 and 1000 stay in place.
inline float Curves2DZBend(float V, float Z) {
  return (1 + Z / 128) * V - (V * V / 1000) * (Z / 128);
}

// The three grids as last resampled for a run, and the grids they came
// from: the resampling (tens of milliseconds) is done again only when a
// grid changes. Used by one run at a time.
class T2DCurvesGridCache {
 public:
  // Own at the run's size, from slot Slot (0..2) when Own is as it was.
  const T2DEnvelopeDots& Resampled(int32_t Slot, const T2DEnvelopeDots& Own);
  // Resamplings made by every cache of the process.
  static int64_t Resamplings();

 private:
  struct TResampled {
    T2DEnvelopeDots Source;
    std::unique_ptr<T2DEnvelopeDots> Work;
  };
  TResampled FSlots[3];
};

class T2DCurvesAdjustments : public TLUTProcessingUnit {
 public:
  explicit T2DCurvesAdjustments(TParameterList* List);

  TChildPtr<TControlledParameterInteger> Enabled;
  TChildPtr<TControlledParameterSingle> Blend;  // result 2 Blend, input 1 - 2 Blend
  TChildPtr<TControlledParameterInteger> RBEnabled;
  TChildPtr<TControlledParameterInteger> RGEnabled;
  TChildPtr<TControlledParameterInteger> GBEnabled;
  TChildPtr<TControlledParameterInteger> Proportional;
  TChildPtr<TControlledParameterGrid> RB;  // X blue, Y red; bends green
  TChildPtr<TControlledParameterGrid> RG;  // X red, Y green; bends blue
  TChildPtr<TControlledParameterGrid> GB;  // X blue, Y green; bends red

  // Run-time fields set before every run, never stored.
  uint8_t PreviewMode = smNone;
  const T2DEnvelopeDots* EditedGrid = nullptr;  // not owned
  // The resampled grids to use, kept by whoever runs the unit over many
  // copies of a preset (not owned); null: the unit's own.
  T2DCurvesGridCache* GridCache = nullptr;

  // Every node of Src into Dst in gamma RGB. Src2 and Src3 (optional)
  // receive the colours after the "RB" and "RG" stages, unblended.
  void Process2i(T3DLut* Src, T3DLut* Src2, T3DLut* Src3, T3DLut* Dst,
                 const TColorModelPreferences& Settings) override;

 private:
  T2DCurvesGridCache FOwnGrids;
};

}  // namespace kromel
