#include "session/session_core.h"
#include "params/dot_grid.h"

#include <cerrno>
#include <chrono>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "colour/colour_models.h"
#include "controls/binary_preset.h"
#include "engine/preset_snapshot.h"
#include "fileio/image_files.h"
#include "foundation/debug_log.h"
#include "foundation/error_sink.h"
#include "platform/folders.h"
#include "platform/main_thread.h"
#include "platform/message_sink.h"
#include "platform/settings_store.h"
#include "platform/system_error_text.h"
#include "platform/translate.h"
#include "session/export_jobs.h"
#include "session/session_plugin.h"
#include "session/session_presets.h"

namespace kromel {

namespace {

void Log(const char* Text) {
  if (DebugLogEnabled()) DebugLogAdd(Text, 0);
}

// The translated text with Path in place of %s.
std::string WithPath(const char* Text, const std::string& Path) {
  std::string S = _(Text);
  const auto At = S.find("%s");
  if (At != std::string::npos) S.replace(At, 2, Path);
  return S;
}

bool ReadableWritable(const std::string& Path) { return ::access(Path.c_str(), R_OK | W_OK) == 0; }

// The start-up warnings about the temporary and configuration folders.
void CheckFolders() {
  const std::string Temp = TempFolder();
  if (!DirectoryExists(Temp))
    PlatformShowMessage(WithPath(
        N_("Warning! Temp folder (%s) does not exists. This may cause problems using the program. "
           "Please create this directory or change the folder in system preferences (Windows only)"),
        Temp));
  else if (!ReadableWritable(Temp))
    PlatformShowMessage(WithPath(
        N_("Warning! Temp folder (%s) does not have permissions for writing or reading. This may "
           "cause problems using the program. Please set the permissions for this folder."),
        Temp));
  std::string Config = ConfigFolder();
  if (!Config.empty() && Config.back() != '/') Config += '/';
  // Each says why; the settings file, when it tried to write there first,
  // has said it already.
  std::error_code Error;
  if (!DirectoryExists(Config) && !std::filesystem::create_directories(Config, Error) &&
      !DirectoryExists(Config)) {
    if (FirstReportOfUnwritableFolder(Config))
      PlatformShowMessage(WithPath(
          N_("Warning! Failed to create the directory for storing the config file (%s). Please set "
             "the permissions for the user folder in order to save your preferences."),
          Config) + "\n" + SystemErrorText(Error ? Error.value() : ENOENT));
  } else if (!ReadableWritable(Config)) {
    const int Reason = errno;
    if (FirstReportOfUnwritableFolder(Config))
      PlatformShowMessage(WithPath(
          N_("Warning! Config file (%s) does not have permissions for writing or reading. This may "
             "cause problems using the program. Please set the permissions for this file."),
          Config) + "\n" + SystemErrorText(Reason));
  }
}

}  // namespace

namespace {
TSessionSettings& SettingsOrOwn(TSessionSettings* Given,
                                std::unique_ptr<TSessionSettings>& Own) {
  if (Given != nullptr) return *Given;
  Own = std::make_unique<TSessionSettings>();
  return *Own;
}
}  // namespace

TKromelSession::TKromelSession(TSessionView* View, TSessionSettings* SettingsRecord,
                               int32_t LutSize)
    : Settings(SettingsOrOwn(SettingsRecord, FOwnSettings)), Prefs(Settings.Preferences) {
  Subscribe(View);
  Image.Init();
  ReferenceImage.Init();
  FWorkImage.Init();
  ImageProfileData = EmptyICCProfile();
  try {
    CheckFolders();
  } catch (...) {
    PlatformShowMessage("Exception in FormCreate 1.11");
  }
  TUpdateLock Lock(*this);
  FPreset = std::make_unique<TKromelPreset>();
  Controls.LinkControlsToPreset(*FPreset);
  FPipeline = std::make_unique<TLutPipeline>(*FPreset);
  FPipeline->Ready = false;
  int32_t Size = std::max(3, LutSize > 0 ? LutSize : Prefs.WorkingLutSize());
  if (!ValidLutLevels(Size)) Size = 33;
  FPipeline->SetLutSize(Size);
  Publish(FPostedSnapshots.load());
  LutCalculator = std::make_unique<TLUTCalculator>(*this);
}

TKromelSession::~TKromelSession() {
  *FAlive = false;
  Close();
  Image.Dispose();
  ReferenceImage.Dispose();
  SetAnalyzerReference(nullptr);
  FWorkImage.Dispose();
  {
    std::unique_lock<std::shared_mutex> Write(FSourceLock);
    FSourceImage.Dispose();
  }
  FreeICCProfileData(ImageProfileData);
}

void TKromelSession::Show() {
  Log("MainForm.FormShow start");
  if (CloseRequested) return;
  Ready = true;
  SetPipelineReady(true);
  GetProcessingBitmap();
  RendererCreate();
  UpdateImage(true, false);
}

void TKromelSession::Close() {
  Log("KRMF.FormClose start");
  Ready = false;
  CancelPictureLoad();
  SetPipelineReady(false);
  // The link goes first: no LUT or frame passes once closing has begun.
  Plugin.reset();
  RendererBlock();
  // The calculator first, then the renderer; each is waited for until its
  // thread has really ended (pending main-thread calls run meanwhile). A
  // calculation under way stops at its next stage.
  if (LutCalculator) {
    LutCalculator->Stop();
    LutCalculator.reset();
  }
  RendererDestroy();
  // Messages and events the threads posted before they ended.
  if (IsMainThread()) DrainMainThreadCalls();
  Log("KRMF.FormClose end");
}

// ---- events

void TKromelSession::SetSaving(bool On) {
  if (SavingInProgress == On) return;
  SavingInProgress = On;
  Notify([](TSessionView& V) { V.UpdateCaption(); });
}

void TKromelSession::Subscribe(TSessionView* Observer) {
  if (Observer == nullptr) return;
  if (std::find(FObservers.begin(), FObservers.end(), Observer) == FObservers.end())
    FObservers.push_back(Observer);
}

void TKromelSession::Unsubscribe(TSessionView* Observer) {
  FObservers.erase(std::remove(FObservers.begin(), FObservers.end(), Observer),
                   FObservers.end());
}

void TKromelSession::Notify(const std::function<void(TSessionView&)>& Event) {
  if (!IsMainThread()) {
    std::weak_ptr<bool> Alive = FAlive;
    PostToMainThread([this, Alive, Event] {
      const auto Live = Alive.lock();
      if (Live && *Live) Notify(Event);
    });
    return;
  }
  // A copy: an observer may unsubscribe while it is told.
  const std::vector<TSessionView*> Observers = FObservers;
  for (TSessionView* Observer : Observers)
    if (std::find(FObservers.begin(), FObservers.end(), Observer) != FObservers.end())
      Event(*Observer);
}

// ---- calculation

void TKromelSession::SetPipelineReady(bool Value) { FPipeline->Ready = Value; }

TKromelSession::TCalculatorPause::TCalculatorPause(TKromelSession& S)
    : FCalc(S.LutCalculator.get()) {
  if (FCalc != nullptr) FCalc->PauseUntilIdle();
}

TKromelSession::TCalculatorPause::~TCalculatorPause() {
  if (FCalc != nullptr) FCalc->Unpause();
}

void TKromelSession::Publish(uint64_t Snapshots) {
  // The count once the LUT is current: a reader that sees it gets at
  // least that LUT.
  FPublished.Write([&](T3DLut& Lut) {
    if (!Lut.CopyFrom(FPipeline->MainLut)) Lut.FreeData();
  }, [&] { FPublishedSnapshots = Snapshots; });
}

bool TKromelSession::CopyMainLut(T3DLut& Lut) {
  // The count is read first: the copy holds at least that much.
  FRenderedSnapshots = FPublishedSnapshots.load();
  return FPublished.CopyTo(Lut);
}

std::shared_ptr<const T3DLut> TKromelSession::SharedMainLut() {
  FRenderedSnapshots = FPublishedSnapshots.load();
  return FPublished.Share();
}

bool TKromelSession::CalcLut() {
  const int32_t Now = ++FRunning;
  int32_t Max = FMaxConcurrent.load();
  while (Now > Max && !FMaxConcurrent.compare_exchange_weak(Max, Now)) {
  }
  // The latest snapshot the main thread posted; the preset itself is not
  // read here, so edits go on meanwhile.
  bool Done = false;
  // Off the main thread a run first lets the frame of the last result be
  // drawn (up to 40 ms): sharing the cores, the two would both end late.
  if (!IsMainThread()) {
    std::lock_guard<std::mutex> Guard(FRendererLock);
    if (FRenderer) FRenderer->WaitRendered(std::chrono::milliseconds(40));
  }
  if (Ready) {
    const auto Start = std::chrono::steady_clock::now();
    // Counted before the run takes the latest snapshot, so it holds at least these.
    const uint64_t Snapshots = FPostedSnapshots.load();
    Done = FPipeline->RunSnapshot() == TLutPipeline::TRunResult::Done;
    if (Done) {
      Publish(Snapshots);
      CalcTimeTotal += std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start).count();
      ++CalcCount;
    }
  }
  ++FCalcRuns;
  --FRunning;
  return Done;
}

