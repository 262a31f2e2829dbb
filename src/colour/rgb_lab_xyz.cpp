/*
 * Converts colours among sRGB (as floats or packed bytes), CIE Lab, LCh, XYZ and xyY, and measures
 * colour differences with ΔE76, CIE94 and CIEDE2000. The routines that take a TCMSTransform send
 * the colour through CMSDoTransformProc when CMSTransformUsable accepts the transform; otherwise
 * they use the built-in sRGB/D65 formulas and the gamma tables. Packed layouts vary: some routines
 * read byte 0 as red, while the pixel routines read byte 2 as red and byte 0 as blue. Lab-to-RGB
 * may first pull a and b into a gamut table when UseLABGamut is set. The public delta and packing
 * routines catch any exception, report it through ErrorMessageProc and return 0.
 */
#include "colour/rgb_lab_xyz.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "colour/gamut_tables.h"
#include "colour/log_gamma.h"
#include "foundation/error_sink.h"

namespace kromel {

namespace {

inline float S(double X) { return static_cast<float>(X); }

constexpr double TwoPi = 2.0 * std::numbers::pi;

// rnd(V) limited to 0..255; NaN gives 0.
inline int RoundByte(double V) {
  // The negated test sends NaN and negatives to 0. nearbyint uses the current rounding mode; under
  // the default, 127.5 becomes 128.
  if (!(V > 0)) return 0;
  if (V >= 255) return 255;
  return static_cast<int>(std::nearbyint(V));
}

// Byte N counts from the lowest byte, so N = 0 is bits 0..7.
inline int Byte(uint32_t V, int N) { return static_cast<int>((V >> (8 * N)) & 0xFF); }

inline uint32_t PackBytes(int B0, int B1, int B2, int B3) {
  return static_cast<uint32_t>(B0) | static_cast<uint32_t>(B1) << 8 |
         static_cast<uint32_t>(B2) << 16 | static_cast<uint32_t>(B3) << 24;
}


// Lab of linear R, G, B through matrix M0, without the zero branch of L.
void LinearToLabM0(float R, float G, float B, float& L, float& A, float& Bv) {
  const float X = S(0.412453 * R + 0.357580 * G + 0.180423 * B);
  const float Y = S(0.212671 * R + 0.715160 * G + 0.072169 * B);
  const float Z = S(0.019334 * R + 0.119193 * G + 0.950227 * B);
  L = Y > 0.008856f ? S(116.0 * std::cbrt(static_cast<double>(Y)) - 16.0) : S(903.3 * Y);
  const double FY = LabF(Y);
  A = S(500.0 * (LabF(X / 0.950456) - FY));
  Bv = S(200.0 * (FY - LabF(Z / 1.088754)));
}

uint32_t PackScaledLab(float L, float A, float B) {
  // L 0..100 maps to 0..255, and a and b map to 128 + 1.27 per unit. For example, a = 0 gives 128,
  // a = 100 gives 255, and anything past ±100 is clamped.
  return PackBytes(RoundByte(L / 100.0 * 255.0), RoundByte(A / 100.0 * 127.0 + 128.0),
                   RoundByte(B / 100.0 * 127.0 + 128.0), 0);
}

uint32_t PackReadoutLab(float L, float A, float B) {
  // a and b are offset by 127.5 at one byte per unit. For example, a = -20 gives 107.5, which
  // rounds to 108. This scale differs from PackScaledLab's 1.27.
  return PackBytes(RoundByte(L / 100.0 * 255.0), RoundByte((A / 255.0 + 0.5) * 255.0),
                   RoundByte((B / 255.0 + 0.5) * 255.0), 0);
}

// Lab of a float colour: through the transform (four floats R, G, B, A in)
// or the built-in route.
void ColourToLab(TCMSTransform Transform, float R, float G, float B, float& L, float& A,
                 float& Bv) {
  if (CMSTransformUsable(Transform)) {
    // The transform takes four floats in, the last set to 0, and gives three floats out.
    const float In[4] = {R, G, B, 0.0f};
    float Out[3] = {0, 0, 0};
    CMSDoTransformProc(Transform, In, Out, 1);
    L = Out[0];
    A = Out[1];
    Bv = Out[2];
  } else {
    RGBtoLABSingle(R, G, B, L, A, Bv);
  }
}

// Lab of a packed pixel through the transform (the pixel's bytes as they
// lie in memory) or RGBtoLABRec.
void PixelToLabCMS(uint32_t Pixel, TCMSTransform Transform, float& L, float& A, float& B) {
  if (CMSTransformUsable(Transform)) {
    const uint8_t In[4] = {
        static_cast<uint8_t>(Byte(Pixel, 0)), static_cast<uint8_t>(Byte(Pixel, 1)),
        static_cast<uint8_t>(Byte(Pixel, 2)), static_cast<uint8_t>(Byte(Pixel, 3))};
    float Out[3] = {0, 0, 0};
    CMSDoTransformProc(Transform, In, Out, 1);
    L = Out[0];
    A = Out[1];
    B = Out[2];
  } else {
    // The fallback reads byte 2 as red and byte 0 as blue.
    RGBtoLABRec(Pixel, L, A, B);
  }
}

// The packed pixel of a float colour: each channel clamped to 0..1, rnd(255*v).
uint32_t FloatsToPixel(float R, float G, float B) {
  // Blue goes to byte 0 and red to byte 2, the layout RGBtoLABRec reads. RoundByte does the 0..255
  // clamping.
  return PackBytes(RoundByte(255.0 * B), RoundByte(255.0 * G), RoundByte(255.0 * R), 0);
}

double DeltaE94(double DL, double DA, double DB, double C1, double C2) {
  // CIE94 with kL = 1. SC and SH use only the first colour's chroma, so swapping the two colours
  // can change the result.
  const double DC = C1 - C2;
  const double DH2 = DA * DA + DB * DB - DC * DC;
  const double SC = 1.0 + 0.045 * C1;
  const double SH = 1.0 + 0.015 * C1;
  const double E = DL * DL + DC * DC / (SC * SC) + DH2 / (SH * SH);
  // DH2 can come out slightly negative through rounding; a negative total is treated as 0.
  return E < 0 ? 0.0 : std::sqrt(E);
}

// CIE94 on two packed Lab values whose a and b are centred on byte 128.
double PackedDeltaE94(uint32_t Lab1, uint32_t Lab2) {
  // L bytes are divided by 2.55 to return to 0..100. The a and b byte differences are used as they
  // stand, and chroma is measured from 128.
  const double DL = (Byte(Lab1, 0) - Byte(Lab2, 0)) / 2.55;
  const double DA = Byte(Lab1, 1) - Byte(Lab2, 1);
  const double DB = Byte(Lab1, 2) - Byte(Lab2, 2);
  const double C1 = std::hypot(Byte(Lab1, 1) - 128.0, Byte(Lab1, 2) - 128.0);
  const double C2 = std::hypot(Byte(Lab2, 1) - 128.0, Byte(Lab2, 2) - 128.0);
  return DeltaE94(DL, DA, DB, C1, C2);
}

}  // namespace

void RGBtoLABSingle(float R, float G, float B, float& L, float& A, float& Bv) {
  // The inputs are encoded sRGB; the table decode clamps negatives to 0 before the D65 matrix is
  // applied.
  GammaSRGBToLinearRGB(R, G, B);
  const float X = S(0.4124564 * R + 0.3575761 * G + 0.1804375 * B);
  const float Y = S(0.2126729 * R + 0.7151522 * G + 0.0721750 * B);
  const float Z = S(0.0193339 * R + 0.1191920 * G + 0.9503041 * B);
  // Unlike LinearToLabM0, Y at or below 0 gives L = 0. Example: white (1,1,1) gives Y ≈ 1 and L ≈
  // 100.
  if (Y > 0.008856f)
    L = S(116.0 * std::cbrt(static_cast<double>(Y)) - 16.0);
  else if (Y > 0)
    L = S(903.3 * Y);
  else
    L = 0;
  const double FY = LabF(Y);
  A = S(500.0 * (LabF(X / 0.950456) - FY));
  Bv = S(200.0 * (FY - LabF(Z / 1.088754)));
}

namespace {

// Lab to encoded sRGB by the formulas, neither limited nor clamped.
void LABtoEncodedRGB(float L, float A, float B, float& R, float& G, float& Bv) {
  // Capping L keeps FY at or below 1; there is no floor, so negative L is passed on.
  if (L > 100) L = 100;
  const float FY = S((L + 16.0) / 116.0);
  const float FX = S(A / 500.0 + FY);
  const float FZ = S(FY - B / 200.0);
  const float Y = S(LabFInverse(FY));
  const float X = S(0.950456 * LabFInverse(FX));
  const float Z = S(1.088754 * LabFInverse(FZ));
  // Converts XYZ to linear sRGB with the inverse of the D65 matrix; the result may fall outside
  // 0..1.
  R = S(3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z);
  G = S(-0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z);
  Bv = S(0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z);
  LinearToGammaSRGBRGB(R, G, Bv);
}

}  // namespace

void LABtoRGBSingle(float L, float A, float B, float& R, float& G, float& Bv) {
  if (UseLABGamut)
    if (const TColorSpaceGamut* T = GamutTable(TGamutTable::LAB)) ClampABToGamut(L, A, B, *T);
  LABtoEncodedRGB(L, A, B, R, G, Bv);
  // Clamping follows encoding, so the clamp works on encoded values.
  for (float* C : {&R, &G, &Bv}) {
    if (*C > 1) *C = 1;
    if (*C < 0) *C = 0;
  }
}

void LABtoRGBUnlimited(float L, float A, float B, float& R, float& G, float& Bv) {
  // No gamut step and no clamp, though L is still capped at 100 inside LABtoEncodedRGB.
  LABtoEncodedRGB(L, A, B, R, G, Bv);
}

void RGBtoLChSingle(float R, float G, float B, float& L, float& C, float& H) {
  float A, Bv;
  RGBtoLABSingle(R, G, B, L, A, Bv);
  C = std::sqrt(A * A + Bv * Bv);
  // The hue is in turns, 0..1. For example, a = 0 and b = 10 give π/2, which is 0.25. Grey (a = b
  // = 0) gives 0.
  H = S(std::atan2(static_cast<double>(Bv), static_cast<double>(A)) / TwoPi);
  if (H < 0) H += 1.0f;
}

void LChtoRGBSingle(float L, float C, float H, float& R, float& G, float& B) {
  const double Angle = TwoPi * H;
  LABtoRGBSingle(L, S(C * std::cos(Angle)), S(C * std::sin(Angle)), R, G, B);
}

uint32_t RGBtoLABColor(uint32_t Color) {
  auto Decode = [](int Byte8) {
    const double C = Byte8 / 255.0;
    // Byte 0 is red. The decode uses the formula on the byte value rather than the table.
    return S(C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4));
  };
  float L, A, B;
  LinearToLabM0(Decode(Byte(Color, 0)), Decode(Byte(Color, 1)), Decode(Byte(Color, 2)), L, A, B);
  return PackScaledLab(L, A, B);
}

