/*
 * Finds which of the session's loaded files an export would overwrite, and builds the refusal text
 * before the window's LUT export or image save runs. OpenInputs gathers the named inputs with
 * their translated roles. WriteOntoInputRefusal compares a target against each input by file
 * identity. The LUT path also counts the base profiles the export reads and checks every file it
 * writes. The window entry points show a refusal in a box and return false without writing.
 */
#include "session/export_inputs.h"

#include <filesystem>

#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/session_core.h"
#include "session/session_presets.h"
#include "session/session_reference.h"
#include "session/session_root.h"

namespace kromel {

std::vector<TNamedInput> OpenInputs(const TKromelSession& Session, const TSessionPresets& Presets,
                                    const TSessionReference* Reference) {
  std::vector<TNamedInput> Inputs;
  // Empty names are skipped, so an input that is not loaded never matches.
  const auto Add = [&](const std::string& FileName, const std::string& Role) {
    if (!FileName.empty()) Inputs.push_back({FileName, Role});
  };
  Add(Session.ImageFileName, _("image"));
  Add(Session.OriginalImageFileName, _("image"));
  Add(Presets.ExtLutFileName, _("external LUT"));
  Add(Session.AssignedProfileFileName, _("assigned profile"));
  if (Reference) Add(Reference->FileName, _("reference image"));
  return Inputs;
}

std::string WriteOntoInputRefusal(const std::string& What, const std::string& FileName,
                                  const std::vector<TNamedInput>& Inputs) {
  for (const TNamedInput& Input : Inputs) {
    std::error_code Ec;
    // equivalent compares the files themselves, so another spelling of the same file is caught. A
    // target that does not exist yet compares false, and its error in Ec is ignored.
    if (std::filesystem::equivalent(FileName, Input.FileName, Ec))
      return What + _(" refused: ") + FileName + _(" is the loaded ") + Input.Role +
             _("; give another file name.");
  }
  return {};
}

std::string LutExportOntoInputRefusal(const TSessionRoot& Root, const std::string& FileName) {
  std::vector<TNamedInput> Inputs = OpenInputs(*Root.Session, *Root.Presets, Root.Reference.get());
  const TKromelSession::TLutExportFiles Files = Root.Session->LutExportFiles(FileName);
  // Base profiles the export reads count as inputs too, so no written file may replace one.
  for (const std::string& Read : Files.Reads) Inputs.push_back({Read, _("base profile")});
  for (const std::string& Written : Files.Writes) {
    std::string Refusal = WriteOntoInputRefusal(_("LUT export"), Written, Inputs);
    if (!Refusal.empty()) return Refusal;
  }
  return {};
}

std::string ImageSaveOntoInputRefusal(const TSessionRoot& Root, const std::string& FileName) {
  return WriteOntoInputRefusal(_("Saving the image"), FileName,
                               OpenInputs(*Root.Session, *Root.Presets, Root.Reference.get()));
}

bool ExportLutFromWindow(TSessionRoot& Root, const std::string& FileName, const TLutExportOptions* Options) {
  // Watch spans SaveLut, so ShowUnlessShown can skip its box when the writer already showed one.
  const TMessageWatch Watch;
  if (const std::string Refusal = LutExportOntoInputRefusal(Root, FileName); !Refusal.empty()) {
    PlatformShowMessage(Refusal);
    return false;
  }
  TKromelSession& S = *Root.Session;
  const bool Saved = S.SaveLut(FileName, Options);
  // Some writers say why they failed; for the others it is said here, once.
  if (!Saved && !S.JobCancelled()) Watch.ShowUnlessShown(_("Failed to export LUT to ") + FileName);
  return Saved;
}

bool SaveImageFromWindow(TSessionRoot& Root, const std::string& FileName) {
  if (const std::string Refusal = ImageSaveOntoInputRefusal(Root, FileName); !Refusal.empty()) {
    PlatformShowMessage(Refusal);
    return false;
  }
  // The session raises the saving flag and the caption follows it.
  return Root.Session->SaveImage(FileName);
}

}  // namespace kromel
