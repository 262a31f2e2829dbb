// TSessionRoot: the composition root. It owns the settings (with the one
// preferences record every part reads by reference), the session with its
// plug-in link, the preset commands and the file dispatcher, and builds
// them in one order. The command line and the window both start from it;
// neither assembles pieces of its own.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "platform/settings_store.h"
#include "session/color_matrix_model.h"
#include "session/session_core.h"
#include "session/pages/basic_corrections.h"
#include "session/pages/colour_chart_panel.h"
#include "session/pages/external_lut_panel.h"
#include "session/pages/page_model.h"
#include "session/lut_storage_state.h"
#include "session/session_files.h"
#include "session/session_picker.h"
#include "session/session_reference.h"
#include "session/session_view_colour.h"
#include "session/session_presets.h"
#include "session/session_settings.h"
#include "session/session_swatches.h"

namespace kromel {

// What the window must redo after the Preferences changed (the session's
// own consequences are taken by TSessionRoot::PreferencesChanged).
struct TPreferencesChange {
  bool Background = false;
  bool Language = false;
  bool Display = false;  // the display transforms were rebuilt
};

class TSessionRoot {
 public:
  TSessionRoot() = default;
  ~TSessionRoot();
  TSessionRoot(const TSessionRoot&) = delete;
  TSessionRoot& operator=(const TSessionRoot&) = delete;

  TSessionSettings Settings;
  // The settings store; the user's when null at LoadSettings.
  std::shared_ptr<TSettingsFile> SettingsFile;
  // Built by Build; null before.
  std::unique_ptr<TKromelSession> Session;
  std::unique_ptr<TSessionPresets> Presets;
  std::unique_ptr<TSessionFiles> Files;
  // The window's tool and picker state and its pages' models: the window
  // and a headless run fill the page set from the page catalogue.
  TToolState Tools;
  TPickerState Picker;
  // The colour swatches the analyzer window shows; they outlive it.
  TSwatchList Swatches;
  // The online library client's login state for the run.
  TLutStorageState LutStorage;
  // The colour matrix dialog's lists and edits as its last showing left
  // them; the next showing starts from them.
  std::array<TColorMatrixSide, 2> ColorMatrixSides;
  // The reference image and the colour management of the view (built with
  // the session).
  std::unique_ptr<TSessionReference> Reference;
  std::unique_ptr<TViewColourManagement> ViewColour;
  std::unique_ptr<TPageContext> PageContext;
  std::unique_ptr<TPageSet> Pages;
  // The basic corrections panel beside the pages; its picker takes the
  // presses while it is on.
  std::unique_ptr<TBasicCorrections> Basic;
  // The external LUT and grand master panel of the tools page.
  std::unique_ptr<TExternalLutPanel> ExternalLut;
  // The colour chart panel of the chart tool (and the chart options of the
  // command line).
  std::unique_ptr<TColourChartPanel> Chart;
  // The catalogue's pages, in selector order. The page set hears the
  // session's edits from Build on, window or not.
  void AddSelectorPages();

  // Reads the store into Settings (at start, before Build).
  void LoadSettings(bool ReadViewState);
  // The session on Settings (View subscribed when given), its preset
  // commands with the default preset recorded, the file dispatcher with
  // the external LUT loader, and the recent lists from the settings.
  // LutSize 0: the preferences' working size.
  void Build(TSessionView* View = nullptr, TPresetRefreshView* PresetView = nullptr,
             int32_t LutSize = 0);
  // The host plug-in link in Folder (empty: the temporary folder).
  bool OpenPlugin(const std::string& Folder = {});
  // Closes the session (threads ended, link closed) and takes its recent
  // lists back into the settings. Idempotent.
  void Close();
  // Writes Settings to the store.
  void SaveSettings();
  // The same from a copy, written on a short job of the session (the
  // window paints meanwhile); the recent lists are the session's own.
  void SaveSettingsAside();
  // The preferences were changed from Before: the working LUT size and the
  // display's CMS intent follow; the answer names what the window shows
  // differently.
  TPreferencesChange PreferencesChanged(const TPreferences& Before);
};

}  // namespace kromel