void RGBtoLABRec(uint32_t Pixel, float& L, float& A, float& B) {
  // Here byte 2 is red and byte 0 is blue, the reverse of RGBtoLABColor.
  float R = S(Byte(Pixel, 2) / 255.0);
  float G = S(Byte(Pixel, 1) / 255.0);
  float Bl = S(Byte(Pixel, 0) / 255.0);
  GammaSRGBToLinearRGB(R, G, Bl);
  LinearToLabM0(R, G, Bl, L, A, B);
}

uint32_t RGBtoLABPixel(uint32_t Pixel) {
  float L, A, B;
  RGBtoLABRec(Pixel, L, A, B);
  return PackScaledLab(L, A, B);
}

uint32_t RGBtoLABColorCMS(uint32_t Pixel, TCMSTransform Transform) {
  float L, A, B;
  PixelToLabCMS(Pixel, Transform, L, A, B);
  return PackReadoutLab(L, A, B);
}

void RGBtoLABRecCMS(uint32_t Pixel, TCMSTransform Transform, float& L, float& A, float& B) {
  PixelToLabCMS(Pixel, Transform, L, A, B);
  // Only L is rescaled, to 0..255; a and b keep their Lab units.
  L = S(L * 255.0 / 100.0);
}

void RGBtoLABCMSSingle(uint32_t Pixel, TCMSTransform Transform, float& L, float& A, float& B) {
  if (CMSTransformUsable(Transform)) {
    PixelToLabCMS(Pixel, Transform, L, A, B);
    return;
  }
  // Without a transform, byte 2 is red and the floats go through RGBtoLABSingle.
  RGBtoLABSingle(S(Byte(Pixel, 2) / 255.0), S(Byte(Pixel, 1) / 255.0), S(Byte(Pixel, 0) / 255.0), L,
                 A, B);
}

