#include "session/lut_smoothing_model.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

#include "engine/kromel_preset.h"
#include "lut/lut_smooth.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/job_progress.h"
#include "session/session_presets.h"

namespace kromel {

namespace {

// Dst, of Src's shape, takes Src's nodes and colour space but keeps its
// own name and preset (megabytes that the smoothing never changes).
void TakeNodes(T3DLut& Dst, const T3DLut& Src) {
  Dst.CopyRGBFrom(Src);
  std::copy(Src.A.get(), Src.A + Src.Count, Dst.A.get());
  Dst.CopyAttributesFrom(Src);
}

// Dst becomes a copy of Src without its preset.
bool CopyNodes(T3DLut& Dst, const T3DLut& Src) {
  if (!(Src.NonCubic ? Dst.SetLevels(Src.NLRH, Src.NLGS, Src.NLBL) : Dst.SetSize(Src.Size))) return false;
  TakeNodes(Dst, Src);
  return true;
}

// The undo record of the external LUT once it holds Work's nodes: its own
// name and preset kept.
std::shared_ptr<const std::string> ChunkAsExternal(T3DLut& Work, const std::string& Name,
                                                   const TMemoryStream* Preset) {
  const std::string OwnName = std::exchange(Work.Name, Name);
  std::unique_ptr<TMemoryStream> Own = std::move(Work.Preset);
  if (Preset != nullptr)
    Work.Preset = std::make_unique<TMemoryStream>(
        std::string_view(reinterpret_cast<const char*>(Preset->Memory()), size_t(Preset->Size())));
  std::shared_ptr<const std::string> Chunk = TSessionPresets::LutChunkOf(Work);
  Work.Name = OwnName;
  Work.Preset = std::move(Own);
  return Chunk;
}

bool SameShape(const T3DLut& A, const T3DLut& B) {
  return A.NonCubic == B.NonCubic && A.Size == B.Size && A.NLRH == B.NLRH && A.NLGS == B.NLGS &&
         A.NLBL == B.NLBL && A.Count == B.Count;
}

}  // namespace

TLutSmoothingModel::TLutSmoothingModel(TSessionPresets& Presets) : FPresets(Presets) {}

bool TLutSmoothingModel::Begin() {
  if (!Prepare()) return false;
  Run();
  return true;
}

bool TLutSmoothingModel::Prepare() {
  const TKromelPreset& P = FPresets.Session.Preset();
  const T3DLut* Ext = P.ExternalLUT != nullptr ? P.ExternalLUT->ExternalLUT.get() : nullptr;
  if (T3DLut::IsEmpty(Ext)) {
    PlatformShowMessage(
        _("You can not smooth External LUT because it is empty. Please first load the External LUT "
          "from the file or compile your adjustments to the External LUT."));
    return false;
  }
  if (!CopyNodes(FSource, *Ext)) return false;
  FSourceName = Ext->Name;
  FSourcePreset.reset();
  if (Ext->Preset != nullptr)
    FSourcePreset = std::make_unique<TMemoryStream>(std::string_view(
        reinterpret_cast<const char*>(Ext->Preset->Memory()), size_t(Ext->Preset->Size())));
  FWorkChunk.reset();
  FWork.FreeData();
  FActive = true;
  FDrag = FPresets.BeginDrag(0);
  FWasUnmodified = FPresets.Session.PresetUnmodified;
  FRuns = 0;
  FFinish = -1;
  ShowEffect = true;
  return true;
}

TJobProgress* TLutSmoothingModel::JobProgress() const {
  return Progress != nullptr ? Progress : FPresets.Session.Progress;
}

void TLutSmoothingModel::Run(bool ShowMask) {
  if (!FActive) return;
  if (FRunning) {
    FRunAgain = true;
    FAgainMask = ShowMask;
    return;
  }
  FRunning = true;
  TKromelSession& S = FPresets.Session;
  TJobProgress* const Job = JobProgress();
  const std::string Label = _("Smoothing LUT");
  for (bool Again = true; Again && FActive && FFinish < 0;) {
    FRunAgain = false;
    Method = std::clamp(Method, 0, SmoothingMethodCount - 1);
    Iterations = std::clamp(Iterations, 1, 20);
    // The job reads the source and these copies, and writes its own LUT.
    const int32_t M = Method, N = Iterations;
    const bool Neutrals = ProtectNeutrals, Blacks = ProtectBlacks;
    const T3DLut& Source = FSource;
    if (Job != nullptr) Job->ResetCancel();
    T3DLut Work;
    bool Smoothed = false, Cancelled = false;
    std::shared_ptr<const std::string> Chunk;
    const bool Ran = S.RunJob([&] {
      TJobScope Scope(Job, Label);
      Smoothed = RunProtectedSmoothing(Work, Source, M, N, Neutrals, Blacks, [&](double Fraction) {
        Scope.Step(Fraction);
        return !Scope.Cancelled();
      });
      Cancelled = Scope.Cancelled();
      if (Smoothed && !Cancelled && !ShowMask) Chunk = ChunkAsExternal(Work, FSourceName, FSourcePreset.get());
      Scope.Succeed(Smoothed);
    });
    if (!Cancelled && FActive) {
      if (!Ran || !Smoothed) Work.CopyFrom(FSource);
      if (ShowMask) AlphaToRGB(Work);
      // The job's LUT is taken whole, not copied.
      FWork.FreeData();
      FWork.AdoptShape(Work);
      FWork.CopyAttributesFrom(Work);
      FWorkChunk = std::move(Chunk);
      ++FRuns;
      Apply();
    }
    Again = FRunAgain;
    ShowMask = FAgainMask;
  }
  FRunning = false;
  if (FFinish >= 0) FinishNow(FFinish == 1);
}

void TLutSmoothingModel::Apply() {
  if (!FActive) return;
  const T3DLut& Shown = ShowEffect && FWork.Count == FSource.Count ? FWork : FSource;
  FPresets.Session.Dirty.SignalPathDirty = true;
  // The nodes only: the LUT keeps its name and its preset.
  FDrag.Step([&](TKromelPreset& P) {
    if (P.ExternalLUT == nullptr) return false;
    T3DLut& Ext = *P.ExternalLUT->ExternalLUT;
    if (!SameShape(Ext, Shown) || !Ext.HasPlanes() || !Shown.HasPlanes()) return false;
    TakeNodes(Ext, Shown);
    return true;
  });
}

void TLutSmoothingModel::SetShowEffect(bool Show) {
  ShowEffect = Show;
  Apply();
}

void TLutSmoothingModel::Finish(bool Accepted) {
  if (!FActive) return;
  if (FRunning) {
    // The job reads the source: the finish follows its end. OK keeps the
    // result it is making; Cancel stops it.
    FFinish = Accepted ? 1 : 0;
    if (TJobProgress* Job = JobProgress(); Job != nullptr && !Accepted) Job->Cancel();
    return;
  }
  FinishNow(Accepted);
}

void TLutSmoothingModel::FinishNow(bool Accepted) {
  if (!FActive) return;
  TKromelSession& S = FPresets.Session;
  S.Dirty.SignalPathDirty = true;
  if (Accepted) {
    // The step only compares the record the job wrote (a LUT shown
    // otherwise is written here).
    FPresets.OfferLutChunk(FWorkChunk);
    FDrag.End(_("Smooth Ext. LUT"));
  } else {
    ShowEffect = false;
    Apply();
    FDrag.Cancel();
    if (FWasUnmodified) {
      S.PresetUnmodified = true;
      S.Notify([](TSessionView& V) { V.UpdateCaption(); });
    }
  }
  FActive = false;
  FSource.FreeData();
  FWork.FreeData();
  FSourcePreset.reset();
  FWorkChunk.reset();
}

}  // namespace kromel
