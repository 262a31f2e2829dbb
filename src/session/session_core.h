// TKromelSession: the main window's state and operations without widgets.
// It owns the preset and the window's controls bound to it, the calculation
// pipeline (preset calculator, stage LUTs, main LUT), the calculator and
// renderer threads, the full-size work image with its display-size copies,
// the file names and the flags. The Qt window, the command line, batch runs
// and the tests all drive this one class; the window implements
// TSessionView to receive what must be drawn.
//
// Threads: the preset, the controls and every field here belong to the main
// thread. UpdateImage posts a snapshot of the preset to the pipeline; the
// calculator thread calculates the latest snapshot and publishes each
// finished LUT into a guarded copy that the renderer reads, and the stage
// LUTs the picker and the tools read beside it (StageColour). An edit
// therefore never waits for a calculation, and a calculation whose
// snapshot was replaced stops at its next stage. SourceImage and WorkImage,
// which the renderer reads, change only while the renderer is blocked.
//
// Events: any number of views subscribe (preview, pages, analyzer); they
// are told on the main thread, in the order they subscribed.
#pragma once
#include <FreeImage.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "controls/main_controls.h"
#include "engine/kromel_preset.h"
#include "engine/lut_calculator_thread.h"
#include "engine/lut_pipeline.h"
#include "foundation/recent_files.h"
#include "images/image32.h"
#include "images/image64.h"
#include "images/image_vbpp.h"
#include "lut/lut_renderer.h"
#include "lut/lut_statistics.h"
#include "session/control_listeners.h"
#include "session/job_progress.h"
#include "session/job_threads.h"
#include "session/picture_load.h"
#include "session/session_analyzer.h"
#include "session/session_settings.h"
#include "fileio/freeimage_io.h"

namespace kromel {

class TSessionPlugin;
class TSessionPresets;
struct TRawDecodeResult;
struct TLutCompileInput;
struct TLutExportOptions;

// What changed the preset, as the edit path tells the views.
enum class TPresetEditKind : int32_t {
  Step,      // a recorded step: a command, a finished drag, a load
  DragStep,  // a step of a drag under way (its step is recorded at its end)
  Undo,
  Redo,
  Restore    // a history step or a version put back
};

struct TPresetEdit {
  TPresetEditKind Kind = TPresetEditKind::Step;
  std::string StepName;
  // False only for the steps of a drag under way.
  bool Final() const { return Kind != TPresetEditKind::DragStep; }
};

// What a view does with the session's results; always called on the main
// thread. Every method has an empty default, so a view overrides only what
// it shows.
class TSessionView {
 public:
  virtual ~TSessionView() = default;
  // WorkImage holds a new render of SourceImage.
  virtual void ShowProcessedImage(const TImage32& /*WorkImage*/) {}
  virtual void UpdateAnalyzerWindow() {}
  virtual void UpdatePicker() {}
  // A calculation finished (Succeeded: the main LUT is new).
  virtual void LutCalculated(bool /*Succeeded*/) {}
  // The work image was replaced or reshaped.
  virtual void SourceImageChanged() {}
  // Caption-relevant state changed (file name, modified mark).
  virtual void UpdateCaption() {}
  // The RAW load set up LogC input decoding (recorded as a step).
  virtual void RawSettingsApplied() {}
  // A short notice that needs no answer.
  virtual void ShowPopupNotification(const std::string& /*Text*/) {}
  // The grade was asked to be seen (an update with ShowResult): a view
  // that shows the picture before the grade shows the result again.
  virtual void ShowResult() {}
  // The session tells a view of an edit through here only, and counts it.
  void HearPresetEdited(const TPresetEdit& Edit) {
    ++FPresetEditsHeard;
    PresetEdited(Edit);
  }
  int64_t PresetEditsHeard() const { return FPresetEditsHeard; }

 protected:
  // The preset changed through the edit path: once for every recorded step,
  // undo, redo and restore, and for each step of a drag under way.
  virtual void PresetEdited(const TPresetEdit& /*Edit*/) {}

