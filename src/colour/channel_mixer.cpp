/*
 * Works on a 3×3 colour-mixing matrix stored row-major in TChannelMixerParams.Matrix, where row r
 * gives output channel r as a weighted sum of the input R, G and B. Matrices can be combined and
 * inverted, either with a float-rounded determinant test or with a Frobenius condition number.
 * They can be edited by hue rotation, saturation and normalisation, and by randomising or
 * adjusting coefficients while keeping each row's sum and its output at a chosen colour. Other
 * functions fit a matrix to two or three colour pairs, build an RGB-to-XYZ matrix from
 * chromaticities, or parse R, G, B text. The matrix helpers write through a temporary, so the
 * result array may also be an operand.
 */
#include "colour/channel_mixer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "foundation/ascii_case.h"
#include "foundation/error_sink.h"
#include "foundation/number_format.h"
#include "foundation/numeric.h"
#include "foundation/text_scan.h"
#include "foundation/text_tokens.h"
#include "images/image128.h"
#include "platform/translate.h"

namespace kromel {

namespace {

constexpr double Pi = std::numbers::pi;

// Row is the output channel and Col the input channel.
double& At(TChannelMixerParams& P, int Row, int Col) { return P.Matrix[3 * Row + Col]; }
double At(const TChannelMixerParams& P, int Row, int Col) { return P.Matrix[3 * Row + Col]; }

// A row's sum is its output for a grey input of 1. It is rounded to float, and callers compare it
// with float thresholds.
float RowSum(const TChannelMixerParams& P, int Row) {
  return static_cast<float>(At(P, Row, 0) + At(P, Row, 1) + At(P, Row, 2));
}

// The Single-rounded determinant of Algorithm 1.
float Determinant(const double (&M)[9]) {
  const double D = M[0] * (M[4] * M[8] - M[5] * M[7]) - M[1] * (M[3] * M[8] - M[5] * M[6]) +
                   M[2] * (M[3] * M[7] - M[4] * M[6]);
  // Because of this rounding, InvertMatrix tests singularity on the float value rather than on the
  // exact double.
  return static_cast<float>(D);
}

// Inv = inverse of M; false (Inv untouched) when singular.
bool InvertMatrix(const double (&M)[9], double (&Inv)[9]) {
  const float D = Determinant(M);
  // The absolute threshold 0.000001 applies to the float determinant. A NaN determinant also
  // fails, because the test is a negated >=.
  if (!(std::fabs(D) >= 0.000001f)) return false;
  // Dividing the adjugate by the float-rounded determinant can make this inverse differ slightly
  // from one built on ChannelMixerDeterminant.
  const double d = D;
  double R[9];
  R[0] = (M[4] * M[8] - M[5] * M[7]) / d;
  R[1] = -(M[1] * M[8] - M[2] * M[7]) / d;
  R[2] = (M[1] * M[5] - M[2] * M[4]) / d;
  R[3] = -(M[3] * M[8] - M[5] * M[6]) / d;
  R[4] = (M[0] * M[8] - M[2] * M[6]) / d;
  R[5] = -(M[0] * M[5] - M[2] * M[3]) / d;
  R[6] = (M[3] * M[7] - M[4] * M[6]) / d;
  R[7] = -(M[0] * M[7] - M[1] * M[6]) / d;
  R[8] = (M[0] * M[4] - M[1] * M[3]) / d;
  // Results pass through R first, so Inv may be M itself, as in ChannelMixerInvertInPlace.
  std::copy(R, R + 9, Inv);
  return true;
}

// C = A x B.
void MultiplyMatrices(const double (&A)[9], const double (&B)[9], double (&C)[9]) {
  double R[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      R[3 * i + j] = A[3 * i] * B[j] + A[3 * i + 1] * B[3 + j] + A[3 * i + 2] * B[6 + j];
  // The temporary lets C alias A or B; every caller passes its target as both an operand and C.
  std::copy(R, R + 9, C);
}

// A uniform number in [0, 1) from the process-wide generator.

// Replaces the first case-insensitive occurrence of Label by Short.
void ReplaceFirstIgnoreCase(std::string& Text, const std::string& Label, const std::string& Short) {
  // An empty label would match at position 0, so it is skipped.
  if (Label.empty()) return;
  // The match is found in upper-cased copies and replaced in Text at the same position, which
  // relies on ASCII upper-casing keeping the length.
  const std::size_t P = UpperAscii(Text).find(UpperAscii(Label));
  if (P != std::string::npos) Text.replace(P, Label.size(), Short);
}

float ItemNumber(std::string Item) {
  TrimLeadingBlanks(Item);
  return StrToFloatLeading(Item);
}

}  // namespace

void ChannelMixerSetDefault(TChannelMixerParams& P) {
  P = TChannelMixerParams{};
  // This is the identity: entries 0, 4 and 8 are 1 and the rest stay as value-initialised.
  P.Matrix[0] = P.Matrix[4] = P.Matrix[8] = 1;
}

void ChannelMixerClear(TChannelMixerParams& P) { P = TChannelMixerParams{}; }

bool ChannelMixerIsIdentity(const TChannelMixerParams& P) {
  // The comparison is exact, so a matrix off by rounding is not the identity. The test i % 4 == 0
  // selects entries 0, 4 and 8.
  for (int i = 0; i < 9; ++i)
    if (P.Matrix[i] != (i % 4 == 0 ? 1.0 : 0.0)) return false;
  return true;
}

float ChannelMixerGain(const TChannelMixerParams& P) {
  double S = 0;
  for (double C : P.Matrix) S += C;
  // The sum of all nine coefficients divided by three is the mean row sum. The identity gives 1,
  // and the identity scaled by 0.5 gives 0.5.
  return static_cast<float>(S / 3);
}

void ChannelMixerScaleSingle(TChannelMixerParams& P, float F) {
  for (double& C : P.Matrix) C *= F;
}

void ChannelMixerScale(TChannelMixerParams& P, double F) {
  for (double& C : P.Matrix) C *= F;
}

void ChannelMixerAdd(TChannelMixerParams& A, const TChannelMixerParams& B) {
  for (int i = 0; i < 9; ++i) A.Matrix[i] += B.Matrix[i];
}

void ChannelMixerMultiply(TChannelMixerParams& A, const TChannelMixerParams& B) {
  // The product is B × A. Colours are multiplied as column vectors, so the result applies A first
  // and then B.
  MultiplyMatrices(B.Matrix, A.Matrix, A.Matrix);
}

void ChannelMixerInvert(TChannelMixerParams& Dst, const TChannelMixerParams& Src) {
  // If Src is singular, Dst becomes a plain copy of Src.
  if (!InvertMatrix(Src.Matrix, Dst.Matrix)) Dst = Src;
}

// A singular matrix is left as it is.
void ChannelMixerInvertInPlace(TChannelMixerParams& P) { InvertMatrix(P.Matrix, P.Matrix); }

namespace {

// The inverse by cofactors and the condition number; false when it is
// not finite.
bool ConditionedInverse(const double (&M)[9], double (&Inv)[9], double& Condition) {
  Condition = std::numeric_limits<double>::infinity();
  // C is the adjugate, the cofactors transposed, so C[i] / D is directly the inverse entry i.
  const double C[9] = {M[4] * M[8] - M[5] * M[7], M[2] * M[7] - M[1] * M[8], M[1] * M[5] - M[2] * M[4],
                       M[5] * M[6] - M[3] * M[8], M[0] * M[8] - M[2] * M[6], M[2] * M[3] - M[0] * M[5],
                       M[3] * M[7] - M[4] * M[6], M[1] * M[6] - M[0] * M[7], M[0] * M[4] - M[1] * M[3]};
  // D is expanded along the first row. Unlike InvertMatrix there is no tolerance: only an exact
  // zero or a non-finite value fails.
  const double D = M[0] * C[0] + M[1] * C[3] + M[2] * C[6];
  if (!std::isfinite(D) || D == 0) return false;
  double Norm = 0, InverseNorm = 0;
  for (int i = 0; i < 9; ++i) {
    Inv[i] = C[i] / D;
    Norm += M[i] * M[i];
    InverseNorm += Inv[i] * Inv[i];
  }
  // The condition number is the Frobenius norm of M times that of its inverse. The identity gives
  // sqrt(3) × sqrt(3) = 3, the lowest possible value for a 3×3 matrix.
  Condition = std::sqrt(Norm) * std::sqrt(InverseNorm);
  if (!std::isfinite(Condition)) {
    Condition = std::numeric_limits<double>::infinity();
    return false;
  }
  return true;
}

}  // namespace

double ChannelMixerConditionNumber(const TChannelMixerParams& P) {
  double Inv[9], Condition;
  // Inv is discarded; a singular or non-finite case returns infinity.
  ConditionedInverse(P.Matrix, Inv, Condition);
  return Condition;
}

bool ChannelMixerInvertConditioned(TChannelMixerParams& P, double MaxCondition) {
  double Inv[9], Condition;
  // The negated test also rejects a NaN MaxCondition. P changes only on success.
  if (!ConditionedInverse(P.Matrix, Inv, Condition) || !(Condition <= MaxCondition)) return false;
  std::copy(Inv, Inv + 9, P.Matrix);
  return true;
}

void ChannelMixerApplyToColor(const TChannelMixerParams& P, float& R, float& G, float& B) {
  const double r = R, g = G, b = B;
  const double* M = P.Matrix;
  R = static_cast<float>(M[0] * r + M[1] * g + M[2] * b);
  G = static_cast<float>(M[3] * r + M[4] * g + M[5] * b);
  B = static_cast<float>(M[6] * r + M[7] * g + M[8] * b);
}

void ChannelMixerApplyToImage128(const TChannelMixerParams& P, TImage128& Image) {
  // Size is the pixel count; a null or empty image is left untouched.
  if (Image.Data == nullptr || Image.Size <= 0) return;
  for (int32_t i = 0; i < Image.Size; ++i) {
    TBGRAPixel128& X = Image.Data[i];
    // Offsets are added before the matrix, so the matrix scales them too. Alpha is kept.
    float r = X.R + P.OffsetR, g = X.G + P.OffsetG, b = X.B + P.OffsetB;
    ChannelMixerApplyToColor(P, r, g, b);
    X.R = r;
    X.G = g;
    X.B = b;
  }
}

void ChannelMixerWhiteBalance(TChannelMixerParams& P, float& GainR, float& GainG, float& GainB) {
  // A gain below 0.01, or NaN, leaves P and the three gains untouched.
  if (!(ChannelMixerGain(P) >= 0.01f)) return;
  double Inv[9];
  // A singular matrix has no white balance to split off.
  if (!InvertMatrix(P.Matrix, Inv)) return;
  double S[3];
  for (int c = 0; c < 3; ++c) {
    // S = Inv × (1,1,1) is the input that P maps to white. Scaling column c by S[c] makes P map
    // white to itself, and the gains 1/S undo that scaling. The identity gives S = 1 and gains of
    // 1.
    S[c] = Inv[3 * c] + Inv[3 * c + 1] + Inv[3 * c + 2];
    // A zero or non-finite sum returns before P or any gain has changed.
    if (!(S[c] != 0) || !std::isfinite(S[c])) return;
  }
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) At(P, r, c) *= S[c];
  GainR = static_cast<float>(1 / S[0]);
  GainG = static_cast<float>(1 / S[1]);
  GainB = static_cast<float>(1 / S[2]);
}

namespace {

// The rotation about the grey axis, row-major.
void HueMatrix(float Angle, double (&H)[9]) {
  const float k = std::cos(Angle);
  const float n = std::sin(Angle);
  const double o = (1.0 - k) / 3;
  const double t = n * 0.5773502691896257645;
  const double c = k + (1.0 - k) / 3;
  // Each row sums to c + 2o = 1, so greys map to themselves. An angle of 0 gives k = 1, n = 0 and
  // the identity.
  const double R[9] = {c, o - t, o + t, o + t, c, o - t, o - t, o + t, c};
  std::copy(R, R + 9, H);
}

}  // namespace

void ChannelMixerRotateHue(TChannelMixerParams& P, float Angle) {
  double H[9];
  HueMatrix(Angle, H);
  // H × P rotates P's output.
  MultiplyMatrices(H, P.Matrix, P.Matrix);
}

void ChannelMixerRotateHueInput(TChannelMixerParams& P, float Angle) {
  double H[9];
  HueMatrix(Angle, H);
  // P × H rotates the input before P.
  MultiplyMatrices(P.Matrix, H, P.Matrix);
}

void ChannelMixerSaturation(TChannelMixerParams& P, float F) {
  // Every coefficient moves toward 1/3. F = 0 makes every output the channel average, and F = 1
  // leaves P unchanged. A row sum S becomes F(S - 1) + 1, so rows that summed to 1 still do.
  for (double& C : P.Matrix) C = F * (C - 1.0 / 3) + 1.0 / 3;
}

void ChannelMixerSaturationLuma(TChannelMixerParams& P, float F) {
  // Each column moves toward its weight in W instead, so F = 0 makes every output the weighted
  // luma of the input.
  static const double W[3] = {0.2126, 0.7152, 0.0722};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) At(P, r, c) = F * (At(P, r, c) - W[c]) + W[c];
}