bool TKromelSession::RunWasAbandoned() { return FPipeline->RunWasAbandoned(); }

void TKromelSession::AbandonRun() { FPipeline->AbandonRun(); }

void TKromelSession::PostSnapshot() {
  FPipeline->VolumeOverflow = Prefs.ClipToWhite;
  // The run takes the preset's model into its own context; the readers
  // outside a run (plots, histograms, the grid extent) follow it here.
  SetColorModel(FPreset->ColorModel->Value);
  FPipeline->PostSnapshot();
  ++FPostedSnapshots;
}

bool TKromelSession::CalcLutTransform(T3DLut& ALut) {
  if (!Ready) return false;
  return FPipeline->CalcLutTransform(ALut);
}

void TKromelSession::LUTCalculationFinished(bool Succeeded) {
  if (!Ready) return;
  FinishCalculation(Succeeded);
  DrainMainThreadCalls();
}

void TKromelSession::FinishCalculation(bool Succeeded) {
  try {
    if (!Ready) return;
    Notify([Succeeded](TSessionView& V) { V.LutCalculated(Succeeded); });
    if (Succeeded && Plugin) Plugin->LutCalculated();
    ProcessImageStart();
  } catch (...) {
    ErrorMessageProc("Kromel Pro: Exception in LutCalcFinished 1");
  }
}

