/*
 * Exercises TMasterAdjustments::ProcessCombine and the free MasterBlendValue. The fixture fills
 * 17-level Wet, Dry and Dst LUTs. Each test sets one control on Unit, calls ProcessCombine(wet,
 * dry, dst, settings), then compares Dst with values worked out independently through
 * MasterBlendValue, MasterModelPair or RGBtoLABSingle. Several tests pass nullptr for the dry LUT.
 * Their expectations then use each node's identity position as the dry colour. Error handling is
 * checked through the Messages() and Reported() helpers inherited from LutTest.
 */
#include "engine/master_unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "colour/rgb_lab_xyz.h"
#include "lut/lut_test_support.h"

namespace kromel {
namespace {

using test::Hash01;
using test::LutTest;
using test::MakeIdentity;
using test::Planes;

// Each TEST_F gets its own fixture, so control values set on Unit in one test do not carry into
// the next.
class MasterUnitTest : public LutTest {
 protected:
  // Unit is constructed from nullptr and starts at its defaults; the first test relies on this.
  TMasterAdjustments Unit{nullptr};
  T3DLut Wet, Dry, Dst;
  TColorModelPreferences Settings;

  // Wet: the identity pulled towards pseudo-random colours, a few nodes out
  // of 0..1; Dry: the identity stretched beyond 0..1.
  void SetUp() override {
    LutTest::SetUp();
    // Wet = 0.6·x + 0.5·h − 0.05 per channel. For example, x = 1 with h = 1 gives 1.05, and x = 0
    // with h = 0 gives −0.05.
    MakeIdentity(Wet, 17);
    for (int32_t k = 0; k < Wet.Count; ++k) {
      Wet.R[k] = 0.6f * Wet.R[k] + 0.5f * Hash01(3 * k) - 0.05f;
      Wet.G[k] = 0.6f * Wet.G[k] + 0.5f * Hash01(3 * k + 1) - 0.05f;
      Wet.B[k] = 0.6f * Wet.B[k] + 0.5f * Hash01(3 * k + 2) - 0.05f;
    }
    MakeIdentity(Dry, 17);
    // Dry = 1.2·x − 0.1 maps 0 to −0.1 and 1 to 1.1, so clamping matters at both ends of every
    // channel.
    for (float* P : std::initializer_list<float*>{Dry.R, Dry.G, Dry.B})
      for (int32_t k = 0; k < Dry.Count; ++k) P[k] = 1.2f * P[k] - 0.1f;
    // Dst starts as the identity, so a refused call can be detected by comparing it with its
    // earlier contents.
    MakeIdentity(Dst, 17);
  }
};

TEST_F(MasterUnitTest, DefaultsCopyWetExactly) {
  // With every control at its default, the output must equal Wet bit for bit, and no message may
  // be raised.
  Unit.ProcessCombine(&Wet, &Dry, &Dst, Settings);
  EXPECT_EQ(Planes(Dst), Planes(Wet));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(MasterUnitTest, BlendHalfGivesDryClampedInEveryMode) {
  Unit.Blend->SetValue(0.5f);
  // Modes 0 through 10 are covered here. At a blend of 0.5 each of them must yield Dry clamped to
  // 0..1, whatever the mode does on its own.
  for (int32_t Mode = 0; Mode <= 10; ++Mode) {
    Unit.BlendingMode->SetValue(Mode);
    Unit.ProcessCombine(&Wet, &Dry, &Dst, Settings);
    for (int32_t k = 0; k < Dst.Count; ++k) {
      ASSERT_FLOAT_EQ(Dst.R[k], std::clamp(Dry.R[k], 0.0f, 1.0f)) << Mode << " " << k;
      ASSERT_FLOAT_EQ(Dst.G[k], std::clamp(Dry.G[k], 0.0f, 1.0f)) << Mode << " " << k;
      ASSERT_FLOAT_EQ(Dst.B[k], std::clamp(Dry.B[k], 0.0f, 1.0f)) << Mode << " " << k;
    }
  }
}

// W and D are paired channel by channel. Worked rows: mode 5 is w·d (0.2·0.3 = 0.06), mode 6 is 1
// − (1−w)(1−d) (1 − 0.8·0.7 = 0.44), and mode 9 is 2w + d − 1 (0.4 + 0.3 − 1 = −0.3), left
// unclamped.
TEST(MasterBlendValue, EachModeOnATableOfColours) {
  const float W[] = {0.2f, 0.5f, 0.8f};
  const float D[] = {0.3f, 0.6f, 0.25f};
  const struct {
    int32_t Mode;
    float Out[3];
  } Cases[] = {
      {0, {0.2f, 0.5f, 0.8f}},
      {1, {0.3f, 0.6f, 0.8f}},
      {2, {0.2f, 0.5f, 0.25f}},
      {3, {0.2f, 0.5f, 0.8f}},
      {4, {0.2f, 0.5f, 0.8f}},
      {5, {0.06f, 0.3f, 0.2f}},
      {6, {0.44f, 0.8f, 0.85f}},
      {7, {0.12f, 0.6f, 0.4f}},   // d < 0.5: 2wd; d >= 0.5: 1 -
                                  // 2(1-w)(1-d)
      {8, {0.174f, 0.6f, 0.4f}},  // (1-2w)d^2 + 2wd; (2w-1)sqrt(d) + 2(1-w)d
      {9, {-0.3f, 0.6f, 0.85f}},
      {10, {0.45f, 0.45f, 0.775f}},
      {11, {0.2f, 0.5f, 0.8f}},
  };
  // Every mode, including 11, is checked against its row to within 1e-6.
  for (const auto& C : Cases)
    for (int I = 0; I < 3; ++I)
      EXPECT_NEAR(MasterBlendValue(C.Mode, W[I], D[I]), C.Out[I], 1e-6) << C.Mode << " " << I;
  // Soft Light over a dry value below black stays a number.
  EXPECT_FLOAT_EQ(MasterBlendValue(mbmSoftLight, 0.75f, -0.2f), 2 * 0.25f * -0.2f);
}

// Full amounts: the blended wet colour, kept within the cube, through the
// model and back.
TEST_F(MasterUnitTest, ModesAtFullAmountsGiveTheBlendedColour) {
  // Five levels keep the run short. The nested r, g, b loops below turn each index into r/4, g/4
  // and b/4.
  MakeIdentity(Wet, 5);
  MakeIdentity(Dry, 5);
  MakeIdentity(Dst, 5);
  // Wet is 0.1 + 0.8·h, so h in 0..1 keeps every wet value between 0.1 and 0.9.
  for (int32_t k = 0; k < Wet.Count; ++k) {
    Wet.R[k] = 0.1f + 0.8f * Hash01(7 * k);
    Wet.G[k] = 0.1f + 0.8f * Hash01(7 * k + 1);
    Wet.B[k] = 0.1f + 0.8f * Hash01(7 * k + 2);
  }
  // Models 0..3 are tested with each listed mode. Modes 3 and 4 are left out here.
  for (int32_t Model = 0; Model <= 3; ++Model)
    for (int32_t Mode : {0, 1, 2, 5, 6, 7, 8, 9, 10}) {
      Unit.ColorModel->SetValue(Model);
      Unit.BlendingMode->SetValue(Mode);
      // Dry is nullptr, so the expectation below uses the node position (r/4, g/4, b/4) as the dry
      // value.
      Unit.ProcessCombine(&Wet, nullptr, &Dst, Settings);
      TRGBToVariableSingleProc Forward;
      TVariableToRGBSingleProc Inverse;
      MasterModelPair(Model, Forward, Inverse);
      int32_t k = 0;
      for (int32_t b = 0; b < 5; ++b)
        for (int32_t g = 0; g < 5; ++g)
          for (int32_t r = 0; r < 5; ++r, ++k) {
            // The expected colour is the per-channel blend. It is clamped to the cube and then
            // sent through the model pair, mirroring what ProcessCombine must do.
            float E[3] = {MasterBlendValue(Mode, Wet.R[k], r / 4.0f),
                          MasterBlendValue(Mode, Wet.G[k], g / 4.0f),
                          MasterBlendValue(Mode, Wet.B[k], b / 4.0f)};
            if (Mode == mbmOverlay || Mode == mbmSoftLight)
              E[0] = MasterBlendValue(Mode, std::max(Wet.R[k], 0.0f), r / 4.0f);
            // Kept within the cube, then the model's own round trip.
            for (float& V : E) V = std::clamp(V, 0.0f, 1.0f);
            float M[3];
            // The forward-then-inverse round trip reproduces the model's own rounding. This lets
            // the 1e-3 tolerance cover every model.
            Forward(E[0], E[1], E[2], M[0], M[1], M[2]);
            Inverse(M[0], M[1], M[2], E[0], E[1], E[2]);
            const float Got[3] = {Dst.R[k], Dst.G[k], Dst.B[k]};
            for (int I = 0; I < 3; ++I)
              ASSERT_NEAR(Got[I], std::clamp(E[I], 0.0f, 1.0f), 1e-3)
                  << "model " << Model << " mode " << Mode << " node " << k << " ch " << I;
          }
    }
}

// Linear Light of the identity with itself (3x - 1 in each channel) goes
// far outside the cube. In every model the result is that blend clipped
// channel by channel, without a tear: LAB's inverse once brought such
// colours back by giving up chroma, so (0.67, 0.66, 0.28) became
// (1, 0.97, 0) and its neighbour (0.67, 0.67, 0.28) a pale (1, 0.99, 0.83),
// 53 times the identity's step at 65 points.
TEST_F(MasterUnitTest, LinearLightBeyondTheCubeClipsWithoutATear) {
  // N = 65 matches the point count in the comment above.
  constexpr int32_t N = 65;
  MakeIdentity(Wet, N);
  MakeIdentity(Dst, N);
  // With no dry LUT the identity is blended with itself. Mode 9's 2w + d − 1 then becomes 3x − 1:
  // x = 0.25 gives −0.25, clipped to 0, and x = 0.75 gives 1.25, clipped to 1.
  Unit.BlendingMode->SetValue(mbmLinearLight);
  for (int32_t Model = 0; Model <= 3; ++Model) {
    SCOPED_TRACE(Model);
    Unit.ColorModel->SetValue(Model);
    Unit.ProcessCombine(&Wet, nullptr, &Dst, Settings);
    float Off = 0, Step = 0;
    for (int32_t k = 0; k < Dst.Count; ++k) {
      // Red varies fastest. For N = 65, k = 4226 gives (4226 % 65, 4226 / 65 % 65, 4226 / 4225) =
      // (1, 0, 1).
      const int32_t At[3] = {k % N, k / N % N, k / N / N};
      const float* Planes[3] = {Dst.R, Dst.G, Dst.B};
      // Stride is 1, N and N² for the red, green and blue axes. The At + 1 < N guard keeps k +
      // Stride on the same line and inside the LUT.
      for (int32_t I = 0, Stride = 1; I < 3; ++I, Stride *= N) {
        // Off is the largest distance, over all models' output nodes, from the per-channel clipped
        // 3x − 1.
        Off = std::max(Off, std::fabs(Planes[I][k] -
                                      std::clamp(3.0f * At[I] / (N - 1) - 1, 0.0f, 1.0f)));
        if (At[I] + 1 < N)
          for (const float* P : Planes) Step = std::max(Step, std::fabs(P[k + Stride] - P[k]));
      }
    }
    EXPECT_LE(Off, 2e-3f);
    // Scaling by N − 1 turns Step into a slope. Clipped 3x − 1 rises at 3, so 3.1 leaves little
    // room, and a jump of 53 identity steps fails.
    EXPECT_LE(Step * (N - 1), 3.1f);
  }
}

// Both LUTs hold one colour at every node of a 2-level LUT, so node 0 stands for them all. Both
// modes must keep the wet lightness. More Sat takes the dry (larger) chroma and Less Sat the wet
// (smaller) one.
TEST_F(MasterUnitTest, LessAndMoreSatTakeTheSmallerOrLargerChroma) {
  MakeIdentity(Wet, 2);
  MakeIdentity(Dry, 2);
  MakeIdentity(Dst, 2);
  for (int32_t k = 0; k < 8; ++k) {
    Wet.R[k] = 0.6f, Wet.G[k] = 0.45f, Wet.B[k] = 0.45f;  // weak red
    Dry.R[k] = 0.8f, Dry.G[k] = 0.3f, Dry.B[k] = 0.3f;    // strong red
  }
  float Lw, Aw, Bw, Ld, Ad, Bd;
  RGBtoLABSingle(0.6f, 0.45f, 0.45f, Lw, Aw, Bw);
  RGBtoLABSingle(0.8f, 0.3f, 0.3f, Ld, Ad, Bd);
  const struct {
    int32_t Mode;
    float Chroma;
  } Cases[] = {{mbmMoreSat, std::hypot(Ad, Bd)}, {mbmLessSat, std::hypot(Aw, Bw)}};
  for (const auto& C : Cases) {
    Unit.BlendingMode->SetValue(C.Mode);
    Unit.ProcessCombine(&Wet, &Dry, &Dst, Settings);
    float L, A, B;
    RGBtoLABSingle(Dst.R[0], Dst.G[0], Dst.B[0], L, A, B);
    EXPECT_NEAR(L, Lw, 0.05f) << C.Mode;
    EXPECT_NEAR(std::hypot(A, B), C.Chroma, 0.1f) << C.Mode;
  }
}

// Dry is nullptr. At luminance 0.5 the output lightness must match each node's identity position,
// not the pulled wet colour.
TEST_F(MasterUnitTest, LuminanceHalfKeepsTheIdentityLightness) {
  Unit.Luminance->SetValue(0.5f);
  Unit.ProcessCombine(&Wet, nullptr, &Dst, Settings);
  int32_t k = 0, Checked = 0;
  for (int32_t b = 0; b < 17; ++b)
    for (int32_t g = 0; g < 17; ++g)
      for (int32_t r = 0; r < 17; ++r, ++k) {
        float L, A, B, Li, Ai, Bi;
        RGBtoLABSingle(Dst.R[k], Dst.G[k], Dst.B[k], L, A, B);
        RGBtoLABSingle(r / 16.0f, g / 16.0f, b / 16.0f, Li, Ai, Bi);
        // Out-of-gamut results are clipped; most nodes keep L closely.
        if (Dst.R[k] > 0.01f && Dst.R[k] < 0.99f && Dst.G[k] > 0.01f && Dst.G[k] < 0.99f &&
            Dst.B[k] > 0.01f && Dst.B[k] < 0.99f) {
          ASSERT_NEAR(L, Li, 0.1f) << k;
          ++Checked;
        }
      }
  EXPECT_GT(Checked, 1000);
}

// At saturation 0.5 the output must take the dry chroma while keeping the hue of the wet colour.
TEST_F(MasterUnitTest, SaturationHalfTakesTheDryChroma) {
  Unit.Saturation->SetValue(0.5f);
  MakeIdentity(Wet, 2);
  MakeIdentity(Dry, 2);
  MakeIdentity(Dst, 2);
  for (int32_t k = 0; k < 8; ++k) {
    Wet.R[k] = 0.3f, Wet.G[k] = 0.5f, Wet.B[k] = 0.6f;
    Dry.R[k] = 0.5f, Dry.G[k] = 0.45f, Dry.B[k] = 0.4f;
  }
  Unit.ProcessCombine(&Wet, &Dry, &Dst, Settings);
  float L, A, B, Ld, Ad, Bd, Lw, Aw, Bw;
  RGBtoLABSingle(Dst.R[0], Dst.G[0], Dst.B[0], L, A, B);
  RGBtoLABSingle(0.5f, 0.45f, 0.4f, Ld, Ad, Bd);
  RGBtoLABSingle(0.3f, 0.5f, 0.6f, Lw, Aw, Bw);
  // Chroma is compared to within 0.1 LAB units, and hue to within 0.01 radians.
  EXPECT_NEAR(std::hypot(A, B), std::hypot(Ad, Bd), 0.1f);
  EXPECT_NEAR(std::atan2(B, A), std::atan2(Bw, Aw), 0.01f);  // the wet hue
  // A grey mix (Cn = 0) keeps f = 1 and stays grey.
  for (int32_t k = 0; k < 8; ++k)
    Wet.R[k] = Wet.G[k] = Wet.B[k] = Dry.R[k] = Dry.G[k] = Dry.B[k] = 0.4f;
  // Wet and dry are the same grey 0.4. Node 3 must come out with equal channels to within 1e-3.
  Unit.ProcessCombine(&Wet, &Dry, &Dst, Settings);
  EXPECT_NEAR(Dst.R[3], Dst.G[3], 1e-3);
  EXPECT_NEAR(Dst.G[3], Dst.B[3], 1e-3);
}

// With Smooth on, the output must differ from a plain copy of Wet. Only the red plane is checked
// for staying within 0..1.
TEST_F(MasterUnitTest, SmoothProcessesInsteadOfCopying) {
  Unit.Smooth->SetValue(1);
  Unit.ProcessCombine(&Wet, &Dry, &Dst, Settings);
  EXPECT_NE(Planes(Dst), Planes(Wet));
  for (int32_t k = 0; k < Dst.Count; ++k) ASSERT_TRUE(Dst.R[k] >= 0 && Dst.R[k] <= 1) << k;
}

TEST_F(MasterUnitTest, RefusesMismatchedLuts) {
  // Before is taken first, so the later comparison proves that none of the refused calls wrote
  // into Dst.
  const std::vector<float> Before = Planes(Dst);
  T3DLut Small;
  MakeIdentity(Small, 9);
  Unit.Blend->SetValue(0.6f);
  // A 9-level dry against a 17-level wet, and then a 9-level destination, must each be refused
  // with the same message, in call order.
  Unit.ProcessCombine(&Wet, &Small, &Dst, Settings);
  Unit.ProcessCombine(&Wet, &Dry, &Small, Settings);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"ProcessLUTGrandMaster error: Sizes different",
                                                  "ProcessLUTGrandMaster error: Sizes different"}));
  // Passing Wet as both source and dry is refused separately, with a Source=Destination message.
  Unit.ProcessCombine(&Wet, &Wet, &Dst, Settings);
  EXPECT_EQ(Messages().back(), "ProcessLUTGrandMaster error: Source=Destination");
  EXPECT_EQ(Planes(Dst), Before);
  // Wet tagged linear RGB and dry tagged custom are each reported as not in profile. Only the dry
  // report names its colour space.
  Wet.ColorSpace = lcsLinearRGB;
  Dry.ColorSpace = lcsCustomColorspace;
  Unit.ProcessCombine(&Wet, &Dry, &Dst, Settings);
  EXPECT_TRUE(Reported("TMasterAdjustments.ProcessCombine src not in profile"));
  EXPECT_TRUE(
      Reported("TMasterAdjustments.ProcessCombine srcDry not in profile: Custom colorspace"));
}

}  // namespace
}  // namespace kromel