void RGBtoXYZCMS(uint32_t Pixel, TCMSTransform Transform, float& X, float& Y, float& Z) {
  float L, A, B;
  RGBtoLABCMSSingle(Pixel, Transform, L, A, B);
  // X and Z come out relative to the white; they are not multiplied by its X and Z. Y switches at
  // L 7.9996248, which is 903.3 * 0.008856.
  const double FY = (L + 16.0) / 116.0;
  const double FX = A / 500.0 + FY;
  const double FZ = FY - B / 200.0;
  auto Inv = [](double F) {
    const double F3 = F * F * F;
    return F3 > 0.008856 ? F3 : (116.0 * F - 16.0) / 903.3;
  };
  X = S(Inv(FX));
  Y = S(L > 7.9996248f ? FY * FY * FY : L / 903.3);
  Z = S(Inv(FZ));
}

void RGBtoxyYCMS(uint32_t Pixel, TCMSTransform Transform, float& SX, float& SY, float& Y) {
  float X, Z;
  RGBtoXYZCMS(Pixel, Transform, X, Y, Z);
  double Sum = static_cast<double>(X) + Y + Z;
  // The floor keeps black from dividing by zero: black gives x = y = 0.
  if (Sum < 0.001) Sum = 0.001;
  SX = S(X / Sum);
  SY = S(Y / Sum);
}

