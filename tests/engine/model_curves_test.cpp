/*
 * Checks TModelCurvesAdjustments::Process in the LAB model. The fixture selects LAB, builds
 * identity Src and Dst, and converts Src into Model with ProcessColorModelConversion. Model is the
 * reference in model coordinates: the R plane holds lightness, and G and B give chroma through
 * Chroma(). Each test switches curves on, runs Process from Src into Dst, and compares Dst with
 * Model. TearDown sets the model back to HSPe.
 */
#include "engine/model_curves.h"

#include <gtest/gtest.h>

#include <cmath>

#include "colour/colour_models.h"
#include "engine/engine_test_support.h"
#include "engine/lut_procedures.h"

namespace kromel {
namespace {

using testing::EngineTest;
using testing::MakeIdentity;
using testing::MaxDifference;

class ModelCurvesTest : public EngineTest {
 protected:
  TModelCurvesAdjustments Unit{nullptr};
  T3DLut Src, Dst, Model;
  void SetUp() override {
    EngineTest::SetUp();
    // The model must be chosen before the conversion below, since Model is built in whichever
    // model is active.
    SetColorModel(cmLAB);
    MakeIdentity(Src);
    MakeIdentity(Dst);
    MakeIdentity(Model);
    ProcessColorModelConversion(Src, &Model, lcsCustomColorspace, &Prefs);
    Unit.Enabled->SetValue(1);
  }
  void TearDown() override {
    SetColorModel(cmHSPe);
    EngineTest::TearDown();
  }
  // Chroma is the distance of the G and B planes from zero, i.e. from the grey axis.
  static float Chroma(const T3DLut& L, int32_t k) { return std::hypot(L.G[k], L.B[k]); }
};

TEST_F(ModelCurvesTest, DisabledCopiesAndEnabledConverts) {
  Unit.Enabled->SetValue(0);
  Src.ColorSpace = lcsLinearRGB;
  Unit.Process(&Src, &Dst, Prefs);
  EXPECT_EQ(MaxDifference(Src, Dst), 0);
  EXPECT_EQ(Dst.ColorSpace, lcsLinearRGB);
  Src.ColorSpace = lcsProfileRGB;
  Unit.Enabled->SetValue(1);
  Unit.Process(&Src, &Dst, Prefs);
  EXPECT_EQ(Dst.ColorSpace, lcsCustomColorspace);
  EXPECT_EQ(MaxDifference(Dst, Model), 0);
  EXPECT_TRUE(Silent());
}

TEST_F(ModelCurvesTest, FlatDefaultsBarelyChange) {
  Unit.SatLumaCurveEnabled->SetValue(1);
  Unit.Process(&Src, &Dst, Prefs);
  for (int32_t k = 0; k < Dst.Count; ++k) {
    // A flat saturation-by-lightness curve scales chroma by 16387/16384 ≈ 1.00018, while lightness
    // must stay exactly equal.
    ASSERT_NEAR(Chroma(Dst, k), Chroma(Model, k) * 16387 / 16384, 1e-3) << k;
    ASSERT_EQ(Dst.R[k], Model.R[k]);
  }
  Unit.SatLumaCurveEnabled->SetValue(0);
  Unit.LumaSatCurveEnabled->SetValue(1);
  Unit.Process(&Src, &Dst, Prefs);
  for (int32_t k = 0; k < Dst.Count; ++k) ASSERT_NEAR(Dst.R[k], Model.R[k], 0.01f) << k;
}

TEST_F(ModelCurvesTest, CurvesShapeLightnessAndChroma) {
  Unit.LuminanceCurveEnabled->SetValue(1);
  // Every lightness is mapped to 16384/32767 of full scale: 16384/32767·100 ≈ 50.0015 in the R
  // plane, checked below.
  Unit.Luminance->Curve.ResetHorizontal(16384, 2);  // every lightness to ~50
  Unit.SaturationCurveEnabled->SetValue(1);
  TEnvelopeDots& S = Unit.Saturation->Curve;
  S.Dot(1).Y = 16384;  // half the diagonal: chroma halved
  // CalcSpline is called after the dot edit so the curve reflects the new Y.
  S.CalcSpline();
  Unit.Process(&Src, &Dst, Prefs);
  for (int32_t k = 0; k < Dst.Count; ++k) {
    // Colours whose chroma does not fit at L 50 are taken towards the grey
    // there, their lightness kept within 0.1.
    ASSERT_NEAR(Dst.R[k], 16384.0f / 32767 * 100, 0.1f) << k;
    ASSERT_NEAR(Chroma(Dst, k), Chroma(Model, k) / 2, 0.01f) << k;
  }
  // The curve value is normalised: 16384/32767 ≈ 0.50002 at any input, here 0.3.
  EXPECT_NEAR(Unit.GetLuminanceCurveValue(0.3f), 16384.0f / 32767, 1e-6);
}

TEST_F(ModelCurvesTest, LightnessPreviewHighlightsOneLevel) {
  Unit.LightnessPreview = true;
  Unit.LumaSatCurveEnabled->SetValue(1);  // skipped in the preview
  Unit.PreviewLightness = 50;
  Unit.Process(&Src, &Dst, Prefs);
  for (int32_t k = 0; k < Dst.Count; ++k) {
    // The preview value is 100 − 10·|L − 50|, floored at 0. For example, L = 45 gives 50, and L ≤
    // 40 or L ≥ 60 gives 0.
    const float Expected = std::max(100 - 10 * std::fabs(Model.R[k] - 50), 0.0f);
    ASSERT_NEAR(Dst.R[k], Expected, 1e-4) << k;
  }
  const int32_t Black = 0, White = Dst.Count - 1;
  // Black (L 0) and white (L 100) both lie 50 away from level 50, so both must read 0.
  EXPECT_EQ(Dst.R[Black], 0);
  EXPECT_EQ(Dst.R[White], 0);
  Unit.PreviewLightness = 100;
  Unit.Process(&Src, &Dst, Prefs);
  // Moving the level to 100 lights the white node to 100.
  EXPECT_NEAR(Dst.R[White], 100, 0.01f);
}

}  // namespace
}  // namespace kromel
