/*
 * Runs each LUT processing unit on its own, on identity or hand-set LUT nodes from the EngineTest
 * fixture, and checks the results against exact or worked values. Each unit's Process reads a
 * source LUT and writes a destination under Prefs, and most tests pass the same LUT as both.
 * Errors the units report are captured, and Messages() and Silent() check them. BasicWorked gives
 * the basic adjustments a scene-linear identity stage with maxima of 1000. Its SetUp can be called
 * again to reset that stage, but it keeps the unit's settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "colour/colour_models.h"
#include "colour/log_curves.h"
#include "engine/basic_adjustments.h"
#include "engine/clipping.h"
#include "engine/effect_chain.h"
#include "engine/external_lut.h"
#include "engine/log_decoder.h"
#include "engine/log_encoder.h"
#include "engine/lut_procedures.h"
#include "engine/model_saturation.h"
#include "engine/rgb_contrast.h"
#include "engine_test_support.h"
#include "lut/lut_mask.h"

namespace kromel::testing {
namespace {

using Units = EngineTest;

// Each unit runs once, in place, on a freshly decoded stage. Bound is that unit's tolerance: the
// log encoder must match exactly, and model saturation gets a looser 3e-3.
TEST_F(Units, EachUnitAtItsDefaultsKeepsTheIdentity) {
  struct Case {
    const char* Name;
    std::unique_ptr<TLUTProcessingUnit> Unit;
    float Bound;
  };
  // The external LUT is made the identity before the unit is moved into Cases; after the move,
  // External no longer holds it.
  auto External = std::make_unique<TExternalLUT>(nullptr);
  MakeIdentity(*External->ExternalLUT);
  std::vector<Case> Cases;
  Cases.push_back({"Basic", std::make_unique<TBasicAdjustments>(nullptr), 1e-5f});
  Cases.push_back({"LogEncoder", std::make_unique<TLogEncoderAdjustments>(nullptr), 0});
  Cases.push_back({"Clipping", std::make_unique<TClippingAdjustments>(nullptr), 1e-5f});
  Cases.push_back({"RGBContrast", std::make_unique<TRGBContrastAdjustments>(nullptr), 1e-5f});
  Cases.push_back(
      {"ModelSaturation", std::make_unique<TModelSaturationAdjustments>(nullptr), 3e-3f});
  Cases.push_back({"ExternalLUT", std::move(External), 1e-5f});
  for (const Case& C : Cases) {
    T3DLut Lut;
    DecodedStage(Lut);
    C.Unit->Process(&Lut, &Lut, Prefs);
    EXPECT_LE(ErrorFromIdentity(Lut), C.Bound) << C.Name;
  }
  // The decoded stage is itself linear RGB and within 1e-5 of the identity, so the bounds above
  // measure the units and not the decoder.
  T3DLut Decoded;
  DecodedStage(Decoded);
  EXPECT_EQ(Decoded.ColorSpace, lcsLinearRGB);
  EXPECT_LE(ErrorFromIdentity(Decoded), 1e-5f);
  EXPECT_TRUE(Silent()) << (Messages().empty() ? "" : Messages()[0]);
}

// The three input logs tried here all leave maxima of 1000 on the decoded stage, while a decoder
// at its own defaults on a bare identity sets them to 0.
TEST_F(Units, DecoderMaximaFromMaxColor) {
  for (int32_t Log : {int32_t(LogIndexOff), int32_t(LogIndexLogC), int32_t(LogIndexLinear)}) {
    T3DLut Lut;
    DecodedStage(Lut, Log);
    EXPECT_EQ(Lut.MaxR, 1000.0f) << Log;
    EXPECT_EQ(Lut.MaxG, 1000.0f) << Log;
    EXPECT_EQ(Lut.MaxB, 1000.0f) << Log;
  }
  T3DLut Lut;
  MakeIdentity(Lut);
  TLogDecoderAdjustments Defaults(nullptr);
  Defaults.Process(&Lut, &Lut, Prefs);
  EXPECT_EQ(Lut.MaxR, 0.0f);
  EXPECT_EQ(Lut.MaxB, 0.0f);

  MakeIdentity(Lut);
  Defaults.MaxColor->SetValue(0x8040FF);  // red 255, green 64, blue 128
  Defaults.InputLog->SetValue(LogIndexLinear);
  // With a linear input log the maxima are twice the colour's channels, so green gives 2 * 64 /
  // 255, about 0.502.
  Defaults.Process(&Lut, &Lut, Prefs);
  EXPECT_FLOAT_EQ(Lut.MaxR, 2.0f);
  EXPECT_FLOAT_EQ(Lut.MaxG, 2 * 64 / 255.0f);
  EXPECT_FLOAT_EQ(Lut.MaxB, 2 * 128 / 255.0f);
}

TEST_F(Units, DecoderDecodesLogAndClearsDisplayReferred) {
  T3DLut Linear, LogC;
  DecodedStage(Linear, LogIndexLinear);
  DecodedStage(LogC, LogIndexLogC);
  T3DLut Identity;
  MakeIdentity(Identity);
  // Every 211th node is compared exactly: a linear input doubles each value, and LogC goes through
  // LogCToLinear.
  for (int32_t k = 0; k < Identity.Count; k += 211) {
    EXPECT_EQ(Linear.R[k], 2 * Identity.R[k]);
    EXPECT_EQ(LogC.B[k], LogCToLinear(Identity.B[k]));
  }
  EXPECT_FALSE(LogC.DisplayReferred);
  EXPECT_EQ(LogC.ColorSpace, lcsLinearRGB);
}

TEST_F(Units, EncoderWithOutputLogKeepsUnlimitedMaxima) {
  // The output maxima default to unlimited: an output log curve followed by
  // the default clipping must not clip the LUT to black.
  T3DLut Lut, Stage1;
  DecodedStage(Lut);
  TLogEncoderAdjustments Encoder(nullptr);
  Encoder.OutputLog->SetValue(LogIndexLinear);
  Encoder.Process(&Lut, &Lut, Prefs);
  EXPECT_EQ(Lut.ColorSpace, lcsProfileRGB);
  EXPECT_TRUE(Lut.DisplayReferred);
  EXPECT_EQ(Lut.MaxR, 1000.0f);
  EXPECT_EQ(Lut.MaxB, 1000.0f);
  // Clipping writes into Stage1 from the encoded LUT. Within unlimited maxima the result equals
  // the sRGB gamma of that LUT with exponent 2.4, and the last node's green reaches 1.
  MakeIdentity(Stage1);
  TClippingAdjustments Clipping(nullptr);
  Clipping.Process(&Lut, &Stage1, Prefs);
  T3DLut Decoded;  // what the clipping does within unlimited maxima
  Decoded.CopyFrom(Lut);
  LutLinearToGamma(Decoded, Decoded, ipSRGB, 2.4f);
  EXPECT_LT(MaxDifference(Stage1, Decoded), 1e-6f);
  EXPECT_EQ(Stage1.G[Stage1.Count - 1], 1.0f);

  T3DLut LogC;
  DecodedStage(LogC);
  Encoder.OutputLog->SetValue(LogIndexLogC);
  Encoder.Process(&LogC, &LogC, Prefs);
  // The last node of the identity is white. With an output LogC, its red is LinearToLogC(1.0).
  const int32_t White = LogC.Count - 1;
  EXPECT_NEAR(LogC.R[White], LinearToLogC(1.0f), 1e-6f);
  EXPECT_GT(LogC.G[White], 0.5f);
  EXPECT_TRUE(Silent());
}

// One row of nodes of a scene-linear stage with unlimited maxima.
class BasicWorked : public Units {
protected:
  // Basic is not rebuilt here, so a second SetUp call resets only the LUT and keeps any values
  // already set on the unit.
  void SetUp() override {
    Units::SetUp();
    MakeIdentity(Lut);
    Lut.ColorSpace = lcsLinearRGB;
    Lut.DisplayReferred = false;
    Lut.MaxR = Lut.MaxG = Lut.MaxB = 1000;
  }
  void Run() { Basic.Process(&Lut, &Lut, Prefs); }
  T3DLut Lut;
  TBasicAdjustments Basic{nullptr};
};

TEST_F(BasicWorked, BlacksAndDynamicRange) {
  SetNode(Lut, 0, 0.1f, 0.18f, 0.36f);
  SetNode(Lut, 1, 0.5504f, 0, 300);
  T3DLut Lifted;
  Lifted.CopyFrom(Lut);
  Basic.Blacks->SetValue(1);
  Basic.Process(&Lifted, &Lifted, Prefs);
  // Blacks at 1 on red 0.1 gives (0.1 + 0.2 * 0.7071) / 1.2 = 0.2414 / 1.2, about 0.2012.
  EXPECT_NEAR(Lifted.R[0], (0.1f + 0.2f * std::sin(M_PI / 4)) / 1.2f, 1e-6f);  // 0.2414 / 1.2
  Basic.Blacks->SetValue(0);
  // Blacks at 0 lowers red 0.5504 to 0.3504 and blue 300 to 299.8, each by 0.2. Green stays at 0.
  Run();
  EXPECT_NEAR(Lut.R[1], 0.3504f, 1e-4f);  // no rescaling without DisplayReferred
  EXPECT_EQ(Lut.G[1], 0.0f);
  EXPECT_NEAR(Lut.B[1], 299.8f, 1e-3f);

  // This resets the stage. Blacks is set again below, since the unit keeps its last value.
  SetUp();
  SetNode(Lut, 0, 0.1f, 0.18f, 0.36f);
  Basic.Blacks->SetValue(0.5f);
  // With Blacks at 0.5 and DynamicRange at 1, green 0.18 is kept and blue 0.36 is doubled to 0.72.
  Basic.DynamicRange->SetValue(1);
  Run();
  EXPECT_NEAR(Lut.G[0], 0.18f, 1e-6f);
  EXPECT_NEAR(Lut.B[0], 0.72f, 1e-6f);
}

TEST_F(BasicWorked, DefaultsKeepSceneValuesAndClearNegatives) {
  SetNode(Lut, 0, 399, -0.5f, 12.5f);
  // Maxima of 1000 and of 1 must give the same result: the large values survive unchanged, and the
  // negative green becomes 0.
  for (float Max : {1000.0f, 1.0f}) {
    SetNode(Lut, 0, 399, -0.5f, 12.5f);
    Lut.MaxR = Lut.MaxG = Lut.MaxB = Max;  // (1, 1, 1) counts as unlimited
    Run();
    EXPECT_FLOAT_EQ(Lut.R[0], 399) << Max;
    EXPECT_EQ(Lut.G[0], 0.0f);
    EXPECT_FLOAT_EQ(Lut.B[0], 12.5f);
  }
}

TEST_F(BasicWorked, ExposureAndItsSwitch) {
  T3DLut Start;
  Start.CopyFrom(Lut);
  Basic.Exposure->SetValue(0.6f);
  // With NoExposure set, exposure 0.6 is ignored. Once it is cleared, each sampled green value
  // doubles.
  Basic.NoExposure = true;
  Run();
  EXPECT_LT(MaxDifference(Lut, Start), 1e-6f);
  Basic.NoExposure = false;
  Run();
  for (int32_t k = 0; k < Lut.Count; k += 37) EXPECT_NEAR(Lut.G[k], 2 * Start.G[k], 1e-5f);
  EXPECT_EQ(Lut.ColorSpace, lcsLinearRGB);
}

TEST_F(BasicWorked, NilSourceIsReported) {
  // A null source is reported as this exact message rather than processed.
  Basic.Process(nullptr, &Lut, Prefs);
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"Error in TBasicAdjustments.ProcessBasic: Src=nil"});
}

TEST_F(Units, ModelSaturationScalesTheChromaComponents) {
  T3DLut Half, None, Double;
  for (T3DLut* L : {&Half, &None, &Double}) MakeIdentity(*L);
  TModelSaturationAdjustments Unit(nullptr);
  // Doubled where the doubled colour stays well inside the cube and the
  // tripled one inside it (nearer its surface the result bends inside).
  SetWorkingModel(Prefs, cmCMYK);
  // The default saturation gives the reference result, Half. Saturation 0 zeroes the two chroma
  // components and keeps the first, and 1 doubles them.
  Unit.Process(&Half, &Half, Prefs);
  Unit.Saturation->SetValue(0);
  Unit.Process(&None, &None, Prefs);
  Unit.Saturation->SetValue(1);
  Unit.Process(&Double, &Double, Prefs);
  int32_t Doubled = 0;
  for (int32_t k = 0; k < Half.Count; k += 11) {
    EXPECT_EQ(None.G[k], 0.0f);
    EXPECT_EQ(None.B[k], 0.0f);
    EXPECT_EQ(None.R[k], Half.R[k]);
    float R, G, B;
    // A node is skipped if its doubled colour comes within 0.25 of a cube face or its tripled
    // colour leaves the cube.
    CMYKModeltoRGB(Half.R[k], 2 * Half.G[k], 2 * Half.B[k], R, G, B);
    if (std::min({R, G, B, 1 - R, 1 - G, 1 - B}) < 0.25f) continue;
    CMYKModeltoRGB(Half.R[k], 3 * Half.G[k], 3 * Half.B[k], R, G, B);
    if (std::min({R, G, B, 1 - R, 1 - G, 1 - B}) < 0) continue;
    ++Doubled;
    EXPECT_EQ(Double.G[k], 2 * Half.G[k]);
    EXPECT_EQ(Double.B[k], 2 * Half.B[k]);
  }
  // At least six nodes must pass the filter, so the doubling check is not vacuous.
  EXPECT_GT(Doubled, 5);
  EXPECT_EQ(Half.ColorSpace, lcsCustomColorspace);
}

TEST_F(Units, RGBContrastAndExternalLutBlends) {
  T3DLut Lut, Expected;
  DecodedStage(Lut);
  TRGBContrastAdjustments Contrast(nullptr);
  Contrast.Contrast->SetValue(1);
  Contrast.Process(&Lut, &Lut, Prefs);
  MakeIdentity(Expected);
  // The reference is ProcessRGBContrast on a bare identity with amount 1 and 0.5, compared within
  // 1e-5.
  ProcessRGBContrast(Expected, Expected, 1, 0.5f);
  EXPECT_LT(MaxDifference(Lut, Expected), 1e-5f);

  TExternalLUT External(nullptr);
  MakeIdentity(*External.ExternalLUT);
  // Against an inverted external table, Blend 0.5 leaves the identity exactly, while 0.75 with
  // cubic interpolation gives 1 - x within 1e-5.
  Invert(*External.ExternalLUT);
  T3DLut Kept, Inverted;
  MakeIdentity(Kept);
  MakeIdentity(Inverted);
  External.Blend->SetValue(0.5f);
  External.Process(&Kept, &Kept, Prefs);
  External.Blend->SetValue(0.75f);
  External.CubicInterpolation = true;
  External.Process(&Inverted, &Inverted, Prefs);
  T3DLut Identity;
  MakeIdentity(Identity);
  EXPECT_EQ(MaxDifference(Kept, Identity), 0.0f);
  for (int32_t k = 0; k < Identity.Count; k += 71)
    EXPECT_NEAR(Inverted.R[k], 1 - Identity.R[k], 1e-5f);
  EXPECT_TRUE(Silent());
}

TEST_F(Units, ChainAddsTheLogDecoderAndRefusesUnknownTypes) {
  TLUTEffectChain Chain(nullptr);
  // Effect type 1 at position 0 makes a log decoder. Type 3 and position -2 are each refused with
  // their own message, so the count stays 1.
  TLUTProcessingUnit* Unit = Chain.AddEffect(1, 0);
  ASSERT_NE(Unit, nullptr);
  EXPECT_NE(dynamic_cast<TLogDecoderAdjustments*>(Unit), nullptr);
  EXPECT_EQ(Chain.AddEffect(3, 0), nullptr);
  EXPECT_EQ(Chain.AddEffect(0, -2), nullptr);
  EXPECT_EQ(Chain.GetCount(), 1);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Error in CreateLUTEffect, et=3",
                                                  "TLUTEffectChain.InsertEffect invalid position"}));
  std::string Text;
  Chain.SaveToXML(Text);
  // The saved XML nests the decoder's two default values inside the chain's tab.
  EXPECT_EQ(Text,
            "<tab section=\"EffectChain\">\n<tab section=\"LogDecoder\">\n"
            "<InputLog>0</InputLog>\n<MaxColor>0</MaxColor>\n</tab>\n</tab>\n");
}

}  // namespace
}  // namespace kromel::testing