uint32_t LABCMSSingletoBGRA(TCMSTransform Transform, float L, float A, float B) {
  try {
    if (CMSTransformUsable(Transform)) {
      const float In[4] = {L, A, B, 0.0f};
      uint8_t Out[4] = {0, 0, 0, 0};
      CMSDoTransformProc(Transform, In, Out, 1);
      // The transform's four output bytes are packed in order from byte 0. The fallback puts blue
      // in byte 0, red in byte 2 and 255 in byte 3.
      return PackBytes(Out[0], Out[1], Out[2], Out[3]);
    }
    float R, G, Bl;
    LABtoRGBSingle(L, A, B, R, G, Bl);
    return PackBytes(RoundByte(255.0 * Bl), RoundByte(255.0 * G), RoundByte(255.0 * R), 255);
  } catch (...) {
    ErrorMessageProc("Exception in LABCMSSingletoBGRA");
    return 0;
  }
}

void Pixel128toLABCMSSingle(const TBGRAPixel128& Pixel, TCMSTransform Transform, float& L,
                            float& A, float& B) {
  if (CMSTransformUsable(Transform)) {
    // The transform receives the pixel's alpha as the fourth float.
    const float In[4] = {Pixel.R, Pixel.G, Pixel.B, Pixel.A};
    float Out[3] = {0, 0, 0};
    CMSDoTransformProc(Transform, In, Out, 1);
    L = Out[0];
    A = Out[1];
    B = Out[2];
    return;
  }
  RGBtoLABSingle(Pixel.R, Pixel.G, Pixel.B, L, A, B);
}

void LABCMSSingletoPixel128(TCMSTransform Transform, float L, float A, float B,
                            TBGRAPixel128& Pixel) {
  try {
    float Out[3] = {0, 0, 0};
    if (CMSTransformUsable(Transform)) {
      const float In[4] = {L, A, B, 0.0f};
      CMSDoTransformProc(Transform, In, Out, 1);
    } else {
      LABtoRGBSingle(L, A, B, Out[0], Out[1], Out[2]);
    }
    // Alpha is written as 255.0f, regardless of the transform's output.
    Pixel.Init(Out[0], Out[1], Out[2], 255.0f);
  } catch (...) {
    ErrorMessageProc("Exception in LABCMSSingletoPixel128");
  }
}

