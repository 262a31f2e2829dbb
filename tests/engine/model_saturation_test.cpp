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
// The model's exact result counts as inside the cube this far from its faces.
constexpr float InsideBy = 0.15f;
// A channel falling by less than this along its own axis is not a fold.
constexpr float FoldTolerance = 0.005f;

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

// For every model and saturation: where the model's exact result lies
// inside the cube, the unit gives it (the HSP models keep their lightness);
// no channel falls along its own axis where the exact one rises; and the
// steps between neighbours stay under caps (printed per model). Before, saturation scaled chroma in encoded RGB for every
// model (HSPe red at 0.5 lost 5.9 L*, LAB blue came out (0.187, 0.163,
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
        if (RoomOf(Want) >= InsideBy && !(Extended(Model) && SmallestLinear(In) > 0.3f)) {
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
      EXPECT_GT(Compared, 50);
      EXPECT_LE(Diff, 1e-3f);
      EXPECT_LE(LStarDiff, 0.1f);
      EXPECT_EQ(Folds, 0);
      // The exact models are steeper than twice the identity themselves (HSPn
      // at 2 doubles the saturation of dark blue-greys at their luminance,
      // HSPe and HSPne call every colour with a channel at 1 saturated);
      // these caps keep the bend near the surface from tearing.
      EXPECT_LE(SaturationStep, s < 1 ? 3.5f : s < 1.2f ? 7.0f : s < 1.7f ? 26.0f : 29.0f);
    }
    std::printf("%-9s largest neighbour step %.2f x the identity's\n",
                ColorModelDisplayName(Model).c_str(), ModelStep);
  }
  std::printf("worst: %s, %.2f x the identity's step (the exact model's own there: %.2f)\n",
              WorstAt.c_str(), WorstStep, WorstOwnStep);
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

// A photograph graded at saturation 2 through a 17-point and a 65-point LUT
// (applied by ffmpeg's lut3d): the difference per model. The models' own
// results differ by 7 (RGBW) to 106 (HSPe) code values on this photograph,
// being that curved near the surface of the cube; the bend keeps it lower.
TEST_F(ModelSaturationTest, CoarseAndFineLutsGradeAPhotographAlike) {
  using kromel::testing::ProgramAvailable;
  using kromel::testing::RunProgram;
  if (!ProgramAvailable("ffmpeg") || !ProgramAvailable("convert"))
    GTEST_SKIP() << "ffmpeg or ImageMagick is not installed";
  kromel::testing::TTestTempDir Dir;
  const std::string Photo = Dir.File("rose.png");
  // ImageMagick's built-in photograph of a rose, 70 x 46.
  ASSERT_EQ(RunProgram({"convert", "rose:", Photo}, Dir.File("convert.txt")), 0);
  auto Run = [&](const std::string& Filter) {
    const std::string Raw = Dir.File("out.raw");
    std::vector<std::string> Args = {"ffmpeg", "-v", "error", "-nostdin", "-i", Photo};
    if (!Filter.empty()) Args.insert(Args.end(), {"-vf", Filter});
    Args.insert(Args.end(), {"-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    EXPECT_EQ(RunProgram(Args, Raw, false), 0);
    std::ifstream F(Raw, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(F), {});
  };
  const std::vector<unsigned char> Pixels = Run("");
  ASSERT_EQ(Pixels.size(), size_t(70 * 46 * 3));
  // A LUT of N levels in which only the nodes around the photograph's
  // colours go through the unit (those are all ffmpeg reads): one small
  // LUT of those nodes instead of all 65^3.
  auto Look = [&](int32_t Model, int32_t N, const std::string& Cube) {
    T3DLut Full;
    testing::MakeIdentity(Full, N);
    std::vector<int32_t> Used;
    std::vector<char> Marked(size_t(Full.Count), 0);
    for (size_t i = 0; i < Pixels.size(); i += 3) {
      int32_t Cell[3];
      for (int32_t c = 0; c < 3; ++c) Cell[c] = std::min(Pixels[i + size_t(c)] * (N - 1) / 255, N - 2);
      for (int32_t Corner = 0; Corner < 8; ++Corner) {
        const int32_t k = Cell[0] + (Corner & 1) + N * (Cell[1] + (Corner >> 1 & 1) +
                                                         N * (Cell[2] + (Corner >> 2)));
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
    Unit.Saturation->SetValue(1);
    Unit.Process(&Some, &Some, Settings);
    ProcessColorModelConversion(Some, &Some, lcsProfileRGB, &Settings);
    for (size_t i = 0; i < Used.size(); ++i)
      SetNode(Full, Used[i], Some.R[i], Some.G[i], Some.B[i]);
    EXPECT_TRUE(Save3dLutCube(Full, Cube, nullptr, "Kromel", ""));
    return Run("lut3d=file=" + Cube + ":interp=tetrahedral");
  };
  int32_t Worst = 0;
  for (int32_t Model = 0; Model < ColorModelCount; ++Model) {
    std::vector<unsigned char> Pictures[2] = {Look(Model, 17, Dir.File("look17.cube")),
                                              Look(Model, 65, Dir.File("look65.cube"))};
    ASSERT_EQ(Pictures[0].size(), size_t(70 * 46 * 3));
    ASSERT_EQ(Pictures[1].size(), Pictures[0].size());
    int32_t Diff = 0;
    for (size_t i = 0; i < Pictures[0].size(); ++i)
      Diff = std::max(Diff, std::abs(int32_t(Pictures[0][i]) - int32_t(Pictures[1][i])));
    std::printf("%-9s 17 and 65 points differ by %d\n", ColorModelDisplayName(Model).c_str(), Diff);
    const bool Linear = Model == cmYUV || Model == cmCMYK || Model == cmRGBW;
    EXPECT_LE(Diff, Linear ? 6 : 60) << ColorModelDisplayName(Model);
    Worst = std::max(Worst, Diff);
  }
  std::printf("17 against 65 points at saturation 2: at most %d code values\n", Worst);
  EXPECT_TRUE(Silent()) << ::testing::PrintToString(Messages());
}

}  // namespace
}  // namespace kromel
