/*
 * Draws two lightness plots, LA and LB, for the staged source image. Each coloured pixel is
 * converted to L, a, b and rotated by Angle, then placed in both plots. Hits are counted in the
 * alpha channel, and the count shades the background. Alpha is then made opaque and the chart and
 * swatch crosses are drawn on top.
 */
#include "session/pages/cl_distribution.h"

#include <algorithm>
#include <cmath>

#include "analysis/colour_plane_plots.h"
#include "colour/colour_models.h"
#include "session/pages/ab_distribution.h"
#include "session/pages/grid_overlay.h"

namespace kromel {

namespace {

// Raises the alpha of the pixel and its right neighbour, saturating at 255; X must be at most
// Width-2.
void Hit(TImage32& I, int32_t X, int32_t Y) {
  for (int32_t K = 0; K < 2; ++K) {
    uint8_t& A = I.Pixels[int64_t(Y) * I.Width + X + K].BGRA.A;
    if (A < 255) ++A;
  }
}

}  // namespace

void CLDistributionCell(float U, float L, int32_t W, int32_t H, int32_t SpanX, int32_t SpanY,
                        int32_t& X, int32_t& Y) {
  // With W=1000, SpanX=2000 and GridUnits(U)=0, X=1000*1000/2000=500. Y is inverted, so higher
  // lightness lands nearer the top. A span of at most 0 divides by 1.
  X = int32_t(int64_t(W) * (GridUnits(U) + 1000) / std::max(SpanX, 1));
  Y = int32_t(int64_t(H) * (1000 - GridUnits(L)) / std::max(SpanY, 1));
}

bool ComputeCLDistribution(const TCLDistributionInput& In, TCLDistributionResult& Result,
                           const std::function<bool()>& Abandoned) {
  const int32_t Margin = PlotMargin(In.Ratio);
  if (In.Width <= Margin || In.Height <= Margin) return false;
  TImage32& LA = Result.LA;
  TImage32& LB = Result.LB;
  LA.Alloc(In.Width, In.Height);
  LB.Alloc(In.Width, In.Height);
  if (In.ColourPlane) {
    DrawABLDistribution(LA, LB, In.Angle, In.Scale, In.BorderPlanes);
  } else {
    LA.Fill(0x606060);
    LB.Fill(0x606060);
  }
  // Alpha is cleared so that it can serve as the hit counter.
  for (TImage32* I : {&LA, &LB})
    for (int64_t K = 0; K < int64_t(I->Width) * I->Height; ++K) I->Pixels[K].BGRA.A = 0;
  TImage32 Staged;
  // Without Distribution, Staged stays empty and only the background and crosses are drawn.
  if (In.Distribution && !PlotSource(In.Source, In.ReadSource, In.Stage, In.Ratio, Staged, Abandoned)) return false;
  if (Staged.Pixels != nullptr) {
    const auto Forward = CurrentRGBToModel.load();
    const float Cos = std::cos(In.Angle), Sin = std::sin(In.Angle);
    const int32_t W = In.Width - Margin, H = In.Height - Margin;
    for (int32_t Y = 0; Y < Staged.Height; ++Y) {
      // Cancellation is polled every 16 rows.
      if ((Y & 15) == 0 && Abandoned && Abandoned()) return false;
      for (int32_t X = 0; X < Staged.Width; ++X) {
        const TBGRAPixel32 P = Staged.Pixels[int64_t(Y) * Staged.Width + X].BGRA;
        if (P.A == 0) continue;
        float L = 0, A = 0, B = 0;
        Forward(P.R / 255.0f, P.G / 255.0f, P.B / 255.0f, L, A, B);
        // LA plots the rotated a-axis (U) against L, and LB plots the rotated b-axis (V).
        const float U = (A * Cos - B * Sin) * In.Scale, V = (B * Cos + A * Sin) * In.Scale;
        int32_t Xa = 0, Ya = 0, Xb = 0, Yb = 0;
        CLDistributionCell(U, L, W, H, In.ZoomX, In.ZoomY, Xa, Ya);
        CLDistributionCell(V, L, W, H, In.ZoomX, In.ZoomY, Xb, Yb);
        // Clamped one pixel inside so that the right neighbour is there too.
        Hit(LA, std::clamp(Xa, 0, In.Width - 2), std::clamp(Ya, 0, In.Height - 1));
        Hit(LB, std::clamp(Xb, 0, In.Width - 2), std::clamp(Yb, 0, In.Height - 1));
      }
    }
    ShadeImage32ByAlpha(LA, 256, 256, 20);
    ShadeImage32ByAlpha(LB, 256, 256, 20);
  }
  // All pixels are made opaque once the counts have been used for shading.
  for (TImage32* I : {&LA, &LB})
    for (int64_t K = 0; K < int64_t(I->Width) * I->Height; ++K) I->Pixels[K].BGRA.A = 255;
  for (const TCLDistributionInput::TCross& C : In.ChartCrosses)
    DrawBlackCross(C.Second ? LB : LA, C.X, C.Y, -4, 4, In.Ratio);
  for (const TCLDistributionInput::TCross& C : In.SwatchCrosses)
    DrawSwatchCross(C.Second ? LB : LA, C.X, C.Y, In.Ratio);
  // A cancellation arriving after the last poll still reports false.
  return !(Abandoned && Abandoned());
}

}  // namespace kromel
