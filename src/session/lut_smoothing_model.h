// The LUT smoothing dialog without widgets: it smooths the preset's external
// LUT with one of the smoothing methods, shows the result live in the
// preview and, when closed, keeps it as one undo step or puts the LUT back.
#pragma once
#include <cstdint>

#include "lut/lut.h"
#include "session/session_presets.h"

namespace kromel {

class TJobProgress;
class TSessionPresets;

class TLutSmoothingModel {
 public:
  explicit TLutSmoothingModel(TSessionPresets& Presets);

  // The dialog's controls: a method of SmoothingMethodCaptions, iterations
  // 1..20, the two protections and "Show effect".
  int32_t Method = 0;
  int32_t Iterations = 1;
  bool ProtectNeutrals = false;
  bool ProtectBlacks = false;
  bool ShowEffect = true;

  // Where the smoothing job reports and is cancelled (the session's when
  // null).
  TJobProgress* Progress = nullptr;

  // "Smooth Ext. LUT": an empty external LUT is refused with the message;
  // otherwise the LUT is kept as the source and "Show effect" is checked.
  // False when refused.
  bool Prepare();
  // Prepare, then the first Run.
  bool Begin();
  // The smoothing of the source as a job (RunJob) off the main thread,
  // then Apply; a cancelled job keeps the result shown before. ShowMask:
  // the protection weights shown as grey instead (the Alt key). Asked
  // again while its job runs (the window serves events meanwhile), it runs
  // once more with the newest settings when the job ends.
  void Run(bool ShowMask = false);
  bool Running() const { return FRunning; }
  // The external LUT shows the work ("Show effect") or the source; the
  // preview follows.
  void Apply();
  void SetShowEffect(bool Show);
  // OK: the smoothed LUT stays, one step "Smooth Ext. LUT". Cancel: the
  // source goes back and no step is recorded. During a job the finish is
  // made when the job ends (Cancel stops it first).
  void Finish(bool Accepted);

  bool Active() const { return FActive; }
  const T3DLut& Source() const { return FSource; }
  const T3DLut& Work() const { return FWork; }
  // How many smoothing runs were made since Begin.
  int32_t Runs() const { return FRuns; }

 private:
  TSessionPresets& FPresets;
  // The dialog's gesture, from its start to OK or Cancel.
  TSessionPresets::TDrag FDrag;
  T3DLut FSource, FWork;
  // The external LUT's name and preset, which its undo record carries.
  std::string FSourceName;
  std::unique_ptr<TMemoryStream> FSourcePreset;
  // The record of the LUT as the last run leaves it, written by the job.
  std::shared_ptr<const std::string> FWorkChunk;
  TJobProgress* JobProgress() const;
  void FinishNow(bool Accepted);

  bool FActive = false;
  bool FWasUnmodified = false;
  int32_t FRuns = 0;
  bool FRunning = false;
  bool FRunAgain = false, FAgainMask = false;
  int32_t FFinish = -1;  // a finish asked during a job: 0 cancel, 1 accept
};

}  // namespace kromel
