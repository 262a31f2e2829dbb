#include "engine/stage_readouts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "engine/engine_test_support.h"
#include "engine/kromel_preset.h"
#include "engine/lut_pipeline.h"
#include "support/all_units_preset.h"
#include "support/hang_guard.h"

namespace kromel {
namespace {

using testing::LockedStageColour;

constexpr int32_t ReadStageNumbers[] = {1, 2, 3, 5, 6, 7};
constexpr uint32_t ReadoutColours[] = {0xFF000000u, 0xFFFFFFFFu, 0xFF808080u,
                                       0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                       0x80C08060u, 0x00204060u, 0xFF8A6A4Cu};

class StageReadoutsTest : public testing::PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    testing::SwitchEverythingOn(Preset);
    Preset.Basic->Temperature->SetValue(0.62f);
    Preset.Basic->Blacks->SetValue(0.6f);
    Pipeline.SetLutSize(17);
  }
  void SetTemperature(float Value) {
    Preset.Basic->Temperature->SetValue(Value);
    Pipeline.InvalidateLutStages(0);
  }
  using TTable = std::map<std::pair<int32_t, uint32_t>, uint32_t>;
  TTable Published() const {
    TTable T;
    for (const int32_t S : ReadStageNumbers)
      for (const uint32_t C : ReadoutColours) T[{S, C}] = Pipeline.StageColour(S, C);
    return T;
  }
};

// With no run under way the published stages give exactly the colours
// read from the calculator's own stages, whatever last changed them; the
// stages nobody reads give the colour back.
TEST_F(StageReadoutsTest, IdleLookupsEqualTheStagesThemselves) {
  T3DLut Out;
  const std::pair<const char*, std::function<void()>> States[] = {
      {"a run", [&] { ASSERT_TRUE(Pipeline.CalcLut()); }},
      {"a run of another temperature",
       [&] {
         SetTemperature(0.35f);
         ASSERT_TRUE(Pipeline.CalcLut());
       }},
      {"a run masking the output",
       [&] {
         Preset.MaskDestination->SetValue(8);
         Pipeline.InvalidateLutStages(0);
         ASSERT_TRUE(Pipeline.CalcLut());
       }},
      {"a run of the edited preset",
       [&] {
         SetTemperature(0.6f);
         ASSERT_TRUE(Pipeline.CalcLutTransform(Out));
       }},
      {"a mask request", [&] { Pipeline.RequestMaskUpdate(); }},
      {"a run at another size",
       [&] {
         Pipeline.SetLutSize(9);
         ASSERT_TRUE(Pipeline.CalcLut());
       }},
  };
  for (const auto& [State, Make] : States) {
    Make();
    std::map<int32_t, int> Changed;
    for (const int32_t S : ReadStageNumbers)
      for (const uint32_t C : ReadoutColours) {
        const uint32_t Got = Pipeline.StageColour(S, C);
        EXPECT_EQ(Got, LockedStageColour(Calc, S, C))
            << State << ", stage " << S << ", colour " << std::hex << C;
        Changed[S] += Got != C;
      }
    if (std::string(State) == "a run") {
      for (const int32_t S : ReadStageNumbers) EXPECT_GT(Changed[S], 0) << "stage " << S;
    }
    for (const int32_t S : {-1, 0, 4, 8})
      EXPECT_EQ(Pipeline.StageColour(S, 0xFF8A6A4Cu), 0xFF8A6A4Cu) << State << ", stage " << S;
  }
}

// Before the first run there is nothing to look through: the colour comes
// back as it is. A new size clears the stages but not the readouts, which
// keep the last run's colours (not black) until the next run.
TEST_F(StageReadoutsTest, ANewSizeKeepsTheLastReadouts) {
  for (const int32_t S : ReadStageNumbers)
    EXPECT_EQ(Pipeline.StageColour(S, 0xFF8A6A4Cu), 0xFF8A6A4Cu);
  ASSERT_TRUE(Pipeline.CalcLut());
  const TTable Before = Published();
  Pipeline.SetLutSize(9);
  EXPECT_EQ(LockedStageColour(Calc, 1, 0xFF8A6A4Cu), 0xFF000000u);
  EXPECT_EQ(Published(), Before);
}

// Another thread holds the run lock: lookups still return at once, with
// the values of the last publication.
TEST_F(StageReadoutsTest, LookupsNeverTakeTheRunLock) {
  ASSERT_TRUE(Pipeline.CalcLut());
  const TTable Before = Published();
  std::mutex Lock;
  std::condition_variable Changed;
  bool Held = false, Looked = false, LookedWhileHeld = false;
  std::thread Holder([&] {
    std::lock_guard<TPresetLock> Run(Calc.PresetLock);
    std::unique_lock<std::mutex> G(Lock);
    Held = true;
    Changed.notify_all();
    // Bounded, so a lookup that waits shows as a failed check, not a hang.
    Changed.wait_for(G, testing::StallLimit(), [&] { return Looked; });
    LookedWhileHeld = Looked;
  });
  {
    std::unique_lock<std::mutex> G(Lock);
    Changed.wait(G, [&] { return Held; });
  }
  const TTable During = Published();
  {
    std::lock_guard<std::mutex> G(Lock);
    Looked = true;
  }
  Changed.notify_all();
  Holder.join();
  EXPECT_TRUE(LookedWhileHeld);
  EXPECT_EQ(During, Before);
}