void ChannelMixerLimitGain(TChannelMixerParams& P) {
  auto Sum = [](double A, double B) { return static_cast<float>(A + B); };
  const double* M = P.Matrix;
  // Values holds the three column sums, the three pairwise sums within column 0, and 1, so Mx is
  // at least 1.
  const float Values[7] = {static_cast<float>(M[0] + M[3] + M[6]),
                           static_cast<float>(M[1] + M[4] + M[7]),
                           static_cast<float>(M[2] + M[5] + M[8]),
                           Sum(M[0], M[3]),
                           Sum(M[0], M[6]),
                           Sum(M[3], M[6]),
                           1.0f};
  float Mx = Values[0];
  for (float V : Values)
    if (V > Mx) Mx = V;
  // Within the limit already: leave the coefficients exactly as they are.
  if (!(Mx > 1.0f)) return;
  // The reduction is cubic: Mx = 2 passes F = 1/8 to ChannelMixerSaturation.
  ChannelMixerSaturation(P, 1.0f / (Mx * Mx * Mx));
}

void ChannelMixerNormalizeRows(TChannelMixerParams& P) {
  for (int r = 0; r < 3; ++r) {
    const float S = RowSum(P, r);
    // A row summing below 0.05 gets the shortfall added to its diagonal. For example, row (0.02,
    // 0, 0) becomes (0.05, 0, 0), and the next pass turns it into (1, 0, 0).
    if (S < 0.05f) At(P, r, r) += 0.05 - S;
  }
  for (int r = 0; r < 3; ++r) {
    const double S = At(P, r, 0) + At(P, r, 1) + At(P, r, 2);
    // Rows whose sum is within 0.001 of zero are left alone; every other row ends up summing to 1.
    if (std::fabs(S) > 0.001)
      for (int c = 0; c < 3; ++c) At(P, r, c) /= S;
  }
}

