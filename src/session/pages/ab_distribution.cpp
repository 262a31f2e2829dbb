#include "session/pages/ab_distribution.h"

#include <algorithm>
#include <cmath>

#include "analysis/colour_plane_plots.h"
#include "lut/lut_apply.h"
#include "session/pages/grid_overlay.h"

namespace kromel {

namespace {

// Enough pixels for a density picture of a grid box.
constexpr int64_t MaxPlotPixels = 512 * 512;

}  // namespace

bool StagedImageCopy(const TImage32& S, const std::shared_ptr<const T3DLut>& Stage, TImage32& Out,
                     const std::function<bool()>& Abandoned) {
  const int64_t N = int64_t(S.Width) * S.Height;
  int32_t Step = 1;
  while (N / (int64_t(Step) * Step) > MaxPlotPixels) ++Step;
  const int32_t W = (S.Width + Step - 1) / Step, H = (S.Height + Step - 1) / Step;
  Out.Alloc(W, H);
  const bool Lut = Stage && Stage->Count > 0;
  for (int32_t Y = 0; Y < H; ++Y) {
    if ((Y & 15) == 0 && Abandoned && Abandoned()) return false;
    const TVPixel32* Src = S.Pixels + int64_t(Y) * Step * S.Width;
    TVPixel32* Dst = Out.Pixels + int64_t(Y) * W;
    for (int32_t X = 0; X < W; ++X) {
      const uint32_t C = Src[int64_t(X) * Step].Value;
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
  if (In.Distribution && In.Source.Pixels != nullptr && In.Source.Width > 0) {
    TImage32 Staged;
    if (!StagedImageCopy(In.Source, In.Stage, Staged, Abandoned)) return false;
    if (Abandoned && Abandoned()) return false;
    const int32_t W = In.Width - 2, H = In.Height - 2;
    const float Sx = float(W) * 10 / float(std::max(In.ZoomX, 1));
    const float Sy = float(H) * 10 / float(std::max(In.ZoomY, 1));
    if (In.Double)
      PlotColorDistributionPair(Staged, Upper, Lower, float(W / 2), float(H / 2), Sx, Sy, In.Split);
    else
      PlotColorDistribution(Staged, Upper, float(W / 2), float(H / 2), Sx, Sy, In.HueTwist);
    ShadeImage32ByAlpha(Upper, 256, 256, 20);
    if (In.Double) ShadeImage32ByAlpha(Lower, 256, 256, 20);
  }
  for (TImage32* I : {&Upper, &Lower})
    for (int64_t K = 0; K < int64_t(I->Width) * I->Height; ++K) I->Pixels[K].BGRA.A = 255;
  for (const TABDistributionInput::TCross& C : In.ChartCrosses) {
    TImage32& Into = C.Lower && In.Double ? Lower : Upper;
    if (C.X >= 0 && C.Y >= 0 && C.X < Into.Width && C.Y < Into.Height) Into.DrawCross(C.X, C.Y);
  }
  for (const TABDistributionInput::TCross& C : In.SwatchCrosses) DrawSwatchCross(Upper, C.X, C.Y);
  return true;
}

}  // namespace kromel
