#include "app/preferences_command.h"

#include "app/main_form.h"
#include "app/main_form_shell.h"
#include "app/pages/ab_grid_view.h"
#include "app/pages/cl_grid_view.h"
#include "app/window_opener.h"
#include "fileio/raw_files.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/cl_grid_page.h"
#include "session/session_root.h"
#include "windows/preferences_form.h"

namespace kromel {

TPreferencesCommand::TPreferencesCommand(TKromelMainForm& Form) : FForm(Form), FWindows(&Form.Windows()) {
  FWindows->SetHooks("Preferences", {[this](TKromelWindow& W) {
                                       auto* D = dynamic_cast<TKromelPreferencesForm*>(&W);
                                       return D != nullptr && Opening(*D);
                                     },
                                     [this](TKromelWindow& W, bool Accepted) {
                                       if (auto* D = dynamic_cast<TKromelPreferencesForm*>(&W)) Closed(*D, Accepted);
                                     }});
}

TPreferencesCommand::~TPreferencesCommand() {
  if (FWindows != nullptr) FWindows->SetHooks("Preferences", {});
}

bool TPreferencesCommand::Opening(TKromelPreferencesForm& Dialog) {
  TPreferences& P = FForm.Session().Preferences();
  Dialog.FromPreferences(P);
  // The language switches at once; Cancel puts the one before back.
  FLanguageBefore = P.Language;
  Dialog.OnLanguageChange = [this, &P](int32_t Item) {
    P.Language = Item;
    FForm.Shell().SwitchLanguage();
  };
  return true;
}

void TPreferencesCommand::Closed(TKromelPreferencesForm& Dialog, bool Ok) {
  TPreferences& P = FForm.Session().Preferences();
  const int32_t LanguageBefore = FLanguageBefore;
  Dialog.OnLanguageChange = nullptr;
  if (!Ok) {
    if (P.Language != LanguageBefore) {
      P.Language = LanguageBefore;
      FForm.Shell().SwitchLanguage();
    }
    return;
  }
  TPreferences Before = P;
  Before.Language = LanguageBefore;
  Dialog.ToPreferences(P);
  // OK stores them at once, off this thread: a crash later keeps them.
  FForm.Root().SaveSettingsAside();
  const TPreferencesChange Change = FForm.Root().PreferencesChanged(Before);
  if (Change.Background) FForm.ApplyPreviewBackground();
  if (Change.Display) FForm.Session().RefreshPreview();
  if (Change.Language) FForm.Shell().SwitchLanguage();
  if (P.BorderColorPlanes != Before.BorderColorPlanes) {
    if (auto* AB = dynamic_cast<TABGridView*>(FForm.PageView(TABGridPage::Id))) AB->RequestDistribution();
    if (auto* CL = dynamic_cast<TCLGridView*>(FForm.PageView(TCLGridPage::Id))) CL->RequestDistribution();
  }
  // Changed LibRaw settings reload a RAW image when asked to.
  if (P.RawSettingsChanged) {
    P.RawSettingsChanged = false;
    TKromelSession& S = FForm.Session();
    if (P.LibrawReloadRaw && !S.ImageFileName.empty() && IsRawFileExtension(S.ImageFileName))
      S.LoadPicture(S.ImageFileName, false, false, false);
  }
}

}  // namespace kromel
