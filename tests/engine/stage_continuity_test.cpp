// The grading stages a user moves strongly (the A/B and C/L grids, the
// lightness and chroma curves, the RGB curves, the channel mixer), each run
// through the whole preset calculation in the default working model: the
// largest step between neighbouring nodes at 25 and 65 points, and the
// difference between the 25- and the 65-point LUT on photographs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine_test_support.h"
#include "lut/lut_file_cube.h"
#include "support/temp_dir.h"

namespace kromel {
namespace {

using testing::MakeIdentity;
using testing::LargestStep;
using testing::LightnessCurve;
using testing::MaxDifference;
using testing::ScaleGrid;
using testing::SetDots;

// Every dot of a chroma-against-lightness grid: chroma scaled by Factor.
void ScaleChroma(T2DEnvelopeDots& Grid, float Factor) {
  for (auto& Column : Grid.Dots)
    for (TDotPoint& D : Column) D.X = int32_t(std::nearbyint(D.X * Factor));
}

// A stage at a strong setting and the figures measured in the default
// working model (HSPe), each bound a little above what was measured.
// Steps are times the identity's own (1/24 and 1/64). The RGB curves stay
// within their own slopes (3 in the master's middle, under 2 in the
// channels'). The grids and the chroma curve hand over near the cube's
// surface as saturation does, and a lift keeps a colour's chroma within
// the room it has, so they stay within 7 times the identity's step and 10
// code values between 25 and 65 points; the steep S stepped by 24 and 42
// and the C/L row by 7.8 and 13 while lifts kept lightness exactly. Still
// above: the mixer, whose results outside the cube go through the model
// and back; its bound keeps it from growing.
struct TStage {
  const char* Name;
  const char* Amount;
  std::function<void(TKromelPreset&)> Set;
  float MostStep25, MostStep65;  // times the identity's step
  int32_t MostApart;             // code values, 25 against 65 points
};

const std::vector<TStage>& Stages() {
  static const std::vector<TStage> List = {
      {"A/B grid", "every dot x1.5",
       [](TKromelPreset& P) {
         P.ABGrid->Enabled->SetValue(1);
         ScaleGrid(P.ABGrid->Highlights->Grid, 1.5f);
       },
       3.2f, 4.0f, 6},
      {"A/B grid", "every dot x2",
       [](TKromelPreset& P) {
         P.ABGrid->Enabled->SetValue(1);
         ScaleGrid(P.ABGrid->Highlights->Grid, 2);
       },
       4.0f, 5.0f, 8},
      {"A/B grid", "centre +400 in a",
       [](TKromelPreset& P) {
         P.ABGrid->Enabled->SetValue(1);
         P.ABGrid->Highlights->Grid.Dots[4][4].X += 400;
       },
       4.7f, 7.5f, 9},
      {"C/L grids", "chroma x1.5 on both",
       [](TKromelPreset& P) {
         P.CLGrid->Enabled->SetValue(1);
         ScaleChroma(P.CLGrid->AL->Grid, 1.5f);
         ScaleChroma(P.CLGrid->BL->Grid, 1.5f);
       },
       3.2f, 4.0f, 6},
      {"C/L grids", "middle row +150 lightness",
       [](TKromelPreset& P) {
         P.CLGrid->Enabled->SetValue(1);
         for (auto& Column : P.CLGrid->AL->Grid.Dots) Column[4].Y += 150;
       },
       2.5f, 2.5f, 6},
      {"luminance curve", "steep S (slope 3)",
       LightnessCurve({{0, 0}, {5461, 4000}, {8192, 16384}, {10923, 28767}, {16384, 32767}}),
       5.2f, 6.8f, 10},
      {"luminance curve", "lift (1.2 at the middle)",
       LightnessCurve({{0, 0}, {8192, 19661}, {16384, 32767}}), 2.4f, 3.1f, 6},
      {"lightness by chroma", "a lift at every chroma",
       [](TKromelPreset& P) {
         P.CurvesEnabled->SetValue(1);
         P.ModelCurves->LumaSatCurveEnabled->SetValue(1);
         SetDots(P.ModelCurves->LumaSat->Curve, {{0, 20000}, {16384, 20000}});
       },
       2.4f, 3.0f, 6},
      {"luminance curve", "gently down (0.8 at the middle)",
       LightnessCurve({{0, 0}, {8192, 13107}, {16384, 32767}}), 2.4f, 2.8f, 6},
      {"saturation curve", "chroma x2",
       [](TKromelPreset& P) {
         P.CurvesEnabled->SetValue(1);
         P.ModelCurves->SaturationCurveEnabled->SetValue(1);
         SetDots(P.ModelCurves->Saturation->Curve, {{0, 0}, {8192, 32767}, {16384, 32767}});
       },
       3.6f, 5.2f, 9},
      {"RGB master curve", "steep S (slope 3)",
       [](TKromelPreset& P) {
         P.CurvesEnabled->SetValue(1);
         P.RGBCurves->MasterEnabled->SetValue(1);
         SetDots(P.RGBCurves->Master->Curve,
                 {{0, 0}, {5461, 4000}, {8192, 16384}, {10923, 28767}, {16384, 32767}});
       },
       2.5f, 2.5f, 3},
      {"RGB channel curves", "red up, blue down",
       [](TKromelPreset& P) {
         P.CurvesEnabled->SetValue(1);
         P.RGBCurves->RGBEnabled->SetValue(1);
         SetDots(P.RGBCurves->Red->Curve, {{0, 0}, {6000, 20000}, {16384, 32767}});
         SetDots(P.RGBCurves->Blue->Curve, {{0, 0}, {10000, 10000}, {16384, 32767}});
       },
       2.3f, 2.3f, 2},
      {"channel mixer", "1.6 on the diagonal, -0.3 off it",
       [](TKromelPreset& P) {
         P.ChannelMixer->Enabled->SetValue(1);
         TChannelMixerParams M;
         for (int32_t I = 0; I < 9; ++I) M.Matrix[I] = I % 4 == 0 ? 1.6 : -0.3;
         P.ChannelMixer->SetMatrix(M);
       },
       7.5f, 13.1f, 18},
  };
  return List;
}

class StageContinuityTest : public testing::EngineTest {
 protected:
  kromel::testing::TTestTempDir Dir;

