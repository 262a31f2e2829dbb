// Runs on a copy of the preset: the copy holds everything a calculation
// reads, an edit never waits for a run, and a stale run stops early.
#include "engine/preset_snapshot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/ab_grid.h"
#include "engine/cl_grid.h"
#include "engine/curves_2d.h"
#include "engine/engine_test_support.h"
#include "engine/kromel_preset.h"
#include "engine/lut_pipeline.h"

namespace kromel {
namespace {

using testing::SameNodes;

using testing::EngineTest;
using testing::MaxDifference;

void MoveEverything(TKromelPreset& P, float Amount) {
  P.LogDecoder->MaxColor->SetValue(MaxColorWhite);
  P.Basic->Exposure->SetValue(Amount);
  P.ChannelMixer->Enabled->SetValue(1);
  P.Volume->Enabled->SetValue(1);
  P.ABGrid->Enabled->SetValue(1);
  P.ABGrid->Highlights->Grid.Dots[4][4].X += 120;
  P.CLGrid->Enabled->SetValue(1);
  P.CLGrid->AL->Grid.Dots[2][2].Y += 60;
  P.CurvesEnabled->SetValue(1);
  P.RGBCurves->RGBEnabled->SetValue(1);
  P.RGBCurves->Red->Curve.AddDot(8000, 11000, 100);
  P.Curves2D->Enabled->SetValue(1);
  P.Curves2D->RBEnabled->SetValue(1);
  P.Curves2D->RB->Grid.Dots[2][2].X += 40;
  P.FilmCurve->FilmCurve->SetValue(2);
  P.MaskUnit()->Enabled->SetValue(1);
  P.MaskUnit()->HueMin = 0.25f;
  P.Master->MasterSwitch->SetValue(1);
  P.Master->Saturation->SetValue(0.7f);
}

// The result of a fresh pipeline over an independent copy of P, and its
// stage 2 (the grids' RGB result) when asked for.
void FreshResult(const TKromelPreset& P, int32_t Size, T3DLut& Out, T3DLut* Stage2 = nullptr) {
  TKromelPreset Copy;
  ASSERT_TRUE(CopyPresetState(P, Copy));
  TLutPipeline Pipeline(Copy);
  Pipeline.SetLutSize(Size);
  ASSERT_TRUE(Pipeline.CalcLut());
  ASSERT_TRUE(Out.CopyFrom(Pipeline.MainLut));
  if (Stage2 != nullptr) ASSERT_TRUE(Stage2->CopyFrom(*Pipeline.Calculator.LutStep[2]));
}

// A run of Pipeline's posted snapshot on another thread, held before block
// Block (once) until Finish lets it go on; Finish returns its result. The
// hook stays for the later runs (which pass) while this lives.
class THeldRun {
 public:
  THeldRun(TLutPipeline& Pipeline, int32_t Block) : FPipeline(Pipeline) {
    Pipeline.StageHook = [this, Block](int32_t At) {
      if (At != Block) return;
      std::unique_lock<std::mutex> G(FLock);
      if (FRelease) return;
      FHeld = true;
      FChanged.notify_all();
      FChanged.wait(G, [this] { return FRelease; });
    };
    FWorker = std::thread([this] { FResult = FPipeline.RunSnapshot(); });
    std::unique_lock<std::mutex> G(FLock);
    FChanged.wait(G, [this] { return FHeld; });
  }
  ~THeldRun() {
    if (FWorker.joinable()) Finish();
    FPipeline.StageHook = nullptr;
  }
  TLutPipeline::TRunResult Finish() {
    {
      std::lock_guard<std::mutex> G(FLock);
      FRelease = true;
    }
    FChanged.notify_all();
    FWorker.join();
    return FResult;
  }

