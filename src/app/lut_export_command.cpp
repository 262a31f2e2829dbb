/*
 * Runs LUT export from the main window. A save dialog proposes a folder and a name with the
 * default extension, and a target the session refuses as an input is turned down. The file's
 * extension then picks an options form. AskForm passes the options in through TExportOptionsArgs
 * and copies them back only when the form reports them taken. The choices made are kept in
 * Remembered for the next run; the ICC and DCP base profiles and the DCP curves folder also go
 * into the main settings. Any cancel returns false before ExportLut writes anything.
 */
#include "app/lut_export_command.h"

#include <QDialog>

#include "app/main_form.h"
#include "app/window_opener.h"
#include "fileio/file_dialogs.h"
#include "fileio/file_extension.h"
#include "foundation/paths.h"
#include "platform/message_sink.h"
#include "platform/prompt.h"
#include "platform/translate.h"
#include "session/export_inputs.h"
#include "session/save_names.h"
#include "session/session_presets.h"
#include "session/window_models.h"

namespace kromel {

// Each description names its extensions: the entry shown first is the one
// of the proposed name.
const char* const LutExportFilter =
    "CUBE (*.cube)|*.cube|3DL (*.3dl)|*.3dl|Cinespace (*.csp)|*.csp|Nucoda CMS (*.cms)|*.cms|"
    "PNG 3DLUT (*.png)|*.png|Hald image TIFF (*.tif)|*.tif|ICC profile (*.icc;*.icm)|*.icc;*.icm|"
    "DNG camera profile (*.dcp)|*.dcp|Photoshop Curves (*.acv)|*.acv|Lightroom Curves (*.lrtemplate)|*.lrtemplate|"
    "*.*|*.*";

TLutExportCommand::TLutExportCommand(TKromelMainForm& Form) : FForm(Form) {}

namespace {

// Opens the options row Id over Options (the ICC profile's LUT size beside
// them); after OK, Options holds the chosen ones. False for Cancel.
bool AskForm(TWindowOpener& Windows, const char* Id, TLutExportOptions& Options, int32_t LutSize = 0) {
  TExportOptionsArgs Args;
  Args.Options = Options;
  Args.LutSize = LutSize;
  Windows.Open(Id, &Args);
  // On Cancel, Options is left as it was passed in.
  if (Args.Taken) Options = Args.Options;
  return Args.Taken;
}

}  // namespace

bool TLutExportCommand::Run() {
  TKromelSession& S = FForm.Session();
  const TPreferences& P = S.Preferences();
  const std::string Folder = LutSaveFolder(P, S.ImageFileName, LastUsedFolder);
  const std::string Name = ProposedLutName(FForm.Presets().PresetName, DefaultLutExtension(P.DefaultSaveFormat));
  std::string FilterName;
  std::string FileName = NewSaveFileDialog(LutExportFilter, Folder, Name, -1, FilterName, _("Save 3DLUT file as..."));
  if (FileName.empty()) return false;
  // The folder is kept as soon as a name is chosen, even if the export is then refused or
  // cancelled.
  LastUsedFolder = ExtractFilePathW(FileName);
  // Refused before its options are asked.
  if (const std::string Refusal = LutExportOntoInputRefusal(FForm.Root(), FileName); !Refusal.empty()) {
    PlatformShowMessage(Refusal);
    return false;
  }
  TLutExportOptions Options = Remembered;
  if (!AskOptions(FileName, Options)) return false;
  return FForm.ExportLut(FileName, &Options);
}

bool TLutExportCommand::AskOptions(std::string& FileName, TLutExportOptions& Options) {
  TMainSettings& M = FForm.Root().Settings.Main;
  const std::string Ext = UpperFileExtension(FileName);
  // .TIFF is matched as well, although the filter offers only .tif, so a typed .tiff name still
  // gets the picture options.
  if (Ext == ".PNG" || Ext == ".TIF" || Ext == ".TIFF") {
    if (!AskForm(FForm.Windows(), "ExportPng", Options)) return false;
    Remembered.Png = Options.Png;
    if (Options.Png.Format == TPngLutFormat::GPUImage) {
      // A GPU picture is read back as one only by its name.
      const std::string Offered = GPUImageFileName(FileName);
      // When Offered equals FileName, the name already qualifies and nothing is asked.
      if (Offered != FileName) {
        std::string Text = _("A GPUImage LUT picture is read back only when its name contains \"GPUImage\". "
                             "Save it as %s?");
        // Only the offered file name, without its folder, replaces the first %s.
        Text.replace(Text.find("%s"), 2, ExtractFileNameW(Offered));
        const TPromptAnswer A = PlatformAskYesNoCancel(_("Save PNG 3DLUT as..."), Text, TMsgDlgType::Confirmation);
        // Yes takes the offered name, No keeps the typed one, and any other answer, such as
        // Cancel, stops the export.
        if (A == TPromptAnswer::Yes)
          FileName = Offered;
        else if (A != TPromptAnswer::No)
          return false;
      }
    }
    return true;
  }
  if (Ext == ".ICC" || Ext == ".ICM") {
    // The form works on a copy, so only the Icc part comes back into Options. The form starts from
    // the base profile stored in the settings, not the remembered one.
    TLutExportOptions Asked = Options;
    Asked.Icc.BaseProfile = M.ICCBaseProfile;
    if (!AskForm(FForm.Windows(), "ExportIcc", Asked, FForm.Session().GetExportLutSize())) return false;
    Options.Icc = Asked.Icc;
    Remembered.Icc = Options.Icc;
    M.ICCBaseProfile = Options.Icc.BaseProfile;
    return true;
  }
  if (Ext == ".DCP") {
    TLutExportOptions Asked = Options;
    Asked.Dcp.BaseProfile = M.DCPBaseProfile;
    Asked.Dcp.PresetsFolder = M.DCPLightroomCurvesFolder;
    if (!AskForm(FForm.Windows(), "ExportDcp", Asked)) return false;
    Options.Dcp = Asked.Dcp;
    Remembered.Dcp = Options.Dcp;
    M.DCPBaseProfile = Options.Dcp.BaseProfile;
    M.DCPLightroomCurvesFolder = Options.Dcp.PresetsFolder;
    return true;
  }
  // Other extensions have no options form and go straight on to the export.
  return true;
}

}  // namespace kromel