void TKromelSession::UpdateImage(bool ShowResult, bool Sync) {
  if (!Ready || !FRenderer || UpdateLockCount() > 0) return;
  if (!LutCalculator && !Sync) {
    Log("UpdateImage Cancel, thread nil");
    return;
  }
  // The queue is not drained here: an update asked for inside an edit or
  // an event never runs another event in the middle of it. The calculator's
  // hand-over is served while a synchronous update waits for it.
  if (ShowResult) Notify([](TSessionView& V) { V.ShowResult(); });
  try {
    if (Sync) {
      Log("UpdateImage Start1");
      bool Done = false;
      // The run under way stops at once, however far on.
      AbandonRun();
      PostSnapshot();
      {
        TCalculatorPause Pause(*this);
        Done = CalcLut();
      }
      FinishCalculation(Done);
      Log("UpdateImage Finish");
    } else {
      PostSnapshot();
      LutCalculator->Request();
      LutCalculator->Resume();
    }
  } catch (...) {
    ErrorMessageProc("Kromel Pro: Exception in Do 2");
  }
}

void TKromelSession::ProcessImageStart() {
  if (!Ready || !FRenderer || UpdateLockCount() > 0) return;
  try {
    Log("ProcessImageStart");
    FRenderer->UseOpenCL = Prefs.OpenCLEnable;
    FRenderer->RequestRender();
  } catch (...) {
    ErrorMessageProc("Exception in ProcessImageStart");
  }
}

void TKromelSession::InvalidateLutStages(int32_t Level) {
  if (!Ready) return;
  InvalidatedFrom = std::min(InvalidatedFrom, Level);
  FPipeline->InvalidateLutStages(Level);
  if (Level <= 3) Dirty.ABDistributionDirty = Dirty.CLDistributionDirty = true;
  if (Level <= 4) Dirty.CurvesHistogramsDirty = true;
  if (Level <= 5) Dirty.Curves2DDistributionDirty = Dirty.MaskHistogramDirty = true;
}

std::shared_ptr<const T3DLut> TKromelSession::CalculateStageNow(int32_t Stage) {
  InvalidateLutStages(Stage);
  T3DLut Result;
  FPipeline->CalcLutTransform(Result);
  return FPipeline->Readouts().Stage(Stage);
}

void TKromelSession::MaskChanged(bool Show) {
  // Built now when no run holds the mask LUTs, else before the next run.
  FPipeline->RequestMaskUpdate();
  InvalidateLutStages(1);
  if (Show) UpdateImage(true, false);
}

