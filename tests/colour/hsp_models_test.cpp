#include "colour/hsp_models.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

#include "colour/gamut_tables.h"
#include "colour/log_gamma.h"
#include "colour/model_maths.h"

namespace kromel {
namespace {

constexpr double Pi = std::numbers::pi;

// Hue (turns) of a cartesian HSP value whose angle is 2*pi*H + Offset.
double HueOf(float X, float Y, double Offset) {
  double H = (std::atan2(Y, X) - Offset) / (2 * Pi);
  while (H < -1e-6) H += 1;
  return H;
}

TEST(HSPModels, HueLandmarks) {
  struct TCase {
    const char* Name;
    float R, G, B;
    double Plain, Moved, Itten;
  };
  const TCase Cases[] = {
      {"red", 1, 0, 0, 1.0, 1.0 / 6, 1.0},          {"yellow", 1, 1, 0, 1.0 / 6, 1.0 / 3, 1.0 / 3},
      {"green", 0, 1, 0, 1.0 / 3, 0.5, 0.5},        {"cyan", 0, 1, 1, 0.5, 2.0 / 3, 7.0 / 12},
      {"blue", 0, 0, 1, 2.0 / 3, 5.0 / 6, 2.0 / 3}, {"magenta", 1, 0, 1, 5.0 / 6, 0.0, 5.0 / 6},
  };
  for (const TCase& C : Cases) {
    float H, S, P, X, Y;
    RGBtoHSPnSingle(C.R, C.G, C.B, H, S, P);
    EXPECT_NEAR(H, C.Plain, 1e-6) << C.Name;
    EXPECT_NEAR(S, 1, 1e-6) << C.Name;
    RGBtoHSP3XYSingle(C.R, C.G, C.B, H, S, P);  // square-root hue: the same at the primaries
    EXPECT_NEAR(H, C.Plain, 1e-6) << C.Name;
    RGBtoHSP2pSingle(C.R, C.G, C.B, H, S, P);
    EXPECT_NEAR(H, C.Moved, 1e-6) << C.Name;
    RGBtoHSPnpSingle(C.R, C.G, C.B, H, S, P);
    EXPECT_NEAR(H, C.Moved, 1e-6) << C.Name;
    RGBtoHSPIttenSingle(C.R, C.G, C.B, P, X, Y);
    EXPECT_NEAR(std::fmod(HueOf(X, Y, -Pi / 6), 1.0), std::fmod(C.Itten, 1.0), 1e-5) << C.Name;
  }
}

TEST(HSPModels, PureRedWhiteAndBlack) {
  float H, S, P, X, Y;
  RGBtoHSP2Single(1, 0, 0, H, S, P);
  EXPECT_EQ(H, 1.0f);
  EXPECT_EQ(S, 1.0f);
  EXPECT_NEAR(P, 53.23, 0.01);
  RGBtoHSPeXYSingle(1, 0, 0, P, X, Y);  // extended: red reads 0
  EXPECT_NEAR(X, 100 * std::cos(Pi / 4), 1e-4);
  EXPECT_NEAR(Y, 100 * std::sin(Pi / 4), 1e-4);
  EXPECT_NEAR(P, 53.23, 0.01);
  RGBtoHSP2pSingle(0.9f, 0.3f, 0.3f, H, S, P);
  float H2, S2, P2;
  RGBtoHSPnpSingle(0.9f, 0.3f, 0.3f, H2, S2, P2);
  EXPECT_EQ(S, S2);  // plain saturation, not squared
  EXPECT_LT(S, 1.0f);
  RGBtoHSPnXYSingle(1, 1, 1, P, X, Y);
  EXPECT_NEAR(P, 100, 1e-3);
  EXPECT_EQ(X, 0);
  EXPECT_EQ(Y, 0);
  RGBtoHSPnSingle(0, 0, 0, H, S, P);
  EXPECT_EQ(P, 0);
}

TEST(HSPModels, GreyOfLightnessFifty) {
  float R, G, B;
  HSPnXYtoRGBSingle(50, 0, 0, R, G, B);
  EXPECT_NEAR(LStarToLinear(50), 0.18419, 1e-5);
  EXPECT_NEAR(R, 0.4663, 5e-4);
  EXPECT_EQ(R, G);
  EXPECT_EQ(G, B);
  // Greys take the exact L* formula in the "n" polar forwards.
  float H, S, P;
  RGBtoHSPnSingle(R, G, B, H, S, P);
  EXPECT_NEAR(P, 50, 0.01);
  EXPECT_EQ(H, 0);
  EXPECT_EQ(S, 0);
}

TEST(HSPModels, NearGreyIsNotGrey) {
  float H, S, P;
  RGBtoHSPnSingle(0.5f, 0.5f, 0.5001f, H, S, P);
  EXPECT_GT(S, 0);
  EXPECT_LT(S, 1e-3);
  EXPECT_NEAR(H, 2.0 / 3, 1e-6);  // blue largest, red and green equal
}

// Beyond full saturation the inverse gives the saturated colour of that hue
// at the requested lightness, not a brighter one.
TEST(HSPModels, RadiusAboveHundredKeepsLightness) {
  UseHSPGamut = false;
  float R1, G1, B1, R2, G2, B2, P1, P2, X, Y;
  const double Phi = 2 * Pi * 0.55 + Pi / 4;
  HSPnXYtoRGBSingle(40, static_cast<float>(100 * std::cos(Phi)),
                    static_cast<float>(100 * std::sin(Phi)), R1, G1, B1);
  HSPnXYtoRGBSingle(40, static_cast<float>(250 * std::cos(Phi)),
                    static_cast<float>(250 * std::sin(Phi)), R2, G2, B2);
  UseHSPGamut = true;
  EXPECT_EQ(R1, R2);
  EXPECT_EQ(G1, G2);
  EXPECT_EQ(B1, B2);
  EXPECT_NEAR(std::min(R2, std::min(G2, B2)), 0, 1e-6);
  RGBtoHSPnXYSingle(R1, G1, B1, P1, X, Y);
  RGBtoHSPnXYSingle(R2, G2, B2, P2, X, Y);
  EXPECT_NEAR(P2, 40, 0.02);
}

TEST(HSPModels, ExtendedInverseEnds) {
  struct TCase {
    float X, Y;
  };
  for (const TCase& C : {TCase{0, 0}, TCase{50, -20}, TCase{-90, 70}}) {
    float R, G, B;
    HSPeXYtoRGBSingle(100, C.X, C.Y, R, G, B);
    EXPECT_EQ(R + G + B, 3.0f) << C.X << "," << C.Y;
    HSPneXYtoRGBSingle(100, C.X, C.Y, R, G, B);
    EXPECT_EQ(R + G + B, 3.0f) << C.X << "," << C.Y;
    HSPeXYtoRGBSingle(0, C.X, C.Y, R, G, B);
    EXPECT_EQ(R + G + B, 0.0f) << C.X << "," << C.Y;
  }
  // A negative P: luminance 1 - LStarToLinear(|P|), linear light.
  float R, G, B;
  HSPneXYtoRGBSingle(-30, 0, 0, R, G, B);
  const float Expected = 1 - LStarToLinear(30);
  EXPECT_NEAR(R, Expected, 1e-6);
  EXPECT_NEAR(G, Expected, 1e-6);
  // The polar extended inverse: P capped at 100.
  HSPetoRGBSingle(0.3f, 0.5f, 150, R, G, B);
  EXPECT_EQ(R + G + B, 3.0f);
}

// The light-half solution takes over exactly for colours whose largest plus
// smallest linear channel exceeds 1.
TEST(HSPModels, ExtendedLightHalf) {
  struct TCase {
    float R, G, B;
  };
  for (const TCase& C : {TCase{1, 0.95f, 0.7f}, TCase{0.98f, 0.2f, 0.9f}, TCase{0.4f, 0.1f, 0.2f},
                         TCase{0.9f, 0.9f, 0.05f}}) {
    float P, X, Y, R, G, B;
    RGBtoHSPeXYSingle(C.R, C.G, C.B, P, X, Y);
    HSPeXYtoRGBSingle(P, X, Y, R, G, B);
    EXPECT_NEAR(R, C.R, 2e-3);
    EXPECT_NEAR(G, C.G, 2e-3);
    EXPECT_NEAR(B, C.B, 2e-3);
    RGBtoHSPneXYSingle(C.R, C.G, C.B, P, X, Y);
    HSPneXYtoRGBSingle(P, X, Y, R, G, B);
    EXPECT_NEAR(R, C.R, 2e-3);
    EXPECT_NEAR(G, C.G, 2e-3);
    EXPECT_NEAR(B, C.B, 2e-3);
  }
  // Red in the light half: its extended saturation is 1 where the plain
  // one is not.
  float P, X, Y, Pn, Xn, Yn;
  RGBtoHSPneXYSingle(1, 0.8f, 0.8f, P, X, Y);
  RGBtoHSPnXYSingle(1, 0.8f, 0.8f, Pn, Xn, Yn);
  EXPECT_NEAR(std::hypot(X, Y), 100, 1e-3);
  EXPECT_LT(std::hypot(Xn, Yn), 80);
}

TEST(HSPModels, PolarPairsRoundTrip) {
  std::mt19937 Engine(7);
  std::uniform_real_distribution<float> U(0, 1);
  for (int I = 0; I < 200; ++I) {
    const float R = U(Engine), G = U(Engine), B = U(Engine);
    float H, S, P, R2, G2, B2;
    RGBtoHSPnSingle(R, G, B, H, S, P);
    HSPntoRGBSingle(H, S, P, R2, G2, B2);
    EXPECT_NEAR(R2, R, 2e-3);
    EXPECT_NEAR(G2, G, 2e-3);
    EXPECT_NEAR(B2, B, 2e-3);
    RGBtoHSP2Single(R, G, B, H, S, P);
    HSP2toRGBSingle(H, S, P, R2, G2, B2);
    EXPECT_NEAR(R2, R, 2e-3);
    EXPECT_NEAR(G2, G, 2e-3);
    EXPECT_NEAR(B2, B, 2e-3);
    RGBtoHSP3XYSingle(R, G, B, H, S, P);
    HSP3XYtoRGBSingle(H, S, P, R2, G2, B2);
    EXPECT_NEAR(R2, R, 2e-3);
    EXPECT_NEAR(G2, G, 2e-3);
    EXPECT_NEAR(B2, B, 2e-3);
  }
  // Hues one turn off are brought back once; a negative saturation is 0.
  float R1, G1, B1, R2, G2, B2;
  HSPntoRGBSingle(0.3f, 0.5f, 60, R1, G1, B1);
  HSPntoRGBSingle(-0.7f, 0.5f, 60, R2, G2, B2);
  EXPECT_NEAR(R1, R2, 1e-5);
  EXPECT_NEAR(G1, G2, 1e-5);
  HSPntoRGBSingle(1.3f, 0.5f, 60, R2, G2, B2);
  EXPECT_NEAR(B1, B2, 1e-5);
  HSPntoRGBSingle(0.3f, -0.5f, 60, R2, G2, B2);
  EXPECT_EQ(R2, G2);
  EXPECT_EQ(G2, B2);
}

// The Cartesian inverses take the hue of a point near the one converted
// before from the angle between the two: the result is the same, bit for
// bit, as when the point comes after one far away (or the thread's first).
TEST(HSPModels, InverseIndependentOfThePointBefore) {
  using TInverse = void (*)(float, float, float, float&, float&, float&);
  struct TCase {
    const char* Name;
    TInverse Inverse;
  };
  const TCase Cases[] = {
      {"HSPn", HSPnXYtoRGBUnlimited}, {"HSP", HSP2XYtoRGBUnlimited},
      {"HSPne", HSPneXYtoRGBUnlimited}, {"HSPe", HSPeXYtoRGBUnlimited},
      {"HSPe limited", HSPeXYtoRGBSingle}, {"HSP limited", HSP2XYtoRGBSingle},
  };
  std::mt19937 Engine(11);
  std::uniform_real_distribution<float> L(0, 100), C(-120, 120), Step(-1, 1);
  int32_t Points = 0;
  for (const TCase& T : Cases)
    for (int32_t Path = 0; Path < 300; ++Path) {
      // Rays from grey and straight paths, walked as a scan and then
      // bisected, as the hand-over walks them.
      const float P = L(Engine), X0 = Path % 2 == 0 ? 0 : C(Engine), Y0 = Path % 2 == 0 ? 0 : C(Engine);
      const float Dx = C(Engine), Dy = C(Engine);
      float u = 0, Width = 0.1f;
      for (int32_t I = 0; I < 40; ++I, ++Points) {
        u = I < 12 ? 0.1f * I : u + Width * Step(Engine);
        if (I >= 12) Width *= 0.6f;
        const float X = X0 + u * Dx, Y = Y0 + u * Dy;
        float Near[3], Far[3], Other[3];
        T.Inverse(P, X, Y, Near[0], Near[1], Near[2]);
        T.Inverse(100 - P, -Y + 1, X - 3, Other[0], Other[1], Other[2]);
        T.Inverse(P, X, Y, Far[0], Far[1], Far[2]);
        for (int32_t K = 0; K < 3; ++K)
          ASSERT_EQ(std::bit_cast<uint32_t>(Near[K]), std::bit_cast<uint32_t>(Far[K]))
              << T.Name << " path " << Path << " point " << I << " (" << P << ", " << X << ", " << Y << ")";
        T.Inverse(P, X, Y, Near[0], Near[1], Near[2]);  // the point itself came before
      }
    }
  EXPECT_EQ(Points, 6 * 300 * 40);
}

// The linear forms of the unlimited inverses give, once encoded, the
// unlimited results bit for bit, inside the cube and far outside it.
TEST(HSPModels, LinearUnlimitedEncodesToUnlimited) {
  using TInverse = void (*)(float, float, float, float&, float&, float&);
  struct TCase {
    const char* Name;
    TInverse Unlimited, Linear;
  };
  const TCase Cases[] = {
      {"HSPn", HSPnXYtoRGBUnlimited, HSPnXYtoLinearUnlimited},
      {"HSP", HSP2XYtoRGBUnlimited, HSP2XYtoLinearUnlimited},
      {"HSPne", HSPneXYtoRGBUnlimited, HSPneXYtoLinearUnlimited},
      {"HSPe", HSPeXYtoRGBUnlimited, HSPeXYtoLinearUnlimited},
      {"HSP3", HSP3ModeltoRGBUnlimited, HSP3ModeltoLinearUnlimited},
      {"HSP Itten", HSPIttentoRGBUnlimited, HSPIttentoLinearUnlimited},
  };
  std::mt19937 Engine(5);
  std::uniform_real_distribution<float> L(0, 110), C(-250, 250);
  for (const TCase& T : Cases)
    for (int32_t I = 0; I < 3000; ++I) {
      const float P = I == 0 ? 0 : L(Engine), X = I == 1 ? 0 : C(Engine), Y = C(Engine);
      float Out[3], Lin[3];
      T.Unlimited(P, X, Y, Out[0], Out[1], Out[2]);
      T.Linear(P, X, Y, Lin[0], Lin[1], Lin[2]);
      LinearToGammaSRGBRGB(Lin[0], Lin[1], Lin[2]);
      for (int32_t K = 0; K < 3; ++K)
        ASSERT_EQ(std::bit_cast<uint32_t>(Out[K]), std::bit_cast<uint32_t>(Lin[K]))
            << T.Name << " (" << P << ", " << X << ", " << Y << ")";
    }
}

// A segment said to stay below a bound does so at every point the float
// inverse takes along it; across many segments near the cube's surface
// (some crossing a hue sector's edge between their ends, some through
// grey) the answer is yes often enough to be worth asking.
TEST(HSPModels, ASegmentSaidToStayBelowABoundDoesSo) {
  using TInverse = void (*)(float, float, float, float&, float&, float&);
  const std::pair<bool, TInverse> Models[] = {{false, HSPnXYtoLinearUnlimited},
                                              {true, HSP2XYtoLinearUnlimited}};
  std::mt19937 Engine(11);
  std::uniform_real_distribution<float> L(0, 100), C(-130, 130), Bound(0.3f, 1.2f), Drift(-1e-4f, 1e-4f);
  for (const auto& [Squared, Linear] : Models) {
    int32_t Said = 0, Crossed = 0;
    constexpr int32_t Segments = 6000;
    for (int32_t I = 0; I < Segments; ++I) {
      float From[3] = {L(Engine), C(Engine), C(Engine)}, By[3] = {Drift(Engine), C(Engine), C(Engine)};
      if (I % 5 == 0) By[1] = -From[1] * 2, By[2] = -From[2] * 2;  // through grey
      if (I % 7 == 0) By[1] *= 0.05f, By[2] *= 0.05f;              // short
      const float Most = Bound(Engine);
      const bool Below = HSPChromaSegmentBelow(Squared, From[0], From[1], From[2], From[0] + By[0],
                                               From[1] + By[1], From[2] + By[2], Most);
      float Largest = 0, Least = 1;
      for (int32_t K = 0; K <= 400; ++K) {
        const float u = float(K) / 400;
        float X[3];
        Linear(From[0] + u * By[0], From[1] + u * By[1], From[2] + u * By[2], X[0], X[1], X[2]);
        Largest = std::max({Largest, X[0], X[1], X[2]});
        Least = std::min({Least, X[0], X[1], X[2]});
      }
      if (Largest >= Most) ++Crossed;
      if (!Below) continue;
      ++Said;
      ASSERT_LT(Largest, Most) << Squared << " " << I;
      ASSERT_GE(Least, 0.0f) << Squared << " " << I;
    }
    EXPECT_GT(Said, Segments / 5) << Squared;
    EXPECT_GT(Crossed, Segments / 5) << Squared;
  }
}

// The extended models' unlimited inverses give channels within 0..1 at
// every lightness from 0 up, near full chroma and near the lightness at
// which the light half takes over too: a path of them never leaves the
// cube, and the segment check says so only for ends at lightness 0 and up
// and bounds beyond the faces.
TEST(HSPModels, TheExtendedInversesStayInsideTheCube) {
  using TInverse = void (*)(float, float, float, float&, float&, float&);
  std::mt19937 Engine(5);
  std::uniform_real_distribution<float> U(0, 1);
  for (const TInverse Linear : {HSPneXYtoLinearUnlimited, HSPeXYtoLinearUnlimited}) {
    float Least = 1, Most = 0;
    for (int32_t I = 0; I < 1000000; ++I) {
      const float Turn = U(Engine) * 6.2831853f;
      // Full chroma and beyond for a third, lightness spread over 0..100
      // and crowded at both ends.
      const float Radius = I % 3 == 0 ? 100 + 30 * U(Engine) : 130 * std::sqrt(U(Engine));
      const float P = I % 4 == 0   ? 100 * std::pow(U(Engine), 0.1f)
                      : I % 4 == 1 ? 100 * std::pow(U(Engine), 10.0f)
                                   : 100 * U(Engine);
      float C[3];
      Linear(P, Radius * std::cos(Turn), Radius * std::sin(Turn), C[0], C[1], C[2]);
      Least = std::min({Least, C[0], C[1], C[2]});
      Most = std::max({Most, C[0], C[1], C[2]});
    }
    EXPECT_GE(Least, -1e-6f);
    EXPECT_LE(Most, 1 + 1e-6f);
  }
  EXPECT_TRUE(HSPExtendedChromaSegmentWithin(0, 90, -40, 100, -120, 130, -1e-4f, 1.001f));
  EXPECT_FALSE(HSPExtendedChromaSegmentWithin(-0.01f, 90, -40, 100, -120, 130, -1e-4f, 1.001f));
  EXPECT_FALSE(HSPExtendedChromaSegmentWithin(50, 90, -40, 50, 20, 10, 0, 1.001f));
  EXPECT_FALSE(HSPExtendedChromaSegmentWithin(50, 90, -40, 50, 20, 10, -1e-4f, 1));
  EXPECT_FALSE(HSPExtendedChromaSegmentWithin(50, NAN, -40, 50, 20, 10, -1e-4f, 1.001f));
}

// The quick angle is atan2's to within a few parts in 1e16 wherever the
// colour models take it: float coordinates of any size and sign, ratios at
// and between the table's steps; zeros, infinities and NaNs are atan2's
// own.
TEST(HSPModels, QuickAngleIsAtan2) {
  using model_maths::QuickAngle;
  const double Special[][2] = {{0.0, 1.0},      {-0.0, 1.0},     {0.0, -1.0},    {-0.0, -1.0},
                               {1.0, 0.0},      {1.0, -0.0},     {-1.0, 0.0},    {-1.0, -0.0},
                               {0.0, 0.0},      {-0.0, 0.0},     {0.0, -0.0},    {-0.0, -0.0},
                               {INFINITY, 1.0}, {1.0, -INFINITY}, {INFINITY, INFINITY},
                               {NAN, 1.0},      {1.0, NAN},      {1e-45, 1e38}, {1e38, -1e-45}};
  for (const auto& P : Special) {
    const double Want = std::atan2(P[0], P[1]), Got = QuickAngle(P[0], P[1]);
    if (std::isnan(Want))
      EXPECT_TRUE(std::isnan(Got)) << P[0] << " " << P[1];
    else
      EXPECT_EQ(std::bit_cast<uint64_t>(Want), std::bit_cast<uint64_t>(Got)) << P[0] << " " << P[1];
  }
  std::mt19937 Engine(3);
  std::uniform_real_distribution<float> Unit(-1, 1), Octave(-30, 30);
  double Worst = 0;
  for (int32_t I = 0; I < 1000000; ++I) {
    float Y = Unit(Engine) * std::exp2(Octave(Engine)), X = Unit(Engine) * std::exp2(Octave(Engine));
    if (I % 4 == 0) X = Y * (static_cast<float>(I % 129) / 128 + Unit(Engine) * 1e-3f);  // on and near the steps
    if (I % 8 == 1) std::swap(X, Y);
    Worst = std::max(Worst, std::fabs(QuickAngle(Y, X) - std::atan2(double(Y), double(X))));
  }
  EXPECT_LT(Worst, 1e-15);
}

}  // namespace
}  // namespace kromel
