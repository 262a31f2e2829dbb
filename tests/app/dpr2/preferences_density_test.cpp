// The Preferences and the export option dialogs on a screen of device pixel
// ratio 2, in three languages.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/preferences_shots.h"
#include "app/test_photo.h"

namespace kromel {
namespace {

TEST(PreferencesDensity, PagesAndDialogsAt2x) {
  testing::TTestTempDir Dir{"kromel_preferences_density"};
  testing::UseLargeOffscreenScreen(Dir, 2400);
  testing::EnsureQtApplication();
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
  const std::string Photo = Dir.File("photo.png");
  testing::WriteTestPhoto(Photo);
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  testing::ShootPreferencesAndExportDialogs(*F, "2x");
  F->Session().PresetUnmodified = true;
}

}  // namespace
}  // namespace kromel
