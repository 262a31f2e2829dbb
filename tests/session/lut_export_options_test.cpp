// The export's choices: the proposed type and folder, the picture layouts
// and sizes, the GPUImage name.
#include <gtest/gtest.h>

#include <filesystem>

#include "session/lut_export_options.h"
#include "support/temp_dir.h"

namespace kromel {
namespace {

// Item -1, where no type is chosen, and item 8 both fall back to .cube, as do items 1 and 2.
TEST(LutExportOptions, DefaultSaveTypeProposesItsExtension) {
  const struct {
    int32_t Item;
    const char* Ext;
  } Cases[] = {{-1, ".cube"}, {0, ".3dl"}, {1, ".cube"}, {2, ".cube"}, {3, ".csp"},
               {4, ".cms"},   {5, ".png"}, {6, ".icc"},  {7, ".dcp"},  {8, ".cube"}};
  for (const auto& C : Cases) EXPECT_EQ(DefaultLutExtension(C.Item), C.Ext) << C.Item;
}

TEST(LutExportOptions, SaveToMethodGivesTheStartingFolder) {
  testing::TTestTempDir Dir{"kromel_lut_export_options"};
  const std::string Custom = Dir.File("custom");
  std::filesystem::create_directory(Custom);
  const std::string Missing = Dir.File("missing");
  const std::string Image = "/photos/day/a.tif";
  // Method 0 takes the image's folder, 1 the custom folder when it exists, 2 the last used one;
  // the custom and last-used cases fall back to the image's folder, and with method 0 and no image
  // the answer is empty.
  const struct {
    int32_t Method;
    std::string CustomFolder, LastUsed, Image, Expected;
  } Cases[] = {
      {0, Custom, "/last/", Image, "/photos/day/"},     // "Image folder"
      {1, Custom, "/last/", Image, Custom},             // "Custom folder"
      {1, Missing, "/last/", Image, "/photos/day/"},    // missing: the image's
      {1, "", "/last/", Image, "/photos/day/"},
      {2, Custom, "/last/", Image, "/last/"},           // "Last used folder"
      {2, Custom, "", Image, "/photos/day/"},           // none yet: the image's
      {0, Custom, "/last/", "", ""},                    // no image, no folder
  };
  for (const auto& C : Cases) {
    // A fresh preferences object per case, so only the two fields set below differ between cases.
    TPreferences P;
    P.SaveToDirectoryMethod = C.Method;
    P.LutSaveDirectory = C.CustomFolder;
    EXPECT_EQ(LutSaveFolder(P, C.Image, C.LastUsed), C.Expected) << C.Method << " " << C.CustomFolder;
  }
  // Asking for a missing custom folder does not create it.
  EXPECT_FALSE(std::filesystem::exists(Missing));
}

TEST(LutExportOptions, PictureFormatsSizesAndLayouts) {
  using F = TPngLutFormat;
  // Size item 0 or 1 picks 25 or 64 for GPUImage and Hald, 16 or 32 for Unity, while AmplifyColor
  // is 32 for either item.
  const struct {
    F Format;
    int32_t Item;
    int32_t Size;
    TLutImageLayout Layout;
  } Cases[] = {
      {F::GPUImage, 0, 25, TLutImageLayout::GPU},
      {F::GPUImage, 1, 64, TLutImageLayout::GPU},
      {F::Hald, 0, 25, TLutImageLayout::Hald},
      {F::Hald, 1, 64, TLutImageLayout::Hald},
      {F::Unity, 0, 16, TLutImageLayout::StripFlipped},
      {F::Unity, 1, 32, TLutImageLayout::StripFlipped},
      {F::AmplifyColor, 0, 32, TLutImageLayout::StripFlipped},  // its size group is hidden
      {F::AmplifyColor, 1, 32, TLutImageLayout::StripFlipped},
  };
  for (const auto& C : Cases) {
    TPngExportOptions O;
    O.Format = C.Format;
    O.SizeItem = C.Item;
    EXPECT_EQ(O.Size(), C.Size) << int(C.Format) << " " << C.Item;
    EXPECT_EQ(O.Layout(), C.Layout) << int(C.Format);
  }
}

// The _GPUImage suffix goes before the extension only when the file name itself lacks GPUImage in
// any letter case; the word in the folder path is not enough, and a name without an extension gets
// the suffix at the end.
TEST(LutExportOptions, GPUImageNameIsOfferedWhenMissing) {
  const struct {
    const char* Name;
    const char* Offered;
  } Cases[] = {
      {"/luts/look.png", "/luts/look_GPUImage.png"},
      {"/luts/look_gpuimage.png", "/luts/look_gpuimage.png"},
      {"/luts/GPUImage-look.tif", "/luts/GPUImage-look.tif"},
      {"/gpuimage/look.png", "/gpuimage/look_GPUImage.png"},  // the folder does not count
      {"/luts/look", "/luts/look_GPUImage"},
  };
  for (const auto& C : Cases) EXPECT_EQ(GPUImageFileName(C.Name), C.Offered) << C.Name;
}

}  // namespace
}  // namespace kromel
