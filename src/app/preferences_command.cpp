/*
 * Runs the preferences dialog through the window opener's "Preferences" hooks. Opening fills the
 * form from the session's preferences and makes each language pick take effect at once. Closing
 * with Cancel restores the earlier language; closing with OK stores the form's values, saves them
 * and applies what changed. The hooks capture this, so the destructor clears them when the opener
 * pointer is set.
 */
#include "app/preferences_command.h"

#include "app/window_opener.h"
#include "fileio/raw_files.h"
#include "session/session_root.h"
#include "windows/preferences_form.h"

namespace kromel {

TPreferencesCommand::TPreferencesCommand(TSessionRoot& Root, TWindowOpener& Windows, TPreferencesTargets Targets)
    : FRoot(Root), FWindows(&Windows), FTargets(std::move(Targets)) {
  FWindows->SetHooks("Preferences", {[this](TKromelWindow& W) {
                                       auto* D = dynamic_cast<TKromelPreferencesForm*>(&W);
                                       // Only a preferences form reaches Opening; any other window
                                       // makes this hook return false.
                                       return D != nullptr && Opening(*D);
                                     },
                                     [this](TKromelWindow& W, bool Accepted) {
                                       // Windows of other types are ignored on close.
                                       if (auto* D = dynamic_cast<TKromelPreferencesForm*>(&W)) Closed(*D, Accepted);
                                     }});
}

TPreferencesCommand::~TPreferencesCommand() {
  if (FWindows != nullptr) FWindows->SetHooks("Preferences", {});
}

bool TPreferencesCommand::Opening(TKromelPreferencesForm& Dialog) {
  TPreferences& P = FRoot.Session->Preferences();
  Dialog.FromPreferences(P);
  // The language switches at once; Cancel puts the one before back.
  FLanguageBefore = P.Language;
  // Each language pick is written to the preferences and switched right away, before OK or Cancel.
  Dialog.OnLanguageChange = [this, &P](int32_t Item) {
    P.Language = Item;
    Call(FTargets.SwitchLanguage);
  };
  return true;
}

void TPreferencesCommand::Closed(TKromelPreferencesForm& Dialog, bool Ok) {
  TPreferences& P = FRoot.Session->Preferences();
  const int32_t LanguageBefore = FLanguageBefore;
  // The handler holds this and P, so it is cleared first, whichever button closed the dialog.
  Dialog.OnLanguageChange = nullptr;
  if (!Ok) {
    // On Cancel the language switches back only if it was changed, and only once.
    if (P.Language != LanguageBefore) {
      P.Language = LanguageBefore;
      Call(FTargets.SwitchLanguage);
    }
    return;
  }
  // Before is the preferences as they stand, with the language the dialog opened with, so
  // PreferencesChanged compares against the state before the dialog even though language picks
  // have already changed P.
  TPreferences Before = P;
  Before.Language = LanguageBefore;
  Dialog.ToPreferences(P);
  // OK stores them at once, off this thread: a crash later keeps them.
  FRoot.SaveSettingsAside();
  const TPreferencesChange Change = FRoot.PreferencesChanged(Before);
  if (Change.Background) Call(FTargets.ApplyBackground);
  if (Change.Display) FRoot.Session->RefreshPreview();
  if (Change.Language) Call(FTargets.SwitchLanguage);
  // Border planes are compared directly rather than through the change record.
  if (P.BorderColorPlanes != Before.BorderColorPlanes) Call(FTargets.BorderPlanesChanged);
  // Changed LibRaw settings reload a RAW image when asked to.
  if (P.RawSettingsChanged) {
    // The flag is cleared whether or not a reload follows.
    P.RawSettingsChanged = false;
    TKromelSession& S = *FRoot.Session;
    // A reload needs the reload option, a loaded file name and a RAW file extension.
    if (P.LibrawReloadRaw && !S.ImageFileName.empty() && IsRawFileExtension(S.ImageFileName))
      S.LoadPicture(S.ImageFileName, false, false, false);
  }
}

}  // namespace kromel