 private:
  int64_t FPresetEditsHeard = 0;
};

// The RGB working spaces the assign and convert commands offer.
enum class TWorkingProfile : int32_t;


// The JPEG quality of a " JPEG Save quality " item (95 for none).
int32_t JpegQualityOfItem(int32_t Item);

// The six lazily redrawn page backgrounds.
enum class TBackground : int32_t {
  ABDistribution,
  CLDistribution,
  CurvesHistograms,
  Curves2DDistribution,
  MaskHistogram,
  SignalPath
};

struct TDistributionDirtyFlags {
  bool ABDistributionDirty = false;
  bool CLDistributionDirty = false;
  bool CurvesHistogramsDirty = false;
  bool Curves2DDistributionDirty = false;
  bool MaskHistogramDirty = false;
  bool SignalPathDirty = false;
  void SetAll(bool SignalPath = true) {
    ABDistributionDirty = CLDistributionDirty = CurvesHistogramsDirty = true;
    Curves2DDistributionDirty = MaskHistogramDirty = true;
    if (SignalPath) SignalPathDirty = true;
  }
  bool& Flag(TBackground B) {
    switch (B) {
      case TBackground::ABDistribution: return ABDistributionDirty;
      case TBackground::CLDistribution: return CLDistributionDirty;
      case TBackground::CurvesHistograms: return CurvesHistogramsDirty;
      case TBackground::Curves2DDistribution: return Curves2DDistributionDirty;
      case TBackground::MaskHistogram: return MaskHistogramDirty;
      case TBackground::SignalPath: break;
    }
    return SignalPathDirty;
  }
};

class TKromelSession : public TLutCalculationHost, public TRendererHost {
 public:
  // Builds everything with the default preset at LutSize (0: the working
  // size of the preferences), reading Settings (not owned; the composition
  // root's) by reference, so what the Preferences window or the command
  // line sets holds at once. Without Settings the session keeps a default
  // record of its own. Not ready (nothing calculated or rendered) until
  // Show.
  explicit TKromelSession(TSessionView* View = nullptr, TSessionSettings* Settings = nullptr,
                          int32_t LutSize = 0);
  ~TKromelSession() override;
  TKromelSession(const TKromelSession&) = delete;
  TKromelSession& operator=(const TKromelSession&) = delete;

  // ---- lifecycle
  // Sets the ready flag, creates the renderer and runs the first update.
  void Show();
  // Clears the ready flag, pauses the renderer, then ends the calculator and
  // the renderer (in that order) waiting without limit. Idempotent.
  void Close();

  // ---- events (main thread)
  // Observer (not owned; null ignored) is told of every event from now on,
  // once however often it subscribes, until it unsubscribes.
  void Subscribe(TSessionView* Observer);
  void Unsubscribe(TSessionView* Observer);
  // Tells every observer, on the main thread: from another thread the call
  // is posted and runs at the main thread's next drain (not at all once
  // the session is gone).
  void Notify(const std::function<void(TSessionView&)>& Event);
  const std::vector<TSessionView*>& Observers() const { return FObservers; }

  // ---- state
 private:
  std::unique_ptr<TSessionSettings> FOwnSettings;  // without a root's; before Settings
  // The one settings record and its preferences (main thread).
  TSessionSettings& Settings;
  TPreferences& Prefs;

 public:
  // The settings record the session reads (the root's), main thread only.
  TSessionSettings& SessionSettings() { return Settings; }
  TPreferences& Preferences() { return Prefs; }
  const TPreferences& Preferences() const { return Prefs; }
  // Where long jobs (LoadPicture, CompileLut and the exports built on it,
  // SaveImage) report progress and ask for cancel; not owned, may be null.
  TJobProgress* Progress = nullptr;
  // The last job was cancelled: its failure says nothing.
  bool JobCancelled() const { return Progress != nullptr && Progress->Cancelled(); }
  std::atomic<bool> Ready{false};  // MainFormReady
  // ---- the session's state (the window reads it and changes it only
  // through the operations below)
  // Above 0 while the edit path (or a quiet spell of TSessionPresets)
  // holds the update lock: what changes meanwhile starts nothing, and the
  // bound controls write their parameters themselves.
  int32_t UpdateLockCount() const { return FUpdateLockCount; }
  bool RendererCreatePending = false;
  bool CloseRequested = false;
  bool PresetUnmodified = true;
  bool SavingInProgress = false;
  TDistributionDirtyFlags Dirty;
  // ---- operations on the session's state
  // Background B is to be drawn again, or was drawn from the state now.
  void BackgroundStale(TBackground B) { Dirty.Flag(B) = true; }
  void BackgroundDrawn(TBackground B) { Dirty.Flag(B) = false; }
  // A lock left raised (the experimental key chord) goes.
  void ClearUpdateLock() { FUpdateLockCount = 0; }
  // The saving flag, told to the views (the caption shows it).
  void SetSaving(bool On);
  // ----

