// The file names the save dialogs propose.
#pragma once
#include <string>

namespace kromel {

// The LUT export's name: the preset's name without the extension of a
// preset or LUT file it was read from, then Ext (".cube").
std::string ProposedLutName(const std::string& PresetName, const std::string& Ext);
// "Save image as...": beside the work image, its name with "+" added when
// AddPlus, in its own format when that is one the image can be saved in
// (TIFF, PNG, JPEG), else TIFF. Without an image: "processed.tif".
std::string ProposedImageName(const std::string& ImageFileName, bool AddPlus);

}  // namespace kromel
