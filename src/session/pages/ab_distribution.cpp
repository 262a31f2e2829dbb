/*
 * Builds the A/B grid's background pictures. The image is sampled down to a size set by the
 * device-pixel ratio and passed through the stage LUT, and its colours are plotted as alpha counts
 * over a colour-plane or grey fill. Alpha is zeroed before plotting and made opaque afterwards,
 * and the chart and swatch crosses are drawn on top. Abandoned is polled between steps, so a newer
 * request can end the work early.
 */
#include "session/pages/ab_distribution.h"

#include <algorithm>
#include <cmath>

#include "analysis/colour_plane_plots.h"
#include "lut/lut_apply.h"
#include "session/pages/grid_overlay.h"
#include "session/session_core.h"

namespace kromel {

namespace {

// Takes the least step whose Step-by-Step grid leaves at most max(MaxPixels, 1) pixels. For 4000 ×
// 3000 and 262144, step 6 leaves 333333, which is too many, and step 7 leaves 244897, giving a 572
// × 429 copy.
int32_t SampleStep(int64_t Width, int64_t Height, int64_t MaxPixels) {
  const int64_t N = Width * Height;
  int32_t Step = 1;
  while (N / (int64_t(Step) * Step) > std::max<int64_t>(MaxPixels, 1)) ++Step;
  return Step;
}

}  // namespace

int64_t PlotPixels(double Ratio) {
  // Enough pixels for a density picture of a grid box, as many per device
  // pixel at any density.
  const double R = std::isfinite(Ratio) ? std::clamp(Ratio, 1.0, 4.0) : 1.0;
  // Ratio is clamped to 1..4 and a non-finite value counts as 1; Ratio 2 gives 1048576 pixels.
  return int64_t(512 * 512 * R * R);
}

int32_t PlotMargin(double Ratio) {
  // Twice the clamped ratio, rounded, so Ratio 1.5 gives 3; a non-finite ratio gives 2.
  return std::isfinite(Ratio) ? int32_t(std::nearbyint(2 * std::clamp(Ratio, 1.0, 4.0))) : 2;
}

bool SampleSourceImage(const TImageVBPP& Source, int64_t MaxPixels, TImage32& Out) {
  const int32_t SW = Source.GetWidth(), SH = Source.GetHeight();
  // The 16-bit image is preferred when present; otherwise the 32-bit one must exist.
  const bool Wide = Source.Image64.Pixels != nullptr;
  if (SW <= 0 || SH <= 0 || (!Wide && Source.Image32.Pixels == nullptr)) return false;
  const int32_t Step = SampleStep(SW, SH, MaxPixels);
  const int32_t W = (SW + Step - 1) / Step, H = (SH + Step - 1) / Step;
  Out.Alloc(W, H);
  for (int32_t Y = 0; Y < H; ++Y) {
    TVPixel32* Dst = Out.Pixels + int64_t(Y) * W;
    const int64_t Row = int64_t(Y) * Step * SW;
    for (int32_t X = 0; X < W; ++X) {
      const int64_t K = Row + int64_t(X) * Step;
      if (Wide) {
        const TPixel64& P = Source.Image64.Pixels[K];
        // Keeps the high byte of each 16-bit channel, in BGRA order.
        Dst[X].BGRA = {uint8_t(P.B >> 8), uint8_t(P.G >> 8), uint8_t(P.R >> 8), uint8_t(P.A >> 8)};
      } else {
        Dst[X] = Source.Image32.Pixels[K];
      }
    }
  }
  return true;
}

TSourceReader SessionSourceReader(const TKromelSession& Session) {
  // Session is captured by reference, so the reader must not run after the session is gone.
  return [&Session](int64_t MaxPixels, TImage32& Sampled) {
    return Session.ReadSourceImage(
        [&](const TImageVBPP& Source) { return SampleSourceImage(Source, MaxPixels, Sampled); });
  };
}

bool PlotSource(const TImage32& Source, const TSourceReader& Read, const std::shared_ptr<const T3DLut>& Stage,
                double Ratio, TImage32& Out, const std::function<bool()>& Abandoned) {
  // Out is emptied first, so a request without an image returns true with Out empty, and
  // ComputeABDistribution then draws planes only.
  Out.Dispose();
  const int64_t Max = PlotPixels(Ratio);
  if (Read) {
    TImage32 Sampled;
    if (!Read(Max, Sampled) || Sampled.Pixels == nullptr) return true;
    return StagedImageCopy(Sampled, Stage, Out, Abandoned, Max);
  }
  if (Source.Pixels == nullptr || Source.Width <= 0) return true;
  return StagedImageCopy(Source, Stage, Out, Abandoned, Max);
}

bool StagedImageCopy(const TImage32& S, const std::shared_ptr<const T3DLut>& Stage, TImage32& Out,
                     const std::function<bool()>& Abandoned, int64_t MaxPixels) {
  const int32_t Step = SampleStep(S.Width, S.Height, MaxPixels);
  const int32_t W = (S.Width + Step - 1) / Step, H = (S.Height + Step - 1) / Step;
  Out.Alloc(W, H);
  const bool Lut = Stage && Stage->Count > 0;
  for (int32_t Y = 0; Y < H; ++Y) {
    // Abandoned is polled every 16 rows.
    if ((Y & 15) == 0 && Abandoned && Abandoned()) return false;
    const TVPixel32* Src = S.Pixels + int64_t(Y) * Step * S.Width;
    TVPixel32* Dst = Out.Pixels + int64_t(Y) * W;
    for (int32_t X = 0; X < W; ++X) {
      const uint32_t C = Src[int64_t(X) * Step].Value;
      // Only the colour goes through the LUT; the source alpha is kept.
      Dst[X].Value = Lut ? (ProcessColorBGRA32InGammaProfile(*Stage, C) & 0x00FFFFFFu) | (C & 0xFF000000u)
                         : C;
    }
  }
  return true;
}

bool ComputeABDistribution(const TABDistributionInput& In, TABDistributionResult& Result,
                           const std::function<bool()>& Abandoned) {
  if (In.Width <= 0 || In.Height <= 0) return false;
  TImage32& Upper = Result.Upper;
  TImage32& Lower = Result.Lower;
  Upper.Alloc(In.Width, In.Height);
  if (In.ColourPlane)
    FillColorPlaneBackground(Upper, 40, In.BorderPlanes);
  else
    Upper.Fill(0x606060);
  if (In.Double) {
    Lower.Alloc(In.Width, In.Height);
    if (In.ColourPlane)
      FillColorPlaneBackground(Lower, 40.0f * 2 / 3, In.BorderPlanes);
    else
      Lower.Fill(0x404040);
  } else {
    Lower.Dispose();
  }
  // The fills leave alpha as the counts' start.
  for (TImage32* I : {&Upper, &Lower})
    for (int64_t K = 0; K < int64_t(I->Width) * I->Height; ++K) I->Pixels[K].BGRA.A = 0;
  TImage32 Staged;
  if (In.Distribution && !PlotSource(In.Source, In.ReadSource, In.Stage, In.Ratio, Staged, Abandoned)) return false;
  if (Staged.Pixels != nullptr) {
    if (Abandoned && Abandoned()) return false;
    // Sx and Sy scale grid units to pixels: W = 400 at ZoomX 2000 gives 2. The plot centre is half
    // the box less the margin.
    const int32_t W = In.Width - PlotMargin(In.Ratio), H = In.Height - PlotMargin(In.Ratio);
    const float Sx = float(W) * 10 / float(std::max(In.ZoomX, 1));
    const float Sy = float(H) * 10 / float(std::max(In.ZoomY, 1));
    if (In.Double)
      PlotColorDistributionPair(Staged, Upper, Lower, float(W / 2), float(H / 2), Sx, Sy, In.Split);
    else
      PlotColorDistribution(Staged, Upper, float(W / 2), float(H / 2), Sx, Sy, In.HueTwist);
    ShadeImage32ByAlpha(Upper, 256, 256, 20);
    if (In.Double) ShadeImage32ByAlpha(Lower, 256, 256, 20);
  }
  // Alpha is set opaque afterwards, so the counts leave no transparency in the result.
  for (TImage32* I : {&Upper, &Lower})
    for (int64_t K = 0; K < int64_t(I->Width) * I->Height; ++K) I->Pixels[K].BGRA.A = 255;
  for (const TABDistributionInput::TCross& C : In.ChartCrosses) {
    TImage32& Into = C.Lower && In.Double ? Lower : Upper;
    // Chart crosses outside the picture are skipped; in single mode a Lower cross goes on Upper.
    if (C.X >= 0 && C.Y >= 0 && C.X < Into.Width && C.Y < Into.Height)
      DrawBlackCross(Into, C.X, C.Y, -3, 3, In.Ratio, true);
  }
  for (const TABDistributionInput::TCross& C : In.SwatchCrosses) DrawSwatchCross(Upper, C.X, C.Y, In.Ratio);
  return true;
}

}  // namespace kromel
