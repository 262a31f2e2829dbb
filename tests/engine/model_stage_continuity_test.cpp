// Every stage that moves colours in the working model, and the channel
// mixer, in each of the sixteen models, through the whole preset
// calculation: the largest step between neighbouring nodes at 25 and 65
// points, how far the 13-point LUT (every other node) strays from the
// 25-point one between its nodes, over the whole cube (harder than
// photographs: where those differ by 4 code values between 25 and 65
// points, this reads 13), no channel falling along its own axis where the
// stage's own result rises, and that result kept where it lies well inside
// the cube.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include "colour/channel_mixer.h"
#include "colour/colour_models.h"
#include "colour/log_gamma.h"
#include "engine/cl_grid.h"
#include "engine/engine_test_support.h"
#include "engine/model_hand_over.h"
#include "lut/lut_lookup.h"
#include "lut/node_workers.h"

namespace kromel {
namespace {

using testing::LargestStep;
using testing::LightnessCurve;
using testing::SetDots;

constexpr int32_t Coarse = 25, Fine = 65;
// A channel falling by less than this along its own axis is not a fold.
constexpr float FoldTolerance = 0.005f;
// The hand-over keeps a stage's result where the chroma moved this many
// times as far stays inside the cube (its knee starts at 0.4 of the way).
constexpr float KeptWhileInside = 2.5f;

// The lightness curve's own move of V.
void LightnessMove(TKromelPreset& P, float V[3]) {
  V[0] = P.ModelCurves->Luminance->Curve.GetValueS(V[0] / 100 * 16384) / 32767 * 100;
}

// The A/B grid on, every dot moved away from the origin by Factor.
void ScaleABGrid(TKromelPreset& P, float Factor) {
  P.ABGrid->Enabled->SetValue(1);
  testing::ScaleGrid(P.ABGrid->Highlights->Grid, Factor);
}

float LStarOf(const float C[3]) {
  float R = C[0], G = C[1], B = C[2];
  GammaSRGBToLinearRGB(R, G, B);
  return 100 * LinearToGammaLStar(0.2126f * R + 0.7152f * G + 0.0722f * B);
}

float RoomOf(const float C[3]) {
  return std::min({C[0], C[1], C[2], 1 - C[0], 1 - C[1], 1 - C[2]});
}

// A stage at a strong everyday setting and its own result before anything
// keeps it inside the cube: Move takes the node's model coordinates to the
// stage's target (null for the mixer, which works in linear RGB).
struct TModelStage {
  const char* Name;
  std::function<void(TKromelPreset&)> Set;
  std::function<void(TKromelPreset&, float V[3])> Move;
  bool Lightness = false;  // the stage changes lightness
};

// The C/L grids' move of V as the unit makes it.
void CLMove(TKromelPreset& P, float V[3]) {
  const float Theta = (P.CLGrid->GridRotation->Limited() - 0.5f) * std::numbers::pi_v<float>;
  const float s = std::sin(Theta), c = std::cos(Theta), K = P.CLGrid->AxisScale;
  const float U = (10 * V[1] * c - 10 * V[2] * s) * K, W = (10 * V[1] * s + 10 * V[2] * c) * K;
  const float Y = 10 * std::clamp(V[0], 0.0f, 100.0f);
  float U1 = U, YA = Y, ZA = 0, W1 = W, YB = Y, ZB = 0;
  P.CLGrid->AL->Grid.Interpolation(U1, YA, ZA);
  P.CLGrid->BL->Grid.Interpolation(W1, YB, ZB);
  const float dU = U1 - U + ZB * CLGridZScale, dW = W1 - W + ZA * CLGridZScale;
  V[0] = std::max(std::clamp(V[0], 0.0f, 100.0f) + (YA - Y + YB - Y) / 10, 0.0f);
  V[1] += (dU * c + dW * s) / (10 * K);
  V[2] += (dW * c - dU * s) / (10 * K);
}

const std::vector<TModelStage>& ModelStages() {
  static const std::vector<TModelStage> List = {
      {"saturation 150", [](TKromelPreset& P) { P.ModelSaturation->Saturation->SetValue(0.75f); },
       [](TKromelPreset&, float V[3]) {
         V[1] *= 1.5f;
         V[2] *= 1.5f;
       }},
      {"A/B grid x1.5", [](TKromelPreset& P) { ScaleABGrid(P, 1.5f); },
       [](TKromelPreset& P, float V[3]) {
         float X = 10 * V[1], Y = 10 * V[2], Z = 0;
         P.ABGrid->Highlights->Grid.Interpolation(X, Y, Z);
         V[1] = X / 10;
         V[2] = Y / 10;
       }},
      {"C/L chroma x1.5",
       [](TKromelPreset& P) {
         P.CLGrid->Enabled->SetValue(1);
         for (TControlledParameterGrid* G : std::initializer_list<TControlledParameterGrid*>{P.CLGrid->AL, P.CLGrid->BL})
           for (auto& Column : G->Grid.Dots)
             for (TDotPoint& D : Column) D.X = int32_t(std::nearbyint(D.X * 1.5f));
       },
       CLMove},
      {"C/L row +150 L",
       [](TKromelPreset& P) {
         P.CLGrid->Enabled->SetValue(1);
         for (auto& Column : P.CLGrid->AL->Grid.Dots) Column[4].Y += 150;
       },
       CLMove, true},
      {"chroma curve x2",
       [](TKromelPreset& P) {
         P.CurvesEnabled->SetValue(1);
         P.ModelCurves->SaturationCurveEnabled->SetValue(1);
         SetDots(P.ModelCurves->Saturation->Curve, {{0, 0}, {8192, 32767}, {16384, 32767}});
       },
       [](TKromelPreset& P, float V[3]) {
         constexpr float Scale = 130;
         const float C = std::max(std::hypot(V[1], V[2]), 0.0001f);
         const float C1 =
             P.ModelCurves->Saturation->Curve.GetValueS(C / Scale * 16384) / 32768 * Scale;
         V[1] *= C1 / C;
         V[2] *= C1 / C;
       }},
      {"lightness curve S",
       LightnessCurve({{0, 0}, {5461, 4000}, {8192, 16384}, {10923, 28767}, {16384, 32767}}),
       LightnessMove, true},
      {"mixer 1.6/-0.3",
       [](TKromelPreset& P) {
         P.ChannelMixer->Enabled->SetValue(1);
         TChannelMixerParams M;
         for (int32_t I = 0; I < 9; ++I) M.Matrix[I] = I % 4 == 0 ? 1.6 : -0.3;
         P.ChannelMixer->SetMatrix(M);
       },
       nullptr},
      {"lightness lift 1.2", LightnessCurve({{0, 0}, {8192, 19661}, {16384, 32767}}),
       LightnessMove, true},
  };
  return List;
}

// Bounds per model and stage (in the order above), each a little above
// what is measured: the largest step at 25 and 65 points (times the
// identity's) and the code values between 13 and 25 points.
//
// The steps stay within 6 times the identity's except these, named here
// so that they cannot grow unseen. A lift keeps a colour's chroma within
// the room it has (LAB, LABn, LXY, MXY, MABe and the HSP models), giving
// up lightness near a face rather than raising the channel that counts
// least from 0 to near 1 within a few levels: exact lightness stepped by
// 31 to 36 times the identity's at 65 points for the everyday lift (1.2
// at the middle) in the HSP models and 44 in LAB, and 39 to 45 for the
// steep S, which now steps by 6.3 to 6.7 there and 8.3 in LAB and LABn,
// whose worst step is a blue darkened to near black. The steep S steps by
// 13 in YUV, whose own inverse pulls chroma in, and by 8.2 in LXY where
// the curve crosses the diagonal with a slope of 3. The C/L row steps by
// 9.3 in LXY. CMYK and RGBW keep no lightness and follow the curve. The
// mixer (1.6 on the diagonal, -0.3 off it) works in linear RGB without
// the hand-over and steps by 6.8 and 11.9 in every model alike. YUV's
// grids stepped by 7.7 at 25 points and 18 at 65 before a result within a
// hair of its inverse's own (which pulls chroma in rather than clipping)
// was taken as it is; they stay at 1.5.
struct TBound {
  float Step25, Step65;
  int32_t Apart;
};
constexpr int32_t StageCount = 8;
struct TModelBounds {
  TColorModel Model;
  TBound Stage[StageCount];
};
// clang-format off
const TModelBounds Bounds[] = {
    {cmLAB, {{2.8f, 3.4f, 16}, {2.8f, 3.4f, 16}, {2.8f, 3.4f, 16}, {3.6f, 5.2f, 22}, {3.1f, 3.9f, 18}, {5.2f, 8.6f, 36}, {7.2f, 12.5f, 35}, {1.5f, 1.6f, 8}}},
    {cmLABn, {{3.1f, 3.9f, 17}, {3.1f, 3.9f, 17}, {3.1f, 3.9f, 17}, {3.6f, 5.2f, 22}, {4.1f, 5.2f, 22}, {5.2f, 8.6f, 36}, {7.2f, 12.5f, 35}, {1.5f, 1.6f, 8}}},
    {cmLXY, {{3.1f, 3.6f, 10}, {3.1f, 3.6f, 10}, {3.1f, 3.6f, 10}, {5.9f, 9.7f, 32}, {3.6f, 4.3f, 15}, {5.9f, 8.6f, 36}, {7.2f, 12.5f, 35}, {1.7f, 1.9f, 8}}},
    {cmMXY, {{1.9f, 2.3f, 12}, {1.9f, 2.3f, 12}, {1.9f, 2.3f, 12}, {2.3f, 2.4f, 14}, {4.1f, 5.6f, 23}, {2.5f, 2.5f, 15}, {7.2f, 12.5f, 35}, {1.4f, 1.4f, 7}}},
    {cmMABe, {{1.9f, 2.2f, 10}, {1.9f, 2.2f, 10}, {1.9f, 2.2f, 10}, {2.4f, 2.4f, 18}, {2.9f, 4.3f, 18}, {3.0f, 3.4f, 23}, {7.2f, 12.5f, 35}, {1.7f, 1.7f, 11}}},
    {cmMXYe, {{1.9f, 2.3f, 12}, {1.9f, 2.3f, 12}, {1.9f, 2.3f, 12}, {3.3f, 5.1f, 20}, {3.9f, 5.2f, 23}, {5.2f, 6.6f, 21}, {7.2f, 12.5f, 35}, {4.6f, 5.7f, 24}}},
    {cmSXYe, {{3.0f, 3.6f, 10}, {3.0f, 3.6f, 10}, {3.0f, 3.6f, 10}, {2.7f, 3.7f, 17}, {3.7f, 4.3f, 18}, {3.4f, 3.5f, 17}, {7.2f, 12.5f, 35}, {1.5f, 1.8f, 6}}},
    {cmHSPn, {{3.8f, 4.8f, 17}, {3.8f, 4.8f, 17}, {3.8f, 4.8f, 17}, {2.5f, 2.5f, 21}, {4.2f, 5.0f, 22}, {4.2f, 6.6f, 32}, {7.2f, 12.5f, 35}, {1.7f, 1.8f, 8}}},
    {cmHSPne, {{3.8f, 4.8f, 17}, {3.8f, 4.8f, 17}, {3.8f, 4.8f, 17}, {2.5f, 2.5f, 20}, {4.2f, 5.0f, 22}, {4.2f, 6.6f, 32}, {7.2f, 12.5f, 35}, {1.9f, 2.0f, 13}}},
    {cmHSP, {{3.2f, 3.9f, 15}, {3.2f, 3.9f, 15}, {3.2f, 3.9f, 15}, {2.5f, 2.5f, 21}, {3.5f, 4.3f, 16}, {4.2f, 6.6f, 32}, {7.2f, 12.5f, 35}, {1.7f, 1.8f, 8}}},
    {cmHSPe, {{3.2f, 3.9f, 15}, {3.2f, 3.9f, 15}, {3.2f, 3.9f, 15}, {2.5f, 2.5f, 20}, {3.5f, 5.0f, 20}, {5.2f, 6.8f, 32}, {7.2f, 12.5f, 35}, {2.4f, 3.1f, 20}}},
    {cmHSP3, {{3.2f, 3.9f, 15}, {3.2f, 3.9f, 15}, {3.2f, 3.9f, 15}, {2.5f, 2.5f, 21}, {3.5f, 4.3f, 16}, {4.2f, 6.6f, 32}, {7.2f, 12.5f, 35}, {1.7f, 1.8f, 8}}},
    {cmHSPItten, {{3.2f, 3.9f, 15}, {3.2f, 3.9f, 15}, {3.2f, 3.9f, 15}, {2.5f, 2.5f, 21}, {3.5f, 4.3f, 16}, {4.2f, 6.6f, 32}, {7.2f, 12.5f, 35}, {1.7f, 1.8f, 8}}},
    {cmYUV, {{1.6f, 1.6f, 9}, {1.6f, 1.6f, 9}, {1.6f, 1.6f, 9}, {2.4f, 2.4f, 22}, {2.9f, 3.6f, 18}, {10.5f, 13.7f, 67}, {7.2f, 12.5f, 35}, {1.3f, 1.3f, 8}}},
    {cmCMYK, {{1.7f, 1.7f, 7}, {1.7f, 1.7f, 7}, {1.7f, 1.7f, 7}, {2.4f, 2.4f, 8}, {2.6f, 2.6f, 10}, {2.5f, 2.5f, 7}, {7.2f, 12.5f, 35}, {1.4f, 1.4f, 2}}},
    {cmRGBW, {{1.7f, 1.7f, 7}, {1.7f, 1.7f, 7}, {1.7f, 1.7f, 7}, {2.4f, 2.4f, 8}, {2.6f, 2.6f, 10}, {2.5f, 2.5f, 7}, {7.2f, 12.5f, 35}, {1.4f, 1.4f, 2}}},
};
// clang-format on

// What one stage does to a 65-point LUT against its own result.
struct TFigures {
  int32_t Folds = 0, Kept = 0, Off = 0;  // Kept: nodes well inside; Off: > 1 unit of lightness off
  float Apart = 0, Gap = 0, LStar = 0, Lightness = 0;
};

class ModelStageContinuityTest : public testing::EngineTest {
 protected:
  void Graded(int32_t Model, const TModelStage& S, int32_t N, TKromelPreset& Preset, T3DLut& Out) {
    TLutPipeline Pipeline(Preset);
    Preset.LogDecoder->MaxColor->SetValue(MaxColorWhite);
    Preset.ColorModel->SetValue(Model);
    S.Set(Preset);
    Pipeline.SetLutSize(N);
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
  // The stage's own result for the node In in encoded RGB: Out as the
  // model's inverse gives it (limited), and whether the hand-over keeps it:
  // the unlimited result lies KneeWidth inside the cube, and so does the
  // chroma moved KeptWhileInside times as far (the HSP models below full
  // saturation; HSPe and HSPne on neither pale nor near-full colours, where
  // they hand over to their plain partners). Asked: the model's lightness
  // asked (NaN for the mixer, whose result is the matrix Mix in linear light
  // limited to the cube).
  static bool Exact(TKromelPreset& P, const TModelStage& S, const TColorModelRecord& M,
                    const double (&Mix)[9], const float In[3], float Out[3], float& Asked) {
    if (S.Move == nullptr) {
      float Lin[3] = {In[0], In[1], In[2]};
      GammaSRGBToLinearRGB(Lin[0], Lin[1], Lin[2]);
      float Raw[3];
      for (int32_t Row = 0; Row < 3; ++Row) {
        const double* m = &Mix[3 * Row];
        Raw[Row] = float(m[0] * Lin[0] + m[1] * Lin[1] + m[2] * Lin[2]);
        Out[Row] = LinearToGammaSRGB(std::clamp(Raw[Row], 0.0f, 1.0f));
      }
      Asked = NAN;
      return RoomOf(Out) >= KneeWidth && RoomOf(Raw) >= 0;
    }
    float From[3], To[3], C[3];
    M.Forward(In[0], In[1], In[2], From[0], From[1], From[2]);
    std::copy(From, From + 3, To);
    S.Move(P, To);
    M.Inverse(To[0], To[1], To[2], Out[0], Out[1], Out[2]);
    Asked = To[0];
    M.Unlimited(To[0], To[1], To[2], C[0], C[1], C[2]);
    if (!(RoomOf(C) >= KneeWidth)) return false;
    const bool HSP = M.Model >= cmHSPn && M.Model <= cmHSPItten;
    if (M.Model == cmHSPe || M.Model == cmHSPne) {
      float Lin[3] = {In[0], In[1], In[2]};
      GammaSRGBToLinearRGB(Lin[0], Lin[1], Lin[2]);
      if (std::min({Lin[0], Lin[1], Lin[2]}) > 0.3f || std::hypot(To[1], To[2]) > 30) return false;
    }
    if (To[1] == From[1] && To[2] == From[2]) return true;
    for (int32_t t = 0; t <= 5; ++t) {
      const float u = KeptWhileInside * float(t) / 5;
      const float V[3] = {To[0], From[1] + u * (To[1] - From[1]), From[2] + u * (To[2] - From[2])};
      M.Unlimited(V[0], V[1], V[2], C[0], C[1], C[2]);
      if (!(RoomOf(C) >= 0) || (HSP && std::hypot(V[1], V[2]) > 100)) return false;
    }
    return true;
  }
  static TFigures Measured(TKromelPreset& P, const TModelStage& S, int32_t Model,
                           const T3DLut& L) {
    const TColorModelRecord& M = ColorModelRecord(Model);
    const int32_t N = L.Size;
    TChannelMixerParams Mix;
    P.ChannelMixer->GetMatrix(Mix);
    std::vector<float> Want(size_t(L.Count) * 3);
    TFigures F;
    std::mutex Lock;
    ParallelForNodes(L.Count, [&](int32_t Begin, int32_t End) {
      TFigures Part;
      for (int32_t k = Begin; k < End; ++k) {
        const float In[3] = {float(k % N) / (N - 1), float(k / N % N) / (N - 1),
                             float(k / N / N) / (N - 1)};
        float* W = &Want[size_t(k) * 3];
        float Asked;
        const bool Kept = Exact(P, S, M, Mix.Matrix, In, W, Asked);
        const float Got[3] = {L.R[k], L.G[k], L.B[k]};
        if (Kept) {
          ++Part.Kept;
          Part.Gap = std::max({Part.Gap, std::fabs(Got[0] - W[0]), std::fabs(Got[1] - W[1]),
                               std::fabs(Got[2] - W[2])});
          Part.LStar = std::max(Part.LStar, std::fabs(LStarOf(Got) - LStarOf(W)));
        }
        if (S.Lightness && !std::isnan(Asked)) {
          float V[3];
          M.Forward(Got[0], Got[1], Got[2], V[0], V[1], V[2]);
          const float Off = std::fabs(V[0] - std::clamp(Asked, 0.0f, 100.0f));
          Part.Lightness = std::max(Part.Lightness, Off);
          if (Off > 1) ++Part.Off;
        }
      }
      std::lock_guard<std::mutex> Hold(Lock);
      F.Kept += Part.Kept;
      F.Off += Part.Off;
      F.Gap = std::max(F.Gap, Part.Gap);
      F.LStar = std::max(F.LStar, Part.LStar);
      F.Lightness = std::max(F.Lightness, Part.Lightness);
    });
    for (int32_t k = 0; k < L.Count; ++k) {
      const int32_t At[3] = {k % N, k / N % N, k / N / N};
      const float Got[3] = {L.R[k], L.G[k], L.B[k]};
      for (int32_t a = 0, Stride = 1; a < 3; ++a, Stride *= N) {
        if (At[a] + 1 >= N) continue;
        const int32_t j = k + Stride;
        const float Next = a == 0 ? L.R[j] : a == 1 ? L.G[j] : L.B[j];
        if (Want[size_t(j) * 3 + size_t(a)] > Want[size_t(k) * 3 + size_t(a)] + 1e-4f &&
            Next < Got[a] - FoldTolerance)
          ++F.Folds;
      }
    }
    return F;
  }
};

// Each stage acts in each model (the LUT is clearly off the identity); its
// steps at 25 and 65 points and the coarse LUT's difference stay within
// the model's bounds; no channel falls along its own axis where the
// stage's own result rises; where that result lies well inside the cube
// the LUT keeps it (printed as a table, with the share of nodes more than
// 1 unit of the model's lightness off what a lightness stage asks).
TEST_F(ModelStageContinuityTest, EveryModelKeepsGradientsWhole) {
  ASSERT_EQ(std::size(Bounds), size_t(ColorModelCount));
  ASSERT_EQ(ModelStages().size(), size_t(StageCount));
  T3DLut Identity;
  testing::MakeIdentity(Identity, Coarse);
  std::printf("%-10s %-18s %6s %6s %5s %5s %7s %8s %7s %7s %7s\n", "model", "stage", "25-pt",
              "65-pt", "13v25", "folds", "kept", "gap", "dL*", "L>1 %", "L most");
  for (const TModelBounds& M : Bounds) {
    for (size_t I = 0; I < ModelStages().size(); ++I) {
      const TModelStage& S = ModelStages()[I];
      const TBound& B = M.Stage[I];
      SCOPED_TRACE(ColorModelDisplayName(M.Model) + ", " + S.Name);
      T3DLut L25, L65;
      TKromelPreset P25, P65;
      Graded(M.Model, S, Coarse, P25, L25);
      EXPECT_GT(testing::MaxDifference(L25, Identity), 0.05f);
      const float Step25 = LargestStep(L25);
      const int32_t Apart = CoarseApart(L25);
      EXPECT_LE(Step25, B.Step25);
      EXPECT_LE(Apart, B.Apart);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
      // The 65-point figures take minutes under a sanitizer and check only
      // the maths, which the plain build does.
      continue;
#endif
      Graded(M.Model, S, Fine, P65, L65);
      const float Step65 = LargestStep(L65);
      const TFigures F = Measured(P65, S, M.Model, L65);
      std::printf("%-10s %-18s %6.2f %6.2f %5d %5d %6.1f%% %8.5f %7.3f %6.2f%% %7.2f\n",
                  ColorModelDisplayName(M.Model).c_str(), S.Name, Step25, Step65, Apart, F.Folds,
                  100.0 * F.Kept / L65.Count, F.Gap, F.LStar, 100.0 * F.Off / L65.Count,
                  F.Lightness);
      EXPECT_LE(Step65, B.Step65);
      EXPECT_EQ(F.Folds, 0);
      EXPECT_GT(F.Kept, L65.Count / 2000);
      EXPECT_LE(F.Gap, 1e-3f);
      EXPECT_LE(F.LStar, 0.1f);
    }
  }
  EXPECT_TRUE(Silent()) << ::testing::PrintToString(Messages())
                        << ::testing::PrintToString(Errors());
}

// The everyday lift (1.2 at the middle of the lightness curve) in every
// model that keeps lightness: no node comes out darker than it was or
// lighter than asked, and greys rise exactly as asked; where a colour
// keeps its chroma it may stop short (the table above counts how often).
TEST_F(ModelStageContinuityTest, ALiftNeverDarkensNorPassesWhatIsAsked) {
  const TModelStage& Lift = ModelStages().back();
  ASSERT_STREQ(Lift.Name, "lightness lift 1.2");
  for (int32_t Model = 0; Model < ColorModelCount; ++Model) {
    if (Model == cmCMYK || Model == cmRGBW) continue;  // no lightness kept
    SCOPED_TRACE(ColorModelDisplayName(TColorModel(Model)));
    const TColorModelRecord& M = ColorModelRecord(Model);
    T3DLut L;
    TKromelPreset P;
    Graded(Model, Lift, Coarse, P, L);
    int32_t Darker = 0, Past = 0, GreyOff = 0;
    for (int32_t k = 0; k < L.Count; ++k) {
      const int32_t r = k % Coarse, g = k / Coarse % Coarse, b = k / Coarse / Coarse;
      const float In[3] = {float(r) / (Coarse - 1), float(g) / (Coarse - 1),
                           float(b) / (Coarse - 1)};
      float Own[3], Got[3];
      M.Forward(In[0], In[1], In[2], Own[0], Own[1], Own[2]);
      float Asked[3] = {Own[0], Own[1], Own[2]};
      Lift.Move(P, Asked);
      M.Forward(L.R[k], L.G[k], L.B[k], Got[0], Got[1], Got[2]);
      constexpr float Tolerance = 0.1f;
      if (Got[0] < Own[0] - Tolerance) ++Darker;
      if (Got[0] > Asked[0] + Tolerance) ++Past;
      if (r == g && g == b && std::fabs(Got[0] - Asked[0]) > Tolerance) ++GreyOff;
    }
    EXPECT_EQ(Darker, 0);
    EXPECT_EQ(Past, 0);
    EXPECT_EQ(GreyOff, 0);
  }
}

// A lightness curve that only darkens (0.8 at the middle) in every model:
// no tear anywhere, pale colours on a face included. HSPe and HSPne once
// took a pale colour with a channel at 1 to a vivid one (blue 0.47 to 0
// for a pale yellow-green), 14 times the identity's step at 65 points.
// YUV, SXYe and LXY step by 5.9 to 6.6 at 65 points, the others by 4.1
// at most.
TEST_F(ModelStageContinuityTest, ADarkeningLightnessCurveTearsNoModel) {
  const TModelStage Down{"lightness curve down",
                         LightnessCurve({{0, 0}, {8192, 13107}, {16384, 32767}}), nullptr, true};
  T3DLut Identity;
  testing::MakeIdentity(Identity, Coarse);
  for (int32_t Model = 0; Model < ColorModelCount; ++Model) {
    SCOPED_TRACE(ColorModelDisplayName(TColorModel(Model)));
    T3DLut L25, L65;
    TKromelPreset P25, P65;
    Graded(Model, Down, Coarse, P25, L25);
    EXPECT_GT(testing::MaxDifference(L25, Identity), 0.05f);
    const float Step25 = LargestStep(L25);
    EXPECT_LE(Step25, 6.0f);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    continue;
#endif
    Graded(Model, Down, Fine, P65, L65);
    const float Step65 = LargestStep(L65);
    std::printf("%-10s %6.2f %6.2f\n", ColorModelDisplayName(TColorModel(Model)).c_str(), Step25,
                Step65);
    EXPECT_LE(Step65, 7.0f);
  }
  EXPECT_TRUE(Silent()) << ::testing::PrintToString(Messages())
                        << ::testing::PrintToString(Errors());
}

// The hue twist wraps the working model in an RGB sigmoid; the reverse
// sigmoid takes the cube's edges a little outside it. Alone, at any
// amount, with the A/B grid and with the film curve (which takes the
// nodes out of the model in its own walk), it tears no model: LAB and most
// others once pulled those edges in by their own limits before undoing
// the twist, turning a saturated yellow pale (blue 0.05 to 0.68 in LAB at
// twist 0.2: 40 times the identity's step at 65 points, 103 code values
// between 25 and 65). Where no stage moves colours in the model the twist
// moves them by at most 0.09 at full amount, the sigmoid pair's own round
// trip.
TEST_F(ModelStageContinuityTest, TheHueTwistTearsNoModel) {
  enum TWith { Alone, Grid, Film };
  auto Twist = [](float Amount, TWith With) {
    return TModelStage{"hue twist",
                       [Amount, With](TKromelPreset& P) {
                         P.Basic->HueTwist->SetValue(Amount);
                         if (With == Film) P.FilmCurve->FilmCurve->SetValue(1);
                         if (With == Grid) ScaleABGrid(P, 1.5f);
                       },
                       nullptr};
  };
  // MostMoved: from the same grade without the twist (the grid's is not
  // checked).
  struct TCase {
    float Amount;
    TWith With;
    float MostStep, MostMoved;
  };
  const TCase Cases[] = {{0.2f, Alone, 1.2f, 0.01f},
                         {1.0f, Alone, 1.6f, 0.1f},
                         {0.2f, Grid, 4.6f, 0},
                         {0.2f, Film, 2.0f, 0.015f}};
  for (int32_t Model = 0; Model < ColorModelCount; ++Model) {
    for (const TCase& C : Cases) {
      SCOPED_TRACE(ColorModelDisplayName(TColorModel(Model)) + ", twist " +
                   std::to_string(C.Amount) + ", case " + std::to_string(C.With));
      T3DLut L25, L65, Plain65;
      TKromelPreset P25, P65, Plain;
      Graded(Model, Twist(C.Amount, C.With), Coarse, P25, L25);
      EXPECT_LE(LargestStep(L25), C.MostStep);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
      continue;
#endif
      Graded(Model, Twist(C.Amount, C.With), Fine, P65, L65);
      EXPECT_LE(LargestStep(L65), C.MostStep);
      if (C.With == Grid) continue;  // the grid acts on the twisted colours
      if (C.With == Alone)
        testing::MakeIdentity(Plain65, Fine);
      else
        Graded(Model, Twist(0, C.With), Fine, Plain, Plain65);
      EXPECT_LE(testing::MaxDifference(L65, Plain65), C.MostMoved);
    }
  }
  EXPECT_TRUE(Silent()) << ::testing::PrintToString(Messages())
                        << ::testing::PrintToString(Errors());
}

}  // namespace
}  // namespace kromel
