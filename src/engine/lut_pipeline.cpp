#include "engine/lut_pipeline.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>

#include "engine/kromel_preset.h"
#include "engine/preset_snapshot.h"
#include "foundation/debug_log.h"
#include "foundation/error_sink.h"
#include "lut/node_workers.h"

namespace kromel {

// What a run needs besides the stages, copied on the editing thread.
struct TLutPipeline::TSnapshot {
  std::unique_ptr<TKromelPreset> Preset = std::make_unique<TKromelPreset>();
  TColorModelPreferences Settings;
  int32_t LutSize = 33;
  TShowMaskType PreviewMode = smNone;
  const T2DEnvelopeDots* EditedGrid = nullptr;  // in Preset
  bool VolumeOverflow = false;
  float CLAxisScale = 1;
  int32_t PreviewLightness = 50;
  TPending Pending;
  bool Copied = false;
};

void TLutPipeline::TPending::Merge(const TPending& Other) {
  Level = std::min(Level, Other.Level);
  MaskSource = MaskSource || Other.MaskSource;
  Mask = Mask || Other.Mask;
}

TLutPipeline::TLutPipeline(TKromelPreset& Preset) : FPreset(Preset) {
  Calculator.SetPreset(&Preset);
  SetLutSize(LutSize);
}

TLutPipeline::~TLutPipeline() = default;

void TLutPipeline::SetLutSize(int32_t N) {
  std::lock_guard<TPresetLock> Guard(Calculator.PresetLock);
  {
    std::lock_guard<std::mutex> Slot(FSlotLock);
    if (FPosted) {
      FPending.Merge(FPosted->Pending);
      FSpare = std::move(FPosted);
    }
  }
  LutSize = N;
  // The readouts keep the last published stages (of the old size) until
  // the next run: cleared stages would read as black.
  Calculator.SetSize(N);
  MainLut.SetSize(N);
  MainLut.SetDefault();
}

void TLutPipeline::ApplyRunOptionsTo(TKromelPreset& P) {
  Settings.Gamma = P.Basic->HueTwist->Limited();
  P.Volume->Overflow = VolumeOverflow;
  P.CLGrid->AxisScale = CLAxisScale;
  P.ModelCurves->PreviewLightness = PreviewLightness;
}

void TLutPipeline::PostSnapshot() {
  std::unique_ptr<TSnapshot> S;
  {
    std::lock_guard<std::mutex> Slot(FSlotLock);
    S = std::move(FSpare);
  }
  if (!S) S = std::make_unique<TSnapshot>();
  ApplyRunOptions();
  // What a run sets silently in its preset, the edited one shows too.
  FPreset.ModelCurves->Enabled->Value = FPreset.CurvesEnabled->Value > 0 ? 1 : 0;
  S->Copied = CopyPresetState(FPreset, *S->Preset, EditedGrid, &S->EditedGrid, false);
  S->Settings = Settings;
  S->LutSize = LutSize;
  S->PreviewMode = PreviewMode;
  S->VolumeOverflow = VolumeOverflow;
  S->CLAxisScale = CLAxisScale;
  S->PreviewLightness = PreviewLightness;
  std::lock_guard<std::mutex> Slot(FSlotLock);
  S->Pending = FPending;
  FPending.Clear();
  if (FPosted) {
    // Not taken yet: its invalidations go with the newer one.
    S->Pending.Merge(FPosted->Pending);
    FSpare = std::move(FPosted);
  }
  FPosted = std::move(S);
  if (FRunning && FRunMayStop &&
      (FLastRun.count() == 0 || 3 * (std::chrono::steady_clock::now() - FRunStart) < FLastRun))
    FStopRun = true;
}

void TLutPipeline::AbandonRun() {
  std::lock_guard<std::mutex> Slot(FSlotLock);
  if (FPosted) {
    FPending.Merge(FPosted->Pending);
    FSpare = std::move(FPosted);
  }
  FStopRun = true;
}

void TLutPipeline::ApplyPending(const TPending& P, TKromelPreset& Source,
                                TColorModelPreferences& S) {
  TKromelPresetCalculator& C = Calculator;
  if (P.MaskSource) C.LutMaskSource->Valid = false;
  for (int32_t I = std::max(P.Level, 1) - 1; I <= 5; ++I) C.LutStep[I]->Valid = false;
  if (!P.Mask) return;
  TMaskAdjustments* Mask = Source.MaskUnit();
  const int32_t Type = Mask != nullptr ? Mask->MaskType->Value : 0;
  if (Type == 18 || Type == 19) return;
  TKromelPreset* Was = C.FPreset;
  C.SetPreset(&Source);
  T3DLut* MaskSource = C.LutMaskSource.get();
  T3DLut* Key = C.LutMaskKey.get();
  T3DLut* Dest = C.LutMask.get();
  C.ProcessMask(MaskSource, Key, Dest, nullptr, nullptr, S);
  C.SetPreset(Was);
}

void TLutPipeline::InvalidateLutStages(int32_t Level) {
  // The mask source is made by the units of stage 0: whatever reaches
  // stage 0 reaches it as well.
  TPending P;
  P.MaskSource = Level <= 1;
  P.Level = std::max(Level, 1);
  {
    std::lock_guard<std::mutex> Slot(FSlotLock);
    FPending.Merge(P);
  }
  std::unique_lock<TPresetLock> Run(Calculator.PresetLock, std::try_to_lock);
  if (!Run.owns_lock()) {
    ++FLockMisses;
    return;
  }
  ApplyPending(P, FPreset, Settings);
}

void TLutPipeline::RequestMaskUpdate() {
  TPending P;
  P.Mask = true;
  {
    std::lock_guard<std::mutex> Slot(FSlotLock);
    FPending.Merge(P);
  }
  std::unique_lock<TPresetLock> Run(Calculator.PresetLock, std::try_to_lock);
  if (!Run.owns_lock()) {
    ++FLockMisses;
    return;
  }
  ApplyRunOptions();
  ApplyPending(P, FPreset, Settings);
  FReadouts.Publish(Calculator, TStageReadouts::MaskStages);
}

bool TLutPipeline::CalcLutTransform(T3DLut& ALut) {
  if (!Ready) return false;
  std::lock_guard<TPresetLock> Guard(Calculator.PresetLock);
  const auto Start = std::chrono::steady_clock::now();
  ApplyRunOptions();
  TKromelPresetCalculator& C = Calculator;
  C.SetPreset(&FPreset);
  const bool Done = C.CalcLutTransform(
      ALut, C.LutStep[0].get(), C.LutStep[1].get(), C.LutStep[2].get(), C.LutStep[3].get(),
      C.LutStep[4].get(), C.LutStep[5].get(), C.LutMaskSource.get(), C.LutMaskKey.get(),
      C.LutMask.get(), LutSize, Settings, PreviewMode, EditedGrid);
  CalcSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  FReadouts.Publish(C);
  return Done;
}

bool TLutPipeline::CalcLut() {
  if (!Ready) return false;
  // Holding the run lock over the copy too: callers that edit the preset
  // under Calculator.PresetLock may call this from any thread.
  std::lock_guard<TPresetLock> Run(Calculator.PresetLock);
  PostSnapshot();
  return RunSnapshot() == TRunResult::Done;
}

bool TLutPipeline::Calculate(int32_t Size, TColorModelPreferences& S, TShowMaskType Mode,
                             const T2DEnvelopeDots* Grid) {
  TKromelPresetCalculator& C = Calculator;
  TKromelPreset& P = *C.FPreset;
  // The stages this run may make: a stop inside one leaves it unfinished.
  T3DLut* const Kept[] = {C.LutStep[0].get(), C.LutStep[1].get(), C.LutMaskSource.get(),
                          C.LutMaskKey.get(), C.LutMask.get()};
  bool WasValid[std::size(Kept)];
  for (size_t I = 0; I < std::size(Kept); ++I) WasValid[I] = Kept[I]->Valid;
  auto Unfinished = [&] {
    for (size_t I = 0; I < std::size(Kept); ++I)
      if (!WasValid[I]) Kept[I]->Valid = false;
    C.Abandoned = true;
    return false;
  };
  // Walks from here to the transform's end stop with the run.
  std::optional<TNodeWalkStop> Stop(std::in_place, FStopRun);
  try {
    if (!C.LutMaskSource->Valid) {
      if (!C.LutMaskSource->EnsureSize(Size) || !C.CalcLutMaskKey(*C.LutMaskSource, S))
        throw std::bad_alloc();
      C.LutMaskKey->Valid = false;
      C.LutMask->Valid = false;
    }
    if (!C.LutMask->Valid || (!C.LutMaskKey->Valid && P.MaskDestination->Value != 8)) {
      T3DLut* Source = C.LutMaskSource.get();
      T3DLut* Key = C.LutMaskKey.get();
      T3DLut* Mask = C.LutMask.get();
      C.ProcessMask(Source, Key, Mask, nullptr, nullptr, S);
    }
  } catch (...) {
    ErrorMessageProc("Exception in CalcLut 1");
    return false;
  }
  // As a new LUT would be, without allocating its planes again.
  T3DLut& Result = FResult;
  if (Result.NonCubic || Result.Size != Size || !Result.HasPlanes()) Result.FreeData();
  if (Result.HasPlanes())
    ParallelForNodes(Result.Count, [&Result](int32_t Begin, int32_t End) {
      for (float* Plane : std::initializer_list<float*>{Result.R, Result.G, Result.B, Result.A})
        std::fill(Plane + Begin, Plane + End, 0.0f);
    });
  Result.MaxR = Result.MaxG = Result.MaxB = 0;
  Result.Valid = false;
  Result.Preset.reset();
  Result.ColorSpace = lcsProfileRGB;
  Result.ColorModelPreferences.SetDefault();
  Result.DisplayReferred = false;
  try {
    const auto Start = std::chrono::steady_clock::now();
    const bool Done = C.CalcLutTransform(
        Result, C.LutStep[0].get(), C.LutStep[1].get(), C.LutStep[2].get(), C.LutStep[3].get(),
        C.LutStep[4].get(), C.LutStep[5].get(), C.LutMaskSource.get(), C.LutMaskKey.get(),
        C.LutMask.get(), Size, S, Mode, Grid);
    CalcSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    Stop.reset();
    if (C.Abandoned || FStopRun.load()) return Unfinished();
    if (!Done) {
      ErrorMessageProc("Exception in CalcLut 2");
      return false;
    }
  } catch (...) {
    if (FStopRun.load()) return Unfinished();
    ErrorMessageProc("Exception in CalcLut 2");
    return false;
  }
  // A node that is not a number would spread through every image: the run
  // fails and the main LUT keeps the last result.
  std::atomic<int32_t> FirstBad{Result.Count};
  ParallelForNodes(Result.Count, [&Result, &FirstBad](int32_t Begin, int32_t End) {
    for (int32_t k = Begin; k < End && k < FirstBad.load(std::memory_order_relaxed); ++k)
      if (!std::isfinite(Result.R[k]) || !std::isfinite(Result.G[k]) ||
          !std::isfinite(Result.B[k])) {
        int32_t Was = FirstBad.load();
        while (k < Was && !FirstBad.compare_exchange_weak(Was, k)) {
        }
        return;
      }
  });
  if (const int32_t k = FirstBad.load(); k < Result.Count) {
    ErrorMessageProc("Error in CalcLut: node " + std::to_string(k) + " is not a finite number");
    return false;
  }
  // A black maximum colour (a preset the window's controls never set up)
  // leaves nothing but black: a result, but not the one anybody wants.
  if ((P.LogDecoder->MaxColor->Value & 0xFFFFFF) == 0) {
    bool Black = Result.Count > 0;
    for (int32_t k = 0; k < Result.Count && Black; ++k)
      Black = Result.R[k] == 0 && Result.G[k] == 0 && Result.B[k] == 0;
    if (Black)
      ErrorMessageProc("Warning in CalcLut: the maximum colour is black, every node is black");
  }
  try {
    if (!MainLut.CopyFrom(Result)) throw std::bad_alloc();
    ++CalcCount;
    return true;
  } catch (...) {
    ErrorMessageProc("Exception in CalcLut 3");
    return false;
  }
}

namespace {
// Runs on this thread that went stale one after the other. The run after a
// stale one finishes even when newer edits come meanwhile, so a drag faster
// than the runs still moves the preview; an AbandonRun still stops it.
thread_local int32_t StaleRunsInARow = 0;
}  // namespace

TLutPipeline::TRunResult TLutPipeline::RunSnapshot() {
  std::lock_guard<TPresetLock> Run(Calculator.PresetLock);
  std::unique_ptr<TSnapshot> S;
  {
    std::lock_guard<std::mutex> Slot(FSlotLock);
    S = std::move(FPosted);
    FStopRun = false;
    FRunning = S != nullptr;
    FRunMayStop = StaleRunsInARow == 0;
    FRunStart = std::chrono::steady_clock::now();
  }
  if (!S) {
    FAbandoned = true;  // nothing new to show
    return TRunResult::NothingPosted;
  }
  FAbandoned = false;
  if (DebugLogEnabled()) DebugLogAdd("MainForm.CalcLut Start", 0);
  TKromelPresetCalculator& C = Calculator;
  TKromelPreset& P = *S->Preset;
  P.Volume->Overflow = S->VolumeOverflow;
  P.CLGrid->AxisScale = S->CLAxisScale;
  P.ModelCurves->PreviewLightness = S->PreviewLightness;
  S->Settings.Gamma = P.Basic->HueTwist->Limited();
  ApplyPending(S->Pending, P, S->Settings);
  C.SetPreset(&P);
  // A stop that comes while the hook holds the run is met inside the next
  // block's walks.
  C.ContinueRun = [this](int32_t Block) {
    const bool Go = !FStopRun.load();
    if (StageHook) StageHook(Block);
    return Go;
  };
  bool Done = false;
  if (!S->Copied) {
    ErrorMessageProc("Exception in CalcLut 1");
  } else if (!FStopRun.load()) {
    Done = Calculate(S->LutSize, S->Settings, S->PreviewMode, S->EditedGrid);
  }
  const bool Abandoned = !Done && FStopRun.load();
  StaleRunsInARow = Abandoned ? StaleRunsInARow + 1 : 0;
  {
    std::lock_guard<std::mutex> Slot(FSlotLock);
    FRunning = false;
    if (Done) FLastRun = std::chrono::steady_clock::now() - FRunStart;
  }
  C.ContinueRun = nullptr;
  C.Abandoned = false;
  C.SetPreset(&FPreset);
  if (Abandoned) {
    // The stages it made stay valid for its snapshot; what changed since
    // travels with the newer one. Its own invalidations go there too.
    std::lock_guard<std::mutex> Slot(FSlotLock);
    if (FPosted)
      FPosted->Pending.Merge(S->Pending);
    else
      FPending.Merge(S->Pending);
    ++FAbandonedRuns;
  }
  FAbandoned = Abandoned;
  // Done or failed, what the run left in the stages is what they hold
  // until the next run; an abandoned run has a newer one coming.
  if (!Abandoned) FReadouts.Publish(C);
  {
    std::lock_guard<std::mutex> Slot(FSlotLock);
    if (!FSpare) FSpare = std::move(S);
  }
  if (Abandoned) return TRunResult::Abandoned;
  return Done ? TRunResult::Done : TRunResult::Failed;
}

}  // namespace kromel
