/*
 * Checks the LUT procedures on identity lattices from MakeIdentity, whose node values equal their
 * grid positions, so an expected value can be traced from a node index. Results are compared with
 * hand-worked numbers, with an untouched identity through MaxDifference, or with a second route to
 * the same result: into another LUT against in place, with a node memo against without, range by
 * range against whole. Procedures report trouble as messages the fixture collects in order;
 * Silent() expects none and Messages() returns them. Each TEST_F gets a fresh fixture, so a Prefs
 * change stays within its test.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "colour/log_gamma.h"
#include "engine/lut_procedures.h"
#include "engine_test_support.h"
#include "images/image128.h"
#include "lut/lut_apply.h"

namespace kromel::testing {
namespace {

using LutProcedures = EngineTest;

TEST_F(LutProcedures, WhiteBalanceGainsWorkedValues) {
  struct Case {
    float A, B, R, G, Bl;
  };
  // Traced: (2 + 1 + 0.5) / 6 = 0.58333, plus 0.5 gives 1.08333; the gains for A=4, B=1 are 4, 1
  // and 0.25 each divided by this.
  const float E = (0.5f * 4 + 1 + 0.5f * 1) / 6 + 0.5f;  // 1.0833
  EXPECT_NEAR(E, 1.08333f, 1e-5f);
  // The first case checks that equal inputs give unit gains; the second checks the worked values
  // above.
  for (const Case& C : {Case{1, 1, 1, 1, 1}, Case{4, 1, 4 / E, 1 / E, 0.25f / E}}) {
    float R, G, B;
    CalcWhiteBalanceGains(C.A, C.B, R, G, B);
    EXPECT_FLOAT_EQ(R, C.R);
    EXPECT_FLOAT_EQ(G, C.G);
    EXPECT_FLOAT_EQ(B, C.Bl);
  }
}

TEST_F(LutProcedures, LinearLogDecodesTwiceAndEncodesUnchanged) {
  float R = 0.1f, G = 0.25f, B = 0.5f;
  // The linear index doubles each channel on decode: 0.1, 0.25 and 0.5 become 0.2, 0.5 and 1.0
  // exactly, so EXPECT_EQ can be used.
  LogToLinear(R, G, B, LogIndexLinear, nullptr);
  EXPECT_EQ(R, 0.2f);
  EXPECT_EQ(G, 0.5f);
  EXPECT_EQ(B, 1.0f);

  T3DLut Lut, Start;
  MakeIdentity(Lut);
  MakeIdentity(Start);
  LutLogToLinear(Lut, Lut, LogIndexLinear, nullptr);
  ProcessGammaToLog(Lut, Lut, LogIndexLinear);
  // After the doubling decode, the encode must leave values as they are, so each sampled node ends
  // at twice its identity value; the step of 97 samples the lattice rather than every node.
  for (int32_t k = 0; k < Lut.Count; k += 97) EXPECT_EQ(Lut.G[k], 2 * Start.G[k]);
  EXPECT_TRUE(Silent());
}

TEST_F(LutProcedures, LogCurvesRoundTripOverTheGrid) {
  for (int32_t Log : {int32_t(LogIndexLogC), int32_t(LogIndexSLog3), int32_t(LogIndexRec709),
                      int32_t(LogIndexCanonCLog3)}) {
    T3DLut Lut, Start;
    MakeIdentity(Lut);
    MakeIdentity(Start);
    LutLogToLinear(Lut, Lut, Log, nullptr);
    ProcessGammaToLog(Lut, Lut, Log);
    // A decode followed by the matching encode must come back within 2e-4 of the identity for each
    // listed log curve.
    EXPECT_LT(MaxDifference(Lut, Start), 2e-4f) << "log " << Log;
  }
  EXPECT_TRUE(Silent());
}

TEST_F(LutProcedures, UnknownLogIsReportedOnceAndLeavesTheNodes) {
  T3DLut Lut, Start;
  MakeIdentity(Lut);
  MakeIdentity(Start);
  // Both the encode with the custom index and the decode with index 31 must each give one message
  // and leave every node at its identity value.
  ProcessGammaToLog(Lut, Lut, LogIndexCustom);
  LutLogToLinear(Lut, Lut, 31, nullptr);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Exception in LogToLinear - Unknown log 29",
                                                  "Exception in LogToLinear - Unknown log 31"}));
  EXPECT_EQ(MaxDifference(Lut, Start), 0.0f);
}

TEST_F(LutProcedures, GammaConversionsCopyTheMaxima) {
  T3DLut Src, Dst;
  MakeIdentity(Src);
  MakeIdentity(Dst);
  Src.MaxR = 2;
  Src.MaxG = 3;
  Src.MaxB = 4;
  LutLinearToGamma(Src, Dst, ipSRGB, 2.4f);
  EXPECT_EQ(Dst.MaxB, 4.0f);
  // Node with R index 5, G index 9 and B index 16; on the default 17-node grid (step 1/16) its R
  // input is 5/16 and its G input is 9/16.
  const int32_t k = 5 + GridSize * (9 + GridSize * 16);
  EXPECT_FLOAT_EQ(Dst.R[k], GammaSRGBToLinear(5.0f / 16));
  LutGammaToLinear(Dst, Dst, ipSRGB, 2.4f);
  // Converting back must return Src within 1e-5, maxima included.
  EXPECT_LT(MaxDifference(Dst, Src), 1e-5f);
  LutLinearToGamma(Src, Dst, ipCustom, 2.0f);
  // With the custom profile and 2.0, the expected G is the input squared: (9/16)^2 = 0.31640625.
  EXPECT_FLOAT_EQ(Dst.G[k], (9.0f / 16) * (9.0f / 16));
}

TEST_F(LutProcedures, ConversionToTheSameStateIsAnExactCopyWithTheContext) {
  T3DLut Src, Dst;
  MakeIdentity(Src);
  MakeIdentity(Dst);
  // An out-of-range value checks that the copy does not clamp.
  Src.R[7] = 1.5f;
  Prefs.Profile = ipRec709;
  // Src is already in profile RGB, so the conversion only copies the nodes and stamps Dst with
  // Prefs and the target state.
  ProcessColorModelConversion(Src, &Dst, lcsProfileRGB, &Prefs);
  EXPECT_EQ(MaxDifference(Src, Dst), 0.0f);
  EXPECT_EQ(Dst.ColorModelPreferences.Profile, ipRec709);
  EXPECT_EQ(Dst.ColorSpace, lcsProfileRGB);
}

// Linear to gamma RGB into another LUT gives what a copy converted in
// place gives, bit for bit: values, A plane, maxima and record.
TEST_F(LutProcedures, LinearToGammaIntoAnotherLutEqualsTheCopyConvertedInPlace) {
  for (TImageProfile Profile : {ipSRGB, ipRec709, ipCustom, ipLinear}) {
    T3DLut Src, Into, InPlace;
    MakeIdentity(Src);
    MakeIdentity(Into);
    for (int32_t k = 0; k < Src.Count; ++k) {
      // Scaling to 1.25x - 0.1 puts R values between -0.1 and 1.15, so both ends of the curve
      // outside 0..1 are exercised.
      Src.R[k] = Src.R[k] * 1.25f - 0.1f;
      // A non-trivial A plane shows whether A is carried through unchanged.
      Src.A[k] = float(k % 7) / 7;
    }
    Src.ColorSpace = lcsLinearRGB;
    Src.MaxG = 3;
    Prefs.Profile = Profile;
    // The in-place route runs on a copy so that Src stays the untouched input for the into-another
    // route.
    ASSERT_TRUE(InPlace.CopyFrom(Src));
    ProcessColorModelConversion(InPlace, &InPlace, lcsProfileRGB, &Prefs);
    ProcessColorModelConversion(Src, &Into, lcsProfileRGB, &Prefs);
    EXPECT_EQ(Into.ColorSpace, lcsProfileRGB) << Profile;
    EXPECT_EQ(Into.ColorModelPreferences.Profile, Profile);
    EXPECT_EQ(Into.MaxG, 3.0f);
    for (int32_t k = 0; k < Src.Count; ++k) {
      ASSERT_EQ(Into.R[k], InPlace.R[k]) << Profile << " " << k;
      ASSERT_EQ(Into.G[k], InPlace.G[k]) << Profile << " " << k;
      ASSERT_EQ(Into.B[k], InPlace.B[k]) << Profile << " " << k;
      ASSERT_EQ(Into.A[k], InPlace.A[k]) << Profile << " " << k;
    }
  }
  EXPECT_TRUE(Silent());
}

// A conversion out of the model that keeps its results by node gives, run
// after run, what a conversion without them gives, bit for bit: for nodes
// as they were, nodes moved, and the same values read in another model or
// with another hue twist.
TEST_F(LutProcedures, ResultsKeptByNodeAreEachConversionsOwn) {
  T3DLut Values;
  MakeIdentity(Values);
  // Values is converted into the HSPe model once; each run starts from a copy of it.
  SetWorkingModel(Prefs, cmHSPe);
  ProcessColorModelConversion(Values, &Values, lcsCustomColorspace, &Prefs);
  const struct {
    const char* Name;
    TColorModel Model;
    float HueTwist;
    float Shift;  // added to the lightness of every seventh node
  } Runs[] = {{"first", cmHSPe, 0, 0},     {"again", cmHSPe, 0, 0},
              {"nodes moved", cmHSPe, 0, 3}, {"LAB", cmLAB, 0, 3},
              {"hue twist", cmLAB, 0.2f, 3}, {"another hue twist", cmLAB, 0.3f, 3}};
  // Kept is shared by all runs, so a later run sees what earlier runs left in it; each Memo result
  // must still equal the Fresh one.
  TNodeMemo Kept;
  int32_t Differ = 0;  // runs whose result differs from the run before
  T3DLut Last;
  for (const auto& Run : Runs) {
    SCOPED_TRACE(Run.Name);
    TColorModelPreferences Settings = Prefs;
    SetWorkingModel(Settings, Run.Model);
    Settings.Gamma = Run.HueTwist;
    T3DLut In, Fresh, Memo;
    ASSERT_TRUE(In.CopyFrom(Values));
    // A Shift of 3 moves every seventh node, so the memo meets nodes whose inputs differ from the
    // run before.
    for (int32_t k = 0; k < In.Count; k += 7) In.R[k] += Run.Shift;
    In.ColorSpace = lcsCustomColorspace;
    ASSERT_TRUE(Fresh.CopyFrom(In) && Memo.CopyFrom(In));
    ProcessColorModelConversion(Fresh, &Fresh, lcsProfileRGB, &Settings);
    ProcessColorModelConversion(Memo, &Memo, lcsProfileRGB, &Settings, nullptr, &Kept);
    ASSERT_EQ(Memo.ColorSpace, lcsProfileRGB);
    ASSERT_TRUE(SameNodes(Memo, Fresh));
    // Six runs give five comparisons; only "again" repeats its predecessor, so four must differ.
    if (Last.Count > 0 && MaxDifference(Last, Memo) > 0) ++Differ;
    ASSERT_TRUE(Last.CopyFrom(Memo));
  }
  // Every run but the repeat changed the result: none passes on a dead edit.
  EXPECT_EQ(Differ, 4);
  EXPECT_TRUE(Silent());
}

// The conversion made range by range in a walk of the caller's gives what
// the whole conversion gives, bit for bit: values, A plane, marks, maxima.
TEST_F(LutProcedures, ConversionByRangesEqualsTheWholeConversion) {
  const struct {
    int32_t From, Target;
    TImageProfile Profile;
    float HueTwist;
  } Cases[] = {
      {lcsCustomColorspace, lcsProfileRGB, ipSRGB, 0},
      {lcsCustomColorspace, lcsProfileRGB, ipSRGB, 0.2f},
      {lcsCustomColorspace, lcsLinearRGB, ipSRGB, 0},
      {lcsCustomColorspace, lcsLinearRGB, ipAdobeRGB, 0.2f},
      {lcsCustomColorspace, lcsLinearRGB, ipLinear, 0},
      {lcsProfileRGB, lcsLinearRGB, ipCustom, 0},
      {lcsProfileRGB, lcsCustomColorspace, ipSRGB, 0.2f},
      {lcsLinearRGB, lcsProfileRGB, ipRec709, 0},
      {lcsLinearRGB, lcsProfileRGB, ipLinear, 0},
      {lcsLinearRGB, lcsCustomColorspace, ipProphotoRGB, 0},
      {lcsProfileRGB, lcsProfileRGB, ipSRGB, 0},
  };
  for (const auto& C : Cases) {
    for (const bool InPlace : {false, true}) {
      const std::string Case = std::to_string(C.From) + ">" + std::to_string(C.Target) + " " +
                               std::to_string(C.Profile) + " " + std::to_string(C.HueTwist) +
                               (InPlace ? " in place" : " into another");
      T3DLut Src, Whole, Ranges;
      MakeIdentity(Src);
      for (int32_t k = 0; k < Src.Count; ++k) {
        Src.R[k] = Src.R[k] * 1.2f - 0.05f;
        Src.A[k] = float(k % 5) / 5;
      }
      Prefs.Profile = C.Profile;
      Prefs.Gamma = C.HueTwist;
      // For a model source, Src is first converted into the model and G scaled by 1.3, so some
      // values fall outside the cube.
      if (C.From == lcsCustomColorspace) {
        ProcessColorModelConversion(Src, &Src, lcsCustomColorspace, &Prefs);
        for (int32_t k = 0; k < Src.Count; ++k) Src.G[k] *= 1.3f;  // some beyond the cube
      }
      // Sets the starting state for each case; for model sources this restates the mark the
      // conversion just set.
      Src.ColorSpace = static_cast<TLUTColorSpace>(C.From);
      // A maximum other than 1 checks that maxima reach the destination by both routes.
      Src.MaxB = 2;
      MakeIdentity(Whole);
      MakeIdentity(Ranges);
      T3DLut* WholeDst = &Whole;
      T3DLut* RangesDst = &Ranges;
      // In place, Whole and Ranges each start as copies of Src and convert themselves; otherwise
      // both read Src and write into their own identity LUTs.
      if (InPlace) {
        ASSERT_TRUE(Whole.CopyFrom(Src));
        ASSERT_TRUE(Ranges.CopyFrom(Src));
      }
      ProcessColorModelConversion(InPlace ? Whole : Src, WholeDst, C.Target, &Prefs);
      TNodeConversion Work;
      ASSERT_TRUE(PrepareColorModelConversion(InPlace ? Ranges : Src, RangesDst, C.Target,
                                              &Prefs, Work))
          << Case;
      // Ranges of uneven length, in no particular order.
      for (int32_t Begin = Src.Count - 1; Begin >= 0; Begin -= 97)
        Work.Apply(std::max(0, Begin - 96), Begin + 1);
      EXPECT_EQ(Ranges.ColorSpace, Whole.ColorSpace) << Case;
      EXPECT_EQ(Ranges.ColorModelPreferences.Profile, C.Profile) << Case;
      EXPECT_EQ(Ranges.ColorModelPreferences.Gamma, C.HueTwist) << Case;
      EXPECT_EQ(Ranges.MaxB, Whole.MaxB) << Case;
      for (int32_t k = 0; k < Src.Count; ++k) {
        // Bits are compared so that a difference of sign on zero or in a NaN payload also fails.
        ASSERT_EQ(std::bit_cast<uint32_t>(Ranges.R[k]), std::bit_cast<uint32_t>(Whole.R[k]))
            << Case << " " << k;
        ASSERT_EQ(std::bit_cast<uint32_t>(Ranges.G[k]), std::bit_cast<uint32_t>(Whole.G[k]))
            << Case << " " << k;
        ASSERT_EQ(std::bit_cast<uint32_t>(Ranges.B[k]), std::bit_cast<uint32_t>(Whole.B[k]))
            << Case << " " << k;
        ASSERT_EQ(Ranges.A[k], Whole.A[k]) << Case << " " << k;
      }
    }
  }
  EXPECT_TRUE(Silent());
}

TEST_F(LutProcedures, ModelRoundTripIsNearIdentity) {
  // The bounds are the working model's own round-trip error.
  for (auto [HueTwist, Bound] : {std::pair{0.0f, 3e-3f}, std::pair{0.2f, 1e-2f}}) {
    T3DLut Lut, Start;
    MakeIdentity(Lut);
    MakeIdentity(Start);
    Prefs.Gamma = HueTwist;
    ProcessColorModelConversion(Lut, &Lut, lcsCustomColorspace, &Prefs);
    EXPECT_EQ(Lut.ColorSpace, lcsCustomColorspace);
    // A difference above 0.01 shows the first conversion really moved the nodes into model values,
    // so the round trip is not a no-op.
    EXPECT_GT(MaxDifference(Lut, Start), 0.01f);  // really in model values
    ProcessColorModelConversion(Lut, &Lut, lcsProfileRGB, &Prefs);
    EXPECT_EQ(Lut.ColorSpace, lcsProfileRGB);
    EXPECT_LT(MaxDifference(Lut, Start), Bound) << "hue twist " << HueTwist;
  }
  EXPECT_TRUE(Silent());
}

TEST_F(LutProcedures, WorkingModelToLinearGoesThroughGammaRGB) {
  T3DLut Model, ViaGamma, Linear;
  MakeIdentity(Model);
  ProcessColorModelConversion(Model, &Model, lcsCustomColorspace, &Prefs);
  MakeIdentity(Linear);
  ProcessColorModelConversion(Model, &Linear, lcsLinearRGB, &Prefs);
  EXPECT_EQ(Linear.ColorSpace, lcsLinearRGB);
  MakeIdentity(ViaGamma);
  ProcessColorModelConversion(Model, &ViaGamma, lcsProfileRGB, &Prefs);
  ProcessColorModelConversion(ViaGamma, &ViaGamma, lcsLinearRGB, &Prefs);
  // Model straight to linear must equal model to profile RGB then to linear exactly, since both
  // take the same path.
  EXPECT_EQ(MaxDifference(Linear, ViaGamma), 0.0f);
  T3DLut Start;
  MakeIdentity(Start);
  ProcessColorModelConversion(Linear, &Linear, lcsProfileRGB, &Prefs);
  EXPECT_LT(MaxDifference(Linear, Start), 3e-3f);
  EXPECT_TRUE(Silent());
}

TEST_F(LutProcedures, LabStatesAreRefusedWithoutAStaleMark) {
  T3DLut Lab, Dst;
  MakeIdentity(Lab);
  Lab.ColorSpace = lcsLAB;
  MakeIdentity(Dst);
  // Each refused conversion gives one message naming both states; here the destination ends marked
  // LAB, the source's state.
  ProcessColorModelConversion(Lab, &Dst, lcsProfileRGB, &Prefs);
  EXPECT_EQ(Dst.ColorSpace, lcsLAB);
  T3DLut Rgb;
  MakeIdentity(Rgb);
  ProcessColorModelConversion(Rgb, &Rgb, lcsLAB, &Prefs);
  // The refused in-place conversion to LAB keeps the LUT marked profile RGB.
  EXPECT_EQ(Rgb.ColorSpace, lcsProfileRGB);
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{
                "ProcessColorModelConversion error - no conversion from LAB to ProfileRGB",
                "ProcessColorModelConversion error - no conversion from ProfileRGB to LAB"}));
}

TEST_F(LutProcedures, ConversionRefusesMissingOrMismatchedDestinations) {
  T3DLut Src, Small;
  MakeIdentity(Src);
  MakeIdentity(Small, 9);
  // A null destination and a 9-node destination for a 17-node source are each refused with their
  // own message.
  ProcessColorModelConversion(Src, nullptr, lcsLinearRGB, &Prefs);
  ProcessColorModelConversion(Src, &Small, lcsLinearRGB, &Prefs);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"ProcessColorModelConversion error - Dest=nil",
                                                  "ProcessColorModelConversion error - sizes differ"}));
  EXPECT_EQ(Small.ColorSpace, lcsProfileRGB);
  // Small keeps its state and its identity corner value, 1.0, so nothing was written.
  EXPECT_EQ(Small.R[Small.Count - 1], 1.0f);
}

TEST_F(LutProcedures, MismatchedDestinationsAreReportedAndLeftAlone) {
  T3DLut Src, Small;
  MakeIdentity(Src);
  MakeIdentity(Small, 9);
  const float Before = Small.R[Small.Count - 1];
  ProcessLGG(Src, Small, TLiftGammaGain{}, 1, 0.1f, 0.9f);
  ProcessRGBContrast(Src, Small, 1, 0.5f);
  LutLinearToGamma(Src, Small, ipSRGB, 2.4f);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"ProcessLGG: LUT sizes differ",
                                                  "ProcessRGBContrast: LUT sizes differ",
                                                  "LutLinearToGamma: LUT sizes differ"}));
  // Each of the three procedures reports the size mismatch and leaves Small's last node as it was.
  EXPECT_EQ(Small.R[Small.Count - 1], Before);
}

TEST_F(LutProcedures, RGBContrastWorkedValues) {
  T3DLut Lut;
  // Eleven nodes give R inputs in 0.1 steps, so R[3] reads 0.3 and R[5] reads 0.5, as the trailing
  // comments note.
  MakeIdentity(Lut, 11);
  ProcessRGBContrast(Lut, Lut, 1, 0.5f);
  EXPECT_NEAR(Lut.R[3], 0.45130f, 1e-5f);  // 0.3
  EXPECT_NEAR(Lut.R[5], 0.83215f, 1e-4f);  // 0.5
  EXPECT_EQ(Lut.R[0], 0.0f);
  EXPECT_NEAR(Lut.R[10], 1.0f, 1e-6f);

  T3DLut Wide;
  MakeIdentity(Wide);
  SetNode(Wide, 1, -0.5f, 1.5f, 0.25f);
  // With 0 as the third argument, values outside 0..1 are clamped (-0.5 to 0, 1.5 to 1) while 0.25
  // stays.
  ProcessRGBContrast(Wide, Wide, 0, 0.5f);
  EXPECT_EQ(Wide.R[1], 0.0f);
  EXPECT_EQ(Wide.G[1], 1.0f);
  EXPECT_EQ(Wide.B[1], 0.25f);
}

TEST_F(LutProcedures, LiftGammaGainNeutralAndProtectedEnds) {
  T3DLut Lut, Start;
  MakeIdentity(Lut);
  MakeIdentity(Start);
  const TLiftGammaGain Neutral;
  // Neutral lift, gamma and gain must leave the identity within 1e-6.
  ProcessLGG(Lut, Lut, Neutral, 0.7f, 0.1f, 0.9f);
  EXPECT_LT(MaxDifference(Lut, Start), 1e-6f);

  T3DLut Ramp;
  MakeIdentity(Ramp, 21);  // 0.05 steps
  TLiftGammaGain Gain;
  Gain.Gain[0] = 2;
  ProcessLGG(Ramp, Ramp, Gain, 1, 0.1f, 0.9f);
  EXPECT_EQ(Ramp.R[0], 0.0f);
  // The input 0.05 lies below the 0.1 range start and gets half of gain 2: 0.05 + 0.5 * 0.05 =
  // 0.075.
  EXPECT_NEAR(Ramp.R[1], 0.05f + 0.5f * 0.05f, 1e-6f);  // half the effect
  // The input 0.95 lies above 0.9 and also gets half: 0.95 + 0.5 * (1.9 - 0.95) = 1.425.
  EXPECT_NEAR(Ramp.R[19], 0.95f + 0.5f * (1.9f - 0.95f), 1e-5f);
  EXPECT_NEAR(Ramp.R[20], 1.0f, 1e-6f);

  // Ranges at 0 and 1 leave values outside 0..1 finite.
  T3DLut Outside;
  // A two-node grid has R inputs 0 and 1 on nodes 0 and 1, which are then overwritten with values
  // outside 0..1.
  MakeIdentity(Outside, 2);
  Outside.R[0] = -0.25f;
  Outside.R[1] = 1.5f;
  ProcessLGG(Outside, Outside, Gain, 1, 0, 1);
  EXPECT_EQ(Outside.R[0], 0.0f);
  // With the ranges at 0 and 1 the full gain applies: 1.5 becomes 3, and -0.25 becomes 0.
  EXPECT_EQ(Outside.R[1], 3.0f);

  T3DLut Ranged;
  MakeIdentity(Ranged);
  ProcessLGGRanges(Ranged, Ranged, TLGGRanges{}, 1);
  EXPECT_LT(MaxDifference(Ranged, Start), 1e-6f);
  EXPECT_TRUE(Silent());
}

TEST_F(LutProcedures, RecoveryWithoutAmountsOnlyClamps) {
  T3DLut Lut;
  MakeIdentity(Lut);
  Lut.ColorSpace = lcsLinearRGB;
  SetNode(Lut, 2, -0.25f, 1.75f, 0.5f);
  // With both amounts 0 the recovery only clamps channels into 0..1 and keeps the linear mark.
  ProcessLUTRecovery(Lut, Lut, Prefs, 0, 0);
  EXPECT_EQ(Lut.R[2], 0.0f);
  EXPECT_EQ(Lut.G[2], 1.0f);
  EXPECT_EQ(Lut.B[2], 0.5f);
  EXPECT_EQ(Lut.ColorSpace, lcsLinearRGB);
}

TEST_F(LutProcedures, MaskCurvesWithoutCurvesGiveOneAndSizesAreChecked) {
  T3DLut Lut;
  MakeIdentity(Lut);
  ProcessLUTMaskCurves(Lut, Lut, nullptr, nullptr, nullptr);
  // Without curves the mask is 1 on every sampled node.
  for (int32_t k = 0; k < Lut.Count; k += 101) EXPECT_EQ(Lut.G[k], 1.0f);

  T3DLut Big;
  MakeIdentity(Big, 33);
  ProcessLUTMaskApplyCurve(Lut, Big, nullptr);
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"ProcessLUTMaskApplyCurve error: Sizes differ: 17 and 33"});
  // On the size mismatch Big keeps its identity value, 1/32 on node 1 of a 33-node grid.
  EXPECT_EQ(Big.R[1], 1.0f / 32);
}

TEST_F(LutProcedures, FloatImagesThroughTheLutInGammaRGB) {
  T3DLut Lut;
  MakeIdentity(Lut);
  // The LUT is put in linear RGB so the gamma-profile processing must convert it before use.
  ProcessColorModelConversion(Lut, &Lut, lcsLinearRGB, &Prefs);
  TImage128 Src, Dst;
  Src.Init();
  Dst.Init();
  Src.Alloc(10, 20);
  // 10x20 and 20x10 hold the same 200 pixels, which is enough for the run to proceed.
  Dst.Alloc(20, 10);
  for (int32_t i = 0; i < Src.Size; ++i) Src.Data[i].Init(0.01f * (i % 100), 0.3f, 0.9f, 0.5f);
  LUTProcessImage128InGammaProfile(Lut, Src, Dst, 1);  // equal pixel counts run
  for (int32_t i = 0; i < Src.Size; i += 13) {
    EXPECT_NEAR(Dst.Data[i].R, Src.Data[i].R, 2e-3f);
    EXPECT_NEAR(Dst.Data[i].B, 0.9f, 2e-3f);
    // Alpha is passed through unchanged.
    EXPECT_EQ(Dst.Data[i].A, 0.5f);
  }
  EXPECT_EQ(Lut.ColorSpace, lcsLinearRGB);  // converted on a copy

  TImage128 Other;
  Other.Alloc(3, 3);
  // 9 pixels against 200 gives one message.
  LUTProcessImage128InGammaProfile(Lut, Src, Other, 1);
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "Error LUTProcessImage128InGammaProfile - different image sizes!"});
}

}  // namespace
}  // namespace kromel::testing
