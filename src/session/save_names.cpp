/*
 * Builds the proposed save names by cutting a recognised extension off a name and appending
 * another. Extensions are compared upper-cased, so ".cube" and ".Cube" match alike.
 */
#include "session/save_names.h"

#include "fileio/file_extension.h"

namespace kromel {

namespace {

std::string WithoutExtension(const std::string& Name, const std::string& Ext) {
  // Ext must be Name's own tail, as UpperFileExtension gives it, so only its length is used. An
  // empty Ext leaves Name whole. For example, "look.cube" with ".CUBE" gives "look".
  return Ext.empty() ? Name : Name.substr(0, Name.size() - Ext.size());
}

}  // namespace

std::string ProposedLutName(const std::string& PresetName, const std::string& Ext) {
  const std::string Own = UpperFileExtension(PresetName);
  const bool Strip = Own == ".LUC" || Own == ".LUX" || Own == ".CUBE" || Own == ".3DL" ||
                     Own == ".CMS";
  return (Strip ? WithoutExtension(PresetName, Own) : PresetName) + Ext;
}

std::string ProposedImageName(const std::string& ImageFileName, bool AddPlus) {
  const std::string Own = UpperFileExtension(ImageFileName);
  const bool Name = !ImageFileName.empty() && ImageFileName.back() != '/';
  // A tag such as " *** Image from clipboard ***" names no file.
  if (!Name || ImageFileName.find("***") != std::string::npos) return "processed.tif";
  const bool Savable = Own == ".TIF" || Own == ".TIFF" || Own == ".PNG" || Own == ".JPG" ||
                       Own == ".JPEG";
  const std::string Stem = WithoutExtension(ImageFileName, Own);
  // A savable extension is taken from the name itself rather than from the upper-cased Own, so its
  // case stays. "shot.Png" with AddPlus gives "shot+.Png", while "shot.bmp" gives "shot+.tif".
  const std::string Ext =
      Savable ? ImageFileName.substr(ImageFileName.size() - Own.size()) : std::string(".tif");
  return Stem + (AddPlus ? "+" : "") + Ext;
}

}  // namespace kromel
