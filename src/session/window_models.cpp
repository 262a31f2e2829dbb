/*
 * Window models for the dialogs beside the main window, each opened with Begin and closed with End
 * by the window opener. Begin returns false when the dialog must stay closed, usually for missing
 * session, presets or arguments of the wrong type. Models that write results back keep the
 * caller's argument pointer from Begin until End, and End clears it. Some state outlives an
 * opening: the last smoothing choices in a function-local static, and the colour matrix sides in
 * the session root.
 */
#include "session/window_models.h"

#include <array>

#include "engine/kromel_preset.h"
#include "fileio/raw_files.h"
#include "session/about_text.h"
#include "session/colour_match.h"
#include "session/lut_manager.h"
#include "session/session_root.h"

namespace kromel {

namespace {

// The smoothing choices of the last showing, shared by every TLutSmoothingWindow; the static is
// built on first use with method 0 and one iteration.
struct TSmoothingChoices {
  int32_t Method = 0, Iterations = 1;
  bool ProtectNeutrals = false, ProtectBlacks = false;
};
TSmoothingChoices& LastSmoothingChoices() {
  static TSmoothingChoices Choices;
  return Choices;
}

}  // namespace

bool TAboutModel::Begin(TWindowArgs*) {
  if (FRoot.Session == nullptr || FRoot.Presets == nullptr) return false;
  // The text is built before the counters reset, so it reports the span that ends with this
  // opening.
  Text = AboutBoxText(*FRoot.Session, *FRoot.Presets);
  // Each About box shows the average since the previous one.
  FRoot.Session->CalcTimeTotal = 0;
  FRoot.Session->CalcCount = 0;
  return true;
}

bool THistoryModel::Begin(TWindowArgs*) {
  // Begin always succeeds; the flag is set here and cleared in End, so it is true exactly while
  // the window is open.
  if (FRoot.Session != nullptr) FRoot.Session->SessionSettings().Main.WindowHistory = true;
  return true;
}

void THistoryModel::End(bool) {
  if (FRoot.Session != nullptr) FRoot.Session->SessionSettings().Main.WindowHistory = false;
}

void THistoryModel::StepChosen() { TWindowHost::Call(FHost.UndoCaptionChanged); }

bool TWaveModel::Begin(TWindowArgs* Args) {
  // A null argument or one of another type makes the cast null, and the window stays closed; Shown
  // copies the arguments, but the wave itself stays shared through its pointer.
  const auto* A = dynamic_cast<TWaveArgs*>(Args);
  if (A == nullptr || A->Wave == nullptr) return false;
  Shown = *A;
  return true;
}

bool TTetrahedralizationModel::Begin(TWindowArgs* Args) {
  const auto* A = dynamic_cast<TTetrahedralizationArgs*>(Args);
  if (A == nullptr || A->Prepared == nullptr) return false;
  Shown = *A;
  return true;
}

bool TExportOptionsModel::Begin(TWindowArgs* Args) {
  FArgs = dynamic_cast<TExportOptionsArgs*>(Args);
  if (FArgs == nullptr) return false;
  Options = FArgs->Options;
  LutSize = FArgs->LutSize;
  // Cleared first, so a cancelled dialog leaves Taken false; End writes back Options only, never
  // LutSize.
  FArgs->Taken = false;
  return true;
}

void TExportOptionsModel::End(bool Accepted) {
  if (FArgs != nullptr && Accepted) {
    FArgs->Options = Options;
    FArgs->Taken = true;
  }
  FArgs = nullptr;
}

bool TColorMatrixWindow::Begin(TWindowArgs* Args) {
  if (FRoot.Presets == nullptr || FRoot.Session == nullptr) return false;
  FArgs = dynamic_cast<TColorMatrixArgs*>(Args);
  // The sides come from the session root, and End stores them back even on cancel, so they carry
  // over between openings.
  Matrix.Sides = FRoot.ColorMatrixSides;
  ChannelMixerClear(Matrix.StoredMatrix);
  // The matrix is cleared first and filled from the mixer only when FromMixer is set and a mixer
  // exists; without arguments the dialog still opens.
  if (FArgs != nullptr && FArgs->FromMixer && FRoot.Session->Preset().ChannelMixer != nullptr)
    FRoot.Session->Preset().ChannelMixer->GetMatrix(Matrix.StoredMatrix);
  if (FArgs != nullptr) FArgs->Taken = false;
  return true;
}

void TColorMatrixWindow::End(bool Accepted) {
  FRoot.ColorMatrixSides = Matrix.Sides;
  // Taken is true only on OK with presets present and a true result from ApplyColorMatrix.
  const bool Taken =
      Accepted && FRoot.Presets != nullptr && ApplyColorMatrix(*FRoot.Presets, Matrix, FArgs ? FArgs->Accepted : nullptr);
  if (FArgs != nullptr) FArgs->Taken = Taken;
  FArgs = nullptr;
}

// Root.Presets is dereferenced here, so it must be non-null when the window is built.
TLutSmoothingWindow::TLutSmoothingWindow(TSessionRoot& Root) : Smoothing(*Root.Presets) {}

bool TLutSmoothingWindow::Begin(TWindowArgs*) {
  const TSmoothingChoices& C = LastSmoothingChoices();
  Smoothing.Method = C.Method;
  Smoothing.Iterations = C.Iterations;
  Smoothing.ProtectNeutrals = C.ProtectNeutrals;
  Smoothing.ProtectBlacks = C.ProtectBlacks;
  // Prepare's result decides whether the window opens.
  return Smoothing.Prepare();
}

void TLutSmoothingWindow::End(bool Accepted) {
  // The choices are saved even on cancel, before Finish, so the next showing starts from them.
  TSmoothingChoices& C = LastSmoothingChoices();
  C.Method = Smoothing.Method;
  C.Iterations = Smoothing.Iterations;
  C.ProtectNeutrals = Smoothing.ProtectNeutrals;
  C.ProtectBlacks = Smoothing.ProtectBlacks;
  Smoothing.Finish(Accepted);
}

// The session is dereferenced unchecked, so this is valid only after Begin has succeeded.
TPreferences& TPreferencesModel::Preferences() { return FRoot.Session->Preferences(); }

bool TPreferencesModel::Begin(TWindowArgs*) {
  if (FRoot.Session == nullptr) return false;
  FBefore = Preferences();
  return true;
}

void TPreferencesModel::LanguageChosen(int32_t Item) {
  // The language switches at once; Cancel puts the one before back.
  Preferences().Language = Item;
  TWindowHost::Call(FHost.SwitchLanguage);
}

void TPreferencesModel::End(bool Accepted) {
  TPreferences& P = Preferences();
  if (!Accepted) {
    // On cancel only Language is compared and restored, and the language switches only when it
    // differs.
    if (P.Language != FBefore.Language) {
      P.Language = FBefore.Language;
      TWindowHost::Call(FHost.SwitchLanguage);
    }
    return;
  }
  // OK stores them at once, off this thread: a crash later keeps them.
  FRoot.SaveSettingsAside();
  // PreferencesChanged compares the current values with FBefore, and each flag it sets triggers
  // one host call; the border planes are compared here directly.
  const TPreferencesChange Change = FRoot.PreferencesChanged(FBefore);
  if (Change.Background) TWindowHost::Call(FHost.ApplyBackground);
  if (Change.Display) FRoot.Session->RefreshPreview();
  if (Change.Language) TWindowHost::Call(FHost.SwitchLanguage);
  if (P.BorderColorPlanes != FBefore.BorderColorPlanes) TWindowHost::Call(FHost.BorderPlanesChanged);
  // Changed LibRaw settings reload a RAW image when asked to.
  if (P.RawSettingsChanged) {
    // The flag is cleared before any reload, so a later OK does not reload again.
    P.RawSettingsChanged = false;
    TKromelSession& S = *FRoot.Session;
    if (P.LibrawReloadRaw && !S.ImageFileName.empty() && IsRawFileExtension(S.ImageFileName))
      S.LoadPicture(S.ImageFileName, false, false, false);
  }
}

TColourMatchWindow::TColourMatchWindow(TSessionRoot& Root, TWindowHost& Host, bool Gradient)
    : FRoot(Root), FHost(Host), FGradient(Gradient) {
  // True only when both host functions are set and both return true.
  View.Compare = [this] { return FHost.Compare && FHost.Compare() && FHost.ShowReference && FHost.ShowReference(); };
  View.SetCompare = [this](bool On) {
    // Turning compare off returns to the mode saved at opening, except that Before becomes Result.
    TWindowHost::Call(FHost.SetMode,
                      On ? TViewMode::CompareSideBySide : (FMode == TViewMode::Before ? TViewMode::Result : FMode));
    TWindowHost::Call(FHost.SetShowReference, On);
    // The picture that "Show effect" chose stays.
    if (FEffectHidden) ShowEffect(false);
  };
  View.SetShowEffect = [this](bool On) { ShowEffect(On); };
}

bool TColourMatchWindow::Begin(TWindowArgs*) {
  if (FRoot.Session == nullptr || FRoot.Presets == nullptr) return false;
  if (!FGradient && !CanMatchColours(FRoot)) return false;
  const bool Compare = FHost.Compare && FHost.Compare();
  // The preview shows the graded image, not the reference alone.
  if (!FGradient && !Compare && FHost.ShowReference && FHost.ShowReference())
    TWindowHost::Call(FHost.SetShowReference, false);
  FReference = FHost.ShowReference && FHost.ShowReference();
  FMode = FHost.Mode ? FHost.Mode() : TViewMode::Result;
  FEffectHidden = false;
  return true;
}

void TColourMatchWindow::ShowEffect(bool On) {
  FEffectHidden = !On;
  // In compare mode the graded side switches to the before image; otherwise the whole view mode
  // switches between Result and Before.
  if (FHost.Compare && FHost.Compare())
    TWindowHost::Call(FHost.SetGradedBefore, !On);
  else
    TWindowHost::Call(FHost.SetMode, On ? TViewMode::Result : TViewMode::Before);
}

void TColourMatchWindow::End(bool) {
  FEffectHidden = false;
  // Graded-before is reset first, then the saved mode and reference are put back, and ViewRestored
  // runs last.
  TWindowHost::Call(FHost.SetGradedBefore, false);
  TWindowHost::Call(FHost.SetMode, FMode);
  TWindowHost::Call(FHost.SetShowReference, FReference);
  if (FHost.ViewRestored) FHost.ViewRestored();
}

void TColourMatchWindow::PlotWave(TWave& Wave, const char* Caption) {
  if (!FHost.Open) return;
  // Args lives on the stack for this call only; the wave model copies it in Begin.
  TWaveArgs Args;
  Args.Wave = &Wave;
  Args.Caption = Caption;
  FHost.Open("Wave", &Args);
}

bool TBatchModel::Begin(TWindowArgs* Args) {
  FArgs = dynamic_cast<TBatchArgs*>(Args);
  // Loaded starts true and End writes it back; without arguments PresetFile is empty.
  PresetFile = FArgs != nullptr ? FArgs->PresetFile : std::string();
  Loaded = true;
  return true;
}

void TBatchModel::End(bool) {
  if (FArgs != nullptr) FArgs->Loaded = Loaded;
  FArgs = nullptr;
}

bool TLookManagerModel::Begin(TWindowArgs* Args) {
  Again(Args);
  return true;
}

void TLookManagerModel::Again(TWindowArgs* Args) {
  const auto* A = dynamic_cast<TLookManagerArgs*>(Args);
  // Begin delegates here, so each reopening refreshes Folder; missing or mistyped arguments clear
  // it.
  Folder = A != nullptr ? A->Folder : std::string();
}

std::unique_ptr<TLutLibrary> TLookManagerModel::MakeLibrary() const {
  return FHost.MakeLutLibrary ? FHost.MakeLutLibrary() : nullptr;
}

bool TLookManagerModel::ExperimentalMode() const { return FHost.ExperimentalMode && FHost.ExperimentalMode(); }

// With no BeginUpload set the dialog opens; otherwise its result decides.
bool TLutSubmitWindow::Begin(TWindowArgs*) { return !FHost.BeginUpload || FHost.BeginUpload(); }

void TLutSubmitWindow::End(bool Accepted) {
  if (Accepted && FHost.FinishUpload) FHost.FinishUpload(Submit);
}

void TLutSubmitWindow::OpenTerms() {
  if (FHost.OpenTerms) FHost.OpenTerms();
}

}  // namespace kromel
