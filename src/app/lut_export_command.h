// "Export 3DLUT...": the save dialog opens where " Save 3DLUT files to "
// says, proposing the "Default Save type"; a picture, ICC or DCP file then
// asks its options (the window catalogue's rows ExportPng, ExportIcc and
// ExportDcp); Cancel anywhere writes nothing.
#pragma once
#include <functional>
#include <string>

#include "session/lut_export_options.h"

class QDialog;

namespace kromel {

class TKromelMainForm;

// The save dialog's filter of the LUT export.
extern const char* const LutExportFilter;

class TLutExportCommand {
public:
  explicit TLutExportCommand(TKromelMainForm& Form);
  // The whole command; true when the LUT was written.
  bool Run();
  // The options dialog of FileName's type, when it has one; false when it
  // was cancelled. FileName may change (the GPUImage name).
  bool AskOptions(std::string& FileName, TLutExportOptions& Options);

  // The folder of the last export of the run.
  std::string LastUsedFolder;
  // The choices of this run's dialogs, proposed again next time.
  TLutExportOptions Remembered;

private:
  TKromelMainForm& FForm;
};

}  // namespace kromel