void ChannelMixerBalanceColumns(TChannelMixerParams& P) {
  TChannelMixerParams Copy = P;
  // The inverse is taken on a copy; if P is singular, Copy stays equal to P.
  ChannelMixerInvertInPlace(Copy);
  for (int r = 0; r < 3; ++r) {
    // Q is the sum of column r of the inverse, and row r of P is scaled by it.
    const double Q = At(Copy, 0, r) + At(Copy, 1, r) + At(Copy, 2, r);
    if (std::fabs(Q) > 0.001)
      for (int c = 0; c < 3; ++c) At(P, r, c) *= Q;
  }
}

void ChannelMixerRandomizeAtColor(TChannelMixerParams& P, float R, float G, float B) {
  // An R that is not positive, or NaN, leaves P untouched.
  if (!(R > 0)) return;
  for (int r = 0; r < 3; ++r) {
    const float S = RowSum(P, r);
    const float O = static_cast<float>(At(P, r, 0) * R + At(P, r, 1) * G + At(P, r, 2) * B);
    // M1 is redrawn as RandomFloat01() × 3 - 1.
    At(P, r, 1) = RandomFloat01() * 3.0 - 1;
    // M0 is solved so that the row keeps its sum S and its output O at (R, G, B), with M2 taking
    // up the rest of the sum. If R and B are within 0.0001, M0 keeps its old value and only the
    // sum is held.
    if (std::fabs(R - B) > 0.0001f)
      At(P, r, 0) = (B * At(P, r, 1) + O - G * At(P, r, 1) - S * B) / (R - B);
    At(P, r, 2) = S - At(P, r, 0) - At(P, r, 1);
  }
}

