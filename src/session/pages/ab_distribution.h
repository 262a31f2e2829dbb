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
#include "images/image_vbpp.h"
#include "lut/lut.h"
#include "session/pages/latest_job.h"

namespace kromel {

// Reads the image on the worker, sampled down to at most MaxPixels (see
// SampleSourceImage); false when there is none.
using TSourceReader = std::function<bool(int64_t MaxPixels, TImage32& Sampled)>;

struct TABDistributionInput {
  // The image as shown (BGRA), owned by the request; empty: planes only.
  TImage32 Source;
  // Instead of Source: the image read on the worker.
  TSourceReader ReadSource;
  // The stage LUT whose output the A/B grid takes; null: the image as it is.
  std::shared_ptr<const T3DLut> Stage;
  int32_t Width = 0, Height = 0;      // the grid box in device pixels
  double Ratio = 1;                    // device pixels per box pixel
  int32_t ZoomX = 2000, ZoomY = 2000;  // the box's span in grid units
  bool Double = false;
  bool ColourPlane = true;
  bool Distribution = true;
  bool BorderPlanes = false;
  // Double mode: pixels of lightness above Split go on the upper picture.
  float Split = 50;
  float HueTwist = 0;
  // Chart reference colours as black crosses, in device pixels; Lower: on
  // the lower picture (double mode).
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

// Pixels a density picture is plotted from at Ratio device pixels per box
// pixel.
int64_t PlotPixels(double Ratio);
// The margin of a picture at Ratio: 2 box pixels.
int32_t PlotMargin(double Ratio);

// The image through Stage (null: as it is), sampled down to at most
// MaxPixels; false when abandoned.
bool StagedImageCopy(const TImage32& Source, const std::shared_ptr<const T3DLut>& Stage, TImage32& Out,
                     const std::function<bool()>& Abandoned, int64_t MaxPixels = PlotPixels(1));

// Every Step-th pixel of Source in both directions (high bytes of the
// 16-bit image), Step the least that leaves at most MaxPixels: the pixels
// StagedImageCopy takes of the whole image. False when Source is empty.
bool SampleSourceImage(const TImageVBPP& Source, int64_t MaxPixels, TImage32& Out);

// What a density is plotted from: Source, or what Read gives, through
// Stage; false when abandoned, Out empty when there is no image.
bool PlotSource(const TImage32& Source, const TSourceReader& Read, const std::shared_ptr<const T3DLut>& Stage,
                double Ratio, TImage32& Out, const std::function<bool()>& Abandoned);

class TKromelSession;
// A reader of Session's SourceImage for a worker (the session outlives the
// job that runs it).
TSourceReader SessionSourceReader(const TKromelSession& Session);

class TABDistributionJob : public TLatestJob<TABDistributionInput, TABDistributionResult> {
 public:
  TABDistributionJob() : TLatestJob(ComputeABDistribution) {}
};

}  // namespace kromel