float LabDeltaE76(float L1, float A1, float B1, float L2, float A2, float B2) {
  const double DL = L1 - static_cast<double>(L2), DA = A1 - static_cast<double>(A2),
               DB = B1 - static_cast<double>(B2);
  return S(std::sqrt(DL * DL + DA * DA + DB * DB));
}

float LabDeltaE94(float L1, float A1, float B1, float L2, float A2, float B2) {
  const double C1 = std::sqrt(static_cast<double>(A1) * A1 + static_cast<double>(B1) * B1);
  const double C2 = std::sqrt(static_cast<double>(A2) * A2 + static_cast<double>(B2) * B2);
  return S(DeltaE94(L1 - static_cast<double>(L2), A1 - static_cast<double>(A2),
                    B1 - static_cast<double>(B2), C1, C2));
}

float LabDeltaE2000(float Lf1, float Af1, float Bf1, float Lf2, float Af2, float Bf2) {
  constexpr double Pi = std::numbers::pi;
  // 25^7, from CIEDE2000's chroma weighting; kL, kC and kH are all 1.
  constexpr double Pow25To7 = 6103515625.0;
  const double L1 = Lf1, A1 = Af1, Bv1 = Bf1, L2 = Lf2, A2 = Af2, Bv2 = Bf2;
  // 1-2: a' and C'
  const double C1 = std::sqrt(A1 * A1 + Bv1 * Bv1);
  const double C2 = std::sqrt(A2 * A2 + Bv2 * Bv2);
  const double CMean7 = std::pow((C1 + C2) / 2.0, 7.0);
  // G stretches a' for low-chroma pairs. When the mean chroma is far above 25, G approaches 0.
  const double G = 0.5 * (1.0 - std::sqrt(CMean7 / (CMean7 + Pow25To7)));
  const double A1p = (1.0 + G) * A1;
  const double A2p = (1.0 + G) * A2;
  const double C1p = std::sqrt(A1p * A1p + Bv1 * Bv1);
  const double C2p = std::sqrt(A2p * A2p + Bv2 * Bv2);
  // 3: h'
  auto HueAngle = [](double B, double Ap) {
    // Returns 0 when a colour has no chroma, so atan2(0, 0) is never relied on.
    if (Ap == 0 && B == 0) return 0.0;
    double H = std::atan2(B, Ap);
    if (H < 0) H += 2.0 * Pi;
    return H;
  };
  const double H1p = HueAngle(Bv1, A1p);
  const double H2p = HueAngle(Bv2, A2p);
  // 4-6: differences
  const double DLp = L2 - L1;
  const double DCp = C2p - C1p;
  double Dhp = 0;
  // When either chroma is 0, the hue difference stays 0.
  if (C1p * C2p != 0) {
    Dhp = H2p - H1p;
    if (Dhp < -Pi)
      Dhp += 2.0 * Pi;
    else if (Dhp > Pi)
      Dhp -= 2.0 * Pi;
  }
  const double DHp = 2.0 * std::sqrt(C1p * C2p) * std::sin(Dhp / 2.0);
  // 7-8: means
  const double LMean = (L1 + L2) / 2.0;
  const double CMeanP = (C1p + C2p) / 2.0;
  double HMean;
  // When either chroma is 0, the sum stands in for the mean hue; when the two hues are more than π
  // apart, the mean is taken across 0.
  if (C1p * C2p == 0)
    HMean = H1p + H2p;
  else if (std::fabs(H1p - H2p) <= Pi + 1e-9)  // exactly opposite hues: rounding aside
    HMean = (H1p + H2p) / 2.0;
  else if (H1p + H2p < 2.0 * Pi)
    HMean = (H1p + H2p + 2.0 * Pi) / 2.0;
  else
    HMean = (H1p + H2p - 2.0 * Pi) / 2.0;
  // 9-12: weights
  const double T = 1.0 - 0.17 * std::cos(HMean - Pi / 6.0) + 0.24 * std::cos(2.0 * HMean) +
                   0.32 * std::cos(3.0 * HMean + Pi / 30.0) -
                   0.20 * std::cos(4.0 * HMean - 0.35 * Pi);
  // DTheta peaks at π/6 for a mean hue of 275° and falls off with a width of 25°.
  const double Q = (HMean - 275.0 / 180.0 * Pi) / (25.0 / 180.0 * Pi);
  const double DTheta = Pi / 6.0 * std::exp(-Q * Q);
  const double CMeanP7 = std::pow(CMeanP, 7.0);
  const double RC = 2.0 * std::sqrt(CMeanP7 / (CMeanP7 + Pow25To7));
  const double L50 = (LMean - 50.0) * (LMean - 50.0);
  const double SL = 1.0 + 0.015 * L50 / std::sqrt(20.0 + L50);
  const double SC = 1.0 + 0.045 * CMeanP;
  const double SH = 1.0 + 0.015 * CMeanP * T;
  const double RT = -std::sin(2.0 * DTheta) * RC;
  const double TL = DLp / SL, TC = DCp / SC, TH = DHp / SH;
  // Identical inputs give 0. The RT term couples chroma and hue differences.
  return S(std::sqrt(TL * TL + TC * TC + TH * TH + RT * TC * TH));
}