  // The grade, read-only: it changes only through the edit path of
  // TSessionPresets (Apply, a drag's Step, its loads and resets).
  const TKromelPreset& Preset() const { return *FPreset; }
  // The presets whose history records what a picture load changes in the
  // grade (RAW settings, LOG decoding on or off), set by whoever owns both;
  // null: the load changes the grade and records it nowhere. The presets
  // leave this place when they are destroyed.
  void SetLoadRecorder(TSessionPresets* Presets) { FLoadRecorder = Presets; }
  TSessionPresets* LoadRecorder() const { return FLoadRecorder; }

 private:
  friend class TSessionPresets;
  std::unique_ptr<TKromelPreset> FPreset;
  TSessionPresets* FLoadRecorder = nullptr;

 public:
  TMainWindowControls Controls;  // Controls.Controllers: the registry
  // The pages and panels hearing the bound controls around the edit path.
  TControlListeners ControlListeners;
  std::unique_ptr<TLUTCalculator> LutCalculator;
  // The calculation: the stage LUTs and the main LUT belong to whichever
  // run holds Calculator.PresetLock; the main thread posts snapshots.
  TLutPipeline& Pipeline() { return *FPipeline; }
  const TLutPipeline& Pipeline() const { return *FPipeline; }
  // The renderer thread, null until the first RendererCreate.
  TLutRenderer* Renderer() const { return FRenderer.get(); }

  // The full-size work image (the preview control's Image) and its profile.
  TImage64 Image;
  FIICCPROFILE ImageProfileData{};
  std::string ImageFileName;
  std::string OriginalImageFileName;
  std::string ImageProfileSourceFile;
  // The profile file assigned to the image (Assign profile, Custom...);
  // empty once another profile or image replaced it.
  std::string AssignedProfileFileName;
  int32_t LastImageWidth = 0;
  int32_t LastImageHeight = 0;
  // The reference image (split and crop commands).
  TImage64 ReferenceImage;
  // The renderer's input (the image at the view's size) and output; the
  // renderer reads them, so they change only inside GetProcessingBitmap.
  const TImageVBPP& SourceImage() const { return FSourceImage; }
  // Runs Fn(SourceImage) on any thread: the main thread replaces the image
  // only under this lock, so a worker's read must stay short.
  template <class TFn>
  auto ReadSourceImage(TFn Fn) const {
    std::shared_lock<std::shared_mutex> Read(FSourceLock);
    return Fn(static_cast<const TImageVBPP&>(FSourceImage));
  }
  const TImage32& WorkImage() const { return FWorkImage; }
  int32_t ViewWidth = 0;  // the visible part's size; 0: the image's own
  int32_t ViewHeight = 0;

  // The analyzer's settings (set on the main thread) and results.
  TSessionAnalyzer Analyzer;
  // The reference as the analyzer sees it (main thread; null clears it).
  void SetAnalyzerReference(const TImage64* Reference);

  TRecentFiles RecentImages;
  TRecentFiles RecentPresets;
  TRecentFiles RecentSwatches;
  TRecentFiles RecentExternalLuts;

  // ---- host plug-in link (session_plugin.cpp); closed by Close
  std::unique_ptr<TSessionPlugin> Plugin;
  // "/PLUGIN": a new link in Folder (empty: the temporary folder), kept
  // whatever happens; true when plug-in mode was entered.
  bool OpenPlugin(const std::string& Folder = {});

  // ---- the update lock, as a scope guard: the edit path's alone (it
  // lets the bound controls write the preset), raised by TSessionPresets
 private:
  class TUpdateLock {
   public:
    explicit TUpdateLock(TKromelSession& S) : FS(S) { ++FS.FUpdateLockCount; }
    ~TUpdateLock() { --FS.FUpdateLockCount; }
    TUpdateLock(const TUpdateLock&) = delete;
    TUpdateLock& operator=(const TUpdateLock&) = delete;