bool TKromelSession::UpdateMaskKeyLut(T3DLut& Lut) {
  // A calculator of its own over the preset: no run is waited for.
  TKromelPresetCalculator Calc;
  Calc.SetPreset(FPreset.get());
  FPipeline->ApplyRunOptions();
  return Lut.EnsureSize(FPipeline->LutSize) && Calc.CalcLutMaskKey(Lut, FPipeline->Settings);
}

bool TKromelSession::SetLUTSize(int32_t Size) {
  // Below 2 or above 256 nothing is applied; 2..4 are reported and applied.
  if (Size < 5 || !ValidLutLevels(Size))
    PlatformShowMessage("Error in Set 3DLUT Size: Size " + std::to_string(Size) + " is unusable");
  if (!ValidLutLevels(Size)) return false;
  if (Size == FPipeline->LutSize) return true;
  {
    TRendererBlockGuard Block(*this);
    FPipeline->AbandonRun();
    // The wait for the run under way and the stage LUTs made anew (hundreds
    // of megabytes at the largest sizes) go off this thread; the window
    // paints meanwhile and the user's input waits.
    const uint64_t Snapshots = FPostedSnapshots.load();
    if (!RunShortJob([&] {
          TCalculatorPause Pause(*this);
          FPipeline->SetLutSize(Size);
          Publish(Snapshots);
        }))
      return false;
  }
  UpdateImage(true, false);
  return true;
}

int32_t TKromelSession::GetExportLutSize() const {
  return Prefs.AlwaysSave64 ? Prefs.ExportLutSize : FPipeline->LutSize;
}

bool TKromelSession::PrepareLutCompile(int32_t Size, bool Flag, TLutCompileInput& In, bool WithStream,
                                       bool WithExternalLut) {
  try {
    In.Size = Size;
    FPipeline->VolumeOverflow = Prefs.ClipToWhite;
    FPipeline->ApplyRunOptions();
    In.Preset = std::make_unique<TKromelPreset>();
    if (!CopyPresetState(*FPreset, *In.Preset, nullptr, nullptr, false, WithExternalLut))
      throw std::runtime_error("copy");
    FPipeline->ApplyRunOptionsTo(*In.Preset);
    In.Settings = FPipeline->Settings;
    In.PresetStream.reset();
    if (WithStream && !Prefs.DontSavePresetsToLUTs) {
      // The external LUT's chunk is written by the compile, from a copy.
      In.PresetHead = std::make_unique<TMemoryStream>();
      In.PresetTail = std::make_unique<TMemoryStream>();
      // The grade alone: a LUT carries no selection or working fields of
      // its grids, so the same grade exports the same file however it was
      // reached (edited here, or opened from its text preset).
      const TDotGradeOnly GradeOnly;
      if (!SavePresetAroundExternalLut(*FPreset, Controls.Controllers, *In.PresetHead, *In.PresetTail))
        throw std::runtime_error("preset");
      // The LUT's chunk with the presets it carries is the one the undo
      // states of the owner's history share: taken as it is, not copied (it
      // nests every compile before). Otherwise the job writes it from a copy.
      In.LutWithPreset = Flag;
      if (Flag && FLoadRecorder != nullptr) In.PresetLutChunk = FLoadRecorder->KeptLutChunk();
      if (In.PresetLutChunk == nullptr) {
        const T3DLut& Ext = *FPreset->ExternalLUT->ExternalLUT;
        In.PresetLut = std::make_unique<T3DLut>();
        if (!In.PresetLut->CopyFrom(Ext, Flag)) throw std::runtime_error("preset");
        In.PresetLut->Name = Ext.Name;
      }
    }
    return true;
  } catch (...) {
    ErrorMessageProc("Exception in CompileLut");
    return false;
  }
}

std::unique_ptr<T3DLUTWithStatistics> TKromelSession::CompileLut(int32_t Size, bool Flag) {
  TJobScope Job(Progress, _("Compiling LUT"));
  TLutCompileInput In;
  if (!PrepareLutCompile(Size, Flag, In)) return nullptr;
  std::unique_ptr<T3DLUTWithStatistics> Lut = CompileLutFrom(In, Job, 0, 1);
  Job.Succeed(Lut != nullptr);
  return Lut;
}

// ---- renderer

void TKromelSession::RendererCreate() {
  Log("RendererCreate start");
  if (!Ready) return;
  if (UpdateLockCount() > 0) {
    RendererCreatePending = true;
    return;
  }
  RendererCreatePending = false;
  if (!FRenderer) {
    auto Made = std::make_unique<TLutRenderer>(*this, Prefs.OpenCLEnable);
    std::lock_guard<std::mutex> Guard(FRendererLock);
    FRenderer = std::move(Made);
  }
  FRenderer->ClearStop();
  Log("RendererCreate end");
}