float RGBCalcDeltaE76CMS(TCMSTransform Transform, float R1, float G1, float B1, float R2, float G2,
                         float B2) {
  try {
    float L1, A1, Bv1, L2, A2, Bv2;
    // Both colours go through the same route, either the transform or RGBtoLABSingle, so the two
    // Lab values are comparable.
    ColourToLab(Transform, R1, G1, B1, L1, A1, Bv1);
    ColourToLab(Transform, R2, G2, B2, L2, A2, Bv2);
    return LabDeltaE76(L1, A1, Bv1, L2, A2, Bv2);
  } catch (...) {
    ErrorMessageProc("Exception in RGBCalcDeltaE76CMS");
    return 0;
  }
}

float RGBCalcDeltaE94CMS(TCMSTransform Transform, float R1, float G1, float B1, float R2, float G2,
                         float B2) {
  try {
    float L1, A1, Bv1, L2, A2, Bv2;
    ColourToLab(Transform, R1, G1, B1, L1, A1, Bv1);
    ColourToLab(Transform, R2, G2, B2, L2, A2, Bv2);
    return LabDeltaE94(L1, A1, Bv1, L2, A2, Bv2);
  } catch (...) {
    ErrorMessageProc("Exception in RGBCalcDeltaE94CMS");
    return 0;
  }
}

float RGBCalcDeltaE2000CMS(TCMSTransform Transform, float R1, float G1, float B1, float R2,
                           float G2, float B2) {
  try {
    float L1, A1, Bv1, L2, A2, Bv2;
    ColourToLab(Transform, R1, G1, B1, L1, A1, Bv1);
    ColourToLab(Transform, R2, G2, B2, L2, A2, Bv2);
    return LabDeltaE2000(L1, A1, Bv1, L2, A2, Bv2);
  } catch (...) {
    ErrorMessageProc("Exception in RGBCalcDeltaE2000CMS");
    return 0;
  }
}

float RGBCalcDeltaE94(float R1, float G1, float B1, float R2, float G2, float B2) {
  try {
    // Each colour is rounded to 8 bits and packed by PackScaledLab. L returns to 0..100 but a and
    // b stay at 1.27 byte steps per Lab unit.
    return S(PackedDeltaE94(RGBtoLABPixel(FloatsToPixel(R1, G1, B1)),
                            RGBtoLABPixel(FloatsToPixel(R2, G2, B2))));
  } catch (...) {
    ErrorMessageProc("Exception in RGBCalcDeltaE94");
    return 0;
  }
}