 private:
  TLutPipeline& FPipeline;
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FHeld = false, FRelease = false;
  TLutPipeline::TRunResult FResult = TLutPipeline::TRunResult::Failed;
  std::thread FWorker;
};

class PresetSnapshotTest : public EngineTest {};

TEST_F(PresetSnapshotTest, CopyHoldsEveryValueAndTheUnitsOwnData) {
  TKromelPreset From, To;
  MoveEverything(From, 0.6f);
  From.ExternalLUT->ExtLUTSwitch->SetValue(1);
  ASSERT_TRUE(From.ExternalLUT->ExternalLUT->SetSize(5));
  From.ExternalLUT->ExternalLUT->SetDefault();
  From.ExternalLUT->ExternalLUT->R[7] = 0.125f;
  From.MaskUnit()->MaskLUT->R[3] = 0.5f;
  From.TabSwitches->SetSwitch(2, 1);
  const T2DEnvelopeDots* Edited = nullptr;
  ASSERT_TRUE(CopyPresetState(From, To, &From.CLGrid->AL->Grid, &Edited));
  std::string A, B;
  From.SaveToXML(A);
  To.SaveToXML(B);
  EXPECT_EQ(A, B);
  EXPECT_EQ(Edited, &To.CLGrid->AL->Grid);
  EXPECT_EQ(To.ExternalLUT->ExternalLUT->R[7], 0.125f);
  EXPECT_EQ(To.MaskUnit()->MaskLUT->R[3], 0.5f);
  EXPECT_EQ(To.MaskUnit()->HueMin, 0.25f);
  EXPECT_EQ(To.TabSwitches->GetSwitch(2), 1);
  // The copy fires no change event of the target.
  int Notified = 0;
  To.Basic->Exposure->OnChange = [&](const void*) { ++Notified; };
  From.Basic->Exposure->SetValue(0.3f);
  ASSERT_TRUE(CopyPresetState(From, To));
  EXPECT_EQ(To.Basic->Exposure->Value, 0.3f);
  EXPECT_EQ(Notified, 0);
}

// The pipeline's result from its snapshot is the result of the preset
// itself, bit for bit (the stages run straight on the edited preset).
TEST_F(PresetSnapshotTest, SnapshotRunEqualsARunOnThePresetItself) {
  TKromelPreset P;
  MoveEverything(P, 0.55f);
  P.MaskUnit()->Enabled->SetValue(0);
  TLutPipeline Pipeline(P);
  Pipeline.SetLutSize(17);
  ASSERT_TRUE(Pipeline.CalcLut());
  TKromelPreset Q;
  MoveEverything(Q, 0.55f);
  Q.MaskUnit()->Enabled->SetValue(0);
  TLutPipeline Direct(Q);
  Direct.SetLutSize(17);
  T3DLut Out;
  ASSERT_TRUE(Direct.CalcLutTransform(Out));
  EXPECT_TRUE(SameNodes(Pipeline.MainLut, Out));
}

// A run on another thread is held inside its stages; meanwhile the editing
// thread edits, invalidates and posts without waiting, the stale run stops
// at its next stage, and the next run gives the edited preset's result.
TEST_F(PresetSnapshotTest, EditsNeverWaitForARunAndTheStaleRunIsAbandoned) {
  TKromelPreset P;
  MoveEverything(P, 0.5f);
  TLutPipeline Pipeline(P);
  Pipeline.SetLutSize(33);
  Pipeline.PostSnapshot();
  THeldRun Run(Pipeline, 4);
  // The run holds the stages: every step below returns while it is held.
  P.Basic->Exposure->SetValue(0.7f);
  Pipeline.InvalidateLutStages(1);
  Pipeline.RequestMaskUpdate();
  Pipeline.PostSnapshot();
  EXPECT_EQ(Pipeline.StageLockMisses(), 2);
  EXPECT_EQ(Run.Finish(), TLutPipeline::TRunResult::Abandoned);
  EXPECT_TRUE(Pipeline.RunWasAbandoned());
  EXPECT_EQ(Pipeline.AbandonedRuns(), 1);
  EXPECT_EQ(Pipeline.CalcCount, 0);
  // The newer snapshot, with the invalidation that went with it.
  EXPECT_EQ(Pipeline.RunSnapshot(), TLutPipeline::TRunResult::Done);
  EXPECT_EQ(Pipeline.RunSnapshot(), TLutPipeline::TRunResult::NothingPosted);
  T3DLut Want;
  FreshResult(P, 33, Want);
  EXPECT_TRUE(SameNodes(Pipeline.MainLut, Want));
  EXPECT_TRUE(Silent()) << ::testing::PrintToString(Messages());
}

// A run held before its first stage, on stages that a new LUT size left
// unmade, is stopped there by a newer snapshot: the walks of the stage it
// is in stop at once. The stage it left unfinished is made again by the
// next run, although that one's own edit starts later in the chain.
TEST_F(PresetSnapshotTest, AStageAStoppedRunLeftUnfinishedIsMadeAgain) {
  TKromelPreset P;
  MoveEverything(P, 0.5f);
  TLutPipeline Pipeline(P);
  Pipeline.SetLutSize(33);
  Pipeline.PostSnapshot();
  THeldRun Run(Pipeline, 2);
  P.ModelSaturation->Saturation->SetValue(0.6f);
  Pipeline.InvalidateLutStages(3);
  Pipeline.PostSnapshot();
  EXPECT_EQ(Run.Finish(), TLutPipeline::TRunResult::Abandoned);
  EXPECT_EQ(Pipeline.CalcCount, 0);
  EXPECT_EQ(Pipeline.RunSnapshot(), TLutPipeline::TRunResult::Done);
  T3DLut Want;
  FreshResult(P, 33, Want);
  EXPECT_TRUE(SameNodes(Pipeline.MainLut, Want));
  EXPECT_TRUE(Silent()) << ::testing::PrintToString(Messages());
}

// A run further on than a third of the last finished run's time when a
// newer snapshot comes finishes with its own; the newer one runs next.
TEST_F(PresetSnapshotTest, ARunFurtherOnFinishesBeforeTheNewerOne) {
  TKromelPreset P;
  MoveEverything(P, 0.5f);
  TLutPipeline Pipeline(P);
  Pipeline.SetLutSize(33);
  const auto Start = std::chrono::steady_clock::now();
  ASSERT_TRUE(Pipeline.CalcLut());
  const auto Whole = std::chrono::steady_clock::now() - Start;
  P.ABGrid->Highlights->Grid.Dots[4][4].X += 40;
  Pipeline.InvalidateLutStages(3);
  Pipeline.PostSnapshot();
  T3DLut Older;
  FreshResult(P, 33, Older);
  THeldRun Run(Pipeline, 4);
  std::this_thread::sleep_for(Whole);
  P.ABGrid->Highlights->Grid.Dots[4][4].X += 40;
  Pipeline.InvalidateLutStages(3);
  Pipeline.PostSnapshot();
  EXPECT_EQ(Run.Finish(), TLutPipeline::TRunResult::Done);
  EXPECT_EQ(Pipeline.AbandonedRuns(), 0);
  EXPECT_TRUE(SameNodes(Pipeline.MainLut, Older));
  EXPECT_EQ(Pipeline.RunSnapshot(), TLutPipeline::TRunResult::Done);
  T3DLut Want;
  FreshResult(P, 33, Want);
  EXPECT_TRUE(SameNodes(Pipeline.MainLut, Want));
  EXPECT_FALSE(SameNodes(Want, Older));
}

// A snapshot replaced before any run took it is dropped, its
// invalidations kept; a new LUT size drops the posted one.
TEST_F(PresetSnapshotTest, OnlyTheLatestSnapshotRuns) {
  TKromelPreset P;
  MoveEverything(P, 0.5f);
  TLutPipeline Pipeline(P);
  Pipeline.SetLutSize(9);
  ASSERT_TRUE(Pipeline.CalcLut());
  P.Basic->Exposure->SetValue(0.8f);
  Pipeline.InvalidateLutStages(1);
  Pipeline.PostSnapshot();
  P.Basic->Exposure->SetValue(0.2f);
  Pipeline.PostSnapshot();  // no invalidation of its own
  EXPECT_EQ(Pipeline.RunSnapshot(), TLutPipeline::TRunResult::Done);
  EXPECT_EQ(Pipeline.RunSnapshot(), TLutPipeline::TRunResult::NothingPosted);
  T3DLut Want;
  FreshResult(P, 9, Want);
  EXPECT_TRUE(SameNodes(Pipeline.MainLut, Want));
  Pipeline.PostSnapshot();
  Pipeline.SetLutSize(11);
  EXPECT_EQ(Pipeline.RunSnapshot(), TLutPipeline::TRunResult::NothingPosted);
  EXPECT_EQ(Pipeline.MainLut.Size, 11);
}

// The 2D curves' grids are resampled once while they stay as they are,
// however the snapshots that carry them come and go: a drag elsewhere
// posts faster than runs take, so runs see ever new copies of the preset.
// The result stays that of a fresh run.
TEST_F(PresetSnapshotTest, UnchangedCurves2DGridsAreResampledOnce) {
  TKromelPreset P;
  MoveEverything(P, 0.5f);
  P.Curves2D->RGEnabled->SetValue(1);
  P.Curves2D->RG->Grid.Dots[4][3].Y -= 30;
  TLutPipeline Pipeline(P);
  Pipeline.SetLutSize(9);
  ASSERT_TRUE(Pipeline.CalcLut());
  const int64_t Before = T2DCurvesGridCache::Resamplings();
  for (int32_t I = 0; I < 6; ++I) {
    P.Master->Saturation->SetValue(0.5f + 0.04f * float(I));
    Pipeline.PostSnapshot();
    P.Master->Saturation->SetValue(0.52f + 0.04f * float(I));
    Pipeline.PostSnapshot();
    ASSERT_EQ(Pipeline.RunSnapshot(), TLutPipeline::TRunResult::Done);
  }
  EXPECT_EQ(T2DCurvesGridCache::Resamplings(), Before);
  T3DLut Want;
  FreshResult(P, 9, Want);
  EXPECT_TRUE(SameNodes(Pipeline.MainLut, Want));
  // A moved dot is resampled once, in its own grid only.
  const int64_t Moved = T2DCurvesGridCache::Resamplings();
  P.Curves2D->RB->Grid.Dots[3][3].X += 25;
  Pipeline.PostSnapshot();
  Pipeline.PostSnapshot();
  ASSERT_EQ(Pipeline.RunSnapshot(), TLutPipeline::TRunResult::Done);
  EXPECT_EQ(T2DCurvesGridCache::Resamplings(), Moved + 1);
  FreshResult(P, 9, Want);
  EXPECT_TRUE(SameNodes(Pipeline.MainLut, Want));
}

// Runs that leave a grid's moves as they were work out none of its
// hand-overs again (an edit of another unit of the stage included); a moved
// dot, only those of the nodes it reaches; new stages before the grids,
// all of them. Every result, and the grids' RGB stage the picker reads, is
// a fresh run's, bit for bit.
TEST_F(PresetSnapshotTest, GridHandOversAreWorkedOutOnlyForNodesThatMove) {
  struct TCase {
    const char* Name;
    int64_t (*Worked)();
    // A dot of the grid, and an edit of a unit after it in its stage.
    std::function<void(TKromelPreset&)> MoveOwnDot, EditLaterUnit;
  };
  const TCase Cases[] = {
      {"C/L", TCLGridAdjustments::HandOversWorked,
       [](TKromelPreset& P) { P.CLGrid->AL->Grid.Dots[4][4].X += 30; },
       [](TKromelPreset& P) { P.ModelSaturation->Saturation->SetValue(0.6f); }},
      {"A/B", TABGridAdjustments::HandOversWorked,
       [](TKromelPreset& P) { P.ABGrid->Highlights->Grid.Dots[5][3].Y -= 40; },
       [](TKromelPreset& P) { P.CLGrid->AL->Grid.Dots[4][4].X += 30; }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TKromelPreset P;
    MoveEverything(P, 0.5f);
    P.CLGrid->BL->Grid.Dots[6][5].X -= 80;
    TLutPipeline Pipeline(P);
    Pipeline.SetLutSize(17);
    const int64_t Start = C.Worked();
    ASSERT_TRUE(Pipeline.CalcLut());
    const int64_t First = C.Worked() - Start;
    auto Step = [&](const std::function<void()>& Edit, int32_t Level) {
      Edit();
      if (Level < 7) Pipeline.InvalidateLutStages(Level);
      Pipeline.PostSnapshot();
      const int64_t Before = C.Worked();
      EXPECT_EQ(Pipeline.RunSnapshot(), TLutPipeline::TRunResult::Done);
      const int64_t Worked = C.Worked() - Before;
      T3DLut Want, WantStage2;
      FreshResult(P, 17, Want, &WantStage2);
      EXPECT_TRUE(SameNodes(Pipeline.MainLut, Want));
      EXPECT_TRUE(SameNodes(*Pipeline.Calculator.LutStep[2], WantStage2));
      return Worked;
    };
    // Everything the grid moves was worked out by the first run.
    ASSERT_GT(First, 0);
    EXPECT_EQ(Step([&] { P.Master->Saturation->SetValue(0.6f); }, 7), 0);
    EXPECT_EQ(Step([&] { C.EditLaterUnit(P); }, 7), 0);
    // One dot moved: only the nodes of its cells.
    const int64_t Moved = Step([&] { C.MoveOwnDot(P); }, 7);
    EXPECT_GT(Moved, 0);
    const int64_t All = Step([&] { P.Basic->Exposure->SetValue(0.55f); }, 1);
    EXPECT_LT(Moved * 2, All);
  }
}

}  // namespace
}  // namespace kromel
