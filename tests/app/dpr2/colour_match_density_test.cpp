// The colour match dialog and the preview behind it at device pixel ratio 2.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/colour_match_shots.h"
#include "app/test_photo.h"

namespace kromel {
namespace {

TEST(ColourMatchDensity, DialogAndPreviewAt2x) {
  testing::TTestTempDir Dir{"kromel_colour_match_density"};
  testing::UseLargeOffscreenScreen(Dir, 2400);
  testing::EnsureQtApplication();
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
  const std::string Photo = Dir.File("photo.png");
  testing::WriteTestPhoto(Photo);
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  testing::LoadCoolReference(*F, Dir);
  testing::ShootColourMatch(*F, "colour_match_window", "_2x");
  F->Session().PresetUnmodified = true;
}

}  // namespace
}  // namespace kromel