   private:
    TKromelSession& FS;
  };
  int32_t FUpdateLockCount = 0;

 public:

  // Runs Fn on the preset to read it (main thread; calculations read
  // snapshots, so nothing is waited for); returns its result. Changes go
  // through the edit path of TSessionPresets.
  template <class TFn>
  auto ReadPreset(TFn Fn) const {
    return Fn(Preset());
  }

  // ---- pipeline
  int32_t LutSize() const { return FPipeline->LutSize; }
  // Colour (BGRA) through stage LUT Stage (1, 2, 3, 5, 6 mask source, 7
  // mask key) as the calculator last published it, alpha kept; Colour itself
  // for another stage or before there is one. Any thread; never waits for a
  // calculation.
  uint32_t StageColour(int32_t Stage, uint32_t Colour) const {
    return FPipeline->StageColour(Stage, Colour);
  }
  // A consistent copy of the main LUT (any thread).
  bool CopyMainLut(T3DLut& Lut) override;
  // The main LUT as last published, shared and not copied (any thread;
  // null before the first calculation).
  std::shared_ptr<const T3DLut> SharedMainLut();
  // The grade is calculated again: with Sync on the calling thread before
  // this returns, else by the calculator thread. ShowResult tells the views
  // to show the result. Nothing queued for the main thread runs inside.
  void UpdateImage(bool ShowResult, bool Sync);
  // What the window asks when only the view changed (display mode or
  // profile, the reference, files opened at start): the preview is made
  // again from the current grade, which stays as it is. Grade changes go
  // through the edit path instead.
  void RefreshPreview(bool ShowResult = true) { UpdateImage(ShowResult, false); }
  // The latest posted snapshot into the main LUT (calculator thread, or
  // the main thread while the calculator is paused).
  bool CalcLut() override;
  bool RunWasAbandoned() override;
  void AbandonRun() override;
  // The preset and the run options as the next calculation's input.
  void PostSnapshot();
  bool CalcLutTransform(T3DLut& ALut) override;
  // The calculator's hand-over (main thread): FinishCalculation, then what
  // the threads queued meanwhile.
  void LUTCalculationFinished(bool Succeeded) override;
  // The views and the plug-in hear of the calculation; the render starts.
  void FinishCalculation(bool Succeeded);
  void ProcessImageStart();
  void InvalidateLutStages(int32_t Level) override;
  // The lowest level invalidated since it was last set to NotInvalidated
  // (tests of the edit path read it).
  static constexpr int32_t NotInvalidated = 99;
  int32_t InvalidatedFrom = NotInvalidated;
  // Stage LUT Stage (see StageColour) of the preset as it stands, with the
  // stages from Stage calculated again now on this thread from the ones
  // before (waits for a run under way); null or empty when none came out.
  // For a measurement inside an edit: the preset the edit hands over is
  // this one.
  std::shared_ptr<const T3DLut> CalculateStageNow(int32_t Stage);
  // The mask is built again (Show: and the preview made again now).
  void MaskChanged(bool Show = false);
  bool UpdateMaskKeyLut(T3DLut& Lut);
  // Refuses sizes outside 2..256 (message, LUT kept); 2..4 are reported and
  // applied. True when Size is the working size afterwards.
  bool SetLUTSize(int32_t Size);
  int32_t GetExportLutSize() const;
  // The complete LUT of the current preset at Size, the stage LUTs left
  // alone, with the preset stream attached (unless the preferences say not
  // to); null, reported, on failure, and null without a word when Progress
  // was cancelled (checked between the stages).
  std::unique_ptr<T3DLUTWithStatistics> CompileLut(int32_t Size, bool Flag);
  // What CompileLut(Size, Flag) reads, copied into In, so that the compile
  // (CompileLutFrom) runs on any thread; false, reported, on failure.
  // Without WithStream the LUT gets no embedded preset; without
  // WithExternalLut the copy holds no external LUT (for a compile that
  // switches it off).
  bool PrepareLutCompile(int32_t Size, bool Flag, TLutCompileInput& In, bool WithStream = true,
                         bool WithExternalLut = true);
  void RendererCreate();
  // True when this call paused the renderer (the caller then calls
  // RendererCreate); false when there is none or it was paused already.
  bool RendererBlock();
  // Ends the renderer thread (the next RendererCreate makes a new one).
  void RendererDestroy();
  // Rebuilds SourceImage and WorkImage from Image at the view size (not
  // while the window supplies the visible part).
  void GetProcessingBitmap();
  // The window's preview supplies the renderer's input: the visible part of
  // Image at the viewport's size. Copies it and renders it.
  void SetViewSource(const TImage64& Visible);
  bool ViewSourceFromWindow = false;
  // The preview's display mode (0..9) that the renderer applies.
  std::atomic<uint8_t> PreviewDisplayMode{0};
  // Blocks the renderer for the scope; unblocks when the block was its own.
  class TRendererBlockGuard {
   public:
    explicit TRendererBlockGuard(TKromelSession& S) : FS(S), FBlocked(S.RendererBlock()) {}
    ~TRendererBlockGuard() {
      if (FBlocked) FS.RendererCreate();
    }
    TRendererBlockGuard(const TRendererBlockGuard&) = delete;
    TRendererBlockGuard& operator=(const TRendererBlockGuard&) = delete;

