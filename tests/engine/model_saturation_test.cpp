#include "engine/model_saturation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "colour/colour_models.h"
#include "colour/log_gamma.h"
#include "engine/engine_test_support.h"
#include "lut/lut_file_cube.h"
#include "support/temp_dir.h"

namespace kromel {
namespace {

using testing::EngineTest;
using testing::SetNode;

constexpr int32_t Levels = 65;  // the grid the nodes are taken from
constexpr int32_t Stride = 4;   // every fourth level, with its next neighbours
constexpr float Step = 1.0f / (Levels - 1);
// A channel falling by less than this along its own axis is not a fold.
constexpr float FoldTolerance = 0.005f;
// The unit keeps the model's result where the change over this share of it stays inside.
constexpr float KneeShare = 0.4f;

float LStarOf(float R, float G, float B) {
  GammaSRGBToLinearRGB(R, G, B);
  return 100 * LinearToGammaLStar(0.2126f * R + 0.7152f * G + 0.0722f * B);
}

float RoomOf(const float C[3]) { return std::min({C[0], C[1], C[2], 1 - C[0], 1 - C[1], 1 - C[2]}); }

// A 65-level grid node and its next neighbour along each axis.
struct TSample {
  int32_t At[3];
  int32_t Node[4];  // itself, then along red, green and blue (-1: off the grid)
};

class ModelSaturationTest : public EngineTest {
 protected:
  TModelSaturationAdjustments Unit{nullptr};
  std::vector<TSample> Samples;
  T3DLut Lut;  // the sampled nodes, one LUT node each

