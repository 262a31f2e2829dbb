#include "engine/model_hand_over.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "colour/colour_models.h"
#include "engine/lut_procedures.h"

namespace kromel {
namespace {

// A stage that leaves a node where it was, up to its rounding, keeps the
// model's own result: no partner rounding blended in, no bend. The nodes
// cover the cube, faces and the pale and saturated colours where HSPe and
// HSPne hand over.
TEST(ModelHandOverTest, AMoveWithinRoundingKeepsTheModelsOwnResult) {
  struct TCase {
    int32_t Model;
    float dL, dA, dB;
  };
  const TCase Cases[] = {{cmHSPe, 0, 2e-5f, -3e-5f}, {cmHSPe, 4e-4f, -1e-4f, 0},
                         {cmHSPne, 0, -5e-4f, 5e-4f}, {cmHSPn, 1e-4f, 1e-4f, 1e-4f},
                         {cmLABn, 0, 3e-4f, 0},       {cmYUV, -2e-4f, 0, 1e-4f}};
  constexpr int32_t N = 9;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Model);
    TColorModelPreferences Settings;
    SetWorkingModel(Settings, C.Model);
    const TModelHandOver HandOver(Settings);
    ASSERT_TRUE(HandOver.Active());
    const TColorModelRecord& M = ColorModelRecord(C.Model);
    int32_t Moved = 0;
    for (int32_t k = 0; k < N * N * N; ++k) {
      const float In[3] = {float(k % N) / (N - 1), float(k / N % N) / (N - 1),
                           float(k / N / N) / (N - 1)};
      float From[3];
      M.Forward(In[0], In[1], In[2], From[0], From[1], From[2]);
      const float Target[3] = {From[0] + C.dL, From[1] + C.dA, From[2] + C.dB};
      float To[3] = {Target[0], Target[1], Target[2]}, Rgb[3], Own[3];
      const bool Bent = HandOver.Move(From, To, Rgb);
      M.Unlimited(Target[0], Target[1], Target[2], Own[0], Own[1], Own[2]);
      bool Differs = Bent || To[0] != Target[0] || To[1] != Target[1] || To[2] != Target[2];
      for (int32_t I = 0; I < 3; ++I)
        Differs = Differs || std::fabs(Rgb[I] - std::clamp(Own[I], 0.0f, 1.0f)) > 1e-6f;
      Moved += Differs ? 1 : 0;
    }
    EXPECT_EQ(Moved, 0);
  }
}

// The lightness move decides a ray from the grey by its ends where the
// model's channels never turn back as the chroma grows; every such model
// must keep them so over nodes across the cube and lightnesses beyond both
// ends of the range.
TEST(ModelHandOverTest, ChannelsNeverTurnBackAlongChromaRaysOfTheModelsTrustedSo) {
  constexpr int32_t N = 13, Steps = 40;
  constexpr float Far = 1.25f;
  int32_t Trusted = 0;
  for (int32_t Model = 0; Model < ColorModelCount; ++Model) {
    const TColorModelRecord& M = ColorModelRecord(Model);
    if (!ChromaRaysMonotone(M)) continue;
    ++Trusted;
    SCOPED_TRACE(ColorModelDisplayName(Model));
    // Before the encoding where the model has it: its table rounds to steps.
    const TVariableToRGBSingleProc Inverse =
        M.UnlimitedLinear != nullptr ? M.UnlimitedLinear : M.Unlimited;
    float Worst = 0;
    for (int32_t k = 0; k < N * N * N; ++k) {
      const float In[3] = {float(k % N) / (N - 1), float(k / N % N) / (N - 1),
                           float(k / N / N) / (N - 1)};
      float From[3];
      M.Forward(In[0], In[1], In[2], From[0], From[1], From[2]);
      for (int32_t l = -1; l <= 12; ++l) {
        const float L = l < 0 ? From[0] : 10.0f * l - 10;
        float C[Steps + 1][3];
        for (int32_t j = 0; j <= Steps; ++j) {
          const float u = Far * float(j) / Steps;
          Inverse(L, u * From[1], u * From[2], C[j][0], C[j][1], C[j][2]);
        }
        // How far each channel comes back from its farthest point so far in
        // the way it goes from end to end, relative to that point beyond 1.
        for (int32_t I = 0; I < 3; ++I) {
          const float Way = C[Steps][I] >= C[0][I] ? 1.0f : -1.0f;
          float Reached = C[0][I];
          for (int32_t j = 1; j <= Steps; ++j) {
            Reached = Way > 0 ? std::max(Reached, C[j][I]) : std::min(Reached, C[j][I]);
            Worst = std::max(Worst, Way * (Reached - C[j][I]) / std::max(1.0f, std::fabs(Reached)));
          }
        }
      }
    }
    EXPECT_LE(Worst, 1e-5f);
  }
  EXPECT_EQ(Trusted, 11);  // the six HSP models, LXY, SXYe, YUV, CMYK and RGBW
}

}  // namespace
}  // namespace kromel
