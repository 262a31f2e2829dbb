// The LUT smoothing dialog's model on the preset's external LUT: the
// method's amount by iterations, the live result, and OK as one step or
// Cancel as nothing.
#include <cmath>
#include <functional>

#include "engine/kromel_preset.h"
#include "lut/lut_test_support.h"
#include "lut/lut_smooth.h"
#include "session/lut_smoothing_model.h"
#include "session/session_root.h"
#include "session_test_support.h"

namespace kromel {
namespace {

using session_test::MaxLutDifference;
using session_test::SessionTest;

class LutSmoothingModel : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    session_test::BuildTestRoot(Root, File("settings.xml"));
  }
  void TearDown() override {
    Root.Close();
    SessionTest::TearDown();
  }
  const T3DLut& Ext() { return *Root.Session->Preset().ExternalLUT->ExternalLUT; }
  // A 9-node noisy LUT, as a loaded external LUT.
  void LoadNoisyLut() {
    // Kept as the current step of a preset just loaded.
    Root.Presets->Apply("Load External LUT", TSessionPresets::NoInvalidation, [](TKromelPreset& P) {
      test::MakeNoisyIdentity(*P.ExternalLUT->ExternalLUT, 9, 0.04f);
      return true;
    });
    ASSERT_TRUE(Original.CopyFrom(Ext()));
    Root.Session->PresetUnmodified = true;
  }
  // Original with Pass run n times.
  float DifferenceFrom(int32_t n, const std::function<void(T3DLut&)>& Pass) {
    T3DLut Expected;
    EXPECT_TRUE(Expected.CopyFrom(Original));
    for (int32_t k = 0; k < n; ++k) Pass(Expected);
    return MaxLutDifference(Ext(), Expected);
  }
  int32_t Steps() { return Root.Presets->CurrentUndoList().Count(); }

  TSessionRoot Root;
  T3DLut Original;
};

TEST_F(LutSmoothingModel, AnEmptyLutIsRefused) {
  TLutSmoothingModel M(*Root.Presets);
  EXPECT_FALSE(M.Begin());
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0],
            "You can not smooth External LUT because it is empty. Please first load the External LUT "
            "from the file or compile your adjustments to the External LUT.");
  EXPECT_FALSE(M.Active());
}

// Each method's pass, its amount and how often it runs.
TEST_F(LutSmoothingModel, IterationsGiveTheMethodsAmountAndCount) {
  LoadNoisyLut();
  TLutSmoothingModel M(*Root.Presets);
  ASSERT_TRUE(M.Begin());
  // Shown at once: "Smooth All", one iteration of amount 0.
  EXPECT_EQ(M.Runs(), 1);
  EXPECT_EQ(DifferenceFrom(1, [](T3DLut& L) { Smooth(L, 0); }), 0.0f);
  EXPECT_GT(MaxLutDifference(Ext(), Original), 1e-3f);
  const struct {
    int32_t Method, Iterations;
    std::function<void(T3DLut&)> Pass;
  } Cases[] = {
      {0, 20, [](T3DLut& L) { Smooth(L, 1.9f); }},
      {5, 1, [](T3DLut& L) { SmoothNeutralToSaturated(L, 0.3f); }},
      {5, 20, [](T3DLut& L) { SmoothNeutralToSaturated(L, 0.3f); }},
      {6, 1, [](T3DLut& L) { SmoothHueLumSXY(L, 0.3f); }},
      {6, 8, [](T3DLut& L) { SmoothHueLumSXY(L, 0.7f); }},
      {7, 1, [](T3DLut& L) { SmoothHueLumHSL(L, 0.3f); }},
      {7, 3, [](T3DLut& L) { SmoothHueLumHSL(L, 0.3f); }},
  };
  for (const auto& C : Cases) {
    M.Method = C.Method;
    M.Iterations = C.Iterations;
    M.Run();
    EXPECT_LE(DifferenceFrom(C.Iterations, C.Pass), 1e-6f) << C.Method << " x" << C.Iterations;
  }
  // "Neutral to Saturated" at 20 is not 20 passes of a larger amount.
  M.Method = 0;
  M.Iterations = 20;
  M.Run();
  T3DLut AllSmoothed;
  ASSERT_TRUE(AllSmoothed.CopyFrom(Ext()));
  EXPECT_GT(DifferenceFrom(20, [](T3DLut& L) { Smooth(L, 0); }), 1e-4f);
  // "Show effect" off shows the source without a new run, on the result.
  const int32_t Runs = M.Runs();
  M.SetShowEffect(false);
  EXPECT_EQ(MaxLutDifference(Ext(), Original), 0.0f);
  M.SetShowEffect(true);
  EXPECT_EQ(MaxLutDifference(Ext(), AllSmoothed), 0.0f);
  EXPECT_EQ(M.Runs(), Runs);
  // The mask shown as grey: with no protection every weight is 1.
  M.Run(true);
  EXPECT_EQ(Ext().R[5], 1.0f);
  M.Finish(false);
}

TEST_F(LutSmoothingModel, CancelLeavesTheLutAndOkIsOneStep) {
  LoadNoisyLut();
  ASSERT_TRUE(Root.Session->PresetUnmodified);
  const int32_t Before = Steps();
  {
    TLutSmoothingModel M(*Root.Presets);
    ASSERT_TRUE(M.Begin());
    M.Iterations = 6;
    M.ProtectNeutrals = true;
    M.Run();
    EXPECT_GT(MaxLutDifference(Ext(), Original), 1e-3f);
    M.Finish(false);
  }
  EXPECT_EQ(MaxLutDifference(Ext(), Original), 0.0f);
  EXPECT_EQ(Steps(), Before);
  EXPECT_TRUE(Root.Session->PresetUnmodified);

  TLutSmoothingModel M(*Root.Presets);
  ASSERT_TRUE(M.Begin());
  M.Method = 3;
  M.Iterations = 4;
  M.ProtectBlacks = true;
  M.Run();
  T3DLut Smoothed;
  ASSERT_TRUE(Smoothed.CopyFrom(Ext()));
  M.Finish(true);
  EXPECT_EQ(Steps(), Before + 1);
  EXPECT_EQ(Root.Presets->CurrentUndoList().GetUndoCaption(), "Smooth Ext. LUT");
  EXPECT_EQ(MaxLutDifference(Ext(), Smoothed), 0.0f);
  EXPECT_GT(MaxLutDifference(Ext(), Original), 1e-4f);
  // Undo puts the LUT back.
  ASSERT_TRUE(Root.Presets->UndoStep());
  EXPECT_LE(MaxLutDifference(Ext(), Original), 1e-6f);
}

}  // namespace
}  // namespace kromel
