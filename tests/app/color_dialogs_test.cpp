// The colour matrix and LUT smoothing dialogs over the main window on the
// photograph.
#include "app/color_dialogs_shots.h"
#include "fileio/image_files.h"
#include "app/test_photo.h"

namespace kromel {
namespace {

class ColourDialogs : public testing::TPhotoWindowTest {
 protected:
  ColourDialogs() : TPhotoWindowTest("kromel_colour_dialogs") {}
};

TEST_F(ColourDialogs, OpenOverThePhotographAndKeepTheirResult) {
  auto F = Open();
  testing::ShootColourDialogs(*F, "colour_dialogs", "");
}

}  // namespace
}  // namespace kromel
