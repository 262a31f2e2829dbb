// What the window has open and an export must never replace: the
// photograph, the external LUT, the assigned profile, the reference image
// and an export's base profile. A save onto one of them is refused, saying
// which input the name belongs to, as on the command line.
#pragma once
#include <string>
#include <vector>

namespace kromel {

class TKromelSession;
class TSessionPresets;
class TSessionReference;
class TSessionRoot;
struct TLutExportOptions;

struct TNamedInput {
  std::string FileName;
  std::string Role;  // "image", "external LUT", ... (translated)
};

// The files open now; Reference may be null.
std::vector<TNamedInput> OpenInputs(const TKromelSession& Session, const TSessionPresets& Presets,
                                    const TSessionReference* Reference);

// "<What> refused: <FileName> is the loaded <role>; give another file
// name." when FileName names one of Inputs (the same file by any path);
// empty otherwise.
std::string WriteOntoInputRefusal(const std::string& What, const std::string& FileName,
                                  const std::vector<TNamedInput>& Inputs);

// The window's refusal of a LUT export to FileName (every file it would
// write, its base profile counted as an input), empty when it may go.
std::string LutExportOntoInputRefusal(const TSessionRoot& Root, const std::string& FileName);
// The same for Save image as.
std::string ImageSaveOntoInputRefusal(const TSessionRoot& Root, const std::string& FileName);

// The window's LUT export (Options: the export dialogs' choices; none: read
// from the name): a refusal is one box; a failure its writer did not
// explain gets one box naming the file; a cancelled run none.
bool ExportLutFromWindow(TSessionRoot& Root, const std::string& FileName, const TLutExportOptions* Options);
// The window's image save: a refusal is one box, else the session saves.
bool SaveImageFromWindow(TSessionRoot& Root, const std::string& FileName);

}  // namespace kromel
