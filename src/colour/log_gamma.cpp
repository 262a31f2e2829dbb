/*
 * Converts single values between linear light and the encodings the image profiles use: sRGB, Rec.
 * 709, Adobe RGB, ProPhoto, gamma 1.8, L*, PQ, ACEScc, ACEScct and a custom power. Each formula
 * works in double and rounds its result to float through S. The sRGB and L* curves are also
 * sampled every 1/16384 into tables that are built once, on first use or by InitGammaTables. The
 * per-RGB fast paths read those tables for inputs in 0..1 and use the formulas outside that range.
 * The profile dispatchers choose one encoder or decoder per TImageProfile and fall back to a power
 * curve for any profile they do not list.
 */
#include "colour/log_gamma.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace kromel {

namespace {

inline float S(double X) { return static_cast<float>(X); }

struct TGammaTables {
  std::array<float, GammaTableSize> SRGBToLinear;
  std::array<float, GammaTableSize> LinearToSRGB;
  std::array<float, GammaTableSize> LinearToLStar;
};

// Built by a function-local static, so the first caller from any thread builds it once. The tables
// are allocated with new and never freed, so they stay valid even during static destruction.
const TGammaTables& Tables() {
  static const TGammaTables* const Built = [] {
    auto* T = new TGammaTables;
    for (int I = 0; I < GammaTableSize; ++I) {
      const float X = S(I * (1.0 / 16384.0));
      // Every entry comes from the exact formula, so a table read matches the formula at each
      // sample point and differs from it only between samples.
      T->SRGBToLinear[I] = GammaSRGBToLinear(X);
      T->LinearToSRGB[I] = LinearToGammaSRGB(X);
      T->LinearToLStar[I] = LinearToGammaLStar(X);
    }
    return T;
  }();
  return *Built;
}

// Entry nearest to 16384*V for V in 0..1, halves to even; NaN reads entry
// 0. (rint rounds as nearbyint does and is inlined.)
inline int TableIndex(float V) {
  if (std::isnan(V)) return 0;
  return static_cast<int>(std::rint(static_cast<double>(V) * 16384.0));
}

// These are 2^-16 and 2^-15, the points where ACEScc's logarithmic segment ends and its toe
// begins.
constexpr double TwoPowMinus16 = 1.52587890625e-05;
constexpr double TwoPowMinus15 = 3.0517578125e-05;

// (log2 65504 + 9.72)/17.52: from here on ACEScc and ACEScct decode to 65504.
constexpr double ACESSaturation = 1.4679963120447153;

}  // namespace

float LinearToLStar(float X) {
  const double x = X;
  if (x <= 0.008856) return S(903.3 * x);
  return S(116.0 * std::cbrt(x) - 16.0);
}

float LStarToLinear(float L) {
  const double l = L;
  // 7.9996248 is 903.3 * 0.008856, which is the L* of the forward break, so both pieces of the
  // inverse meet where the forward pieces do.
  if (l <= 7.9996248) return S(l / 903.3);
  // T is rounded to float before it is cubed, so the cube is taken of the float value.
  const double T = S((l + 16.0) / 116.0);
  return S(T * T * T);
}

// L* scaled to 0..1; for example, 0.18 encodes to about 0.495.
float LinearToGammaLStar(float X) { return S(static_cast<double>(LinearToLStar(X)) / 100.0); }

float GammaLStarToLinear(float V) { return LStarToLinear(S(100.0 * V)); }