   private:
    TKromelSession& FS;
    bool FBlocked;
  };

  // ---- images (session_images.cpp)
  // Decodes the picture (off this thread when WaitForJob is set), then takes
  // it; false, with nothing changed, when the load was cancelled or another
  // began meanwhile.
  bool LoadPicture(const std::string& FileName, bool Silent, bool WarnExisting, bool FitToWindow);
  // LoadPicture of a temporary file: the image is named Shown (the caption
  // says it) and the file never enters the recent images.
  bool LoadPictureAs(const std::string& FileName, const std::string& Shown);
  // Main thread: runs events until Done() while a job runs on another
  // thread (the window's event loop); without it jobs run inline.
  std::function<void(const std::function<bool()>& Done)> WaitForJob;
  // Decodes pictures for LoadPicture (tests slow it down); DecodePictureFile when empty.
  TPictureDecoder PictureDecoder;
  // A picture load under way takes nothing once it ends.
  void CancelPictureLoad() { ++FPictureLoadTicket; }
  // The last LoadPicture stopped as asked (cancelled, or another load came
  // after it): its false is no failure to report.
  bool PictureLoadStopped() const { return FPictureLoadStopped; }
  void SourceImageChanged();
  // Main thread: runs Work on a kept job thread while WaitForJob serves
  // the window's events, or here without WaitForJob; false when Work threw.
  // Work touches only what it was given, never the session.
  bool RunJob(const std::function<void()>& Work);
  // A job of RunJob is running: the window serves its events meanwhile,
  // but a pick on the image would edit what the job's result replaces.
  bool JobRunning() const { return FJobsRunning > 0; }
  // The same for a short job in the middle of a command, while
  // WaitForShortJob serves the window's events but the user's input (which
  // waits until after), so that nothing the user does comes between.
  std::function<void(const std::function<bool()>& Done)> WaitForShortJob;
  bool RunShortJob(const std::function<void()>& Work);
  // Counts the changes of the images (loads and edits).
  uint64_t ImageGeneration() const { return FImageGeneration; }

  // ---- image edits (session_edits.cpp); each ends with the edit refresh
  void TurnImage(bool Clockwise);
  void FlipImage(bool Vertical);
  // Halves the image by averaging 2 x 2 blocks (the window confirms first).
  void HalveImage();
  void FillAlphaChannel();
  // Pixels with alpha below 32768 become white; every alpha is kept.
  void FillTransparentWithWhite();
  // Horizontally: the right half (from W / 2) becomes the reference and
  // the left half the work image; vertically the same with rows.
  void SplitImage(bool Horizontally);
  // False, with the message, when no pixel has alpha.
  bool CropToAlphaSelection();
  // Bakes the LUT compiled at the export size into the image; the window
  // then resets the preset and records its undo step.
  bool ProcessImageWithCurrentLut();

