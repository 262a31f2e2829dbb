/*
 * Builds and tears down the session's parts in a fixed order, moves the recent-file lists between
 * the settings and the session, and saves the settings either directly or on a short job of the
 * session. Build and the destructor reset the parts that hold references to the session or the
 * presets before those are replaced or released. Close copies the session's recent lists back into
 * the settings, so the destructor runs it before any reset.
 */
#include "session/session_root.h"

#include "platform/language.h"
#include "session/bound_controls.h"
#include "session/pages/page_catalogue.h"

#include "session/session_actions.h"

namespace kromel {

namespace {

// Clears the destination first, so the lists are replaced rather than appended to.
void CopyRecent(const TRecentFiles& From, TRecentFiles& To) {
  To.Names.Clear();
  To.Names.AddWideStrings(From.Names);
}

}  // namespace

// Close runs first, while the session still exists to hand back its recent lists. Then the parts
// built on the session and presets are released, and the session last.
TSessionRoot::~TSessionRoot() {
  Close();
  Chart.reset();
  ExternalLut.reset();
  Basic.reset();
  Pages.reset();
  PageContext.reset();
  Reference.reset();
  ViewColour.reset();
  Files.reset();
  Presets.reset();
  Session.reset();
}

void TSessionRoot::LoadSettings(bool ReadViewState) {
  // Without a store, the user's store is created and kept for later saves.
  if (!SettingsFile) SettingsFile = TSettingsFile::ForUser();
  LoadSessionSettings(Settings, ReadViewState, SettingsFile);
}

void TSessionRoot::Build(TSessionView* View, TPresetRefreshView* PresetView, int32_t LutSize) {
  // The dependents are reset before the session is replaced, because they refer to the old
  // session.
  Chart.reset();
  ExternalLut.reset();
  Basic.reset();
  Pages.reset();
  PageContext.reset();
  Reference.reset();
  ViewColour.reset();
  Files.reset();
  Presets.reset();
  Session = std::make_unique<TKromelSession>(View, &Settings, LutSize);
  Reference = std::make_unique<TSessionReference>(*Session);
  ViewColour = std::make_unique<TViewColourManagement>();
  Presets = std::make_unique<TSessionPresets>(*Session, PresetView);
  Presets->Preferences = &Settings.Preferences;
  // The default preset is set up before the session records to these presets and before the
  // controls are bound to them.
  Presets->InitDefaultPreset();
  // A picture load's changes of the grade are steps of these presets' history.
  Session->SetLoadRecorder(Presets.get());
  BindControlsToEditPath(*Presets);
  PageContext.reset(new TPageContext{*Session, *Presets, Tools, Picker});
  // Captures a raw pointer to the session. It stays valid because PageContext is always reset
  // before Session.
  PageContext->StageColour = [S = Session.get()](int32_t Stage, uint32_t Colour) {
    return S->StageColour(Stage, Colour);
  };
  Pages = std::make_unique<TPageSet>(*PageContext);
  Basic = std::make_unique<TBasicCorrections>(*PageContext);
  ExternalLut = std::make_unique<TExternalLutPanel>(*PageContext);
  // Both point at the root's own swatch list, which outlives the panels.
  Basic->Swatches = &Swatches;
  PageContext->Swatches = &Swatches;
  Pages->OnWhiteBalancePick = [B = Basic.get()](uint32_t Colour) {
    B->SetWhiteBalanceFromColor(Colour, true);
  };
  // The four recent lists are copied from the settings into the session.
  CopyRecent(Settings.Recent.Images, Session->RecentImages);
  CopyRecent(Settings.Recent.Presets, Session->RecentPresets);
  CopyRecent(Settings.Recent.ColorSwatches, Session->RecentSwatches);
  CopyRecent(Settings.Recent.LUTs, Session->RecentExternalLuts);
  Chart = std::make_unique<TColourChartPanel>(*Session, *Presets, *ViewColour, Settings.Preferences);
  Chart->PairsOut = &PageContext->Chart;
  Chart->GridView = &PageContext->GridView;
  Files = std::make_unique<TSessionFiles>(*Session, *Presets);
  // The tool switches to the chart grid only when the chart loaded.
  Files->Loaders.ColorChart = [this](const std::string& F) {
    if (!Chart->LoadColorChart(F)) return false;
    Tools.ToolItem = ToolChartGrid;
    Tools.ToolSubTool = 0;
    return true;
  };
  Files->Loaders.ExternalLut = [this](const std::string& F) {
    return kromel::LoadExternalLut(*Presets, F);
  };
}

bool TSessionRoot::OpenPlugin(const std::string& Folder) {
  // False when Build has not run.
  return Session && Session->OpenPlugin(Folder);
}

void TSessionRoot::Close() {
  // Does nothing before Build.
  if (!Session) return;
  Session->Close();
  // The session's lists go back into the settings so that a later save writes them.
  CopyRecent(Session->RecentImages, Settings.Recent.Images);
  CopyRecent(Session->RecentPresets, Settings.Recent.Presets);
  CopyRecent(Session->RecentSwatches, Settings.Recent.ColorSwatches);
  CopyRecent(Session->RecentExternalLuts, Settings.Recent.LUTs);
}

void TSessionRoot::SaveSettings() { SaveSessionSettings(Settings, SettingsFile); }

void TSessionRoot::SaveSettingsAside() {
  // A copy taken here, with the recent lists as the session holds them
  // now, is written on the job's thread: nothing it reads moves meanwhile.
  auto Copy = std::make_shared<TSessionSettings>();
  Copy->Preferences = Settings.Preferences;
  Copy->Main = Settings.Main;
  Copy->Placements = Settings.Placements;
  Copy->ProgramVersion = Settings.ProgramVersion;
  Copy->ProgramPath = Settings.ProgramPath;
  // Both All() calls list the same six lists in the same order, so equal indices name the same
  // list.
  auto From = Settings.Recent.All();
  auto To = Copy->Recent.All();
  for (size_t I = 0; I < From.size(); ++I) CopyRecent(*From[I].first, *To[I].first);
  // The session's four lists then overwrite the settings' versions in the copy.
  if (Session) {
    CopyRecent(Session->RecentImages, Copy->Recent.Images);
    CopyRecent(Session->RecentPresets, Copy->Recent.Presets);
    CopyRecent(Session->RecentSwatches, Copy->Recent.ColorSwatches);
    CopyRecent(Session->RecentExternalLuts, Copy->Recent.LUTs);
  }
  if (!SettingsFile) SettingsFile = TSettingsFile::ForUser();
  // A separate reference keeps the store alive for the job even if SettingsFile is replaced
  // meanwhile.
  std::shared_ptr<TSettingsFile> File = SettingsFile;
  const auto Save = [Copy, File] { SaveSessionSettings(*Copy, File); };
  // Without a session the copy is written at once, on the calling thread.
  if (Session)
    Session->RunShortJob(Save);
  else
    Save();
}

void TSessionRoot::AddSelectorPages() { AddCataloguePages(*Pages); }

TPreferencesChange TSessionRoot::PreferencesChanged(const TPreferences& Before) {
  const TPreferences& P = Settings.Preferences;
  // A changed LUTSize item resizes the session to the item's working size.
  if (Session && P.LUTSize != Before.LUTSize) Session->SetLUTSize(P.WorkingLutSize());
  TPreferencesChange Change;
  // The display transforms are rebuilt only for a changed intent, and the change is reported as
  // Display.
  if (ViewColour && P.CMSIntent != Before.CMSIntent) {
    ViewColour->Intent = P.CMSIntent;
    ViewColour->MakeCMSTransforms();
    Change.Display = true;
  }
  Change.Background = P.BackgroundColor != Before.BackgroundColor;
  // Languages are compared by code, so two items with the same code count as unchanged.
  Change.Language = LanguageCodeOfItem(P.Language) != LanguageCodeOfItem(Before.Language);
  return Change;
}

}  // namespace kromel