float RGBCalcDeltaE76ColorCMS(TCMSTransform Transform, float R1, float G1, float B1, float R2,
                              float G2, float B2) {
  try {
    const uint32_t Lab1 = RGBtoLABColorCMS(FloatsToPixel(R1, G1, B1), Transform);
    const uint32_t Lab2 = RGBtoLABColorCMS(FloatsToPixel(R2, G2, B2), Transform);
    // PackReadoutLab bytes: L is divided by 2.55, and a and b are already one byte per unit.
    const double DL = (Byte(Lab1, 0) - Byte(Lab2, 0)) / 2.55;
    const double DA = Byte(Lab1, 1) - Byte(Lab2, 1);
    const double DB = Byte(Lab1, 2) - Byte(Lab2, 2);
    return S(std::sqrt(DL * DL + DA * DA + DB * DB));
  } catch (...) {
    ErrorMessageProc("Exception in RGBCalcDeltaE76ColorCMS");
    return 0;
  }
}

float RGBCalcDeltaE94ColorCMS(TCMSTransform Transform, float R1, float G1, float B1, float R2,
                              float G2, float B2) {
  try {
    return S(PackedDeltaE94(RGBtoLABColorCMS(FloatsToPixel(R1, G1, B1), Transform),
                            RGBtoLABColorCMS(FloatsToPixel(R2, G2, B2), Transform)));
  } catch (...) {
    ErrorMessageProc("Exception in RGBCalcDeltaE94ColorCMS");
    return 0;
  }
}

TXYZAPixel32 RGBtoXYZColor(uint32_t Color) {
  // Byte 0 is red. The bytes go through the matrix without sRGB decoding. For example, white gives
  // X ≈ 242, Y = 255, and Z ≈ 277.6, clamped to 255.
  const double R = Byte(Color, 0) / 255.0;
  const double G = Byte(Color, 1) / 255.0;
  const double B = Byte(Color, 2) / 255.0;
  const float X = S(0.412453 * R + 0.357580 * G + 0.180423 * B);
  const float Y = S(0.212671 * R + 0.715160 * G + 0.072169 * B);
  const float Z = S(0.019334 * R + 0.119193 * G + 0.950227 * B);
  return TXYZAPixel32{
      static_cast<uint8_t>(RoundByte(255.0 * X)), static_cast<uint8_t>(RoundByte(255.0 * Y)),
      static_cast<uint8_t>(RoundByte(255.0 * Z)), static_cast<uint8_t>(Byte(Color, 3))};
}

uint32_t RGBtoLABPixelReversed(uint32_t Pixel) {
  // Bytes 0 and 2 are swapped both ways, so L ends up in byte 2 and b in byte 0. Alpha is dropped.
  const uint32_t Swapped =
      PackBytes(Byte(Pixel, 2), Byte(Pixel, 1), Byte(Pixel, 0), Byte(Pixel, 3));
  const uint32_t Lab = RGBtoLABColor(Swapped);
  return PackBytes(Byte(Lab, 2), Byte(Lab, 1), Byte(Lab, 0), 0);
}

uint32_t LABtoColor(float L, float A, float B) {
  float R, G, Bl;
  LABtoRGBSingle(L, A, B, R, G, Bl);
  // Red goes in byte 0, the opposite of the fallback in LABCMSSingletoBGRA.
  return PackBytes(RoundByte(255.0 * R), RoundByte(255.0 * G), RoundByte(255.0 * Bl), 0);
}

void Matrix3Clear(TMatrix3Single& M) {
  for (auto& Row : M)
    for (float& V : Row) V = 0;
}

void Matrix3Multiply(TMatrix3Single& R, const TMatrix3Single& A, const TMatrix3Single& B) {
  // Products gather in T before the copy, so R may be the same matrix as A or B.
  TMatrix3Single T;
  Matrix3Clear(T);
  for (int I = 0; I < 3; ++I)
    for (int J = 0; J < 3; ++J)
      for (int K = 0; K < 3; ++K) T[I][J] += A[I][K] * B[K][J];
  std::memcpy(R, T, sizeof T);
}

// Computes 10^X as e^(X ln 10).
float Power10Single(float X) { return S(std::exp(X * std::numbers::ln10)); }

}  // namespace kromel
