/*
 * Tests the channel mixer's 3x3 colour matrix: Matrix holds nine coefficients row by row, and row
 * r turns an input (R, G, B) into output channel r. Each test builds its own params records, runs
 * one routine (compose, invert, white-balance, hue turn, saturation, solve from colour pairs,
 * parse text) and checks it through row sums, column sums and the output for a chosen colour. The
 * small helpers fill a matrix from nine values, compare coefficients within a tolerance, and send
 * one colour through ChannelMixerApplyToColor. Refused or degenerate input is checked to leave the
 * matrix exactly as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "colour/channel_mixer.h"
#include "images/image128.h"

namespace kromel {
namespace {

// Values fill Matrix row by row: the first three are output red's weights on input R, G, B. So
// {0,1,0, ...} makes output red take the input green. Offsets keep the record's own defaults.
TChannelMixerParams MakeMatrix(std::initializer_list<double> Values) {
  TChannelMixerParams P;
  int i = 0;
  for (double V : Values) P.Matrix[i++] = V;
  return P;
}

// RecordBasics shows that ChannelMixerSetDefault gives an identity matrix with zero offsets.
TChannelMixerParams Identity() {
  TChannelMixerParams P;
  ChannelMixerSetDefault(P);
  return P;
}

// Only as many coefficients as Expected lists are compared, starting at index 0.
void ExpectMatrixNear(const TChannelMixerParams& P, std::initializer_list<double> Expected,
                      double Tol) {
  int i = 0;
  for (double V : Expected) {
    EXPECT_NEAR(P.Matrix[i], V, Tol) << "coefficient " << i;
    ++i;
  }
}

// The row's output for white (1, 1, 1). A row summing to 1 keeps grey at its level, as identity
// rows do.
double RowSum(const TChannelMixerParams& P, int r) {
  return P.Matrix[3 * r] + P.Matrix[3 * r + 1] + P.Matrix[3 * r + 2];
}

// How much of input channel c reaches the three outputs together.
double ColumnSum(const TChannelMixerParams& P, int c) {
  return P.Matrix[c] + P.Matrix[3 + c] + P.Matrix[6 + c];
}

// Row r applied to the colour (R, G, B).
double RowOutput(const TChannelMixerParams& P, int r, float R, float G, float B) {
  return P.Matrix[3 * r] * R + P.Matrix[3 * r + 1] * G + P.Matrix[3 * r + 2] * B;
}

TBGRAPixel128 Colour(float R, float G, float B) {
  TBGRAPixel128 P;
  P.Init(R, G, B, 1);
  return P;
}

// ChannelMixerApplyToColor changes three floats in place, so the channels are copied out and
// rebuilt into a pixel. The input alpha is dropped and alpha becomes 1.
TBGRAPixel128 Apply(const TChannelMixerParams& P, const TBGRAPixel128& C) {
  float R = C.R, G = C.G, B = C.B;
  ChannelMixerApplyToColor(P, R, G, B);
  return Colour(R, G, B);
}

TEST(ChannelMixer, RecordBasics) {
  TChannelMixerParams P = MakeMatrix({1, 2, 3, 4, 5, 6, 7, 8, 9});
  P.OffsetR = 0.5f;
  // For this matrix 15 is both the mean row sum (6+15+24)/3 and the trace 1+5+9, so this case does
  // not tell those apart.
  EXPECT_FLOAT_EQ(ChannelMixerGain(P), 15.0f);
  EXPECT_FALSE(ChannelMixerIsIdentity(P));
  ChannelMixerSetDefault(P);
  EXPECT_TRUE(ChannelMixerIsIdentity(P));
  EXPECT_EQ(P.OffsetR, 0.0f);
  P.OffsetG = 3;  // offsets are not looked at
  EXPECT_TRUE(ChannelMixerIsIdentity(P));
  // Clear zeroes the offsets as well as all nine coefficients, unlike SetDefault.
  ChannelMixerClear(P);
  for (double C : P.Matrix) EXPECT_EQ(C, 0.0);
  EXPECT_EQ(P.OffsetG, 0.0f);

  TChannelMixerMonochromeParams MP;
  ChannelMixerMonochromeSetDefault(MP);
  EXPECT_EQ(MP.R, 1.0f / 3);
  EXPECT_EQ(MP.G, 1.0f / 3);
  EXPECT_EQ(MP.B, 1.0f / 3);
  EXPECT_EQ(MP.Fourth, 0.0f);
}

TEST(ChannelMixer, MultiplyAppliesArgumentAfterTarget) {
  TChannelMixerParams Gain = MakeMatrix({2, 0, 0, 0, 1, 0, 0, 0, 1});
  const TChannelMixerParams Swap = MakeMatrix({0, 1, 0, 1, 0, 0, 0, 0, 1});
  ChannelMixerMultiply(Gain, Swap);
  // The red gain first, then red and green exchanged.
  ExpectMatrixNear(Gain, {0, 1, 0, 2, 0, 0, 0, 0, 1}, 0);
  // Through the composed matrix, output red is the input green, 0.5, and output green is twice the
  // input red, 2 x 0.25 = 0.5.
  const TBGRAPixel128 Out = Apply(Gain, Colour(0.25f, 0.5f, 0.75f));
  EXPECT_FLOAT_EQ(Out.R, 0.5f);
  EXPECT_FLOAT_EQ(Out.G, 0.5f);
}

TEST(ChannelMixer, InversionAndSingularCopies) {
  const TChannelMixerParams M = MakeMatrix({0.9, 0.2, -0.1, 0.05, 1.1, -0.15, 0.0, -0.2, 1.2});
  TChannelMixerParams Inv;
  Inv.OffsetR = 7;
  ChannelMixerInvert(Inv, M);
  EXPECT_EQ(Inv.OffsetR, 7.0f);  // offsets of the destination are kept
  TChannelMixerParams Product = M;
  // Multiply(T, A) leaves A x T, so Product here is Inv x M, and it must come out as the identity.
  ChannelMixerMultiply(Product, Inv);
  ExpectMatrixNear(Product, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1e-6);

  TChannelMixerParams InPlace = M;
  ChannelMixerInvertInPlace(InPlace);
  // In-place inversion must agree with ChannelMixerInvert to within a few ULPs, not just within a
  // tolerance.
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(InPlace.Matrix[i], Inv.Matrix[i]);

  // Determinant 0.0000005: the destination becomes a copy, offsets included.
  TChannelMixerParams Singular = MakeMatrix({0.0005, 0, 0, 0, 0.001, 0, 0, 0, 1});
  Singular.OffsetB = 0.25f;
  TChannelMixerParams Dst;
  Dst.OffsetB = 9;
  ChannelMixerInvert(Dst, Singular);
  // A refused inversion copies the source whole: Dst's OffsetB of 9 is replaced by the source's
  // 0.25.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Dst.Matrix[i], Singular.Matrix[i]);
  EXPECT_EQ(Dst.OffsetB, 0.25f);
  TChannelMixerParams Kept = Singular;
  ChannelMixerInvertInPlace(Kept);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Kept.Matrix[i], Singular.Matrix[i]);
}

// The condition number ignores the scale: a tiny well-shaped matrix still
// inverts, a nearly singular one is refused at any scale, P untouched.
TEST(ChannelMixer, ConditionedInversionIgnoresTheScale) {
  const struct {
    const char* Name;
    TChannelMixerParams M;
    bool Inverts;
  } Cases[] = {
      {"identity", Identity(), true},
      {"identity x 0.001", MakeMatrix({0.001, 0, 0, 0, 0.001, 0, 0, 0, 0.001}), true},
      {"mixed, well shaped", MakeMatrix({0.8, 0.1, 0.1, 0.2, 0.7, 0.1, 0.0, 0.2, 0.8}), true},
      {"zero row", MakeMatrix({1, 0, 0, 0, 0, 0, 0, 0, 1}), false},
      {"two equal rows", MakeMatrix({1, 2, 3, 1, 2, 3, 0, 0, 1}), false},
      {"nearly equal rows x 1000", MakeMatrix({1000, 0, 0, 1000, 0.01, 0, 0, 0, 1000}), false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TChannelMixerParams P = C.M;
    // True only when the inverse was written. On false, P must match C.M bit for bit, as
    // std::equal checks.
    EXPECT_EQ(ChannelMixerInvertConditioned(P), C.Inverts);
    if (!C.Inverts) {
      // Written as !(x <= max) rather than x > max, so a zero row whose condition number comes out
      // infinite or NaN still counts as refused.
      EXPECT_FALSE(ChannelMixerConditionNumber(C.M) <= ChannelMixerMaxCondition);
      EXPECT_TRUE(std::equal(P.Matrix, P.Matrix + 9, C.M.Matrix));
      continue;
    }
    // Any multiple of the identity has condition 3.
    if (C.M.Matrix[1] == 0 && C.M.Matrix[0] == C.M.Matrix[4]) EXPECT_NEAR(ChannelMixerConditionNumber(C.M), 3.0, 1e-12);
    // The inverse times the matrix is the identity.
    for (int R = 0; R < 3; ++R)
      for (int K = 0; K < 3; ++K) {
        double Sum = 0;
        // Row R of the inverse times column K of the original.
        for (int J = 0; J < 3; ++J) Sum += P.Matrix[R * 3 + J] * C.M.Matrix[J * 3 + K];
        EXPECT_NEAR(Sum, R == K ? 1.0 : 0.0, 1e-9);
      }
  }
}

TEST(ChannelMixer, WhiteBalanceSplitsInputGains) {
  struct TCase {
    TChannelMixerParams M;
    float GR, GG, GB;
  };
  const TCase Cases[] = {
      {MakeMatrix({2, 0, 0, 0, 1, 0, 0, 0, 0.5}), 2, 1, 0.5f},
      {MakeMatrix({4, 0, 0, 0, 1, 0, 0, 0, 0.25}), 4, 1, 0.25f},
      {Identity(), 1, 1, 1},
  };
  for (const TCase& C : Cases) {
    TChannelMixerParams P = C.M;
    float R = -1, G = -1, B = -1;
    // The -1 starting gains show that the call writes all three outputs. For a diagonal matrix the
    // gains are its diagonal and P becomes the identity.
    ChannelMixerWhiteBalance(P, R, G, B);
    EXPECT_NEAR(R, C.GR, 1e-6);
    EXPECT_NEAR(G, C.GG, 1e-6);
    EXPECT_NEAR(B, C.GB, 1e-6);
    ExpectMatrixNear(P, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1e-6);
  }

  // A general matrix: rows sum to 1 afterwards and M = M_new x diag(gains).
  const TChannelMixerParams M = MakeMatrix({1.2, 0.1, 0.0, 0.1, 0.9, 0.1, 0.0, 0.2, 0.7});
  TChannelMixerParams P = M;
  float Gains[3];
  ChannelMixerWhiteBalance(P, Gains[0], Gains[1], Gains[2]);
  for (int r = 0; r < 3; ++r) {
    EXPECT_NEAR(RowSum(P, r), 1.0, 1e-6);
    // With the row-sum check this fixes the gains: M times (1/gR, 1/gG, 1/gB) must give (1, 1, 1).
    // So the reciprocal gains are M's inverse applied to white.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(P.Matrix[3 * r + c] * Gains[c], M.Matrix[3 * r + c], 1e-6);
  }
}

TEST(ChannelMixer, WhiteBalanceLeavesDegenerateMatrices) {
  const TChannelMixerParams Cases[] = {
      MakeMatrix({0.02, 0, 0, 0, 0.005, 0, 0, 0, 0.004}),  // gain below 0.01
      MakeMatrix({1, 1, 1, 1, 1, 1, 1, 1, 1}),              // singular
  };
  for (const TChannelMixerParams& M : Cases) {
    TChannelMixerParams P = M;
    float R = -1, G = -1, B = -1;
    // Both cases must leave the matrix untouched and the gains still at -1. The first would need
    // gains of 0.005 and 0.004; the all-ones matrix has no inverse.
    ChannelMixerWhiteBalance(P, R, G, B);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(P.Matrix[i], M.Matrix[i]);
    EXPECT_EQ(R, -1.0f);
    EXPECT_EQ(G, -1.0f);
    EXPECT_EQ(B, -1.0f);
  }
}

TEST(ChannelMixer, HueRotation) {
  for (float A : {0.0f, 0.3f, 1.0f, 2.5f, -1.2f}) {
    TChannelMixerParams P = Identity();  // becomes H(A)
    ChannelMixerRotateHue(P, A);
    for (int i = 0; i < 3; ++i) {
      // Rows and columns both summing to 1 means grey stays grey and each input's total weight is
      // kept.
      EXPECT_NEAR(RowSum(P, i), 1.0, 1e-6) << A;
      EXPECT_NEAR(ColumnSum(P, i), 1.0, 1e-6) << A;
    }
  }
  const TChannelMixerParams M = MakeMatrix({0.9, 0.2, -0.1, 0.05, 1.1, -0.15, 0.0, -0.2, 1.2});
  TChannelMixerParams P = M;
  ChannelMixerRotateHue(P, 0);
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(P.Matrix[i], M.Matrix[i]);

  TChannelMixerParams Cyclic = Identity();
  // A turn of a third of a circle cycles the channels: output red takes input blue, green takes
  // red, blue takes green.
  ChannelMixerRotateHue(Cyclic, static_cast<float>(2 * std::numbers::pi / 3));
  ExpectMatrixNear(Cyclic, {0, 0, 1, 1, 0, 0, 0, 1, 0}, 1e-6);

  // Output rotation H x P, input rotation P x H.
  TChannelMixerParams HP = Identity();
  ChannelMixerRotateHue(HP, 0.7f);
  TChannelMixerParams Out = M, In = M;
  ChannelMixerRotateHue(Out, 0.7f);
  ChannelMixerRotateHueInput(In, 0.7f);
  // Since Multiply(T, A) leaves A x T, ExpectOut becomes H x M (turn after M) and ExpectIn becomes
  // M x H (turn before M).
  TChannelMixerParams ExpectOut = M, ExpectIn = HP;
  ChannelMixerMultiply(ExpectOut, HP);
  ChannelMixerMultiply(ExpectIn, M);
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(Out.Matrix[i], ExpectOut.Matrix[i], 1e-12);
    EXPECT_NEAR(In.Matrix[i], ExpectIn.Matrix[i], 1e-12);
  }
}

TEST(ChannelMixer, SaturationAndGainLimit) {
  TChannelMixerParams P = MakeMatrix({0.9, 0.2, -0.1, 0.05, 1.1, -0.15, 0.0, -0.2, 1.2});
  ChannelMixerSaturation(P, 0);
  // Each row of this M sums to 1 (0.9+0.2-0.1), and at saturation 0 every output becomes the plain
  // mean of the inputs.
  for (double C : P.Matrix) EXPECT_NEAR(C, 1.0 / 3, 1e-15);
  P = MakeMatrix({0.9, 0.2, -0.1, 0.05, 1.1, -0.15, 0.0, -0.2, 1.2});
  ChannelMixerSaturationLuma(P, 0);
  // The luma variant puts the BT.709 luma weights in every row instead of equal thirds.
  ExpectMatrixNear(P, {0.2126, 0.7152, 0.0722, 0.2126, 0.7152, 0.0722, 0.2126, 0.7152, 0.0722},
                   1e-15);

  TChannelMixerParams I = Identity();
  ChannelMixerLimitGain(I);
  EXPECT_TRUE(ChannelMixerIsIdentity(I));
  TChannelMixerParams Two = MakeMatrix({2, 0, 0, 0, 2, 0, 0, 0, 2});
  ChannelMixerLimitGain(Two);
  // Each coefficient moves an eighth of its way from 1/3. The diagonal becomes (2-1/3)/8+1/3 ≈
  // 0.5417 and the rest ≈ 0.2917, so each row sum falls from 2 to 1.125.
  const double Diagonal = (2 - 1.0 / 3) / 8 + 1.0 / 3, Off = (0 - 1.0 / 3) / 8 + 1.0 / 3;
  ExpectMatrixNear(Two, {Diagonal, Off, Off, Off, Diagonal, Off, Off, Off, Diagonal}, 1e-7);
}

TEST(ChannelMixer, NormalizeRowsAndBalanceColumns) {
  TChannelMixerParams P = MakeMatrix({0.5, 0.5, 0.5, -0.2, 0.1, 0.1, 0.2, 0.2, 1.1});
  // Row 0 sums to 1.5 and is divided down to 1/3 each. Row 1 sums to 0, so it becomes (-0.2, 0.15,
  // 0.1)/0.05 = (-4, 3, 2).
  ChannelMixerNormalizeRows(P);
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(RowSum(P, r), 1.0, 1e-6);
  // Row 1 summed to 0: its diagonal rose by 0.05 before the division.
  EXPECT_NEAR(P.Matrix[4], 0.15 / 0.05, 1e-5);

  TChannelMixerParams Q = MakeMatrix({1.2, 0.1, 0.0, 0.1, 0.9, 0.1, 0.0, 0.2, 0.7});
  // Q's columns sum to 1.3, 1.2 and 0.8 before the call.
  ChannelMixerBalanceColumns(Q);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(ColumnSum(Q, c), 1.0, 1e-6);
}

TEST(ChannelMixer, EditsAtAColourKeepItsOutputAndGrey) {
  const float R = 0.7f, G = 0.4f, B = 0.2f;
  const TChannelMixerParams M = MakeMatrix({1.1, -0.05, -0.05, 0.1, 0.8, 0.1, -0.1, 0.3, 0.8});
  TChannelMixerParams P = M;
  // Keeping each row's sum and its output at (R, G, B) are two constraints on three coefficients,
  // which leaves one free direction to randomize along.
  ChannelMixerRandomizeAtColor(P, R, G, B);
  for (int r = 0; r < 3; ++r) {
    EXPECT_NEAR(RowSum(P, r), RowSum(M, r), 1e-5);
    EXPECT_NEAR(RowOutput(P, r, R, G, B), RowOutput(M, r, R, G, B), 1e-5);
  }
  TChannelMixerParams Dark = M;
  // With red at 0 the call must leave every coefficient exactly as it was.
  ChannelMixerRandomizeAtColor(Dark, 0, G, B);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Dark.Matrix[i], M.Matrix[i]);

  for (int Op = 1; Op <= 6; ++Op) {
    TChannelMixerParams A = M;
    // Ops 1 to 6, passed for all three rows, must each change some coefficient while keeping the
    // row sums and the picked colour's output.
    ChannelMixerAdjustAtColor(A, Op, Op, Op, R, G, B, 0.1f);
    bool Changed = false;
    for (int r = 0; r < 3; ++r) {
      EXPECT_NEAR(RowSum(A, r), RowSum(M, r), 1e-5) << Op;
      EXPECT_NEAR(RowOutput(A, r, R, G, B), RowOutput(M, r, R, G, B), 1e-5) << Op;
      for (int c = 0; c < 3; ++c) Changed |= A.Matrix[3 * r + c] != M.Matrix[3 * r + c];
    }
    EXPECT_TRUE(Changed) << Op;
  }
  TChannelMixerParams Out = M;
  ChannelMixerAdjustAtColor(Out, 7, -1, 0, R, G, B, 0.1f);  // ops outside 1..6 and 0
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Out.Matrix[i], M.Matrix[i]);

  // Hue mode turns the output hue and keeps grey.
  TChannelMixerParams Hue = Identity();
  // Ops of 0 in all three rows select the hue mode: the identity turns, while grey is still kept.
  ChannelMixerAdjustAtColor(Hue, 0, 0, 0, R, G, B, 0.5f);
  EXPECT_FALSE(ChannelMixerIsIdentity(Hue));
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(RowSum(Hue, r), 1.0, 1e-5);
}

TEST(ChannelMixer, SolversFromColourPairs) {
  const TChannelMixerParams M = MakeMatrix({1.1, -0.05, -0.05, 0.1, 0.8, 0.1, -0.1, 0.3, 0.8});
  const TBGRAPixel128 S1 = Colour(0.8f, 0.3f, 0.1f), S2 = Colour(0.2f, 0.6f, 0.4f);
  const TBGRAPixel128 S3 = Colour(0.1f, 0.2f, 0.9f);
  const TBGRAPixel128 T1 = Apply(M, S1), T2 = Apply(M, S2), T3 = Apply(M, S3);

  TChannelMixerParams Two = Identity();
  Two.OffsetR = 0.5f;
  // M's rows already sum to 1, so M itself fits both pairs plus the row-sum constraint. The solved
  // rows must reproduce T1 and T2, and OffsetR must stay 0.5.
  const float Q = ChannelMixerFromColorSamples(Two, S1, S2, T1, T2, 0.0001f);
  EXPECT_GT(Q, 0.0f);
  EXPECT_EQ(Two.OffsetR, 0.5f);
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(RowSum(Two, r), 1.0, 1e-9);
  for (const auto& [S, T] : {std::pair{S1, T1}, std::pair{S2, T2}}) {
    const TBGRAPixel128 Out = Apply(Two, S);
    EXPECT_NEAR(Out.R, T.R, 1e-5);
    EXPECT_NEAR(Out.G, T.G, 1e-5);
    EXPECT_NEAR(Out.B, T.B, 1e-5);
  }
  TChannelMixerParams Same = M;
  // Two equal samples give too few constraints: the call returns 0 and changes nothing.
  EXPECT_EQ(ChannelMixerFromColorSamples(Same, S1, S1, T1, T2, 0.0001f), 0.0f);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Same.Matrix[i], M.Matrix[i]);

  TChannelMixerParams Three = Identity();
  const float W = ChannelMixerFromThreeColorPairs(Three, S1, S2, S3, T1, T2, T3, 0.0001f);
  EXPECT_GT(W, 0.1f);
  // Three independent pairs fix all nine coefficients, so M itself comes back.
  ExpectMatrixNear(Three, {1.1, -0.05, -0.05, 0.1, 0.8, 0.1, -0.1, 0.3, 0.8}, 1e-5);
  TChannelMixerParams Flat = M;
  // With S3 equal to S1 the pairs cannot fix the matrix: 0 is returned and M is left exact.
  EXPECT_EQ(ChannelMixerFromThreeColorPairs(Flat, S1, S2, S1, T1, T2, T1, 0.0001f), 0.0f);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Flat.Matrix[i], M.Matrix[i]);
}

TEST(ChannelMixer, CreateRGBtoXYZFromPrimaries) {
  TChannelMixerParams P;
  // The sRGB primaries with a D65 white, expected to give the well-known sRGB-to-XYZ matrix within
  // 2e-4.
  CreateRGBtoXYZ(P, 0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.95047f, 1.0f, 1.08883f);
  ExpectMatrixNear(P,
                   {0.4124, 0.3576, 0.1805, 0.2126, 0.7152, 0.0722, 0.0193, 0.1192, 0.9505},
                   2e-4);
  EXPECT_EQ(P.OffsetR, 0.0f);
  TChannelMixerParams Flat;
  CreateRGBtoXYZ(Flat, 0.64f, 0.33f, 0.30f, 0.0f, 0.15f, 0.06f, 0.95047f, 1.0f, 1.08883f);
  // A zero green y leaves no usable primary, and the result is the identity.
  EXPECT_TRUE(ChannelMixerIsIdentity(Flat));
}

TEST(ChannelMixer, ApplyToImageAddsOffsetsFirst) {
  TImage128 Image;
  ASSERT_TRUE(Image.Alloc(2, 1));
  TBGRAPixel128* Pixels = Image.Data;
  Pixels[0].Init(0.1f, 0.2f, 0.3f, 0.25f);
  Pixels[1].Init(1.5f, -0.5f, 0.0f, 0.75f);
  TChannelMixerParams P = MakeMatrix({0, 1, 0, 0, 0, 1, 2, 0, 0});
  P.OffsetR = 0.5f;
  P.OffsetG = 0.25f;
  ChannelMixerApplyToImage128(P, Image);
  // Offsets first: pixel 0 becomes (0.6, 0.45, 0.3). Then R takes G = 0.45, G takes B = 0.3 and B
  // = 2 x 0.6 = 1.2. Alpha is never touched.
  EXPECT_FLOAT_EQ(Pixels[0].R, 0.45f);
  EXPECT_FLOAT_EQ(Pixels[0].G, 0.3f);
  EXPECT_FLOAT_EQ(Pixels[0].B, 1.2f);
  EXPECT_EQ(Pixels[0].A, 0.25f);
  EXPECT_FLOAT_EQ(Pixels[1].R, -0.25f);  // no clamping
  // Pixel 1 becomes (2.0, -0.25, 0) after the offsets, so R = -0.25 and B = 2 x 2.0 = 4.0.
  EXPECT_FLOAT_EQ(Pixels[1].B, 4.0f);
  EXPECT_EQ(Pixels[1].A, 0.75f);
}

TEST(ChannelMixer, ParseRGBText) {
  struct TCase {
    const char* Text;
    bool Ok;
    float R, G, B;
  } const Cases[] = {
      {"R: 10 G: 20 B: 30", true, 10, 20, 30},
      {"  red: 10 Green: 20 BLUE: 30", true, 10, 20, 30},
      {"10;20;30", true, 10, 20, 30},
      {"10, 20, 30", true, 10, 20, 30},
      {"0.5 0.25 1", true, 0.5f, 0.25f, 1},
      {"-1.5;2.5;0", true, -1.5f, 2.5f, 0},
      {"10 20", false, 0, 0, 0},
  };
  for (const TCase& C : Cases) {
    float R = -9, G = -9, B = -9;
    // Labels match in any case, and ';', ',' or spaces separate the values. Two numbers are not
    // enough, and on failure the outputs are not checked.
    EXPECT_EQ(ParseRGBText(C.Text, R, G, B), C.Ok) << C.Text;
    if (!C.Ok) continue;
    EXPECT_FLOAT_EQ(R, C.R) << C.Text;
    EXPECT_FLOAT_EQ(G, C.G) << C.Text;
    EXPECT_FLOAT_EQ(B, C.B) << C.Text;
  }
}

// The mixer page's shuffle and pull/push steps at a picked colour keep each
// row's sum and its output for that colour, on ordinary and degenerate
// colours alike.
TEST(ChannelMixer, ShuffleAndHueStepKeepThePickedColour) {
  const TChannelMixerParams M = MakeMatrix({1.1, -0.05, -0.05, 0.1, 0.8, 0.1, -0.1, 0.3, 0.8});
  const struct {
    float R, G, B;
  } Colours[] = {{0.7f, 0.4f, 0.2f}, {0.5f, 0.8f, 0.5f}, {0.3f, 0.6f, 0.6f}, {0.4f, 0.4f, 0.4f}};
  for (const auto& C : Colours) {
    auto ExpectKept = [&](const TChannelMixerParams& P, const char* What) {
      for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(RowSum(P, r), RowSum(M, r), 1e-9) << What << " row " << r << " at " << C.R << "," << C.G << "," << C.B;
        EXPECT_NEAR(RowOutput(P, r, C.R, C.G, C.B), RowOutput(M, r, C.R, C.G, C.B), 1e-6)
            << What << " row " << r << " at " << C.R << "," << C.G << "," << C.B;
      }
    };
    TChannelMixerParams Shuffled = M;
    ChannelMixerShuffleKeepColor(Shuffled, C.R, C.G, C.B, 1.1f);
    ExpectKept(Shuffled, "shuffle");
    for (int32_t Rule = 1; Rule <= 6; ++Rule) {
      TChannelMixerParams Stepped = M;
      // Each rule from 1 to 6 is given to all three rows at once, with the same small pull step.
      ChannelMixerPickHueStep(Stepped, C.R, C.G, C.B, -0.01f, Rule, Rule, Rule);
      ExpectKept(Stepped, "rule");
    }
  }
  // An ordinary colour: the drawn middle coefficients lie in -1..2 and vary.
  double Lowest = 9, Highest = -9;
  for (int I = 0; I < 40; ++I) {
    TChannelMixerParams P = M;
    // Forty draws at one colour check the range and spread of the green column, index 3r+1, of
    // each row.
    ChannelMixerShuffleKeepColor(P, 0.7f, 0.4f, 0.2f, 1.1f);
    for (int r = 0; r < 3; ++r) {
      Lowest = std::min(Lowest, P.Matrix[3 * r + 1]);
      Highest = std::max(Highest, P.Matrix[3 * r + 1]);
    }
  }
  EXPECT_GE(Lowest, -1.0);
  EXPECT_LT(Highest, 2.0);
  EXPECT_GT(Highest - Lowest, 1.0);
  // A rule moves its own coefficient by the step: red up with -0.01 lowers
  // row 0's red; the sign flips with the rule.
  TChannelMixerParams Up = M, Down = M;
  ChannelMixerPickHueStep(Up, 0.7f, 0.4f, 0.2f, -0.01f, 1, 0, 0);
  ChannelMixerPickHueStep(Down, 0.7f, 0.4f, 0.2f, -0.01f, 2, 0, 0);
  EXPECT_NEAR(Up.Matrix[0], M.Matrix[0] - 0.01, 1e-9);
  EXPECT_NEAR(Down.Matrix[0], M.Matrix[0] + 0.01, 1e-9);
  // Rows 1 and 2 have rule 0 here, and their coefficients must not move at all.
  for (int i = 3; i < 9; ++i) EXPECT_EQ(Up.Matrix[i], M.Matrix[i]);
  // Green equals blue: moving red cannot keep a red-green colour, the row stays.
  TChannelMixerParams Bound = M;
  // Green equals blue, so the change cannot be spread over them while keeping the colour, and the
  // matrix must stay exact.
  ChannelMixerPickHueStep(Bound, 0.7f, 0.3f, 0.3f, 0.05f, 1, 1, 1);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Bound.Matrix[i], M.Matrix[i]);
  // All rules off: a hue turn at the colour, grey kept, opposite steps opposite turns.
  TChannelMixerParams Pull = Identity(), Push = Identity();
  ChannelMixerPickHueStep(Pull, 0.7f, 0.4f, 0.2f, -0.01f, 0, 0, 0);
  ChannelMixerPickHueStep(Push, 0.7f, 0.4f, 0.2f, 0.01f, 0, 0, 0);
  EXPECT_FALSE(ChannelMixerIsIdentity(Pull));
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(RowSum(Pull, r), 1.0, 1e-5);
  // Opposite steps must turn the hue opposite ways: row 0's green weight leaves zero with opposite
  // signs.
  EXPECT_LT(Pull.Matrix[1] * Push.Matrix[1], 0.0);
}

}  // namespace
}  // namespace kromel