namespace {

// x^Power for x in [2^-15, 1] to within a few parts in 1e16: the octave's
// power, a table's power at the mantissa's 1/256 step below, and the
// binomial series of the rest (to d^5, with d below 1/256).
class TPowerSeries {
 public:
  // FOctave[K] holds 2^(-K*Power) for K = 0..15, which covers X from 2^-15 up to 1. FBase and
  // FInverse hold the power and the reciprocal of 1 + I/256. FCoeff[K] is the binomial coefficient
  // of Power over K, the coefficient of D^K in (1+D)^Power.
  explicit TPowerSeries(double Power) {
    for (int32_t K = 0; K < 16; ++K) FOctave[size_t(K)] = std::pow(2.0, -K * Power);
    for (int32_t I = 0; I < 256; ++I) {
      const double M = 1 + I / 256.0;
      FBase[size_t(I)] = std::pow(M, Power);
      FInverse[size_t(I)] = 1 / M;
    }
    double C = 1;
    for (int32_t K = 1; K < 6; ++K) {
      C = C * (Power - (K - 1)) / K;
      FCoeff[size_t(K)] = C;
    }
  }
  double operator()(double X) const {
    const uint64_t Bits = std::bit_cast<uint64_t>(X);
    // Octave is the negated unbiased exponent; for example, X = 0.25 has exponent field 1021 and
    // so Octave 2. A value below 2^-15 would give Octave 16, which is past FOctave, so callers
    // must keep X in range.
    const int32_t Octave = 1023 - int32_t(Bits >> 52);
    const uint32_t I = uint32_t(Bits >> 44) & 0xFF;
    // The mantissa alone, forced into [1, 2) by setting the exponent field to zero.
    const double M = std::bit_cast<double>((Bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    // D = M/(1 + I/256) - 1, the relative remainder above the step; it lies in [0, 1/256).
    const double D = (M - (1 + I / 256.0)) * FInverse[I];
    // Horner's rule over FCoeff[5..1]; Sum*D + 1 is (1+D)^Power truncated after D^5. Example with
    // Power 2.4: X = 0.5 gives Octave 1, I = 0, D = 0, and the result is FOctave[1] = 2^-2.4.
    double Sum = FCoeff[5];
    for (int32_t K = 4; K >= 1; --K) Sum = Sum * D + FCoeff[size_t(K)];
    return FOctave[size_t(Octave)] * (FBase[I] * (Sum * D + 1));
  }

 private:
  std::array<double, 16> FOctave{};
  std::array<double, 256> FBase{}, FInverse{};
  std::array<double, 6> FCoeff{};
};

// The float nearest V, when every value within Slack of V rounds to it:
// then a pow within a few parts in 1e16 of the truth, far below Slack,
// gives the same float.
bool RoundsSurely(double V, double Slack, float& F) {
  F = S(V);
  // Both sides are checked, because a value near a float's rounding boundary could round either
  // way.
  return S(V - Slack) == F && S(V + Slack) == F;
}

}  // namespace

float LinearToGammaSRGB(float X) {
  const double x = X;
  // 0.0031308049535603715 is 0.04045/12.92, so this break is the same point as the one
  // GammaSRGBToLinear uses.
  if (x < 0.0031308049535603715) return S(12.92 * x);
  // The series is used only for 0 < x <= 1. When x is above 1, x is NaN, or the result lies too
  // close to a float rounding boundary, the code falls through to std::pow.
  if (x <= 1) {
    static const TPowerSeries Encode(1.0 / 2.4);
    float F;
    // An absolute slack is enough here, because the output lies between about 0.04 and 1.
    if (RoundsSurely(1.055 * Encode(x) - 0.055, 1e-12, F)) return F;
  }
  return S(1.055 * std::pow(x, 1.0 / 2.4) - 0.055);
}

float GammaSRGBToLinear(float V) {
  const double v = V;
  if (v < 0.04045) return S(v / 12.92);
  const double t = (v + 0.055) / 1.055;
  // t <= 1 exactly when v <= 1; t is at least about 0.0907 here, well inside the series' range.
  if (t <= 1) {
    static const TPowerSeries Decode(2.4);
    const double y = Decode(t);
    float F;
    // The slack scales with y, because y can be as small as about 0.0031.
    if (RoundsSurely(y, 1e-12 * y, F)) return F;
  }
  return S(std::pow(t, 2.4));
}

float LinearToGammaRec709(float X) {
  const double x = X;
  // The decoder's break, 0.08124078235973013, equals 4.5 times this value, so the linear and power
  // pieces meet at the same point in both directions.
  if (x < 0.01805350719105114) return S(4.5 * x);
  return S(1.099296826792 * std::pow(x, 0.45) - 0.099296826792);
}

float GammaRec709ToLinear(float V) {
  const double v = V;
  if (v < 0.08124078235973013) return S(v / 4.5);
  return S(std::pow((v + 0.099296826792) / 1.099296826792, 1.0 / 0.45));
}

float LinearToGammaAdobeRGB(float X) {
  // Negative values pass through unchanged. The exponent 2.19921875 is 563/256.
  if (X < 0) return X;
  return S(std::pow(static_cast<double>(X), 1.0 / 2.19921875));
}

float GammaAdobeRGBToLinear(float V) {
  if (V <= 0) return V;
  return S(std::pow(static_cast<double>(V), 2.19921875));
}

float LinearToGammaProPhoto(float X) {
  const double x = X;
  // The decoder's break, 0.031248, is 16 * 0.001953.
  if (x < 0.001953) return S(16.0 * x);
  return S(std::pow(x, 1.0 / 1.8));
}

float GammaProPhotoToLinear(float V) {
  const double v = V;
  if (v < 0.031248) return S(v / 16.0);
  return S(std::pow(v, 1.8));
}

float LinearToGammaGamma18(float X) {
  // Negative values become 0 here, whereas the Adobe RGB curves pass them through.
  if (X < 0) return 0;
  return S(std::pow(static_cast<double>(X), 1.0 / 1.8));
}

float GammaGamma18ToLinear(float V) {
  if (V < 0) return 0;
  return S(std::pow(static_cast<double>(V), 1.8));
}

float ApplyGamma(float X, float Gamma) {
  // When Gamma is 1, every X comes back unchanged, negatives included. NaN passes both tests and
  // comes out of pow as NaN.
  if (Gamma == 1) return X;
  if (X <= 0) return X;
  return S(std::pow(static_cast<double>(X), static_cast<double>(Gamma)));
}

float LinearToGammaCustom(float X, float Gamma) {
  if (X <= 0) return X;
  if (Gamma == 1) return X;
  // The reciprocal is rounded to float first; for Gamma 2.4 that is float(0.41666…).
  const float Inv = S(1.0 / Gamma);
  return S(std::pow(static_cast<double>(X), static_cast<double>(Inv)));
}

float LinearToGammaPQ(float L) {
  // The negated test also sends NaN to 0. The intermediates are rounded to float. For example, L =
  // 1 gives Lp = 1 and a base of 19.6875/19.6875, so the result is 1.
  if (!(L > 0)) return 0;
  const double Lp = S(std::pow(static_cast<double>(L), 0.1593));
  const double Den = S(18.6875 * Lp + 1.0);
  return S(std::pow((18.8516 * Lp + 0.8359) / Den, 78.8438));
}

float GammaPQToLinear(float V) {
  if (!(V > 0)) return 0;
  if (V > 1) V = 1;  // the curve's peak; above it the formula's base turns negative
  const double Vp = S(std::pow(static_cast<double>(V), 1.0 / 78.8438));
  // At or below this point the numerator would be zero or negative, so the result is 0. For
  // example, V = 1 gives Vp = 1, Den = 0.1641 and the result 1.
  if (Vp <= 0.8359) return 0;
  const double Den = 18.8516 - static_cast<double>(S(18.6875 * Vp));
  return S(std::pow((Vp - 0.8359) / Den, 1.0 / 0.1593));
}

float LinearToACEScc(float X) {
  const double x = X;
  // All negatives map to the code for 2^-16, which is (-16 + 9.72)/17.52 ≈ -0.358.
  if (x < 0) return S((-16.0 + 9.72) / 17.52);
  // The toe: at x = 2^-15 the argument is 2^-16 + 2^-16 = 2^-15, so it joins the log segment
  // without a jump.
  if (x < TwoPowMinus15) return S((std::log2(TwoPowMinus16 + x / 2.0) + 9.72) / 17.52);
  return S((std::log2(x) + 9.72) / 17.52);
}

float ACESccToLinear(float V) {
  const double v = V;
  // -0.3013698630136986 is (-15 + 9.72)/17.52, the code for 2^-15, where the encoder's toe begins.
  if (v < -0.3013698630136986) return S((std::exp2(17.52 * v - 9.72) - TwoPowMinus16) * 2.0);
  if (v >= ACESSaturation) return 65504.0f;
  return S(std::exp2(17.52 * v - 9.72));
}

float LinearToACEScct(float X) {
  const double x = X;
  // 0.0078125 is 2^-7. The decoder's break, 0.155251141552511, is (-7 + 9.72)/17.52, the
  // log-segment code at the same point.
  if (x < 0.0078125) return S(10.5402377416545 * x + 0.0729055341958355);
  return S((std::log2(x) + 9.72) / 17.52);
}

float ACEScctToLinear(float V) {
  const double v = V;
  if (v < 0.155251141552511) return S((v - 0.0729055341958355) / 10.5402377416545);
  if (v >= ACESSaturation) return 65504.0f;
  return S(std::exp2(17.52 * v - 9.72));
}

// Forces the table build in advance, so that the first fast-path call does not pay for it.
void InitGammaTables() { (void)Tables(); }

const float* SRGBToLinearTable() { return Tables().SRGBToLinear.data(); }
const float* LinearToSRGBTable() { return Tables().LinearToSRGB.data(); }
const float* LinearToLStarTable() { return Tables().LinearToLStar.data(); }

void GammaSRGBToLinearRGB(float& R, float& G, float& B) {
  const float* T = Tables().SRGBToLinear.data();
  // Negatives become 0, values above 1 take the formula, and the rest read the nearest sample. For
  // example, 0.5 reads entry 8192.
  for (float* C : {&R, &G, &B}) {
    if (*C < 0)
      *C = 0;
    else if (*C > 1)
      *C = GammaSRGBToLinear(*C);
    else
      *C = T[TableIndex(*C)];
  }
}

void LinearToGammaSRGBRGB(float& R, float& G, float& B) {
  const float* T = Tables().LinearToSRGB.data();
  for (float* C : {&R, &G, &B}) {
    // Negatives take the formula's linear piece and stay negative; values above 1 take the power
    // piece.
    if (*C < 0 || *C > 1)
      *C = LinearToGammaSRGB(*C);
    else
      *C = T[TableIndex(*C)];
  }
}

float LinearToGammaLStarFast(float X) {
  if (X < 0 || X > 1) return LinearToGammaLStar(X);
  return Tables().LinearToLStar[TableIndex(X)];
}

float LinearToGammaByProfileCustom(TImageProfile Profile, float X, float Gamma) {
  // Melissa RGB shares the sRGB curve, and Rec. 2020 shares the Rec. 709 curve. Every profile not
  // listed, ipCustom included, encodes with the power 1/Gamma.
  switch (Profile) {
    case ipSRGB:
    case ipMelissaRGB:
      return LinearToGammaSRGB(X);
    case ipLinear:
      return X;
    case ipRec709:
    case ipRec2020:
      return LinearToGammaRec709(X);
    case ipAdobeRGB:
      return LinearToGammaAdobeRGB(X);
    case ipProphotoRGB:
      return LinearToGammaProPhoto(X);
    case ipEciRGB:
    case ipProStarRGB:
    case ipSomeLStarRGB:
      return LinearToGammaLStar(X);
    case ipGamma18:
      return LinearToGammaGamma18(X);
    case ipACEScc:
      return LinearToACEScc(X);
    default:
      return LinearToGammaCustom(X, Gamma);
  }
}

float LinearToGammaByProfile(TImageProfile Profile, float X) {
  return LinearToGammaByProfileCustom(Profile, X, 2.4f);
}

namespace {

// The decoders shared by both dispatchers; Fallback for everything else.
float DecodeByProfile(TImageProfile Profile, float X, float Fallback) {
  switch (Profile) {
    case ipSRGB:
    case ipMelissaRGB:
      return GammaSRGBToLinear(X);
    case ipLinear:
      return X;
    case ipRec709:
    case ipRec2020:
      return GammaRec709ToLinear(X);
    case ipAdobeRGB:
      return GammaAdobeRGBToLinear(X);
    case ipProphotoRGB:
      return GammaProPhotoToLinear(X);
    case ipEciRGB:
    case ipProStarRGB:
    case ipSomeLStarRGB:
      return GammaLStarToLinear(X);
    case ipGamma18:
      return GammaGamma18ToLinear(X);
    case ipACEScc:
      return ACESccToLinear(X);
    default:
      return ApplyGamma(X, Fallback);
  }
}

}  // namespace

float GammaToLinearByProfile(TImageProfile Profile, float X) {
  return DecodeByProfile(Profile, X, 2.4f);
}

float GammaToLinearByProfileCustom(TImageProfile Profile, float X, float Gamma) {
  // Only ipCustom decodes with the caller's Gamma; other unlisted profiles use 2.4. The encoder,
  // by contrast, hands Gamma to every unlisted profile.
  return DecodeByProfile(Profile, X, Profile == ipCustom ? Gamma : 2.4f);
}

void GammaToLinearRGBByProfile(float& R, float& G, float& B, TImageProfile Profile, float Gamma) {
  R = GammaToLinearByProfileCustom(Profile, R, Gamma);
  G = GammaToLinearByProfileCustom(Profile, G, Gamma);
  B = GammaToLinearByProfileCustom(Profile, B, Gamma);
}

void LinearToGammaRGBByProfile(float& R, float& G, float& B, TImageProfile Profile, float Gamma) {
  R = LinearToGammaByProfileCustom(Profile, R, Gamma);
  G = LinearToGammaByProfileCustom(Profile, G, Gamma);
  B = LinearToGammaByProfileCustom(Profile, B, Gamma);
}

float ApplyExposureInProfile(TImageProfile Profile, float X, float Factor) {
  // The value is decoded, scaled in linear light, and re-encoded. For example, sRGB 0.5 with
  // Factor 2 goes 0.214 → 0.428 → about 0.686.
  const float Linear = S(static_cast<double>(GammaToLinearByProfile(Profile, X)) * Factor);
  return LinearToGammaByProfile(Profile, Linear);
}

void ApplyExposureInProfilePixel128(TRGBAPixel128& Result, const TRGBAPixel128& Pixel,
                                    TImageProfile Profile, float Factor) {
  const TRGBAPixel128 In = Pixel;  // Result may be Pixel
  const float Src[3] = {In.R, In.G, In.B};
  float Out[3];
  for (int I = 0; I < 3; ++I) {
    Out[I] = ApplyExposureInProfile(Profile, Src[I], Factor);
    // Only the top is clamped, so negative results are kept.
    if (Out[I] > 1.0f) Out[I] = 1.0f;
  }
  Result.R = Out[0];
  Result.G = Out[1];
  Result.B = Out[2];
  Result.A = In.A;
}

std::string ImageProfileName(TImageProfile Profile) {
  static const char* const Names[] = {"sRGB (2.4)",       "Linear (1.0)",    "Rec. 709 (2.2)",
                                      "Rec. 2020 (2.2)",  "AdobeRGB (2.2)",  "ProphotoRGB (1.8)",
                                      "MelissaRGB (2.4)", "eciRGB (L*)",     "ProStarRGB (L*)",
                                      "Custom RGB (L*)",  "Gamma 1.8 (1.8)", "Unknown",
                                      "ACEScc (log)",     "Unknown"};
  const unsigned P = Profile;
  // Names is indexed by the enum value; any value past its end also gives "Unknown".
  return P < sizeof Names / sizeof Names[0] ? Names[P] : "Unknown";
}

float InputProfileToneCurve(float X) {
  const double x = X;
  const double Product =
      1.0134926319497795 * x * (1.0 - 0.98239808227816328 * std::exp(-9.2533953955719781 * x));
  return S(Product + 0.0000098251388578493945);
}

}  // namespace kromel