void ChannelMixerAdjustAtColor(TChannelMixerParams& P, int32_t OpR, int32_t OpG, int32_t OpB,
                               float R, float G, float B, float Amount) {
  float S[3], O[3];
  for (int r = 0; r < 3; ++r) {
    S[r] = RowSum(P, r);
    O[r] = static_cast<float>(At(P, r, 0) * R + At(P, r, 1) * G + At(P, r, 2) * B);
  }
  // If the three codes sum to zero (for instance, all zero), the output at the colour is
  // hue-shifted instead. T keeps Q fixed and maps Q rotated by π/8 to Q rotated by (10 × Amount +
  // 1)π/8. P is followed by T only if that fit succeeds.
  if (OpR + OpG + OpB == 0) {
    TBGRAPixel128 Q, Q1, Q2;
    Q.Init(O[0], O[1], O[2], 1);
    RotateHue128To(Q, Q1, static_cast<float>(Pi / 8));
    RotateHue128To(Q, Q2, static_cast<float>((10.0f * Amount + 1) * Pi / 8));
    TChannelMixerParams T;
    ChannelMixerSetDefault(T);
    if (ChannelMixerFromColorSamples(T, Q, Q1, Q, Q2, 0.0001f) > 0) ChannelMixerMultiply(P, T);
    return;
  }
  const int32_t Ops[3] = {OpR, OpG, OpB};
  for (int r = 0; r < 3; ++r) {
    const int32_t Op = Ops[r];
    // Codes 1 and 2 move M0, 3 and 4 move M1, and 5 and 6 move M2. Odd codes add Amount and even
    // codes subtract it; any other code leaves the row alone.
    if (Op < 1 || Op > 6) continue;
    const double Delta = (Op % 2 == 1) ? Amount : -Amount;
    double& M0 = At(P, r, 0);
    double& M1 = At(P, r, 1);
    double& M2 = At(P, r, 2);
    if (Op <= 2) {
      M0 += Delta;
      // The other coefficient is solved from M0·R + M1·G + M2·B = O with M2 = S - M0 - M1, so the
      // row keeps its sum and its output at the colour. If the divisor is within 0.0001 of zero,
      // M1 keeps its value and only the sum is held.
      if (std::fabs(G - B) > 0.0001f) M1 = (B * M0 + O[r] - R * M0 - S[r] * B) / (G - B);
      M2 = S[r] - M0 - M1;
    } else if (Op <= 4) {
      M1 += Delta;
      if (std::fabs(R - B) > 0.0001f) M0 = (B * M1 + O[r] - G * M1 - S[r] * B) / (R - B);
      M2 = S[r] - M0 - M1;
    } else {
      M2 += Delta;
      if (std::fabs(G - R) > 0.0001f) M1 = (R * M2 + O[r] - B * M2 - S[r] * R) / (G - R);
      M0 = S[r] - M2 - M1;
    }
  }
}

