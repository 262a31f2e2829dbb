// Every stage that moves colours in the working model, in each of the
// sixteen models, through the whole preset calculation at 25 points: the
// largest step between neighbouring nodes and how far the 13-point LUT
// (every other node) strays from the 25-point one between its nodes, over
// the whole cube (harder than photographs: where those differ by 4 code
// values between 25 and 65 points, this reads 13).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "colour/colour_models.h"
#include "engine/engine_test_support.h"
#include "lut/lut_lookup.h"

namespace kromel {
namespace {

using testing::LargestStep;

constexpr int32_t Size = 25;

void SetDots(TEnvelopeDots& Curve, std::initializer_list<std::pair<int32_t, int32_t>> Dots) {
  Curve.NumDots = int32_t(Dots.size());
  int32_t I = 0;
  for (const auto& [X, Y] : Dots) Curve.Dot(I++) = {X, Y, 0};
  Curve.CalcSpline();
}

struct TModelStage {
  const char* Name;
  std::function<void(TKromelPreset&)> Set;
};

const std::vector<TModelStage>& ModelStages() {
  static const std::vector<TModelStage> List = {
      {"saturation 150", [](TKromelPreset& P) { P.ModelSaturation->Saturation->SetValue(0.75f); }},
      {"A/B grid x1.5",
       [](TKromelPreset& P) {
         P.ABGrid->Enabled->SetValue(1);
         for (auto& Column : P.ABGrid->Highlights->Grid.Dots)
           for (TDotPoint& D : Column) {
             D.X = int32_t(std::nearbyint(D.X * 1.5f));
             D.Y = int32_t(std::nearbyint(D.Y * 1.5f));
           }
       }},
      {"C/L row +150 L",
       [](TKromelPreset& P) {
         P.CLGrid->Enabled->SetValue(1);
         for (auto& Column : P.CLGrid->AL->Grid.Dots) Column[4].Y += 150;
       }},
      {"chroma curve x2",
       [](TKromelPreset& P) {
         P.CurvesEnabled->SetValue(1);
         P.ModelCurves->SaturationCurveEnabled->SetValue(1);
         SetDots(P.ModelCurves->Saturation->Curve, {{0, 0}, {8192, 32767}, {16384, 32767}});
       }},
      {"lightness curve S",
       [](TKromelPreset& P) {
         P.CurvesEnabled->SetValue(1);
         P.ModelCurves->LuminanceCurveEnabled->SetValue(1);
         SetDots(P.ModelCurves->Luminance->Curve,
                 {{0, 0}, {5461, 4000}, {8192, 16384}, {10923, 28767}, {16384, 32767}});
       }},
  };
  return List;
}

class ModelStageContinuityTest : public testing::EngineTest {
 protected:
  void Graded(int32_t Model, const TModelStage& S, T3DLut& Out) {
    TKromelPreset Preset;
    TLutPipeline Pipeline(Preset);
    Preset.LogDecoder->MaxColor->SetValue(MaxColorWhite);
    Preset.ColorModel->SetValue(Model);
    S.Set(Preset);
    Pipeline.SetLutSize(Size);
    ASSERT_TRUE(Pipeline.CalcLut());
    ASSERT_TRUE(Out.CopyFrom(Pipeline.MainLut));
  }
  // Code values between L and the LUT of every other node of it, at L's nodes.
  static int32_t CoarseApart(const T3DLut& L) {
    const int32_t N = L.Size, n = (N + 1) / 2;
    T3DLut C;
    EXPECT_TRUE(C.SetSize(n));
    for (int32_t b = 0; b < n; ++b)
      for (int32_t g = 0; g < n; ++g)
        for (int32_t r = 0; r < n; ++r) {
          const int32_t j = r + n * (g + n * b), k = 2 * r + N * (2 * g + N * 2 * b);
          testing::SetNode(C, j, L.R[k], L.G[k], L.B[k]);
        }
    float Most = 0;
    for (int32_t k = 0; k < L.Count; ++k) {
      float R = float(k % N) / (N - 1), G = float(k / N % N) / (N - 1),
            B = float(k / N / N) / (N - 1);
      ProcessColorTetrahedralSingle(C, R, G, B);
      Most = std::max({Most, std::fabs(R - L.R[k]), std::fabs(G - L.G[k]), std::fabs(B - L.B[k])});
    }
    return int32_t(std::lround(255 * Most));
  }
};

// Bounds per model, one per stage in the order above: the largest step
// (times the identity's) and the code values between 13 and 25 points,
// each a little above what is measured. The steps stay within 6 times the
// identity's except where a stage changes lightness and keeps it exactly:
// a colour lifted past the lightness its hue holds at full chroma (yellows
// above L* 97, a green-yellow with blue at 0 lifted along the face of green
// at 1) can only reach it by the channel that counts least, which then
// rises from 0 to near 1 within a few levels; the HSP models, whose
// lightness is luminance, most (a steep lightness curve 24 times the
// identity, the C/L row 7), LAB and LABn next (13.5), YUV (10), MXY and
// MABe (7); CMYK and RGBW keep no lightness and follow the curve. Before,
// YUV's grids stepped by 7.7 at 25 points (18 at 65) where its inverse
// pulls chroma in rather than clipping.
struct TBound {
  float Step;
  int32_t Apart;
};
struct TModelBounds {
  TColorModel Model;
  TBound Stage[5];  // saturation, A/B, C/L row, chroma curve, lightness curve
};
const TModelBounds Bounds[] = {
    {cmLAB, {{2.9f, 16}, {2.9f, 16}, {5.9f, 31}, {3.2f, 18}, {14.8f, 77}}},
    {cmLABn, {{3.2f, 17}, {3.2f, 17}, {5.9f, 31}, {4.2f, 22}, {14.8f, 77}}},
    {cmLXY, {{3.1f, 10}, {3.1f, 10}, {6.0f, 33}, {3.7f, 15}, {6.9f, 38}}},
    {cmMXY, {{2.0f, 12}, {2.0f, 12}, {3.4f, 20}, {4.3f, 23}, {8.0f, 48}}},
    {cmMABe, {{2.0f, 10}, {2.0f, 10}, {6.0f, 34}, {3.0f, 18}, {7.4f, 41}}},
    {cmMXYe, {{2.0f, 12}, {2.0f, 12}, {3.4f, 20}, {4.1f, 23}, {5.4f, 21}}},
    {cmSXYe, {{3.1f, 10}, {3.1f, 10}, {2.8f, 17}, {3.9f, 18}, {3.5f, 17}}},
    {cmHSPn, {{3.9f, 17}, {3.9f, 17}, {7.7f, 41}, {4.3f, 22}, {25.1f, 131}}},
    {cmHSPne, {{3.9f, 17}, {3.9f, 17}, {7.7f, 41}, {4.3f, 22}, {26.4f, 141}}},
    {cmHSP, {{3.2f, 15}, {3.2f, 15}, {7.7f, 41}, {3.6f, 16}, {25.1f, 131}}},
    {cmHSPe, {{3.2f, 15}, {3.2f, 15}, {7.7f, 41}, {3.6f, 20}, {26.4f, 141}}},
    {cmHSP3, {{3.2f, 15}, {3.2f, 15}, {7.7f, 41}, {3.6f, 16}, {25.1f, 131}}},
    {cmHSPItten, {{3.2f, 15}, {3.2f, 15}, {7.7f, 41}, {3.6f, 16}, {25.1f, 131}}},
    {cmYUV, {{1.6f, 9}, {1.6f, 9}, {2.5f, 22}, {2.9f, 18}, {11.0f, 70}}},
    {cmCMYK, {{1.7f, 7}, {1.7f, 7}, {2.5f, 8}, {2.7f, 10}, {2.5f, 7}}},
    {cmRGBW, {{1.7f, 7}, {1.7f, 7}, {2.5f, 8}, {2.7f, 10}, {2.5f, 7}}},
};

// Each stage acts in each model (the LUT is clearly off the identity), and
// its steps and the coarse LUT's difference stay within the model's bounds
// (the figures are printed as a table).
TEST_F(ModelStageContinuityTest, EveryModelKeepsGradientsWhole) {
  ASSERT_EQ(std::size(Bounds), size_t(ColorModelCount));
  ASSERT_EQ(ModelStages().size(), std::size(Bounds[0].Stage));
  T3DLut Identity;
  testing::MakeIdentity(Identity, Size);
  std::printf("%-10s", "model");
  for (const TModelStage& S : ModelStages()) std::printf(" %19s", S.Name);
  std::printf("\n");
  for (const TModelBounds& M : Bounds) {
    std::printf("%-10s", ColorModelDisplayName(M.Model).c_str());
    for (size_t I = 0; I < ModelStages().size(); ++I) {
      const TModelStage& S = ModelStages()[I];
      SCOPED_TRACE(ColorModelDisplayName(M.Model) + ", " + S.Name);
      T3DLut L;
      Graded(M.Model, S, L);
      EXPECT_GT(testing::MaxDifference(L, Identity), 0.05f);
      const float Step = LargestStep(L);
      const int32_t Apart = CoarseApart(L);
      std::printf("  %8.2f %8d", Step, Apart);
      EXPECT_LE(Step, M.Stage[I].Step);
      EXPECT_LE(Apart, M.Stage[I].Apart);
    }
    std::printf("\n");
  }
  EXPECT_TRUE(Silent()) << ::testing::PrintToString(Messages())
                        << ::testing::PrintToString(Errors());
}

}  // namespace
}  // namespace kromel