  // ---- export (session_export.cpp)
  // The exports that compile a LUT or process the image run as jobs
  // (RunJob) on copies of the preset and the image, reporting to Progress;
  // a cancelled one writes nothing and changes nothing.
  // Writes the LUT compiled at GetExportLutSize by the file's extension;
  // Options (when given) are the export dialogs' choices for pictures, ICC
  // and DCP profiles.
  bool SaveLut(const std::string& FileName, const TLutExportOptions* Options = nullptr);
  // The files SaveLut(FileName) would read (the base profile of an ICC or
  // DCP export) and write (a DCP export writes its profile under another
  // name, and two presets).
  struct TLutExportFiles {
    std::vector<std::string> Reads;
    std::vector<std::string> Writes;
  };
  TLutExportFiles LutExportFiles(const std::string& FileName) const;
  // Writes Image processed by the current LUT by extension: TIFF and PNG
  // 16-bit with the alpha channel (unless the preferences say not to),
  // JPEG at the preferences' quality; other names are refused.
  bool SaveImage(const std::string& FileName);
  // Out = Image through the LUT compiled at GetExportLutSize.
  bool ProcessFullImage(TImage64& Out);

  // ---- image profile (session_profiles.cpp)
  std::string ImageProfileDescription = "sRGB";
  float ImageGamma = 2.4f;
  // The description and gamma of ImageProfileData (sRGB without one, or
  // with the message when its bytes cannot be opened).
  void LoadInputProfile();
  // Takes Profile's bytes as the image profile; unless AssignOnly the
  // pixels of the image and the reference are converted into it first.
  // False, Profile freed and nothing changed, when a conversion fails.
  bool SetImageProfile(FIICCPROFILE& Profile, bool AssignOnly);
  // An ICC file as the image profile; "File not found: " when missing.
  bool AssignProfileFromFile(const std::string& FileName, bool AssignOnly);
  bool SetWorkingProfile(TWorkingProfile Which, bool AssignOnly);

  // ---- files and RAW settings (session_files.cpp, session_raw.cpp)
  // The metadata of the loaded file (a 10 x 10 bitmap), or none.
  TFreeBitmapPtr ImageBitmap;
  // The file-information text: size, unique levels and the metadata.
  std::string FileInformationText() const;
  // The previous or next JPEG, PNG or TIFF (lower- or upper-case
  // extension) of the image's folder; a popup notification when none.
  bool LoadAdjacentImage(bool Previous);
  // Temperature and tint (and, with AdjustExposure and Exposure >= 0, the
  // exposure) from per-channel gains, set through the knobs on Edited: the
  // preset an edit under way hands over (nothing done with another).
  void SetWhiteBalanceFromRGB(TKromelPreset& Edited, bool Inverse, bool AdjustExposure, float R,
                              float G, float B, float Exposure);
  // Crops the reference (when it holds pixels) and the image to their
  // centre quarters.
  void CropCenterPart();
  // After a non-RAW load with LOG decoding on: asks whether to turn it off
  // (unless the preferences say not to ask; the answer's box sets that).
  // "Yes" is recorded as a step.
  void AskToTurnOffLogDecoding();

  // ---- statistics
  int64_t CalculationCount() const { return FCalcRuns.load(); }
  // Milliseconds spent in finished calculations and their count, since the
  // About box last took them.
  std::atomic<int64_t> CalcTimeTotal{0}, CalcCount{0};
  // The matchings' times (ms) for the About box.
  std::atomic<int64_t> MatchTimeTotal{0}, MatchCount{0}, LastChartMatchTime{0};
  int32_t MaxConcurrentCalculations() const { return FMaxConcurrent.load(); }
  // Snapshots of the preset posted for calculation so far (main thread).
  uint64_t PostedSnapshots() const { return FPostedSnapshots.load(); }
  // The count of posted snapshots the preview last shown is known to
  // include: its render's LUT comes from a run begun after that many were
  // posted (main thread, from ShowProcessedImage on).
  uint64_t ShownSnapshots() const { return FShownSnapshots; }

  // ---- TRendererHost
  bool MainFormReady() const override { return Ready.load(); }
  TImageVBPP& WorkingImage() override { return FSourceImage; }
  TImage32& ProcessedImage() override { return FWorkImage; }
  uint8_t DisplayMode() const override { return PreviewDisplayMode.load(); }
  int32_t PreviewBitmapWidth() const override { return FWorkImage.Width; }
  // The analyzer's pictures (session_analyzer_host.cpp): on the renderer
  // thread after each render, or on the main thread with the renderer
  // paused, so the rendered image is never read while it is written.
  bool CalcAnalyzer(bool Partial) override;
  void SetPreviewImageChanged() override {}
  void ShowProcessedImage() override;
  void UpdateAnalyzerWindow() override;
  void UpdatePicker() override;