void ChannelMixerShuffleKeepColor(TChannelMixerParams& P, float R, float G, float B, float) {
  constexpr double Near = 0.0001;
  for (int r = 0; r < 3; ++r) {
    double& M0 = At(P, r, 0);
    double& M1 = At(P, r, 1);
    double& M2 = At(P, r, 2);
    const double S = M0 + M1 + M2;
    const double O = M0 * R + M1 * G + M2 * B;
    const double Drawn = double(RandomFloat01()) * 3.0 - 1.0;
    // The coefficient that gets solved is the one whose divisor is not near zero. The unnamed last
    // parameter is unused.
    if (std::fabs(double(R) - B) > Near) {
      M1 = Drawn;
      M0 = (O - G * M1 - B * (S - M1)) / (double(R) - B);
    } else if (std::fabs(double(G) - B) > Near) {
      M0 = Drawn;
      M1 = (O - R * M0 - B * (S - M0)) / (double(G) - B);
    } else {
      // For a grey colour (R, G and B all within 0.0001), only the sum is kept. That already holds
      // the output, because a grey input's output is its value times S.
      M1 = Drawn;
    }
    M2 = S - M0 - M1;
  }
}

void ChannelMixerPickHueStep(TChannelMixerParams& P, float R, float G, float B, float Step,
                             int32_t RedRule, int32_t GreenRule, int32_t BlueRule) {
  // Unlike ChannelMixerAdjustAtColor, the hue path is taken only when all three rules are zero.
  if (RedRule == 0 && GreenRule == 0 && BlueRule == 0) {
    ChannelMixerAdjustAtColor(P, 0, 0, 0, R, G, B, Step);
    return;
  }
  constexpr double Near = 0.0001;
  const double C[3] = {R, G, B};
  // The coefficient a rule moves, then the one solved and the one that
  // takes up the sum.
  static const int Solve[3][2] = {{1, 2}, {0, 2}, {1, 0}};
  const int32_t Rules[3] = {RedRule, GreenRule, BlueRule};
  for (int r = 0; r < 3; ++r) {
    const int32_t Rule = Rules[r];
    if (Rule < 1 || Rule > 6) continue;
    // Rules 1 and 2 give k = 0, 3 and 4 give k = 1, and 5 and 6 give k = 2. Solve then names i and
    // j, as in ChannelMixerAdjustAtColor.
    const int k = (Rule - 1) / 2, i = Solve[k][0], j = Solve[k][1];
    const double S = At(P, r, 0) + At(P, r, 1) + At(P, r, 2);
    const double O = At(P, r, 0) * C[0] + At(P, r, 1) * C[1] + At(P, r, 2) * C[2];
    const double Mk = At(P, r, k) + (Rule % 2 == 1 ? Step : -Step);
    double Mi = At(P, r, i);
    // If C[i] equals C[j], Mi cannot hold the output, so the row is skipped. The exception is when
    // C[k] matches too: the colour is grey, and keeping the sum is enough.
    if (std::fabs(C[i] - C[j]) > Near)
      Mi = (O - C[k] * Mk - C[j] * (S - Mk)) / (C[i] - C[j]);
    else if (std::fabs(C[k] - C[i]) > Near)
      continue;
    At(P, r, k) = Mk;
    At(P, r, i) = Mi;
    At(P, r, j) = S - Mk - Mi;
  }
}

