// Helpers of the engine tests: identity grids, node comparisons and a
// fixture that records reports and message boxes.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "colour/log_curves.h"
#include "colour/lut_color_space.h"
#include "engine/log_decoder.h"
#include "engine/kromel_preset.h"
#include "engine/lut_pipeline.h"
#include "engine/lut_procedures.h"
#include "engine/preset_calculator.h"
#include "lut/lut.h"
#include "lut/lut_apply.h"
#include "support/test_support.h"

namespace kromel::testing {

constexpr int32_t GridSize = 17;

// A fresh identity grid of N levels (gamma RGB, display-referred).
inline void MakeIdentity(T3DLut& Lut, int32_t N = GridSize) {
  ASSERT_TRUE(Lut.SetSize(N));
  Lut.SetDefault();
}

// A curve through Dots (X on 0..16384, Y on 0..32767; the diagonal is
// Y = 2X).
inline void SetDots(TEnvelopeDots& Curve, const std::vector<std::pair<int32_t, int32_t>>& Dots) {
  Curve.NumDots = int32_t(Dots.size());
  for (size_t I = 0; I < Dots.size(); ++I)
    Curve.Dot(int32_t(I)) = {Dots[I].first, Dots[I].second, 0};
  Curve.CalcSpline();
}

// A stage's setting: the lightness curve on, through Dots.
inline std::function<void(TKromelPreset&)> LightnessCurve(
    std::vector<std::pair<int32_t, int32_t>> Dots) {
  return [Dots = std::move(Dots)](TKromelPreset& P) {
    P.CurvesEnabled->SetValue(1);
    P.ModelCurves->LuminanceCurveEnabled->SetValue(1);
    SetDots(P.ModelCurves->Luminance->Curve, Dots);
  };
}

// Every dot of a grid moved away from the origin by Factor.
inline void ScaleGrid(T2DEnvelopeDots& Grid, float Factor) {
  for (auto& Column : Grid.Dots)
    for (TDotPoint& D : Column) {
      D.X = int32_t(std::nearbyint(D.X * Factor));
      D.Y = int32_t(std::nearbyint(D.Y * Factor));
    }
}

// Two LUTs equal bit for bit (the same operations in the same order), or
// how many nodes differ and by how much.
inline ::testing::AssertionResult SameNodes(const T3DLut& A, const T3DLut& B) {
  if (A.Count != B.Count || A.Count <= 0 || !A.HasPlanes() || !B.HasPlanes())
    return ::testing::AssertionFailure() << "node counts " << A.Count << " and " << B.Count;
  const size_t Bytes = sizeof(float) * size_t(A.Count);
  if (std::memcmp(A.R, B.R, Bytes) == 0 && std::memcmp(A.G, B.G, Bytes) == 0 &&
      std::memcmp(A.B, B.B, Bytes) == 0)
    return ::testing::AssertionSuccess();
  float Worst = 0;
  int32_t Differ = 0;
  for (int32_t k = 0; k < A.Count; ++k) {
    const float D = std::max({std::fabs(A.R[k] - B.R[k]), std::fabs(A.G[k] - B.G[k]),
                              std::fabs(A.B[k] - B.B[k])});
    Differ += D != 0 || std::memcmp(&A.R[k], &B.R[k], sizeof(float)) != 0 ? 1 : 0;
    Worst = std::max(Worst, D);
  }
  return ::testing::AssertionFailure() << Differ << " nodes differ, by up to " << Worst;
}

// The largest channel difference between two LUTs of one shape.
inline float MaxDifference(const T3DLut& A, const T3DLut& B) {
  if (A.Count != B.Count || A.R == nullptr || B.R == nullptr) return INFINITY;
  float D = 0;
  for (int32_t k = 0; k < A.Count; ++k)
    D = std::max({D, std::fabs(A.R[k] - B.R[k]), std::fabs(A.G[k] - B.G[k]),
                  std::fabs(A.B[k] - B.B[k])});
  return D;
}

// The largest channel step between neighbouring nodes, over the identity's.
inline float LargestStep(const T3DLut& L) {
  const int32_t N = L.Size;
  float Most = 0;
  for (int32_t k = 0; k < L.Count; ++k) {
    const int32_t At[3] = {k % N, k / N % N, k / N / N};
    for (int32_t a = 0, Stride = 1; a < 3; ++a, Stride *= N) {
      if (At[a] + 1 >= N) continue;
      const int32_t j = k + Stride;
      Most = std::max({Most, std::fabs(L.R[j] - L.R[k]), std::fabs(L.G[j] - L.G[k]),
                       std::fabs(L.B[j] - L.B[k])});
    }
  }
  return Most * float(N - 1);
}

inline void SetNode(T3DLut& Lut, int32_t k, float R, float G, float B) {
  Lut.R[k] = R;
  Lut.G[k] = G;
  Lut.B[k] = B;
}

// Colour (BGRA) through the calculator's stage LUT Stage (0..5, 6 mask
// source, 7 mask key) read under its run lock, alpha kept; Colour itself
// without that LUT: the lookup the published stages must match.
inline uint32_t LockedStageColour(TKromelPresetCalculator& Calc, int32_t Stage, uint32_t Colour) {
  std::lock_guard<TPresetLock> Run(Calc.PresetLock);
  const T3DLut* L = Stage >= 0 && Stage < 6 ? Calc.LutStep[Stage].get()
                    : Stage == 6            ? Calc.LutMaskSource.get()
                    : Stage == 7            ? Calc.LutMaskKey.get()
                                            : nullptr;
  if (L == nullptr || L->Count <= 0) return Colour;
  return (ProcessColorBGRA32InGammaProfile(*L, Colour) & 0x00FFFFFFu) | (Colour & 0xFF000000u);
}

class EngineTest : public TCaptureTest {
protected:
  TColorModelPreferences Prefs;  // sRGB, no hue twist

  // Stage 0 as the calculator starts it: an identity decoded by a log
  // decoder whose MaxColor is white, as the window sets it.
  void DecodedStage(T3DLut& Lut, int32_t InputLog = LogIndexOff) {
    MakeIdentity(Lut);
    TLogDecoderAdjustments Decoder(nullptr);
    Decoder.MaxColor->SetValue(MaxColorWhite);
    Decoder.InputLog->SetValue(InputLog);
    Decoder.Process(&Lut, &Lut, Prefs);
  }
  // Back to gamma RGB, then the largest difference from the identity.
  float ErrorFromIdentity(T3DLut& Lut) {
    ProcessColorModelConversion(Lut, &Lut, lcsProfileRGB, &Prefs);
    T3DLut Identity;
    MakeIdentity(Identity, Lut.Size);
    return MaxDifference(Lut, Identity);
  }
};

// A preset and the pipeline that calculates it.
class PipelineTest : public EngineTest {
 protected:
  TKromelPreset Preset;
  TLutPipeline Pipeline{Preset};
  TKromelPresetCalculator& Calc = Pipeline.Calculator;
};

}  // namespace kromel::testing