  // Every Stride-th level of the 65-level grid with its three neighbours,
  // as the nodes of one LUT (left-over nodes grey).
  void SetUp() override {
    EngineTest::SetUp();
    std::vector<std::array<int32_t, 3>> Colours;
    for (int32_t b = 0; b < Levels; b += Stride)
      for (int32_t g = 0; g < Levels; g += Stride)
        for (int32_t r = 0; r < Levels; r += Stride) {
          TSample S{{r, g, b}, {-1, -1, -1, -1}};
          for (int32_t a = -1; a < 3; ++a) {
            std::array<int32_t, 3> C{r, g, b};
            if (a >= 0 && ++C[size_t(a)] >= Levels) continue;
            S.Node[a + 1] = int32_t(Colours.size());
            Colours.push_back(C);
          }
          Samples.push_back(S);
        }
    int32_t N = 2;
    while (N * N * N < int32_t(Colours.size())) ++N;
    ASSERT_TRUE(Lut.SetSize(N));
    Lut.SetDefault();
    for (int32_t k = 0; k < Lut.Count; ++k) {
      const std::array<int32_t, 3> C = k < int32_t(Colours.size()) ? Colours[size_t(k)]
                                                                     : std::array<int32_t, 3>{32, 32, 32};
      SetNode(Lut, k, C[0] * Step, C[1] * Step, C[2] * Step);
    }
  }
  // The sampled nodes through the unit at chroma factor s in Model, back in
  // gamma RGB.
  void Saturate(T3DLut& Out, int32_t Model, float s) {
    ASSERT_TRUE(Out.CopyFrom(Lut));
    TColorModelPreferences Settings;
    SetWorkingModel(Settings, Model);
    Unit.Saturation->SetValue(s / 2);
    Unit.Process(&Out, &Out, Settings);
    ProcessColorModelConversion(Out, &Out, lcsProfileRGB, &Settings);
  }
  // The model's own result: its inverse of (L, s A, s B).
  static void Exact(int32_t Model, float s, const float In[3], float Out[3]) {
    const TColorModelRecord& M = ColorModelRecord(Model);
    float V[3];
    M.Forward(In[0], In[1], In[2], V[0], V[1], V[2]);
    M.Inverse(V[0], s * V[1], s * V[2], Out[0], Out[1], Out[2]);
  }
  static void Node(const T3DLut& L, int32_t k, float C[3]) {
    C[0] = L.R[k];
    C[1] = L.G[k];
    C[2] = L.B[k];
  }
};

bool Extended(int32_t Model) { return Model == cmHSPe || Model == cmHSPne; }
bool HSPFamily(int32_t Model) { return Model >= cmHSPn && Model <= cmHSPItten; }

// Smallest linear channel of an encoded colour: the extended models hand
// over to the plain measure above 0.3.
float SmallestLinear(const float C[3]) {
  float R = C[0], G = C[1], B = C[2];
  GammaSRGBToLinearRGB(R, G, B);
  return std::min({R, G, B});
}

// Where the unit keeps the model's own result W of the colour (R, G, B) at
// saturation s: W lies 0.25 inside the cube, twice the change (the factor
// 2s - 1) still lies inside it, below the HSP models' full saturation, and
// the extended HSP models' colour is neither pale nor near full saturation
// (there they hand over to their plain partners).
bool ExactZone(int32_t Model, float s, float R, float G, float B, const float W[3]) {
  const TColorModelRecord& M = ColorModelRecord(Model);
  float V[3], C[3];
  M.Forward(R, G, B, V[0], V[1], V[2]);
  const float Twice = 1 + (s - 1) / KneeShare, Radius = std::hypot(V[1], V[2]) / 100;
  M.Unlimited(V[0], Twice * V[1], Twice * V[2], C[0], C[1], C[2]);
  const float In[3] = {R, G, B};
  return RoomOf(W) >= 0.25f && RoomOf(C) >= 0 && !(HSPFamily(Model) && Twice * Radius > 1) &&
         !(Extended(Model) && (SmallestLinear(In) > 0.3f || s * Radius > 0.3f));
}

// For every model and saturation: where the model's exact result lies
// inside the cube, the unit gives it (the HSP models keep their lightness);
// no channel falls along its own axis where the exact one rises; and the
// steps between neighbours stay under caps (printed per model). Before,
// saturation scaled chroma in encoded RGB for every model (HSPe red at 0.5 lost 5.9 L*, LAB blue came out (0.187, 0.163,
// 0.646) for (0.329, 0.215, 0.637)) and the LAB family folded at 1.5 and 2.
TEST_F(ModelSaturationTest, FollowsEachModelInsideTheCubeAndBendsSmoothlyNearIt) {
  float WorstStep = 0, WorstOwnStep = 0;
  std::string WorstAt;
  for (int32_t Model = 0; Model < ColorModelCount; ++Model) {
    float ModelStep = 0;
    for (const float s : {0.5f, 1.1f, 1.5f, 2.0f}) {
      SCOPED_TRACE(ColorModelDisplayName(Model) + " at " + std::to_string(s));
      T3DLut Out;
      Saturate(Out, Model, s);
      int32_t Compared = 0, Folds = 0;
      float Diff = 0, LStarDiff = 0, SaturationStep = 0;
      for (const TSample& S : Samples) {
        float In[3], Want[3], Got[3];
        Node(Lut, S.Node[0], In);
        Exact(Model, s, In, Want);
        Node(Out, S.Node[0], Got);
        if (ExactZone(Model, s, In[0], In[1], In[2], Want)) {
          ++Compared;
          for (int32_t c = 0; c < 3; ++c) Diff = std::max(Diff, std::fabs(Got[c] - Want[c]));
          if (HSPFamily(Model))
            LStarDiff = std::max(LStarDiff, std::fabs(LStarOf(Got[0], Got[1], Got[2]) -
                                                      LStarOf(In[0], In[1], In[2])));
        }
        for (int32_t a = 0; a < 3; ++a) {
          const int32_t j = S.Node[a + 1];
          if (j < 0) continue;
          float NextIn[3], NextWant[3], NextGot[3];
          Node(Lut, j, NextIn);
          Exact(Model, s, NextIn, NextWant);
          Node(Out, j, NextGot);
          if (NextWant[a] > Want[a] + 1e-4f && NextGot[a] < Got[a] - FoldTolerance) ++Folds;
          float Own = 0, Jump = 0;
          for (int32_t c = 0; c < 3; ++c) {
            Own = std::max(Own, std::fabs(NextWant[c] - Want[c]) / Step);
            Jump = std::max(Jump, std::fabs(NextGot[c] - Got[c]) / Step);
          }
          SaturationStep = std::max(SaturationStep, Jump);
          if (Jump > ModelStep) ModelStep = Jump;
          if (Jump > WorstStep) {
            WorstStep = Jump;
            WorstOwnStep = Own;
            WorstAt = ColorModelDisplayName(Model) + " at " + std::to_string(s);
          }
        }
      }
      EXPECT_GT(Compared, 0);
      EXPECT_LE(Diff, 1e-3f);
      EXPECT_LE(LStarDiff, 0.1f);
      EXPECT_EQ(Folds, 0);
      // The exact models are steeper than that themselves (HSPn at 2 steps
      // by 11 times the identity on dark blue-greys, HSPe and HSPne call
      // every colour with a channel at 1 saturated); there the unit bends.
      EXPECT_LE(SaturationStep, s < 1 ? 3.5f : 6.0f);
    }
    std::printf("%-9s largest neighbour step %.2f x the identity's\n",
                ColorModelDisplayName(Model).c_str(), ModelStep);
  }
  std::printf("worst: %s, %.2f x the identity's step (the exact model's own there: %.2f)\n",
              WorstAt.c_str(), WorstStep, WorstOwnStep);
  EXPECT_TRUE(Silent()) << ::testing::PrintToString(Messages());
}

// Every node of a 65-point LUT at the everyday strong saturations, in all
// sixteen models: no step between neighbours above 6 times the identity's,
// no channel falling along its own axis where the exact model rises, the
// model's own result (and the HSP lightness) in the zone above. Before, the
// bend near the surface was narrow: HSPne and HSPe at 2 stepped by 0.59 and
// 0.56 (37 and 36 times the identity), LABn by 0.30; then, with the bend
// wider but placed by the first exit of a chroma path that grazes a face,
// MXY and MXYe by 9.5 times the identity and folded near black.
TEST_F(ModelSaturationTest, NeighbourStepsOfAFullLutStayWithinSixTimesTheIdentity) {
  constexpr int32_t N = 65;
  constexpr float Identity = 1.0f / (N - 1);
  T3DLut Grid;
  testing::MakeIdentity(Grid, N);
  std::vector<float> Want(size_t(Grid.Count) * 3);
  float Worst = 0;
  std::string WorstAt;
  std::printf("model      largest neighbour step / identity's at 1.1 1.5 2.0 (share of nodes\n"
              "           off the model's own result, largest distance from it)\n");
  for (int32_t Model = 0; Model < ColorModelCount; ++Model) {
    std::string Row;
    for (const float s : {1.1f, 1.5f, 2.0f}) {
      SCOPED_TRACE(ColorModelDisplayName(Model) + " at " + std::to_string(s));
      T3DLut Out;
      ASSERT_TRUE(Out.CopyFrom(Grid));
      TColorModelPreferences Settings;
      SetWorkingModel(Settings, Model);
      Unit.Saturation->SetValue(s / 2);
      Unit.Process(&Out, &Out, Settings);
      ProcessColorModelConversion(Out, &Out, lcsProfileRGB, &Settings);
      for (int32_t k = 0; k < Grid.Count; ++k) {
        const float In[3] = {Grid.R[k], Grid.G[k], Grid.B[k]};
        Exact(Model, s, In, &Want[size_t(k) * 3]);
      }
      int32_t Folds = 0, Compared = 0, Bent = 0;
      float Step = 0, Diff = 0, LStarDiff = 0, Away = 0;
      std::array<int32_t, 4> StepAt{}, FoldAt{};
      for (int32_t k = 0; k < Grid.Count; ++k) {
        const float* W = &Want[size_t(k) * 3];
        const float Got[3] = {Out.R[k], Out.G[k], Out.B[k]};
        if (ExactZone(Model, s, Grid.R[k], Grid.G[k], Grid.B[k], W)) {
          ++Compared;
          for (int32_t c = 0; c < 3; ++c) Diff = std::max(Diff, std::fabs(Got[c] - W[c]));
          if (HSPFamily(Model))
            LStarDiff = std::max(LStarDiff, std::fabs(LStarOf(Got[0], Got[1], Got[2]) -
                                                      LStarOf(Grid.R[k], Grid.G[k], Grid.B[k])));
        }
        const float Off = std::max({std::fabs(Got[0] - W[0]), std::fabs(Got[1] - W[1]),
                                    std::fabs(Got[2] - W[2])});
        if (Off > 1e-3f) ++Bent;
        Away = std::max(Away, Off);
        const int32_t At[3] = {k % N, k / N % N, k / N / N};
        for (int32_t a = 0, Stride = 1; a < 3; ++a, Stride *= N) {
          if (At[a] + 1 >= N) continue;
          const int32_t j = k + Stride;
          const float Next[3] = {Out.R[j], Out.G[j], Out.B[j]};
          for (int32_t c = 0; c < 3; ++c)
            if (std::fabs(Next[c] - Got[c]) > Step) {
              Step = std::fabs(Next[c] - Got[c]);
              StepAt = {At[0], At[1], At[2], a};
            }
          if (Want[size_t(j) * 3 + size_t(a)] > W[a] + 1e-4f && Next[a] < Got[a] - FoldTolerance) {
            ++Folds;
            FoldAt = {At[0], At[1], At[2], a};
          }
        }
      }
      Step /= Identity;
      char Cell[64];
      std::snprintf(Cell, sizeof Cell, " %5.2f (%4.1f%% bent, by <= %.3f)", Step,
                    100.0 * Bent / Grid.Count, Away);
      Row += Cell;
      if (Step > Worst) {
        Worst = Step;
        WorstAt = ColorModelDisplayName(Model) + " at " + std::to_string(s);
      }
      EXPECT_LE(Step, 6.0f) << "at (" << StepAt[0] << ", " << StepAt[1] << ", " << StepAt[2]
                            << ") along " << StepAt[3];
      EXPECT_EQ(Folds, 0) << "one at (" << FoldAt[0] << ", " << FoldAt[1] << ", " << FoldAt[2]
                          << ") along " << FoldAt[3];
      EXPECT_GT(Compared, 200);
      EXPECT_LE(Diff, 1e-3f);
      EXPECT_LE(LStarDiff, 0.1f);
    }
    std::printf("%-9s %s\n", ColorModelDisplayName(Model).c_str(), Row.c_str());
  }
  std::printf("worst: %s, %.2f times the identity's step\n", WorstAt.c_str(), Worst);
  EXPECT_TRUE(Silent()) << ::testing::PrintToString(Messages());
}

// HSPe measures saturation against the nearer end of the cube, so halving
// it gives other colours than HSP wherever their own results differ (all
// four HSP models gave the same within 0.004 before). HSP3 and HSP Itten
// divide the hue differently but measure saturation as HSP does, and a
// saturation change keeps the hue: there the three agree.
TEST_F(ModelSaturationTest, TheHSPModelsDifferWhereTheirDefinitionsDo) {
  const int32_t Models[] = {cmHSP, cmHSPe, cmHSP3, cmHSPItten};
  T3DLut Out[4];
  for (int32_t I = 0; I < 4; ++I) Saturate(Out[I], Models[I], 0.5f);
  const auto Apart = [](const float A[3], const float B[3]) {
    return std::max({std::fabs(A[0] - B[0]), std::fabs(A[1] - B[1]), std::fabs(A[2] - B[2])});
  };
  int32_t Differing = 0, Told = 0;
  float Agreeing = 0;
  for (const TSample& S : Samples) {
    const int32_t k = S.Node[0];
    float In[3], Got[4][3], Want[4][3];
    Node(Lut, k, In);
    for (int32_t I = 0; I < 4; ++I) {
      Node(Out[I], k, Got[I]);
      Exact(Models[I], 0.5f, In, Want[I]);
    }
    Agreeing = std::max({Agreeing, Apart(Got[0], Got[2]), Apart(Got[0], Got[3])});
    if (Apart(Want[0], Want[1]) < 0.02f || SmallestLinear(In) > 0.3f) continue;
    ++Differing;
    if (Apart(Got[0], Got[1]) > 0.01f) ++Told;
  }
  EXPECT_GT(Differing, 100);
  EXPECT_EQ(Told, Differing);
  EXPECT_LT(Agreeing, 2e-3f);
}

// The reported pure red at 0.5 in HSPe keeps its lightness, and pure blue
// at 0.5 in LAB is a* and b* halved.
TEST_F(ModelSaturationTest, RedAndBlueAtHalfSaturation) {
  struct TCase {
    int32_t Model;
    float In[3];
  };
  for (const TCase& C : {TCase{cmHSPe, {1, 0, 0}}, TCase{cmLAB, {0, 0, 1}}}) {
    SCOPED_TRACE(ColorModelDisplayName(C.Model));
    T3DLut One;
    ASSERT_TRUE(One.SetSize(2));
    One.SetDefault();
    SetNode(One, 0, C.In[0], C.In[1], C.In[2]);
    TColorModelPreferences Settings;
    SetWorkingModel(Settings, C.Model);
    Unit.Saturation->SetValue(0.25f);
    Unit.Process(&One, &One, Settings);
    ProcessColorModelConversion(One, &One, lcsProfileRGB, &Settings);
    float Want[3];
    Exact(C.Model, 0.5f, C.In, Want);
    EXPECT_NEAR(One.R[0], Want[0], 1e-3f);
    EXPECT_NEAR(One.G[0], Want[1], 1e-3f);
    EXPECT_NEAR(One.B[0], Want[2], 1e-3f);
    if (C.Model == cmHSPe)
      EXPECT_NEAR(LStarOf(One.R[0], One.G[0], One.B[0]), LStarOf(1, 0, 0), 0.1f);
  }
}

// Pictures graded through LUTs that ffmpeg's lut3d applies.
class ModelSaturationFfmpegTest : public ModelSaturationTest {
 protected:
  struct TPicture {
    int32_t Width = 0, Height = 0;
    std::vector<unsigned char> Pixels;  // rgb24
  };
  kromel::testing::TTestTempDir Dir;

