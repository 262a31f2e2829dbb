// The scripted actions of the headless run that work on the external LUT,
// the curves, the work image and the colour chart.
#include "session/headless_session.h"

#include "platform/folders.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/pages/chart_match.h"
#include "session/session_actions.h"
#include "session/session_tools.h"
#include "session/terminal_progress.h"

namespace kromel {

// Every refusal sets FLoadFailed as well as Failed, so MayWrite later skips the run's exports and
// saves. The name is noted as an input before any check, so no output can be written over it even
// when it is missing.
void THeadlessSession::LoadExternalLut(const std::string& FileName) {
  NoteInput(FileName, _("external LUT"));
  const auto LoadFailed = [this](const std::string& Text) {
    FLoadFailed = true;
    Fail(Text);
  };
  if (FileName.empty()) return LoadFailed(_("Load external LUT: no file name given"));
  if (!FileExists(FileName)) return LoadFailed(MissingFileText(FileName));
  bool Loaded;
  // The watch starts before the load, so FailUnlessSaid can tell whether the reader showed its own
  // message. The progress is closed in its own block before any failure text is shown.
  const TMessageWatch Watch;
  {
    TTerminalProgress Progress(_("Loading external LUT ") + FileName);
    Loaded = kromel::LoadExternalLut(*Presets, FileName);
    if (!Loaded) Progress.SetFailed();
  }
  if (Loaded) return;
  FLoadFailed = true;
  // The reader mostly says why itself.
  FailUnlessSaid(Watch, ExternalLutFailureText(FileName));
}

void THeadlessSession::SetExtLutPosition(int32_t Index) {
  if (!SetExternalLutPosition(*Presets, Index))
    Fail(_("Invalid external LUT position: ") + std::to_string(Index));
}

void THeadlessSession::ExtLutExtractCurves() {
  // The routine shows its own reason.
  if (!ExtractCurvesFromExternalLut(*Presets)) Failed = true;
}

void THeadlessSession::CurvesExtractMaster() { MasterCurveToRGB(*Presets); }

void THeadlessSession::ProcessImageWithLut() {
  if (!ImageLoaded()) return Fail(_("No image to process with the LUT"));
  // LutNotBlack shows its own refusal, so a false from it just returns.
  if (!LutNotBlack(_("Processing image with the LUT"), Session->ImageFileName)) return;
  TTerminalProgress Progress(_("Processing image with the LUT"));
  if (!Presets->ProcessImageWithLutAndReset()) {
    Progress.SetFailed();
    Fail(_("Failed to process the image with the LUT"));
  }
}

void THeadlessSession::OpenMatchDialog() {
  if (MatchDialog) return MatchDialog();
  Fail(_("MatchDialog: the Match colors dialog needs the main window; it is not available "
         "without the window."));
}

// Sizes the chart panel to the work image and picks the chart-grid tool with its first sub-tool.
// Each successful chart choice, setting the corners, and setting the exposure call this first, so
// the panel works in the current image's size.
void THeadlessSession::PrepareChart() {
  Root.Chart->SetImageSize(Session->Image.Width, Session->Image.Height);
  Root.Tools.ToolItem = ToolChartGrid;
  Root.Tools.ToolSubTool = 0;
}

void THeadlessSession::SelectChart(int32_t Index) {
  // Custom, Load... and Save... would ask questions: not from a script.
  if ((Index < 0 || Index > ChartBuiltInLast) && Index != ChartItemSwatches) {
    FChartFailed = true;
    return Fail(_("Invalid chart number: ") + std::to_string(Index));
  }
  // The panel says why it refused.
  if (!Root.Chart->SelectChartType(Index, {})) {
    FChartFailed = true;
    Failed = true;
    return;
  }
  PrepareChart();
}

void THeadlessSession::LoadColorChart(const std::string& FileName) {
  NoteInput(FileName, _("colour chart"));
  if (!FileExists(FileName)) {
    FChartFailed = true;
    return Fail(MissingFileText(FileName));
  }
  // The reader reports why it refused the file.
  if (!Root.Chart->LoadColorChart(FileName)) {
    FChartFailed = true;
    Failed = true;
    return;
  }
  PrepareChart();
}

void THeadlessSession::SetChartMatchMode(int32_t Index) {
  if (Index < 0 || Index >= ChartMatchModeCount) {
    // The match of this line is refused with it.
    FMatchModeInvalid = true;
    return Fail(_("Invalid chart match mode: ") + std::to_string(Index));
  }
  // A later valid mode clears the flag, so the last mode given decides.
  FMatchModeInvalid = false;
  Root.Chart->MatchMode = Index;
}

void THeadlessSession::SetChartCorners(const std::array<int32_t, 8>& XY) {
  PrepareChart();
  Root.Chart->SetCorners(XY);
}

bool THeadlessSession::MatchChart() {
  if (!ImageLoaded()) {
    Fail(_("No color samples for matching."));
    return false;
  }
  if (FChartFailed) {
    Fail(_("Chart match skipped because the color chart given on the command line could not be "
           "chosen."));
    return false;
  }
  TChartMatch Match(*Presets, *Root.Chart, Root.Swatches.Items, Settings.Preferences);
  // -1 reaches TChartMatch only when the last mode given was out of range.
  Match.Mode = FMatchModeInvalid ? -1 : Root.Chart->MatchMode;
  Match.MatchingSortOrder = FMatchingSortOrder;
  Match.ExperimentalSteps = FExperimentalSteps;
  Match.ExtendedCurvesMode = FExtendedCurves;
  // A warning's question is answered Cancel: its text is the failure.
  bool Done;
  std::vector<std::string> Texts;
  {
    // Messages shown during the match are captured and shown only after the progress has closed.
    // Match.Message is added only when nothing was captured, so a failure is not reported twice.
    TCapturedMessages Captured;
    TTerminalProgress Progress(MatchingProgressText(0));
    Match.Progress = &Progress;
    Done = Match.Run();
    if (!Done) Progress.SetFailed();
    Texts = Captured.Texts();
  }
  for (const std::string& Text : Texts) ShowMessage(Text);
  if (!Done) {
    Failed = true;
    if (Texts.empty() && !Match.Message.empty()) ShowMessage(Match.Message);
  }
  return Done;
}

void THeadlessSession::SkippedAfterFailedMatch(const std::string& Argument) {
  Fail(Argument + _(" skipped because the chart match failed"));
}

void THeadlessSession::SetChartExposureShift() {
  PrepareChart();
  // The delta E values are recomputed before exposure is measured from the chart.
  Root.Chart->CalculateDeltaE();
  if (!Root.Chart->SetExposureFromChart(true))
    Fail(_("SetChartExposureShift: no exposure could be measured on the colour chart (no grey "
           "patch was sampled); nothing was changed."));
}

}  // namespace kromel