float ChannelMixerFromColorSamples(TChannelMixerParams& P, const TBGRAPixel128& S1,
                                   const TBGRAPixel128& S2, const TBGRAPixel128& T1,
                                   const TBGRAPixel128& T2, float Threshold) {
  // With every row summing to 1, output r = B + a(R - B) + b(G - B). Two samples therefore give a
  // 2×2 system for a and b in each row.
  const double A1 = double(S1.R) - S1.B, B1 = double(S1.G) - S1.B;
  const double A2 = double(S2.R) - S2.B, B2 = double(S2.G) - S2.B;
  const double Det = B2 * A1 - A2 * B1;
  // A Det at or below Threshold, or NaN, returns 0 and leaves P untouched.
  if (!(std::fabs(Det) > Threshold)) return 0;
  const float T1X[3] = {T1.R, T1.G, T1.B};
  const float T2X[3] = {T2.R, T2.G, T2.B};
  double M[9];
  for (int r = 0; r < 3; ++r) {
    const double U1 = double(T1X[r]) - S1.B, U2 = double(T2X[r]) - S2.B;
    const double a = (U1 * B2 - U2 * B1) / Det;
    const double b = (U2 * A1 - U1 * A2) / Det;
    M[3 * r] = a;
    M[3 * r + 1] = b;
    M[3 * r + 2] = 1 - a - b;
  }
  std::copy(M, M + 9, P.Matrix);
  double Largest = 1;
  for (double C : M) Largest = std::max(Largest, std::fabs(C));
  // The score grows with Det and falls when any coefficient exceeds 1 in magnitude. For example,
  // Det 0.9 with a largest coefficient of 2 scores (0.9 + 0.1) / 2 = 0.5.
  return static_cast<float>((std::fabs(Det) + 0.1) / Largest);
}

float ChannelMixerFromThreeColorPairs(TChannelMixerParams& P, const TBGRAPixel128& S1,
                                      const TBGRAPixel128& S2, const TBGRAPixel128& S3,
                                      const TBGRAPixel128& T1, const TBGRAPixel128& T2,
                                      const TBGRAPixel128& T3, float Threshold) {
  // Rows of S and T are the colours (R, G, B).
  const float S[3][3] = {{S1.R, S1.G, S1.B}, {S2.R, S2.G, S2.B}, {S3.R, S3.G, S3.B}};
  const float T[3][3] = {{T1.R, T1.G, T1.B}, {T2.R, T2.G, T2.B}, {T3.R, T3.G, T3.B}};
  auto Det = [](const float a[3], const float b[3], const float c[3]) {
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
           a[2] * (b[0] * c[1] - b[1] * c[0]);
  };
  // D is the determinant of the three source colours. If it does not exceed Threshold, the
  // function returns 0 and P is untouched.
  const float D = Det(S[0], S[1], S[2]);
  if (!(std::fabs(D) > Threshold)) return 0;
  double M[9];
  for (int Row = 0; Row < 3; ++Row)
    for (int Col = 0; Col < 3; ++Col) {
      float Rows[3][3];
      for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j) Rows[k][j] = j == Col ? T[k][Row] : S[k][j];
      // By Cramer's rule, column Col of S is replaced by the targets' Row components, giving the
      // matrix that maps each source to its target.
      M[3 * Row + Col] = double(Det(Rows[0], Rows[1], Rows[2])) / double(D);
    }
  std::copy(M, M + 9, P.Matrix);
  // Unlike the two-sample fit, this score does not penalise large coefficients.
  return std::fabs(D) + 0.1f;
}

