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
#include "windows/export_dialogs.h"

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

// Opens the options row Id: Fill readies its form, Take reads it after OK.
// False for Cancel.
template <class TForm, class TFill, class TTake>
bool AskForm(TWindowOpener& Windows, const char* Id, TFill Fill, TTake Take) {
  bool Taken = false;
  Windows.Open(
      Id,
      [&](TKromelWindow& W) {
        auto* D = dynamic_cast<TForm*>(&W);
        if (D != nullptr) Fill(*D);
        return D != nullptr;
      },
      [&](TKromelWindow& W, bool Accepted) {
        auto* D = dynamic_cast<TForm*>(&W);
        if (!Accepted || D == nullptr) return;
        Take(*D);
        Taken = true;
      });
  return Taken;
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
  if (Ext == ".PNG" || Ext == ".TIF" || Ext == ".TIFF") {
    if (!AskForm<TKromelPNGSaveDialogForm>(
            FForm.Windows(), "ExportPng", [&](TKromelPNGSaveDialogForm& D) { D.SetOptions(Options.Png); },
            [&](TKromelPNGSaveDialogForm& D) { Options.Png = D.Options(); }))
      return false;
    Remembered.Png = Options.Png;
    if (Options.Png.Format == TPngLutFormat::GPUImage) {
      // A GPU picture is read back as one only by its name.
      const std::string Offered = GPUImageFileName(FileName);
      if (Offered != FileName) {
        std::string Text = _("A GPUImage LUT picture is read back only when its name contains \"GPUImage\". "
                             "Save it as %s?");
        Text.replace(Text.find("%s"), 2, ExtractFileNameW(Offered));
        const TPromptAnswer A = PlatformAskYesNoCancel(_("Save PNG 3DLUT as..."), Text, TMsgDlgType::Confirmation);
        if (A == TPromptAnswer::Yes)
          FileName = Offered;
        else if (A != TPromptAnswer::No)
          return false;
      }
    }
    return true;
  }
  if (Ext == ".ICC" || Ext == ".ICM") {
    TIccExportOptions O = Options.Icc;
    O.BaseProfile = M.ICCBaseProfile;
    if (!AskForm<TKromelICCSaveDialogForm>(
            FForm.Windows(), "ExportIcc",
            [&](TKromelICCSaveDialogForm& D) {
              D.LutSize = FForm.Session().GetExportLutSize();
              D.SetOptions(O);
            },
            [&](TKromelICCSaveDialogForm& D) { Options.Icc = D.Options(); }))
      return false;
    Remembered.Icc = Options.Icc;
    M.ICCBaseProfile = Options.Icc.BaseProfile;
    return true;
  }
  if (Ext == ".DCP") {
    TDcpExportOptions O = Options.Dcp;
    O.BaseProfile = M.DCPBaseProfile;
    O.PresetsFolder = M.DCPLightroomCurvesFolder;
    if (!AskForm<TKromelDCPSaveDialogForm>(
            FForm.Windows(), "ExportDcp", [&](TKromelDCPSaveDialogForm& D) { D.SetOptions(O); },
            [&](TKromelDCPSaveDialogForm& D) { Options.Dcp = D.Options(); }))
      return false;
    Remembered.Dcp = Options.Dcp;
    M.DCPBaseProfile = Options.Dcp.BaseProfile;
    M.DCPLightroomCurvesFolder = Options.Dcp.PresetsFolder;
    return true;
  }
  return true;
}

}  // namespace kromel