 private:
  // The calculator's pause for a scope, waiting until it is really idle.
  class TCalculatorPause {
   public:
    explicit TCalculatorPause(TKromelSession& S);
    ~TCalculatorPause();

   private:
    TLUTCalculator* FCalc;
  };
  void Publish(uint64_t Snapshots);
  bool DecodeForLoad(const std::string& Name, const TPictureLoadOptions& Options,
                     TDecodedPicture& Picture);
  // Shown: the name the image takes, kept out of the recent images; null:
  // the file's own.
  bool TakePicture(TDecodedPicture& Picture, const std::string* Shown = nullptr);
  bool LoadPictureNamed(const std::string& FileName, bool Silent, bool WarnExisting, const std::string* Shown);
  // A change of the grade a load makes, as the step StepName through the
  // edit path.
  bool EditGrade(const std::string& StepName, const std::function<bool(TKromelPreset&)>& Change);
  uint64_t FPictureLoadTicket = 0;
  int32_t FJobsRunning = 0;
  // The threads RunJob and RunShortJob hand their work to.
  std::unique_ptr<TJobThreads> FJobThreads = std::make_unique<TJobThreads>();
  bool FPictureLoadStopped = false;
  // The pipeline's own ready flag, which the calculator reads under the lock.
  void SetPipelineReady(bool Value);
  void EditRefresh();
  // SaveLut for the curve files of other programs; false when Ext is none
  // of them (Saved untouched).
  bool SaveCurvesInOtherFormat(const std::string& FileName, const std::string& Ext, bool& Saved);
  // Writes a LUT to Name (the file itself or its staged copy), on any thread.
  using TLutWriter = std::function<bool(const T3DLUTWithStatistics& Lut, const std::string& Name)>;
  // The writer of FileName by its extension Ext, holding copies of what it
  // reads beside the LUT; empty for no LUT format. The text formats, then
  // (session_export_formats.cpp) the pictures, ICC and DCP.
  TLutWriter LutWriterOf(const std::string& FileName, const std::string& Ext,
                         const TLutExportOptions* Options) const;
  TLutWriter PictureOrProfileWriterOf(const std::string& FileName, const std::string& Ext,
                                      const TLutExportOptions* Options) const;
  // The LUT at Size (GetExportLutSize when 0) written to FileName through
  // Write, as a job; ResetWhiteBalance compiles it with neutral temperature
  // and tint.
  bool ExportLutJob(const std::string& FileName, const TLutWriter& Write, int32_t Size = 0,
                    bool ResetWhiteBalance = false);
  enum class TJobOutcome { Done, Failed, Cancelled };
  // A job: Out = Image through the LUT compiled at Size, then Finish(Out,
  // Job) (when set) on the job's thread.
  TJobOutcome ProcessImageJob(int32_t Size, bool Flag, const std::string& Label, TImage64& Out,
                              const std::function<bool(const TImage64&, TJobScope&)>& Finish);
  uint64_t FImageGeneration = 0;
  std::unique_ptr<TLutPipeline> FPipeline;
  std::unique_ptr<TLutRenderer> FRenderer;
  // Made and dropped on the main thread; held while it is set or reset, and
  // by a run off the main thread that waits for its frame.
  std::mutex FRendererLock;
  TImageVBPP FSourceImage;
  // Held exclusively while FSourceImage changes, shared by ReadSourceImage.
  mutable std::shared_mutex FSourceLock;
  TImage32 FWorkImage;
  std::vector<TSessionView*> FObservers;
  // Cleared on destruction; events posted from other threads check it.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  TGuardedLut FPublished;
  std::atomic<int32_t> FRunning{0};
  std::atomic<uint64_t> FPostedSnapshots{0}, FPublishedSnapshots{0}, FRenderedSnapshots{0};
  uint64_t FShownSnapshots = 0;
  std::atomic<int32_t> FMaxConcurrent{0};
  std::atomic<int64_t> FCalcRuns{0};
  int32_t FPreviewRefreshDepth = 0;
  std::mutex FAnalyzerRefLock;  // guards the two below
  TImage32 FAnalyzerRef;
  TImage64 FAnalyzerRef16;
};

}  // namespace kromel