bool TKromelSession::RendererBlock() {
  if (!FRenderer) {
    Log("RendererBlock Not needed - thread=nil");
    return false;
  }
  if (FRenderer->StopRequested()) {
    Log("RendererBlock start - already blocked");
    return false;
  }
  Log("RendererBlock start");
  FRenderer->StopAndWait();
  Log("RendererBlock Finished");
  return true;
}

void TKromelSession::SetViewSource(const TImage64& Visible) {
  if (CloseRequested || !HasArea(Visible)) return;
  {
    TRendererBlockGuard Block(*this);
    std::unique_lock<std::shared_mutex> Write(FSourceLock);
    if (FSourceImage.Image64.Width != Visible.Width || FSourceImage.Image64.Height != Visible.Height ||
        FSourceImage.Image64.Pixels == nullptr)
      FSourceImage.Realloc(Visible.Width, Visible.Height, true);
    std::copy(Visible.Pixels, Visible.Pixels + Visible.Size, FSourceImage.Image64.Pixels);
    FSourceImage.Image64.CopyMarginsFrom(Visible);
    if (FWorkImage.Width != Visible.Width || FWorkImage.Height != Visible.Height ||
        FWorkImage.Pixels == nullptr)
      FWorkImage.SetSize(Visible.Width, Visible.Height);
  }
  ProcessImageStart();
}

void TKromelSession::RendererDestroy() {
  if (!FRenderer) return;
  // Stopped first, so a run waiting for its frame lets go at once.
  FRenderer->StopAndWait();
  std::unique_ptr<TLutRenderer> Old;
  {
    std::lock_guard<std::mutex> Guard(FRendererLock);
    Old = std::move(FRenderer);
  }
}

void TKromelSession::GetProcessingBitmap() {
  if (CloseRequested || !Ready || ViewSourceFromWindow) return;
  Log("GetProcessingBitmap start");
  // Fit the image into the view keeping its aspect; never above full size.
  int32_t W = Image.Width, H = Image.Height;
  if (ViewWidth > 0 && ViewHeight > 0 && W > 0 && H > 0 && (W > ViewWidth || H > ViewHeight)) {
    const double Scale = std::min(static_cast<double>(ViewWidth) / W,
                                  static_cast<double>(ViewHeight) / H);
    W = std::max(1, static_cast<int32_t>(W * Scale));
    H = std::max(1, static_cast<int32_t>(H * Scale));
  }
  // The renderer reads both images: they change only while it is blocked.
  TRendererBlockGuard Block(*this);
  std::unique_lock<std::shared_mutex> Write(FSourceLock);
  try {
    if (Image.IsEmpty()) {
      FSourceImage.Dispose();
      FWorkImage.Dispose();
    } else {
      if (W == Image.Width && H == Image.Height) {
        FSourceImage.Image64.Copy(Image);
      } else {
        FSourceImage.Dispose();
        FSourceImage.Image64.Init();
        Image.DrawFittedToImage64(FSourceImage.Image64, W, H, 0, 0);
      }
      if (FWorkImage.Width != W || FWorkImage.Height != H || FWorkImage.Pixels == nullptr)
        FWorkImage.SetSize(W, H);
    }
  } catch (...) {
    ErrorMessageProc("Kromel Pro: GetProcessingBitmap - Exception 3");
  }
  Log(UpdateLockCount() < 1 ? "GetProcessingBitmap finish" : "GetProcessingBitmap cancel");
}

void TKromelSession::ShowProcessedImage() {
  if (FPreviewRefreshDepth > 0) return;
  FShownSnapshots = FRenderedSnapshots.load();
  ++FPreviewRefreshDepth;
  try {
    Notify([this](TSessionView& V) { V.ShowProcessedImage(FWorkImage); });
  } catch (...) {
    ErrorMessageProc("Exception in ShowProcessedImage");
  }
  --FPreviewRefreshDepth;
}

void TKromelSession::UpdateAnalyzerWindow() {
  Notify([](TSessionView& V) { V.UpdateAnalyzerWindow(); });
}

void TKromelSession::UpdatePicker() {
  Notify([](TSessionView& V) { V.UpdatePicker(); });
}

}  // namespace kromel
