// The program's main job without a window: the command line's image, preset
// and options in, the LUT and the processed image out. Messages that would be
// boxes go to standard error; every failed load, export or save makes the
// run fail.
#pragma once
#include <string>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "matching/colour_chart.h"

#include "session/command_line_passes.h"
#include "session/session_core.h"
#include "session/session_files.h"
#include "session/session_presets.h"
#include "session/session_root.h"
#include "session/session_settings.h"

namespace kromel {

class TMessageWatch;

// Why FileName cannot be read as a file: "File not found: ", for a folder
// "Not a file but a folder: ", else "Can not read FILE: " and the reason (a
// pipe or a device, a loop of links, a folder that may not be searched).
std::string MissingFileText(const std::string& FileName);
// The same with NotFound in place of "File not found: " (a role's own words).
std::string MissingFileText(const std::string& FileName, const std::string& NotFound);

class THeadlessSession : public TCommandLineHost {
public:
  THeadlessSession();
  // The command line over a root that is built and shown already (the
  // window's): messages go to the window's boxes.
  explicit THeadlessSession(TSessionRoot& Shown);
  ~THeadlessSession() override;

  // Loads the settings store, runs the three passes over Args (Args[0] the
  // program path) and saves the store; the exit status: 0 when every file,
  // argument and action succeeded, else 1.
  int Run(const std::vector<std::string>& Args);
  // The three passes over the shown root (the settings pass sets the
  // preferences the caller keeps for this run only); the exit status as
  // Run's.
  int RunOnShownRoot(const std::vector<std::string>& Args);

 private:
  std::unique_ptr<TSessionRoot> FOwnRoot;
  bool FInWindow = false;

 public:
  // Everything the run works on, built by the composition root; the names
  // below are its parts.
  TSessionRoot& Root;
  TSessionSettings& Settings = Root.Settings;
  // The settings store (the user's when null at Run).
  std::shared_ptr<TSettingsFile>& SettingsFile = Root.SettingsFile;
  // Built by Run once the settings pass has set the preferences.
  std::unique_ptr<TKromelSession>& Session = Root.Session;
  std::unique_ptr<TSessionPresets>& Presets = Root.Presets;
  // The file dispatcher; loaders of other panels join through Files->Loaders.
  std::unique_ptr<TSessionFiles>& Files = Root.Files;
  bool CloseRequested = false;
  bool Failed = false;
  // In the window: the action MATCHDIALOG opens the colour match dialog
  // through this (unset: the run says it needs the window and fails).
  std::function<void()> MatchDialog;
  // In the window: the chart page's debug switches (Viewer: the mesh viewer
  // and the per-colour reports; Steps: the viewer at every building step)
  // are handed on through this. Unset (a run without a window) the
  // switches are refused with one message: nobody could close the viewer.
  std::function<void(bool Viewer, bool Steps)> ChartDebugSwitches;

  // TCommandLineHost
  void ShowHelp(const std::string& Text) override;
  void SetExportLutSize(int32_t Size) override;
  void SetSaveTo(const std::string& FileName) override;
  void SetRawMode(int32_t Index) override { Settings.Preferences.LibRawColor = Index; }
  void SetRawDemosaic(int32_t Index) override { Settings.Preferences.LibrawDemosaic = Index; }
  void SetRawHighlight(int32_t Index) override { Settings.Preferences.LibrawHighlights = Index; }
  void SetRawUniWB(bool On) override { Settings.Preferences.LibrawUniWB = On; }
  void SetRawNoWhiteBalance() override { Settings.Preferences.LoadWhiteBalanceFromRaw = false; }
  void SetInputLog(int32_t Index) override;
  bool ImageLoaded() override { return Session && Session->Image.Width > 0; }
  void LoadImageFromHostApplication() override;
  void LoadReferencePicture(const std::string& FileName) override;
  void LoadAnyFile(const std::string& FileName) override;
  void SaveProcessedImage(const std::string& FileName) override;
  // "/PLUGIN": connects, grades the plug-in's frame with the loaded preset
  // and hands the LUT back; Run ends by sending the preset (Apply).
  void OpenPlugin() override;
  void RequestClose() override { CloseRequested = true; }
  void ExportLut(const std::string& FileName) override;
  void TurnOffTab(int32_t Index) override;
  void SetSaturation(int32_t Value) override;
  void SetTemperature(int32_t KnobValue) override;
  void SetMasterCurve(bool On) override;
  void ShowMessage(const std::string& Text) override;
  void ReportError(const std::string& Text) override { Fail(Text); }
  void AssignProfile(const std::string& FileName) override;
  void SetBaseProfile(const std::string& FileName) override;
  // headless_actions.cpp
  void LoadExternalLut(const std::string& FileName) override;
  void SetExtLutPosition(int32_t Index) override;
  void ExtLutExtractCurves() override;
  void CurvesExtractMaster() override;
  void ProcessImageWithLut() override;
  void OpenMatchDialog() override;
  void SelectChart(int32_t Index) override;
  void LoadColorChart(const std::string& FileName) override;
  void SetChartMatchMode(int32_t Index) override;
  void SetChartCorners(const std::array<int32_t, 8>& XY) override;
  bool MatchChart() override;
  void SetMatchingSortOrder(int32_t Order) override { FMatchingSortOrder = Order; }
  void SetExperimentalSteps() override { SetChartDebug(false, true); }
  void SetExtendedCurves() override { SetChartDebug(true, false); }
  void SetChartExposureShift() override;
  void SkippedAfterFailedMatch(const std::string& Argument) override;

private:
  // "/CHARTMATCHMODE:" gave a mode out of range: the line's match is
  // refused (else it matches with the chart panel's mode).
  bool FMatchModeInvalid = false;
  // A chart the line chose could not be: its match and outputs are skipped.
  bool FChartFailed = false;
  std::string FSaveTo;
  int32_t FInputLog = -1;
  int32_t FMatchingSortOrder = 0;
  bool FExperimentalSteps = false, FExtendedCurves = false;
  bool FChartDebugRefused = false;
  void SetChartDebug(bool Viewer, bool Steps);
  // A file given to load failed: exports and saves are skipped.
  bool FLoadFailed = false;
  // The base profile the line gave and that was refused: the ICC exports
  // that would be made on it are skipped.
  std::string FBaseRefused;
  // The files this run read, with what each was ({file, role}).
  std::vector<std::pair<std::string, std::string>> FInputs;
  void NoteInput(const std::string& FileName, const std::string& Role);
  // False, with the reason, when an output to FileName must not be written:
  // a load or the chart choice failed, the LUT is black for a black maximum colour, or FileName
  // is one of this run's input files.
  bool MayWrite(const std::string& FileName, const std::string& What);
  // False, with the reason, when the preset's maximum colour (MaxColor) is
  // black and so every node of its LUT: What (on FileName) is refused.
  bool LutNotBlack(const std::string& What, const std::string& FileName);
  void Fail(const std::string& Text);
  // Fails the run, with Text unless a message was shown since Watch began.
  void FailUnlessSaid(const TMessageWatch& Watch, const std::string& Text);
  // In plug-in mode: the preset file for the plug-in.
  void ApplyToPlugin();
  // Sets a knob of the window's control table and records its step.
  void SetKnob(const char* Name, int32_t Value, const std::string& Step);
  // The chart panel on the loaded image, the chart tool chosen.
  void PrepareChart();
};

}  // namespace kromel
