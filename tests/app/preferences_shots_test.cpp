// The Preferences and the export option dialogs in three languages.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/preferences_shots.h"
#include "app/test_photo.h"

namespace kromel {
namespace {

class PreferencesShots : public testing::TPhotoWindowTest {
protected:
  PreferencesShots() : TPhotoWindowTest("kromel_preferences_shots") {}
};

TEST_F(PreferencesShots, PagesAndDialogsInThreeLanguages) {
  if (!std::filesystem::exists(std::string(KROMEL_LOCALE_DIR) + "/fr/LC_MESSAGES/kromel.mo"))
    GTEST_SKIP() << "no compiled catalogues (msgfmt missing)";
  auto F = Open();
  testing::ShootPreferencesAndExportDialogs(*F, "1x");
}

}  // namespace
}  // namespace kromel
