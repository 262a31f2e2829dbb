/*
 * Tests the proposed file names: a LUT export takes the preset file's name with a new extension,
 * and a saved image goes beside its source, optionally with a plus before the extension.
 */
#include "session/save_names.h"

#include <gtest/gtest.h>

namespace kromel {
namespace {

// Only the last extension changes: "a.b.3dl" keeps "a.b", while "v1.2" keeps its ".2" and gains
// ".cube".
TEST(SaveNames, LutExportDropsThePresetFilesExtension) {
  const std::pair<const char*, const char*> Cases[] = {
      {"/p/warm.luc", "/p/warm.cube"},       {"/p/warm.lux", "/p/warm.cube"},
      {"/p/film.CUBE", "/p/film.cube"},      {"/p/a.b.3dl", "/p/a.b.cube"},
      {"Empty preset", "Empty preset.cube"}, {"/p/v1.2", "/p/v1.2.cube"},
  };
  for (const auto& [Preset, Expected] : Cases) EXPECT_EQ(ProposedLutName(Preset, ".cube"), Expected) << Preset;
}

// EXR and BMP images are proposed as ".tif", with or without the plus; an empty name or the
// clipboard label gives "processed.tif".
TEST(SaveNames, SavedImageGoesBesideTheImageWithThePlusWhenAsked) {
  struct TCase {
    const char* Image;
    bool Plus;
    const char* Expected;
  } Cases[] = {
      {"/photos/beach.jpg", true, "/photos/beach+.jpg"},
      {"/photos/beach.jpg", false, "/photos/beach.jpg"},
      {"/photos/scan.TIFF", true, "/photos/scan+.TIFF"},
      {"/photos/shot_LogC.tif", true, "/photos/shot_LogC+.tif"},
      {"/photos/night.exr", true, "/photos/night+.tif"},
      {"/photos/old.bmp", false, "/photos/old.tif"},
      {"", true, "processed.tif"},
      {" *** Image from clipboard ***", true, "processed.tif"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(ProposedImageName(C.Image, C.Plus), C.Expected) << C.Image;
}

}  // namespace
}  // namespace kromel
