// The C/L grid backgrounds: the colour planes of the two turned chroma
// axes against lightness and the density of the image's colours after the
// A/B stage on each. Computed on a worker thread from a display-size copy
// of the image, like the A/B backgrounds.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "images/image32.h"
#include "lut/lut.h"
#include "session/pages/ab_distribution.h"
#include "session/pages/latest_job.h"

namespace kromel {

struct TCLDistributionInput {
  // The image as shown (BGRA), owned by the request; empty: planes only.
  TImage32 Source;
  // Instead of Source: the image read on the worker.
  TSourceReader ReadSource;
  // The stage LUT whose output the C/L grid takes; null: the image as it is.
  std::shared_ptr<const T3DLut> Stage;
  int32_t Width = 0, Height = 0;      // each grid box in device pixels
  double Ratio = 1;                    // device pixels per box pixel
  int32_t ZoomX = 2000, ZoomY = 1000;  // the box's span in grid units
  float Angle = 0, Scale = 1;          // the C/L axis
  bool ColourPlane = true;
  bool Distribution = true;
  bool BorderPlanes = false;
  // Chart reference colours as black crosses, in device pixels, on grid 1
  // (Second false) or grid 2.
  struct TCross {
    int32_t X = 0, Y = 0;
    bool Second = false;
  };
  std::vector<TCross> ChartCrosses;
  // Global swatches, the same way with smaller crosses.
  std::vector<TCross> SwatchCrosses;
};

struct TCLDistributionResult {
  uint64_t Generation = 0;
  TImage32 LA, LB;
};

// The pictures of Input; false when Abandoned said so before the end.
bool ComputeCLDistribution(const TCLDistributionInput& Input, TCLDistributionResult& Result,
                           const std::function<bool()>& Abandoned = {});

// Hit position of a colour (L, a, b) on a C/L picture of W x H (the box
// minus 2) over Span x SpanY grid units: chroma U on the turned axis.
void CLDistributionCell(float U, float L, int32_t W, int32_t H, int32_t SpanX, int32_t SpanY,
                        int32_t& X, int32_t& Y);

class TCLDistributionJob : public TLatestJob<TCLDistributionInput, TCLDistributionResult> {
 public:
  TCLDistributionJob() : TLatestJob(ComputeCLDistribution) {}
};

}  // namespace kromel
