// The all-units LUT against values stored from the straightforward
// calculation: faster node walks must keep every node within 1e-6.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/engine_test_support.h"
#include "engine/kromel_preset.h"
#include "engine/lut_pipeline.h"
#include "support/all_units_preset.h"

namespace kromel {
namespace {

// One expected LUT node. Index is the flat position in the R, G and B planes, and R, G, B are the
// values expected there. A 17-level LUT has 17^3 = 4913 nodes (0..4912). The tables take every
// 97th one, so their last index is 4850.
struct TStoredNode {
  int32_t Index;
  float R, G, B;
};

// Every unit on at its defaults, the mask blending into stage 4.
void AllUnitsOn(TKromelPreset& P) { testing::SwitchEverythingOn(P); }

// The same with grids, curves and the master saturation moved.
void AllUnitsMoved(TKromelPreset& P) {
  // The moved case is built on top of AllUnitsOn, so it differs from the defaults case only by the
  // edits that follow.
  AllUnitsOn(P);
  // Each edit changes one dot, curve point or value in a different unit, so MovedNodes checks
  // several units away from their defaults in the same run.
  P.ABGrid->Highlights->Grid.Dots[4][4].X += 120;
  P.ABGrid->Highlights->Grid.Dots[4][4].Z = 30;
  P.CLGrid->AL->Grid.Dots[2][2].Y += 60;
  P.RGBCurves->Red->Curve.AddDot(8000, 11000, 100);
  P.ModelCurves->LuminanceCurveEnabled->SetValue(1);
  P.ModelCurves->Luminance->Curve.AddDot(8192, 9000, 100);
  P.Curves2D->RBEnabled->SetValue(1);
  P.Curves2D->RB->Grid.Dots[2][2].X += 40;
  P.Master->Saturation->SetValue(0.7f);
}

// Every 97th node of the 17-level LUTs.
const TStoredNode NeutralNodes[] = {
    {0, 0.0f, 0.0f, 0.0f},
    {97, 0.939422548f, 0.435544908f, 0.00157700421f},
    {194, 0.602405906f, 0.89652288f, 0.0f},
    {291, 0.185211897f, 0.0f, 0.101471715f},
    {388, 0.986387849f, 0.435544908f, 0.101471715f},
    {485, 0.768408418f, 0.89652288f, 0.102245152f},
    {582, 0.352192283f, 0.0f, 0.185211897f},
    {679, 0.999938965f, 0.435544908f, 0.185211897f},
    {776, 0.89652288f, 0.89652288f, 0.185211897f},
    {873, 0.518969119f, 0.0f, 0.268749028f},
    {970, 0.101471715f, 0.518969119f, 0.268749028f},
    {1067, 0.968922794f, 0.89652288f, 0.268749028f},
    {1164, 0.685801804f, 0.0f, 0.352192283f},
    {1261, 0.268749028f, 0.518969119f, 0.352192283f},
    {1358, 0.994830132f, 0.89652288f, 0.352192283f},
    {1455, 0.839619517f, 0.0f, 0.435544908f},
    {1552, 0.435544908f, 0.518969119f, 0.435544908f},
    {1649, 0.0f, 0.939422548f, 0.435544908f},
    {1746, 0.939422548f, 0.00157700421f, 0.518969119f},
    {1843, 0.602405906f, 0.518969119f, 0.518969119f},
    {1940, 0.185211897f, 0.939422548f, 0.518969119f},
    {2037, 0.986387849f, 0.0f, 0.602405906f},
    {2134, 0.768408418f, 0.518969119f, 0.602405906f},
    {2231, 0.352192283f, 0.939422548f, 0.602405906f},
    {2328, 0.999938965f, 0.00315400842f, 0.685801804f},
    {2425, 0.89652288f, 0.518969119f, 0.685801804f},
    {2522, 0.518969119f, 0.939422548f, 0.685801804f},
    {2619, 0.101471715f, 0.102245152f, 0.768408418f},
    {2716, 0.968922794f, 0.518969119f, 0.768408418f},
    {2813, 0.685801804f, 0.939422548f, 0.768408418f},
    {2910, 0.268749028f, 0.102245152f, 0.839619517f},
    {3007, 0.994830132f, 0.518969119f, 0.839619517f},
    {3104, 0.839619517f, 0.939422548f, 0.839619517f},
    {3201, 0.435544908f, 0.102245152f, 0.89652288f},
    {3298, 0.0f, 0.602405906f, 0.89652288f},
    {3395, 0.939422548f, 0.939422548f, 0.89652288f},
    {3492, 0.602405906f, 0.102245152f, 0.939422548f},
    {3589, 0.185211897f, 0.602405906f, 0.939422548f},
    {3686, 0.986387849f, 0.939422548f, 0.939422548f},
    {3783, 0.768408418f, 0.102245152f, 0.968922794f},
    {3880, 0.352192283f, 0.602405906f, 0.968922794f},
    {3977, 0.999938965f, 0.939422548f, 0.968922794f},
    {4074, 0.89652288f, 0.102245152f, 0.986387849f},
    {4171, 0.518969119f, 0.602405906f, 0.986387849f},
    {4268, 0.101471715f, 0.968922794f, 0.986387849f},
    {4365, 0.968922794f, 0.102245152f, 0.994830132f},
    {4462, 0.685801804f, 0.602405906f, 0.994830132f},
    {4559, 0.268749028f, 0.968922794f, 0.994830132f},
    {4656, 0.994830132f, 0.102245152f, 0.999938965f},
    {4753, 0.839619517f, 0.602405906f, 0.999938965f},
    {4850, 0.435544908f, 0.968922794f, 0.999938965f},
};

// Uses the same indices, in the same order, as NeutralNodes, so LargestDifference can check either
// table. These are the values expected after AllUnitsMoved.
const TStoredNode MovedNodes[] = {
    {0, 0.0f, 0.0f, 0.0f},
    {97, 0.425476313f, 0.229943007f, 0.0f},
    {194, 0.267361283f, 0.647453547f, 0.00946289022f},
    {291, 0.0386401378f, 0.0f, 0.0283886716f},
    {388, 0.609264731f, 0.234421343f, 0.000788574223f},
    {485, 0.396593153f, 0.664424419f, 0.0731370449f},
    {582, 0.0895995647f, 0.0f, 0.077645801f},
    {679, 0.805695117f, 0.253695667f, 0.0819495916f},
    {776, 0.567162633f, 0.68659699f, 0.129665524f},
    {873, 0.146164715f, 0.0f, 0.126865894f},
    {970, 0.0f, 0.250524759f, 0.110790521f},
    {1067, 0.763553083f, 0.713091135f, 0.196960181f},
    {1164, 0.200901136f, 0.0f, 0.16984728f},
    {1261, 0.0516862981f, 0.251738131f, 0.16365388f},
    {1358, 0.911106944f, 0.743300736f, 0.271417111f},
    {1455, 0.276491493f, 0.0f, 0.224848628f},
    {1552, 0.161698058f, 0.292753637f, 0.276491493f},
    {1649, 0.0f, 0.734673202f, 0.304405868f},
    {1746, 0.387034953f, 0.0f, 0.276491493f},
    {1843, 0.270722866f, 0.323443919f, 0.379044503f},
    {1940, 0.061055731f, 0.73860383f, 0.373127192f},
    {2037, 0.545153141f, 0.0f, 0.333838344f},
    {2134, 0.266371548f, 0.272385567f, 0.359649241f},
    {2231, 0.151787803f, 0.745674253f, 0.441173583f},
    {2328, 0.74776268f, 0.0f, 0.414071113f},
    {2425, 0.39403072f, 0.282916695f, 0.425556988f},
    {2522, 0.256081313f, 0.756506443f, 0.511065245f},
    {2619, 0.0f, 0.0228686519f, 0.404418856f},
    {2716, 0.566206276f, 0.297777951f, 0.477411032f},
    {2813, 0.385124803f, 0.771536112f, 0.586789548f},
    {2910, 0.0291772466f, 0.0189257804f, 0.445696056f},
    {3007, 0.767672181f, 0.321747899f, 0.558709085f},
    {3104, 0.666483819f, 0.829286993f, 0.739721835f},
    {3201, 0.0925903097f, 0.015771484f, 0.482755125f},
    {3298, 0.0f, 0.318323433f, 0.514450729f},
    {3395, 0.914799571f, 0.85665369f, 0.901418507f},
    {3492, 0.159966201f, 0.0118286135f, 0.52956301f},
    {3589, 0.0f, 0.3225407f, 0.572469592f},
    {3686, 0.957460761f, 0.851465166f, 0.877707958f},
    {3783, 0.244040802f, 0.007885742f, 0.59123385f},
    {3880, 0.0549341664f, 0.329132289f, 0.63326627f},
    {3977, 0.996450067f, 0.856357396f, 0.912077427f},
    {4074, 0.357259303f, 0.00473144511f, 0.667396486f},
    {4171, 0.146437481f, 0.338785976f, 0.701547503f},
    {4268, 0.0913190395f, 0.860428154f, 0.902771473f},
    {4365, 0.516101301f, 0.0f, 0.759404719f},
    {4462, 0.24991554f, 0.349560022f, 0.788655877f},
    {4559, 0.151787803f, 0.866552055f, 0.940580845f},
    {4656, 0.726565301f, 0.0f, 0.85526973f},
    {4753, 0.379137516f, 0.370555818f, 0.858395934f},
    {4850, 0.22842814f, 0.875472546f, 0.969524324f},
};

// The largest difference from the stored nodes, relative to the value or 1.
template <size_t N>
double LargestDifference(const T3DLut& Lut, const TStoredNode (&Stored)[N]) {
  // Starting at 0 means a table with no entries passes. A NaN anywhere pushes the result to 1e30,
  // which fails any tolerance.
  double Worst = 0;
  for (const TStoredNode& S : Stored) {
    // S.Index is used directly on the planes, so every stored index must be below Lut.Count. The
    // test asserts the 17^3 count before checking.
    const float Got[3] = {Lut.R[S.Index], Lut.G[S.Index], Lut.B[S.Index]};
    const float Want[3] = {S.R, S.G, S.B};
    for (int Ch = 0; Ch < 3; ++Ch) {
      // The difference is absolute for expected values within ±1 and relative above that. Want 0.5
      // and Got 0.5000004 gives 4e-7. Want 2.0 and Got 2.000002 gives 2e-6 / 2 = 1e-6.
      const double D = std::fabs(double(Got[Ch]) - Want[Ch]) /
                       std::max(1.0, std::fabs(double(Want[Ch])));
      // The explicit NaN test is needed because std::max(Worst, NaN) compares false and returns
      // Worst, so a NaN channel would otherwise be dropped without a trace.
      Worst = std::isnan(D) ? 1e30 : std::max(Worst, D);
    }
  }
  return Worst;
}

using LutReferenceTest = testing::EngineTest;

// Each preset is computed twice: once in full, then again after invalidating from stage 3. Both
// results must stay within 1e-6 of the same stored table.
TEST_F(LutReferenceTest, FullAndIncrementalRunsKeepTheStoredNodes) {
  // Moved selects which stored table the case is checked against. Setup prepares the preset.
  struct TCase {
    const char* Name;
    void (*Setup)(TKromelPreset&);
    bool Moved;
  };
  // The two cases run in order through the same body. SCOPED_TRACE below tags every failure with
  // the case name.
  for (const TCase& C : {TCase{"defaults", AllUnitsOn, false}, TCase{"moved", AllUnitsMoved, true}}) {
    SCOPED_TRACE(C.Name);
    // A fresh preset for each case keeps the moved edits from reaching the defaults case.
    TKromelPreset Preset;
    C.Setup(Preset);
    TLutPipeline Pipeline(Preset);
    // The stored indices assume 17 levels, so the size is set before the first CalcLut.
    Pipeline.SetLutSize(17);
    ASSERT_TRUE(Pipeline.CalcLut());
    // This is an ASSERT rather than an EXPECT, so Check never reads past a LUT of another size.
    ASSERT_EQ(Pipeline.MainLut.Count, 17 * 17 * 17);
    // The lambda reads Pipeline.MainLut at call time, so its second call sees the recomputed LUT.
    auto Check = [&] {
      return C.Moved ? LargestDifference(Pipeline.MainLut, MovedNodes)
                     : LargestDifference(Pipeline.MainLut, NeutralNodes);
    };
    EXPECT_LE(Check(), 1e-6) << "full run";
    // Stage 3 is marked invalid so the second CalcLut takes the partial path named in the test.
    // Its output must still match the nodes the full run matched.
    Pipeline.InvalidateLutStages(3);
    ASSERT_TRUE(Pipeline.CalcLut());
    EXPECT_LE(Check(), 1e-6) << "from stage 3";
  }
}

}  // namespace
}  // namespace kromel
