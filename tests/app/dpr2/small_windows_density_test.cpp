// The windows beside the main window on a screen of device pixel ratio 2.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <fstream>

#include "app/small_windows_shots.h"
#include "app/test_photo.h"

namespace kromel {
namespace {

TEST(SmallWindowsDensity, PicturesOfEveryWindowAt2x) {
  testing::TTestTempDir Dir{"kromel_small_windows_density"};
  testing::UseLargeOffscreenScreen(Dir, 2400);
  testing::EnsureQtApplication();
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
  const std::string Photo = Dir.File("photo.png");
  testing::WriteTestPhoto(Photo);
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  testing::ShootSmallWindows(*F, "2x");
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