  // The stage's grade as an N-point LUT through the whole calculation.
  void Graded(const TStage& S, int32_t N, T3DLut& Out) {
    TKromelPreset Preset;
    TLutPipeline Pipeline(Preset);
    Preset.LogDecoder->MaxColor->SetValue(MaxColorWhite);  // as the window starts it
    S.Set(Preset);
    Pipeline.SetLutSize(N);
    ASSERT_TRUE(Pipeline.CalcLut());
    ASSERT_EQ(Pipeline.MainLut.Size, N);
    ASSERT_TRUE(Out.CopyFrom(Pipeline.MainLut));
  }
  std::vector<unsigned char> Read(const std::string& File) {
    std::ifstream F(File, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(F), {});
  }
  // Three of ImageMagick's built-in photographs stacked, 80 wide, rgb24.
  std::vector<unsigned char> Photographs(int32_t& Height) {
    std::vector<unsigned char> Px;
    Height = 0;
    for (const auto& [Name, H] : {std::pair<const char*, int32_t>{"rose:", 52}, {"logo:", 60},
                                  {"wizard:", 96}}) {
      const std::string Raw = Dir.File("built-in.rgb");
      EXPECT_EQ(testing::RunProgram({"convert", Name, "-resize", "80x" + std::to_string(H) + "!",
                                     "-depth", "8", "rgb:" + Raw},
                                    Dir.File("convert.txt")),
                0);
      const std::vector<unsigned char> P = Read(Raw);
      EXPECT_EQ(P.size(), size_t(80 * H * 3)) << Name;
      Px.insert(Px.end(), P.begin(), P.end());
      Height += H;
    }
    return Px;
  }
  // The picture through the LUT as ffmpeg's lut3d applies a CUBE file.
  std::vector<unsigned char> Applied(const T3DLut& L, const std::vector<unsigned char>& Px,
                                     int32_t Width, int32_t Height) {
    const std::string Cube = Dir.File("look.cube"), In = Dir.File("in.rgb"),
                      Out = Dir.File("out.rgb");
    EXPECT_TRUE(Save3dLutCube(L, Cube, nullptr, "Kromel", ""));
    std::ofstream(In, std::ios::binary)
        .write(reinterpret_cast<const char*>(Px.data()), std::streamsize(Px.size()));
    EXPECT_EQ(testing::RunProgram({"ffmpeg", "-v", "error", "-nostdin", "-f", "rawvideo",
                                   "-pix_fmt", "rgb24", "-s",
                                   std::to_string(Width) + "x" + std::to_string(Height), "-i", In,
                                   "-vf", "lut3d=file=" + Cube + ":interp=tetrahedral", "-f",
                                   "rawvideo", "-pix_fmt", "rgb24", "-"},
                                  Out, false),
              0);
    return Read(Out);
  }
};

// Each stage acts (its 65-point LUT is clearly off the identity); its
// largest neighbour steps at 25 and 65 points and the largest difference
// between the two LUTs on three photographs applied by ffmpeg's lut3d
// (printed as a table) stay within the stage's bounds.
TEST_F(StageContinuityTest, StrongStagesStayWithinTheirMeasuredSteps) {
  const bool Ffmpeg = testing::ProgramAvailable("ffmpeg") && testing::ProgramAvailable("convert");
  int32_t Height = 0;
  const std::vector<unsigned char> Photo =
      Ffmpeg ? Photographs(Height) : std::vector<unsigned char>{};
  std::printf("%-20s %-34s %8s %8s %8s %6s\n", "stage", "amount", "25-pt", "65-pt", "25v65",
              "moved");
  for (const TStage& S : Stages()) {
    SCOPED_TRACE(std::string(S.Name) + ", " + S.Amount);
    T3DLut Coarse, Fine, Identity;
    Graded(S, 25, Coarse);
    Graded(S, 65, Fine);
    MakeIdentity(Identity, 65);
    // The stage acts: the grade is clearly not the identity.
    const float Moved = MaxDifference(Fine, Identity);
    EXPECT_GT(Moved, 0.1f);
    const float Step25 = LargestStep(Coarse), Step65 = LargestStep(Fine);
    int32_t Apart = -1;
    if (Ffmpeg) {
      const std::vector<unsigned char> A = Applied(Coarse, Photo, 80, Height);
      const std::vector<unsigned char> B = Applied(Fine, Photo, 80, Height);
      ASSERT_EQ(A.size(), Photo.size());
      ASSERT_EQ(B.size(), Photo.size());
      Apart = 0;
      for (size_t i = 0; i < A.size(); ++i)
        Apart = std::max(Apart, std::abs(int32_t(A[i]) - int32_t(B[i])));
    }
    std::printf("%-20s %-34s %8.2f %8.2f %8d %6.3f\n", S.Name, S.Amount, Step25, Step65, Apart,
                Moved);
    EXPECT_LE(Step25, S.MostStep25);
    EXPECT_LE(Step65, S.MostStep65);
    EXPECT_LE(Apart, S.MostApart);
  }
  EXPECT_TRUE(Silent()) << ::testing::PrintToString(Messages())
                        << ::testing::PrintToString(Errors());
}

}  // namespace
}  // namespace kromel
