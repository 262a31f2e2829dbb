// The A/B grid backgrounds: the colour plane of the current model and the
// density of the image's colours after the stage before the A/B grid (one
// picture, or two split by lightness in double mode). They are computed on
// a worker thread from a display-size copy of the image; a newer request
// abandons the one under way, and only the latest result is handed on, on
// the main thread.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "images/image32.h"
#include "lut/lut.h"
#include "session/pages/latest_job.h"

namespace kromel {

struct TABDistributionInput {
  // The image as shown (BGRA), owned by the request; empty: planes only.
  TImage32 Source;
  // The stage LUT whose output the A/B grid takes; null: the image as it is.
  std::shared_ptr<const T3DLut> Stage;
  int32_t Width = 0, Height = 0;      // the grid box
  int32_t ZoomX = 2000, ZoomY = 2000;  // the box's span in grid units
  bool Double = false;
  bool ColourPlane = true;
  bool Distribution = true;
  bool BorderPlanes = false;
  // Double mode: pixels of lightness above Split go on the upper picture.
  float Split = 50;
  float HueTwist = 0;
  // Chart reference colours as black crosses, in box pixels; Lower: on the
  // lower picture (double mode).
  struct TCross {
    int32_t X = 0, Y = 0;
    bool Lower = false;
  };
  std::vector<TCross> ChartCrosses;
  // Global swatches, on the upper picture only.
  std::vector<TCross> SwatchCrosses;
};

struct TABDistributionResult {
  uint64_t Generation = 0;
  TImage32 Upper, Lower;  // Lower is empty in single mode
};

// The pictures of Input; false when Abandoned said so before the end.
bool ComputeABDistribution(const TABDistributionInput& Input, TABDistributionResult& Result,
                           const std::function<bool()>& Abandoned = {});

// The image through Stage (null: as it is), sampled down to at most 512 x
// 512 pixels; false when abandoned.
bool StagedImageCopy(const TImage32& Source, const std::shared_ptr<const T3DLut>& Stage, TImage32& Out,
                     const std::function<bool()>& Abandoned);

class TABDistributionJob : public TLatestJob<TABDistributionInput, TABDistributionResult> {
 public:
  TABDistributionJob() : TLatestJob(ComputeABDistribution) {}
};

}  // namespace kromel