// A stage LUT a reader still holds is never overwritten by later
// publications, though the ones let go are reused.
TEST_F(StageReadoutsTest, AHeldStageKeepsItsValues) {
  ASSERT_TRUE(Pipeline.CalcLut());
  const std::shared_ptr<const T3DLut> Held = Pipeline.Readouts().Stage(1);
  ASSERT_TRUE(Held);
  T3DLut Saved;
  ASSERT_TRUE(Saved.CopyFrom(*Held));
  for (const float Temperature : {0.3f, 0.7f, 0.45f}) {
    SetTemperature(Temperature);
    ASSERT_TRUE(Pipeline.CalcLut());
    EXPECT_EQ(testing::MaxDifference(*Held, Saved), 0.0f) << Temperature;
    const std::shared_ptr<const T3DLut> Now = Pipeline.Readouts().Stage(1);
    EXPECT_GT(testing::MaxDifference(*Now, Saved), 0.01f) << Temperature;
    EXPECT_EQ(testing::MaxDifference(*Now, *Calc.LutStep[1]), 0.0f) << Temperature;
  }
}

// A watch on a stage tells a reader to draw again only when a publish
// changed that stage's values: never for an edit after it, nor for a run
// that makes the stage again as it was.
TEST_F(StageReadoutsTest, AWatchSeesOnlyChangedValues) {
  ASSERT_TRUE(Pipeline.CalcLut());
  TStageWatch AB(1), CL(2);
  ASSERT_TRUE(AB.Take(Pipeline.Readouts()));
  ASSERT_TRUE(CL.Take(Pipeline.Readouts()));
  struct TCase {
    const char* Edit;
    std::function<void()> Make;
    bool ChangesStage1, ChangesStage2;
  };
  const TCase Cases[] = {
      {"a C/L dot",
       [&] {
         Preset.CLGrid->AL->Grid.Dots[4][4].Y += 60;
         Pipeline.InvalidateLutStages(4);
       },
       false, false},
      {"every stage made again as it was", [&] { Pipeline.InvalidateLutStages(0); }, false, false},
      {"an A/B dot",
       [&] {
         Preset.ABGrid->Highlights->Grid.Dots[4][4].X += 60;
         Pipeline.InvalidateLutStages(3);
       },
       false, true},
      {"the temperature", [&] { SetTemperature(0.4f); }, true, true},
      {"another size", [&] { Pipeline.SetLutSize(9); }, true, true},
  };
  for (const TCase& C : Cases) {
    C.Make();
    ASSERT_TRUE(Pipeline.CalcLut()) << C.Edit;
    EXPECT_EQ(AB.Changed(Pipeline.Readouts()), C.ChangesStage1) << C.Edit;
    EXPECT_EQ(CL.Changed(Pipeline.Readouts()), C.ChangesStage2) << C.Edit;
    // Asked again before anything is taken, the answer stands.
    EXPECT_EQ(CL.Changed(Pipeline.Readouts()), C.ChangesStage2) << C.Edit;
    const std::shared_ptr<const T3DLut> Taken = CL.Take(Pipeline.Readouts());
    EXPECT_EQ(Taken, Pipeline.Readouts().Stage(2)) << C.Edit;
    AB.Take(Pipeline.Readouts());
    EXPECT_FALSE(CL.Changed(Pipeline.Readouts())) << C.Edit;
  }
}

// A reader on another thread looking up stages all through a series of
// runs sees only values some publication gave: never a mix of two.
TEST_F(StageReadoutsTest, ReadersDuringRunsSeeWholePublications) {
  Pipeline.SetLutSize(9);
  ASSERT_TRUE(Pipeline.CalcLut());
  using TKey = std::tuple<int32_t, uint32_t, uint32_t>;  // stage, colour, result
  std::set<TKey> Given;
  auto Record = [&] {
    for (const int32_t S : ReadStageNumbers)
      for (const uint32_t C : ReadoutColours) Given.insert({S, C, LockedStageColour(Calc, S, C)});
  };
  Record();
  std::atomic<bool> Done{false};
  std::set<TKey> Seen;
  std::thread Reader([&] {
    while (!Done)
      for (const int32_t S : ReadStageNumbers)
        for (const uint32_t C : ReadoutColours) Seen.insert({S, C, Pipeline.StageColour(S, C)});
  });
  for (int32_t Run = 0; Run < 12; ++Run) {
    SetTemperature(0.3f + 0.04f * float(Run));
    ASSERT_TRUE(Pipeline.CalcLut());
    Record();
  }
  Done = true;
  Reader.join();
  for (const TKey& K : Seen)
    EXPECT_TRUE(Given.count(K)) << "stage " << std::get<0>(K) << ", colour " << std::hex
                                << std::get<1>(K) << " gave " << std::get<2>(K);
  EXPECT_GT(Given.size(), std::size(ReadStageNumbers) * std::size(ReadoutColours));
}

}  // namespace
}  // namespace kromel
