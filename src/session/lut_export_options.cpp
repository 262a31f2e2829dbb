/*
 * Turns the export dialogs' choices into concrete values: the PNG LUT size and picture layout of
 * each format, the two size captions, the extension the save dialog proposes, the folder it opens
 * in, and the name a GPUImage picture is saved under.
 */
#include "session/lut_export_options.h"

#include <algorithm>
#include <cctype>

#include "foundation/paths.h"
#include "platform/folders.h"

namespace kromel {

int32_t TPngExportOptions::Size() const {
  switch (Format) {
    // SizeItem 1 picks the larger size; any other value picks the smaller one.
    case TPngLutFormat::Unity: return SizeItem == 1 ? 32 : 16;
    case TPngLutFormat::AmplifyColor: return 32;
    default: return SizeItem == 1 ? 64 : 25;
  }
}

TLutImageLayout TPngExportOptions::Layout() const {
  switch (Format) {
    case TPngLutFormat::GPUImage: return TLutImageLayout::GPU;
    case TPngLutFormat::Hald: return TLutImageLayout::Hald;
    // Unity and AmplifyColor fall here, along with any other value.
    default: return TLutImageLayout::StripFlipped;
  }
}

void PngSizeItems(TPngLutFormat Format, std::string& First, std::string& Second) {
  const bool Strip = Format == TPngLutFormat::Unity || Format == TPngLutFormat::AmplifyColor;
  First = Strip ? "16" : "25";
  Second = Strip ? "32" : "64";
}

std::string DefaultLutExtension(int32_t DefaultSaveFormat) {
  static const char* const Extensions[] = {".3dl", ".cube", ".cube", ".csp",
                                           ".cms", ".png",  ".icc",  ".dcp"};
  // Indices outside 0..7, negatives included, fall back to ".cube"; indices 1 and 2 both give
  // ".cube" as well.
  if (DefaultSaveFormat < 0 || DefaultSaveFormat > 7) return ".cube";
  return Extensions[DefaultSaveFormat];
}

std::string LutSaveFolder(const TPreferences& Prefs, const std::string& ImageFileName,
                          const std::string& LastUsedFolder) {
  const std::string ImageFolder = ExtractFilePathW(ImageFileName);
  // Method 1 is the custom folder and 2 the last folder used; every other value opens the image's
  // folder.
  switch (Prefs.SaveToDirectoryMethod) {
    case 1:
      if (!Prefs.LutSaveDirectory.empty() && DirectoryExists(Prefs.LutSaveDirectory))
        return Prefs.LutSaveDirectory;
      return ImageFolder;
    case 2:
      return LastUsedFolder.empty() ? ImageFolder : LastUsedFolder;
    default:
      return ImageFolder;
  }
}

std::string GPUImageFileName(const std::string& FileName) {
  std::string Name = ExtractFileNameW(FileName);
  std::transform(Name.begin(), Name.end(), Name.begin(),
                 [](unsigned char C) { return char(std::toupper(C)); });
  // Only the name part is uppercased and searched, so a folder called GPUImage still gets the
  // suffix added.
  if (Name.find("GPUIMAGE") != std::string::npos) return FileName;
  return InsertBeforeFileExt(FileName, "_GPUImage");
}

}  // namespace kromel