void CreateRGBtoXYZ(TChannelMixerParams& P, float Xr, float Yr, float Xg, float Yg, float Xb,
                    float Yb, float Xw, float Yw, float Zw) {
  try {
    // P starts as the identity and stays so when any y is zero.
    ChannelMixerSetDefault(P);
    if (Yr == 0 || Yg == 0 || Yb == 0) return;
    const float x[3] = {Xr, Xg, Xb};
    const float y[3] = {Yr, Yg, Yb};
    float X[3], Z[3];
    for (int i = 0; i < 3; ++i) {
      // Primary i becomes XYZ with Y = 1, that is (x/y, 1, (1 - x - y)/y), placed as column i of
      // C.
      X[i] = x[i] / y[i];
      Z[i] = (1 - x[i] - y[i]) / y[i];
    }
    TChannelMixerParams C;
    const double CM[9] = {X[0], X[1], X[2], 1, 1, 1, Z[0], Z[1], Z[2]};
    std::copy(CM, CM + 9, C.Matrix);
    TChannelMixerParams Ci;
    // A singular C leaves Ci equal to C, which is ChannelMixerInvert's fallback.
    ChannelMixerInvert(Ci, C);
    float S[3];
    // S = C⁻¹ × white gives each primary's scale, so that C's columns times S add up to (Xw, Yw,
    // Zw). P is C scaled column by column and rounded through float.
    for (int i = 0; i < 3; ++i)
      S[i] = static_cast<float>(At(Ci, i, 0) * Xw + At(Ci, i, 1) * Yw + At(Ci, i, 2) * Zw);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) At(P, r, c) = static_cast<float>(At(C, r, c) * S[c]);
  } catch (...) {
    ErrorMessageProc("Exception in CreateRGBtoXYZ");
  }
}

bool ParseRGBText(const std::string& Text, float& R, float& G, float& B) {
  std::string S = Text;
  TrimLeadingBlanks(S);
  // The long labels are translated first, so localised names for red, green and blue are reduced
  // to R:, G: and B: before parsing.
  ReplaceFirstIgnoreCase(S, _("Red:"), "R:");
  ReplaceFirstIgnoreCase(S, _("Green:"), "G:");
  ReplaceFirstIgnoreCase(S, _("Blue:"), "B:");
  const std::string U = UpperAscii(S);
  R = GetFloatAfter(U, "R:");
  G = GetFloatAfter(U, "G:");
  B = GetFloatAfter(U, "B:");
  // A "B:" anywhere ends the parse with the labelled values, even if R: or G: is missing.
  if (U.find("B:") != std::string::npos) return true;
  if (CountSemicolonItems(S) >= 3) {
    R = ItemNumber(GetSemicolonItem(S, 0));
    G = ItemNumber(GetSemicolonItem(S, 1));
    B = ItemNumber(GetSemicolonItem(S, 2));
  } else if (CountCommaItems(S) >= 3) {
    R = ItemNumber(GetCommaItem(S, 0));
    G = ItemNumber(GetCommaItem(S, 1));
    B = ItemNumber(GetCommaItem(S, 2));
  } else if (CountWords(S) >= 3) {
    R = ItemNumber(GetWord(S, 0));
    G = ItemNumber(GetWord(S, 1));
    B = ItemNumber(GetWord(S, 2));
  } else {
    // On a false return, R, G and B still hold what GetFloatAfter gave.
    return false;
  }
  return true;
}

void ChannelMixerMonochromeSetDefault(TChannelMixerMonochromeParams& MP) {
  const float Third = 1.0f / 3;
  MP.R = Third;
  MP.G = Third;
  MP.B = Third;
  MP.Fourth = 0;
}

// This determinant stays in full double, unlike the float-rounded one used for inversion.
double ChannelMixerDeterminant(const TChannelMixerParams& P) {
  const double* M = P.Matrix;
  return M[0] * (M[4] * M[8] - M[5] * M[7]) - M[1] * (M[3] * M[8] - M[5] * M[6]) +
         M[2] * (M[3] * M[7] - M[4] * M[6]);
}

}  // namespace kromel
