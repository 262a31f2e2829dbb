// The colour matrix and LUT smoothing dialogs over the main window on the
// photograph.
#include "app/color_dialogs_shots.h"
#include "fileio/image_files.h"
#include "app/test_photo.h"
#include "platform/qt/qt_translate.h"

#include <filesystem>
#include <string>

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

// In French and Russian the dialogs' captions fit as well.
TEST_F(ColourDialogs, FitInFrenchAndRussian) {
  if (!std::filesystem::exists(std::string(KROMEL_LOCALE_DIR) + "/fr/LC_MESSAGES/kromel.mo"))
    GTEST_SKIP() << "no compiled catalogues (msgfmt missing)";
  for (const char* Language : {"FR", "RU"}) {
    SCOPED_TRACE(Language);
    // After the window's start, which takes the language of its settings.
    auto F = Open();
    ASSERT_TRUE(SwitchApplicationLanguage(Language));
    testing::ShootColourDialogs(*F, "colour_dialogs", std::string("_") + Language);
    testing::CloseWithoutPrompt(*F);
  }
  SwitchApplicationLanguage("EN");
}

}  // namespace
}  // namespace kromel
