/*
 * Drives a command-line run, either without a window or over a window's root that is already
 * shown. The settings pass, the loading pass and the operations pass of TCommandLinePasses call
 * back into this host. Loaders note each input file with its role, and when they are refused they
 * set FLoadFailed or FChartFailed. Every writer goes through MayWrite, which uses those flags, the
 * black-LUT check and the noted inputs to decide whether to write. Fail sets Failed and shows its
 * text, on standard error or in the window's box, and Failed becomes the exit status.
 */
#include "session/headless_session.h"

#include "session/export_inputs.h"

#include "session/session_actions.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "colour/icc_profiles.h"
#include "fileio/file_extension.h"
#include "fileio/image_files.h"
#include "controls/switch_controls.h"
#include "session/session_images.h"
#include "session/pages/page_catalogue.h"
#include "session/pages/switch_steps.h"
#include "session/terminal_progress.h"
#include "foundation/text_tokens.h"
#include "foundation/ascii_case.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/session_images.h"

namespace kromel {

namespace {

// The error_code overload does not throw. A path that errors or is not a regular file, such as a
// folder or a missing path, counts as absent.
bool FileExists(const std::string& FileName) {
  std::error_code Ignored;
  return std::filesystem::is_regular_file(FileName, Ignored);
}

// What a file given to load is, for the refusal to write over it.
std::string RoleOf(const std::string& FileName) {
  switch (FileActionFor(FileName)) {
    case TFileAction::Picture: return _("image");
    case TFileAction::PresetXML:
    case TFileAction::PresetBinary: return _("preset");
    case TFileAction::LutWithPreset:
    case TFileAction::ExternalLut: return _("preset or LUT");
    default: return _("input file");
  }
}

// Reads the /proc/self/exe link, which points to the running executable. When that link cannot be
// read, Args[0] is used, and an empty string when there are no arguments.
std::string ProgramPathOf(const std::vector<std::string>& Args) {
  std::error_code Ec;
  const std::filesystem::path Self = std::filesystem::read_symlink("/proc/self/exe", Ec);
  if (!Ec) return Self.string();
  return Args.empty() ? std::string() : Args[0];
}

}  // namespace

std::string MissingFileText(const std::string& FileName) {
  return MissingFileText(FileName, _("File not found: ") + FileName);
}

// Checks in order. A folder gets its own text. If the file can be read now, or the last read
// failed with ENOENT, the caller's NotFound text is returned. Any other read error goes into the
// "Can not read" text together with its reason.
std::string MissingFileText(const std::string& FileName, const std::string& NotFound) {
  std::error_code Ignored;
  if (std::filesystem::is_directory(FileName, Ignored)) return _("Not a file but a folder: ") + FileName;
  if (CanReadRegularFile(FileName, 0) || LastReadErrorNumber() == ENOENT) return NotFound;
  std::string Text = _("Can not read %s: %s");
  // Each %s is replaced once, left to right: the first by the file name, the second by the failure
  // text.
  Text.replace(Text.find("%s"), 2, FileName);
  Text.replace(Text.find("%s"), 2, LastReadFailure());
  return Text;
}

// Root binds to *FOwnRoot. This works because FOwnRoot is declared before Root and so is built
// first. The second constructor borrows the shown root and sets FInWindow, so messages go to the
// window.
THeadlessSession::THeadlessSession()
    : FOwnRoot(std::make_unique<TSessionRoot>()), Root(*FOwnRoot) {}

THeadlessSession::THeadlessSession(TSessionRoot& Shown) : FInWindow(true), Root(Shown) {}

// Returns 1 at once when the shown root lacks a session, presets or file dispatcher. Unlike Run,
// it neither loads nor saves settings, does not build or close the root, and does not call
// ApplyToPlugin.
int THeadlessSession::RunOnShownRoot(const std::vector<std::string>& Args) {
  if (!Session || !Presets || !Files) return 1;
  TCommandLinePasses Passes(Args);
  Passes.ProcessSettings(*this);
  // FInputLog stays -1 unless SetInputLog accepted an index during the settings pass. It is
  // applied before loading so that loaded images are decoded with it.
  if (FInputLog >= 0) SetKnob("InputLogComboBox", FInputLog, _("Set LOG decoding"));
  if (!FSaveTo.empty()) {
    Presets->DefaultLutFileName = FSaveTo;
    Presets->SaveToGiven = true;
  }
  Passes.ProcessLoading(*this);
  Passes.ProcessOperations(*this);
  return Failed ? 1 : 0;
}

THeadlessSession::~THeadlessSession() = default;

void THeadlessSession::Fail(const std::string& Text) {
  Failed = true;
  ShowMessage(Text);
}

void THeadlessSession::FailUnlessSaid(const TMessageWatch& Watch, const std::string& Text) {
  if (Watch.AnyShown())
    Failed = true;
  else
    Fail(Text);
}

void THeadlessSession::ShowMessage(const std::string& Text) {
  if (FInWindow)
    PlatformShowMessage(Text);
  else
    WriteStderrLine(Text);
}

void THeadlessSession::ShowHelp(const std::string& Text) {
  std::fputs(Text.c_str(), stdout);
  std::fflush(stdout);
}

// Without the window's callback, the refusal is shown once however often the two switches appear.
// With the callback, the flags only accumulate: a later false never clears an earlier true.
// MatchChart then hands the flags to the match.
void THeadlessSession::SetChartDebug(bool Viewer, bool Steps) {
  if (!ChartDebugSwitches) {
    if (!FChartDebugRefused)
      ShowMessage(_("The tetrahedralization viewer opens only in the window: /EXPERIMENTALG and "
                    "/EXPERIMENTALSTEP are ignored in a run without it."));
    FChartDebugRefused = true;
    return;
  }
  FExtendedCurves = FExtendedCurves || Viewer;
  FExperimentalSteps = FExperimentalSteps || Steps;
  ChartDebugSwitches(Viewer, Steps);
}

void THeadlessSession::SetExportLutSize(int32_t Size) { Settings.Preferences.SetExportLutSize(Size); }

void THeadlessSession::SetSaveTo(const std::string& FileName) { FSaveTo = FileName; }

// The order matters. Settings are loaded before the settings pass so that the command line
// overrides them, and the root is built only after that pass so that it sees the run's
// preferences. The preferences and base profile copied here are restored after Close and before
// SaveSettings, so the stored settings keep none of this run's options.
int THeadlessSession::Run(const std::vector<std::string>& Args) {
  Root.LoadSettings(true);
  // The command line's preferences hold for this run only.
  const TPreferences Stored = Settings.Preferences;
  const std::string StoredIccBase = Settings.Main.ICCBaseProfile;
  TCommandLinePasses Passes(Args);
  Passes.ProcessSettings(*this);
  Root.Build();
  // The pages' models, as in the window: they derive run options from the
  // preset (the C/L grid's axis scale).
  Root.AddSelectorPages();
  if (FInputLog >= 0) SetKnob("InputLogComboBox", FInputLog, _("Set LOG decoding"));
  if (!FSaveTo.empty()) {
    Presets->DefaultLutFileName = FSaveTo;
    Presets->SaveToGiven = true;
  }
  Passes.ProcessLoading(*this);
  Passes.ProcessOperations(*this);
  // Runs after every operation, so the preset it sends reflects all of them.
  ApplyToPlugin();
  Root.Close();
  Settings.Preferences = Stored;
  Settings.Main.ICCBaseProfile = StoredIccBase;
  Settings.ProgramVersion = "1.52";
  Settings.ProgramPath = ProgramPathOf(Args);
  Root.SaveSettings();
  return Failed ? 1 : 0;
}

// Accepts 0 to 26. An index outside that range fails the run and keeps any index accepted earlier.
void THeadlessSession::SetInputLog(int32_t Index) {
  if (Index < 0 || Index > 26) return Fail(_("Invalid LOG decoding index: ") + std::to_string(Index));
  FInputLog = Index;
}

// Always fails and sets FLoadFailed, so no output of the run is written afterwards.
void THeadlessSession::LoadImageFromHostApplication() {
  FLoadFailed = true;
  Fail(_("ImageFromPs: loading the image from Photoshop needs Photoshop, which is not available "
         "on this system; no image loaded."));
}

void THeadlessSession::NoteInput(const std::string& FileName, const std::string& Role) {
  // Empty names are skipped. Duplicates are not filtered.
  if (!FileName.empty()) FInputs.emplace_back(FileName, Role);
}

// Checks in order: a failed load, a failed chart choice, a black LUT, and then writing onto any
// noted input. The first refusal returns false after showing its message, so one output gets at
// most one reason.
bool THeadlessSession::MayWrite(const std::string& FileName, const std::string& What) {
  if (FLoadFailed) {
    Fail(What + _(" skipped because a file given on the command line failed to load: ") + FileName);
    return false;
  }
  if (FChartFailed) {
    Fail(What + _(" skipped because the color chart given on the command line could not be "
                  "chosen: ") + FileName);
    return false;
  }
  if (!LutNotBlack(What, FileName)) return false;
  std::vector<TNamedInput> Inputs;
  for (const auto& [Input, Role] : FInputs) Inputs.push_back({Input, Role});
  // An empty text means none of the noted inputs stands in the way.
  const std::string Refusal = WriteOntoInputRefusal(What, FileName, Inputs);
  if (Refusal.empty()) return true;
  Fail(Refusal);
  return false;
}

bool THeadlessSession::LutNotBlack(const std::string& What, const std::string& FileName) {
  // Only the low 24 bits of MaxColor are tested, so 0xFF000000 counts as black. When those bits
  // are non-zero, the check passes without compiling anything.
  if ((Session->Preset().LogDecoder->MaxColor->Value & 0xFFFFFF) != 0) return true;
  // A small LUT tells: a black maximum colour after a LOG decoding is not
  // black everywhere.
  const std::unique_ptr<T3DLUTWithStatistics> Lut = Session->CompileLut(9, false);
  if (!Lut) return true;  // the output reports its own failure
  // A single non-zero channel in any node is enough to pass.
  for (int32_t K = 0; K < Lut->Count; ++K)
    if (Lut->R[K] != 0 || Lut->G[K] != 0 || Lut->B[K] != 0) return true;
  Fail(What + _(" refused: the preset's maximum colour (MaxColor) is black, so every colour "
                "would come out black: ") + FileName);
  return false;
}

void THeadlessSession::LoadReferencePicture(const std::string& FileName) {
  NoteInput(FileName, _("reference image"));
  if (!FileExists(FileName)) {
    FLoadFailed = true;
    return Fail(MissingFileText(FileName));
  }
  // The window's loader, which says why it failed.
  if (!Root.Reference->Load(FileName)) {
    FLoadFailed = true;
    Failed = true;
  }
}

void THeadlessSession::LoadAnyFile(const std::string& FileName) {
  NoteInput(FileName, RoleOf(FileName));
  // "*LAST*.ext" names the newest recent file; the loaders resolve it.
  const bool Last = UpperAscii(ExtractFileNameW(FileName)).rfind("*LAST*.", 0) == 0;
  if (!Last && !FileExists(FileName)) {
    FLoadFailed = true;
    return Fail(MissingFileText(FileName));
  }
  TLoadOutcome Outcome;
  const TMessageWatch Watch;
  {
    TTerminalProgress Progress(_("Loading ") + FileName);
    Outcome = Files->LoadAnyFile(FileName, false, true);
    if (Outcome == TLoadOutcome::Failed || Outcome == TLoadOutcome::Unsupported)
      Progress.SetFailed();
  }
  // A RAW image's work image is its LogC copy.
  NoteInput(Session->ImageFileName, _("image"));
  // Ignored and Loaded let the run go on. Unsupported sets both flags without adding a text here.
  // Only Failed may add the generic text, and only when the loader showed nothing.
  switch (Outcome) {
    case TLoadOutcome::Ignored:
    case TLoadOutcome::Loaded:
      return;
    case TLoadOutcome::Unsupported:
      FLoadFailed = true;
      Failed = true;
      return;
    case TLoadOutcome::Failed:
      FLoadFailed = true;
      // The loader mostly says why itself.
      return FailUnlessSaid(Watch, _("Failed to load file: ") + FileName);
  }
}

void THeadlessSession::AssignProfile(const std::string& FileName) {
  NoteInput(FileName, _("assigned profile"));
  // The watch starts before the assignment, so FailUnlessSaid can see a message that
  // AssignProfileFromFile showed itself.
  const TMessageWatch Watch;
  if (FileExists(FileName) && Session->AssignProfileFromFile(FileName, true)) return;
  // Refused, the image keeps its profile: the run's outputs are skipped.
  FLoadFailed = true;
  if (!FileExists(FileName)) return Fail(MissingFileText(FileName));
  // The routine mostly says why itself.
  FailUnlessSaid(Watch, _("Failed to assign profile from ") + FileName);
}

// FBaseRefused is set to the name first. It is cleared only once the file reads and
// ProfileWholeRefusal returns empty, so every early return leaves the refused name in place. This
// does not set FLoadFailed: only ICC and ICM exports are skipped for it.
void THeadlessSession::SetBaseProfile(const std::string& FileName) {
  NoteInput(FileName, _("base profile"));
  FBaseRefused = FileName;
  std::string Bytes;
  if (!FileExists(FileName) || !LoadFileToString(FileName, Bytes))
    return Fail(MissingFileText(FileName, _("Base profile ") + FileName + _(" not found")));
  if (const std::string Why = ProfileWholeRefusal(Bytes.data(), Bytes.size()); !Why.empty()) {
    return Fail(FillPlaces(_("Can not use base profile %s: %s"), {FileName, Why}));
  }
  FBaseRefused.clear();
  // An ICC export of this run is an input profile on it.
  Settings.Main.ICCBaseProfile = FileName;
}

void THeadlessSession::ExportLut(const std::string& FileName) {
  if (FileName.empty()) return Fail(_("Export LUT: no file name given"));
  // Without the base the line gave, an ICC export would be a profile of
  // another kind.
  const std::string Ext = UpperFileExtension(FileName);
  // UpperFileExtension makes the test case-insensitive, so ".icc" and ".Icm" are caught too.
  if (!FBaseRefused.empty() && (Ext == ".ICC" || Ext == ".ICM"))
    return Fail(_("LUT export skipped because the base profile given on the command line was refused: ") +
                FBaseRefused);
  // The export's base profile is read too; a DCP export writes its profile
  // under the camera's name and two presets beside it.
  const TKromelSession::TLutExportFiles Files = Session->LutExportFiles(FileName);
  for (const std::string& Read : Files.Reads) NoteInput(Read, _("base profile"));
  // Each file the export would write must pass MayWrite. The first refusal stops the export before
  // anything is written.
  for (const std::string& Written : Files.Writes)
    if (!MayWrite(Written, _("LUT export"))) return;
  bool Saved;
  const TMessageWatch Watch;
  {
    TTerminalProgress Progress(_("Exporting LUT ") + FileName);
    Saved = Session->SaveLut(FileName);
    if (!Saved) Progress.SetFailed();
  }
  // The writer mostly says why itself.
  if (!Saved) return FailUnlessSaid(Watch, _("Failed to export LUT to ") + FileName);
  // No list is shown when the only file written is the named one. Otherwise every written path is
  // listed on its own line.
  if (Files.Writes.size() == 1 && Files.Writes[0] == FileName) return;
  std::string Text = _("LUT export ") + FileName + _(" wrote:");
  for (const std::string& Written : Files.Writes) Text += "\n  " + Written;
  ShowMessage(Text);
}

void THeadlessSession::SaveProcessedImage(const std::string& FileName) {
  if (FileName.empty()) return Fail(_("Save image: no file name given"));
  // MayWrite runs before the image check, so a failed load or chart is reported ahead of "No image
  // to save".
  if (!MayWrite(FileName, _("Saving the image"))) return;
  if (!ImageLoaded()) return Fail(_("No image to save: ") + FileName);
  bool Saved;
  {
    TTerminalProgress Progress(_("Saving image ") + FileName);
    Saved = Session->SaveImage(FileName);
    if (!Saved) Progress.SetFailed();
  }
  if (!Saved) Fail(_("Failed to save image to ") + FileName);
}

void THeadlessSession::SetKnob(const char* Name, int32_t Value, const std::string& Step) {
  TController* C = Session->Controls.Find(Name);
  if (C == nullptr) return Fail(std::string("Unknown control ") + Name);
  // The value is set inside Presets->Apply, so the change is recorded as a step under the Step
  // caption.
  Presets->Apply(Step, 0, [&](TKromelPreset&) {
    C->SetControllerValue(Value);
    return true;
  });
}

void THeadlessSession::SetSaturation(int32_t Value) {
  SetKnob("TransformSaturationKnob", Value, _("Set saturation"));
}

void THeadlessSession::SetTemperature(int32_t KnobValue) {
  SetKnob("TransformWhiteBalanceKnob", KnobValue, _("Set temperature"));
}

void THeadlessSession::TurnOffTab(int32_t Index) {
  // The window's step for the page whose switch this is.
  if (const TPageRow* Row = PageOfSwitch(Index)) TurnPage(*Presets, Row->Id, false);
}

void THeadlessSession::SetMasterCurve(bool On) {
  TRadioGroupControl* Group = Session->Controls.FindGroup("CurvesMRGBRadioGroup");
  if (Group == nullptr) return Fail("Unknown control CurvesMRGBRadioGroup");
  Presets->Apply(_("Master curve ") + (On ? "On" : "Off"), 0, [&](TKromelPreset&) {
    // Switches button 0 of the group. The step caption ends in "On" or "Off".
    Group->SetButtonSwitchState(0, On);
    return true;
  });
}

}  // namespace kromel
