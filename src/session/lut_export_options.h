// What the export option dialogs choose for a LUT export, and the choices
// of the Preferences that shape the export's save dialog.
#pragma once
#include <cstdint>
#include <string>

#include "fileio/lut_image_files.h"
#include "session/session_settings.h"

namespace kromel {

enum class TPngLutFormat : int32_t { GPUImage, Unity, AmplifyColor, Hald };

struct TPngExportOptions {
  TPngLutFormat Format = TPngLutFormat::GPUImage;
  // 0 or 1: the first or the second size of the format.
  int32_t SizeItem = 0;
  // The LUT size: 25 or 64 for GPUImage and Hald, 16 or 32 for Unity,
  // always 32 for AmplifyColor.
  int32_t Size() const;
  // Unity and AmplifyColor take strips with green rising upwards (their
  // engines read the texture from the bottom row).
  TLutImageLayout Layout() const;
};

// The two size items of a PNG format.
void PngSizeItems(TPngLutFormat Format, std::string& First, std::string& Second);

enum class TIccExportType : int32_t { Abstract, Printer, Display, Input };

struct TIccExportOptions {
  TIccExportType Type = TIccExportType::Abstract;
  bool BaseOnProfile = false;
  std::string BaseProfile;
  bool CreateCostyle = true;
  bool Gamma18 = true;
  bool LogC = false;
  bool ResetWhiteBalance = true;
  // The base profile taken: an input profile's with "Base on profile:".
  bool UsesBase() const { return Type == TIccExportType::Input && BaseOnProfile; }
  // The boxes of an input profile made from scratch apply.
  bool FromScratchInput() const { return Type == TIccExportType::Input && !BaseOnProfile; }
};

struct TDcpExportOptions {
  std::string BaseProfile;
  std::string PresetsFolder;
  bool LogC = false;
  bool ResetWhiteBalance = true;
  bool InheritLookTable = true;
  bool InheritToneCurve = true;
  bool InheritHSV = true;
};

// The options of one export; the writer of the file's type reads its own.
struct TLutExportOptions {
  TPngExportOptions Png;
  TIccExportOptions Icc;
  TDcpExportOptions Dcp;
};

// The extension "Default Save type" proposes (".cube" when none is chosen;
// "Houdini LUT", which no writer here makes, proposes Cube too).
std::string DefaultLutExtension(int32_t DefaultSaveFormat);

// The folder the LUT save dialog opens in for " Save 3DLUT files to ":
// the image's folder, the custom folder (the image's when it does not
// exist; nothing is created) or the last folder used (the image's before
// the first export). Empty when none of them is known.
std::string LutSaveFolder(const TPreferences& Prefs, const std::string& ImageFileName,
                          const std::string& LastUsedFolder);

// A GPU picture is read back by its name: FileName with "_GPUImage" before
// the extension when the name lacks "GPUImage" (any case); else as it is.
std::string GPUImageFileName(const std::string& FileName);

}  // namespace kromel
