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

}  // namespace
}  // namespace kromel
