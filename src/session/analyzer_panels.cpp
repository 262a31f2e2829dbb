#include "session/analyzer_panels.h"

#include <algorithm>
#include <cstring>

#include "analysis/scopes.h"
#include "colour/colour_discs.h"
#include "images/image32_filters.h"
#include "images/owned_image.h"
#include "lut/lut.h"
#include "lut/lut_apply.h"

namespace kromel {

namespace {

void CopyRows(const TImage32& Row, TImage32& Target, int32_t From, int32_t Count) {
  for (int32_t Y = From; Y < From + Count && Y < Target.Height; ++Y)
    std::memcpy(Target.Pixels + size_t(Y) * size_t(Target.Width), Row.Pixels,
                size_t(std::min(Row.Width, Target.Width)) * sizeof(TVPixel32));
}

}  // namespace

void BuildAnalyzerCurves(const T3DLut* Lut, const TAnalyzerCurvesOptions& O, TImage32& Curves) {
  if (!Curves.Alloc(AnalyzerCurvesWidth, AnalyzerCurvesHeight)) return;
  Curves.Clear();
  const uint32_t K = O.LockToNeutral ? 0xFF646464u : O.PickerColour;
  TOwnedImage<TImage32> Ramp, Processed;
  if (!Ramp.Image.Alloc(256, 1) || !Processed.Image.Alloc(256, 1)) return;
  if (O.OppositeColours)
    FillGradientTwoColors(Ramp.Image, K);
  else
    FillGradient(Ramp.Image, K);
  BuildCurveImage(Ramp.Image, Curves, true, true, 80, K);
  CopyRows(Ramp.Image, Curves, 266, 10);
  if (Lut != nullptr && !O.ShowBefore)
    ProcessImage(*Lut, Ramp.Image, Processed.Image, false);
  else
    std::memcpy(Processed.Image.Pixels, Ramp.Image.Pixels, 256 * sizeof(TVPixel32));
  CopyRows(Processed.Image, Curves, 256, 10);
  BuildCurveImage(Processed.Image, Curves, false, false, 255, O.PickerColour);
}

void BuildColorCircle(const T3DLut* Lut, int32_t Lightness, bool Plane, bool ShowBefore, TImage32& Circle) {
  if (!Circle.Alloc(ColorCircleSide, ColorCircleSide)) return;
  Lightness = std::clamp(Lightness, 0, 255);
  TOwnedImage<TImage32> Source;
  if (!Source.Image.Alloc(ColorCircleSide, ColorCircleSide)) return;
  if (Plane) {
    DrawHueSaturationDisc(Source.Image, Lightness);
  } else {
    TOwnedImage<TImage32> Disc;
    if (!Disc.Image.Alloc(ColorCircleSide, ColorCircleSide)) return;
    DrawHueDisc(Disc.Image);
    std::memcpy(Source.Image.Pixels, Disc.Image.Pixels, size_t(Disc.Image.Size) * sizeof(TVPixel32));
    Image32SaturationEqual(Disc.Image, Source.Image, Lightness);
  }
  if (Lut != nullptr && !ShowBefore)
    ProcessImage(*Lut, Source.Image, Circle, false);
  else
    std::memcpy(Circle.Pixels, Source.Image.Pixels, size_t(Source.Image.Size) * sizeof(TVPixel32));
}

}  // namespace kromel