  void SetUp() override {
    ModelSaturationTest::SetUp();
    if (!testing::ProgramAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  }
  std::vector<unsigned char> Read(const std::string& File) {
    std::ifstream F(File, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(F), {});
  }
  // One of ImageMagick's built-in pictures at Width x Height.
  TPicture BuiltIn(const std::string& Name, int32_t Width, int32_t Height) {
    TPicture P{Width, Height, {}};
    const std::string Raw = Dir.File("built-in.rgb");
    const std::string Size = std::to_string(Width) + "x" + std::to_string(Height) + "!";
    EXPECT_EQ(testing::RunProgram({"convert", Name, "-resize", Size, "-depth", "8", "rgb:" + Raw},
                                  Dir.File("convert.txt")),
              0);
    P.Pixels = Read(Raw);
    EXPECT_EQ(P.Pixels.size(), size_t(Width * Height * 3)) << Name;
    return P;
  }
  // Picture through an N-point LUT of saturation s in Model, applied by
  // ffmpeg. Only the nodes around the picture's colours (all ffmpeg reads)
  // go through the unit: one small LUT of those nodes instead of all N^3.
  std::vector<unsigned char> Graded(const TPicture& Picture, int32_t Model, int32_t N, float s) {
    T3DLut Full;
    testing::MakeIdentity(Full, N);
    std::vector<int32_t> Used;
    std::vector<char> Marked(size_t(Full.Count), 0);
    const std::vector<unsigned char>& Px = Picture.Pixels;
    for (size_t i = 0; i + 2 < Px.size(); i += 3) {
      int32_t Cell[3];
      for (int32_t c = 0; c < 3; ++c) Cell[c] = std::min(Px[i + size_t(c)] * (N - 1) / 255, N - 2);
      for (int32_t Corner = 0; Corner < 8; ++Corner) {
        const int32_t k = Cell[0] + (Corner & 1) +
                          N * (Cell[1] + (Corner >> 1 & 1) + N * (Cell[2] + (Corner >> 2)));
        if (!Marked[size_t(k)]) Used.push_back(k);
        Marked[size_t(k)] = 1;
      }
    }
    int32_t M = 2;
    while (M * M * M < int32_t(Used.size())) ++M;
    T3DLut Some;
    testing::MakeIdentity(Some, M);
    for (size_t i = 0; i < Used.size(); ++i)
      SetNode(Some, int32_t(i), Full.R[Used[i]], Full.G[Used[i]], Full.B[Used[i]]);
    TColorModelPreferences Settings;
    SetWorkingModel(Settings, Model);
    Unit.Saturation->SetValue(s / 2);
    Unit.Process(&Some, &Some, Settings);
    ProcessColorModelConversion(Some, &Some, lcsProfileRGB, &Settings);
    for (size_t i = 0; i < Used.size(); ++i)
      SetNode(Full, Used[i], Some.R[i], Some.G[i], Some.B[i]);
    const std::string Cube = Dir.File("look.cube"), In = Dir.File("in.rgb"),
                      Out = Dir.File("out.rgb");
    EXPECT_TRUE(Save3dLutCube(Full, Cube, nullptr, "Kromel", ""));
    std::ofstream(In, std::ios::binary)
        .write(reinterpret_cast<const char*>(Px.data()), std::streamsize(Px.size()));
    const std::string Size = std::to_string(Picture.Width) + "x" + std::to_string(Picture.Height);
    EXPECT_EQ(testing::RunProgram({"ffmpeg", "-v", "error", "-nostdin", "-f", "rawvideo",
                                   "-pix_fmt", "rgb24", "-s", Size, "-i", In, "-vf",
                                   "lut3d=file=" + Cube + ":interp=tetrahedral", "-f",
                                   "rawvideo", "-pix_fmt", "rgb24", "-"},
                                  Out, false),
              0);
    std::vector<unsigned char> Result = Read(Out);
    EXPECT_EQ(Result.size(), Px.size());
    return Result;
  }
};

// Photographs graded through a coarse and a fine LUT: the difference per
// model. At 2 the models' own results differ by 7 (RGBW) to 106 (HSPe) code
// values between 17 and 65 points on the rose, being that curved near the
// surface of the cube; the narrow bend left up to 60. At 1.5 the preview's
// 25 points showed up to 49 (HSPne), 35 (HSPe) and 29 (HSPn) code values
// more or less than the exported 65, and 13 (MXY, MXYe) where a chroma path
// grazes a face.
TEST_F(ModelSaturationFfmpegTest, CoarseAndFineLutsGradePhotographsAlike) {
  if (!testing::ProgramAvailable("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  // Three photographs stacked into one picture: one ffmpeg run per LUT.
  TPicture Photo{80, 0, {}};
  for (const auto& [Name, Height] : {std::pair<const char*, int32_t>{"rose:", 52}, {"logo:", 60},
                                     {"wizard:", 96}}) {
    const TPicture P = BuiltIn(Name, 80, Height);
    Photo.Pixels.insert(Photo.Pixels.end(), P.Pixels.begin(), P.Pixels.end());
    Photo.Height += Height;
  }
  struct TCase {
    int32_t Coarse, Fine;
    float s;
    int32_t Most, MostLinear;  // code values; YUV, CMYK and RGBW
  };
  for (const TCase& C : {TCase{17, 65, 2.0f, 12, 6}, TCase{25, 65, 1.5f, 8, 8}}) {
    int32_t Worst = 0;
    std::string WorstAt;
    for (int32_t Model = 0; Model < ColorModelCount; ++Model) {
      int32_t Diff = 0;
      const std::vector<unsigned char> Coarse = Graded(Photo, Model, C.Coarse, C.s);
      const std::vector<unsigned char> Fine = Graded(Photo, Model, C.Fine, C.s);
      ASSERT_EQ(Coarse.size(), Fine.size());
      for (size_t i = 0; i < Fine.size(); ++i)
        Diff = std::max(Diff, std::abs(int32_t(Coarse[i]) - int32_t(Fine[i])));
      std::printf("%-9s at %.1f: %d and %d points differ by %d\n",
                  ColorModelDisplayName(Model).c_str(), C.s, C.Coarse, C.Fine, Diff);
      const bool Linear = Model == cmYUV || Model == cmCMYK || Model == cmRGBW;
      EXPECT_LE(Diff, Linear ? C.MostLinear : C.Most)
          << ColorModelDisplayName(Model) << " at " << C.s << ", " << C.Coarse << " points";
      if (Diff > Worst) {
        Worst = Diff;
        WorstAt = ColorModelDisplayName(Model);
      }
    }
    std::printf("%d against %d points at %.1f: at most %d code values (%s)\n", C.Coarse, C.Fine,
                C.s, Worst, WorstAt.c_str());
  }
  EXPECT_TRUE(Silent()) << ::testing::PrintToString(Messages());
}

// Smooth ramps on and just inside each face of the cube, near black and
// the reported pale yellows, graded at 1.5 through a 65-point LUT:
// neighbouring pixels stay within 6 code values. Before, the pale yellows
// stepped by 46 (HSPe, HSPne), 25 (HSPn), 21 (LABn) and 16 (SXYe).
TEST_F(ModelSaturationFfmpegTest, RampsNearTheFacesAndBlackStayUnbroken) {
  using TRGB = std::array<int32_t, 3>;
  std::vector<std::pair<TRGB, TRGB>> Ramps = {
      {{217, 247, 77}, {255, 255, 204}},  // pale yellows
      {{150, 200, 255}, {230, 240, 255}}, // a sky
      {{0, 0, 0}, {64, 32, 16}},   {{0, 0, 0}, {16, 32, 64}}, {{0, 0, 0}, {48, 8, 48}},
      {{20, 0, 0}, {0, 0, 40}},    {{8, 8, 8}, {0, 40, 0}},   {{0, 24, 24}, {24, 0, 0}},
  };
  for (int32_t Face = 0; Face < 3; ++Face)
    for (const int32_t Value : {0, 6, 249, 255}) {
      const int32_t u = (Face + 1) % 3, w = (Face + 2) % 3;
      for (const auto& [From, To] : std::vector<std::pair<std::array<int32_t, 2>, std::array<int32_t, 2>>>{
               {{0, 0}, {255, 255}}, {{0, 255}, {255, 0}}, {{40, 220}, {230, 90}}}) {
        TRGB A{}, B{};
        A[size_t(Face)] = B[size_t(Face)] = Value;
        A[size_t(u)] = From[0], A[size_t(w)] = From[1];
        B[size_t(u)] = To[0], B[size_t(w)] = To[1];
        Ramps.push_back({A, B});
      }
    }
  constexpr int32_t Width = 256;
  TPicture Picture{Width, int32_t(Ramps.size()), {}};
  for (const auto& [A, B] : Ramps)
    for (int32_t i = 0; i < Width; ++i)
      for (int32_t c = 0; c < 3; ++c)
        Picture.Pixels.push_back(
            (unsigned char)(std::nearbyint(A[size_t(c)] + (B[size_t(c)] - A[size_t(c)]) * i / 255.0)));
  int32_t Worst = 0;
  std::string WorstAt;
  for (int32_t Model = 0; Model < ColorModelCount; ++Model) {
    const std::vector<unsigned char> Out = Graded(Picture, Model, 65, 1.5f);
    ASSERT_EQ(Out.size(), Picture.Pixels.size());
    int32_t Step = 0;
    size_t Row = 0;
    for (size_t y = 0; y < Ramps.size(); ++y)
      for (size_t x = 0; x + 1 < Width; ++x)
        for (size_t c = 0; c < 3; ++c) {
          const size_t i = (y * Width + x) * 3 + c;
          const int32_t d = std::abs(int32_t(Out[i + 3]) - int32_t(Out[i]));
          if (d > Step) Step = d, Row = y;
        }
    std::printf("%-9s ramps at 1.5: neighbours differ by at most %d (ramp %zu)\n",
                ColorModelDisplayName(Model).c_str(), Step, Row);
    EXPECT_LE(Step, 6) << ColorModelDisplayName(Model) << ", ramp " << Row;
    if (Step > Worst) Worst = Step, WorstAt = ColorModelDisplayName(Model);
  }
  std::printf("ramps at 1.5 through 65 points: at most %d code values (%s)\n", Worst,
              WorstAt.c_str());
  EXPECT_TRUE(Silent()) << ::testing::PrintToString(Messages());
}

}  // namespace
}  // namespace kromel
