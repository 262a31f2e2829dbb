// The A/B page at device pixel ratio 2: the pictures of its layouts.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <fstream>

#include "app/ab_grid_shots.h"
#include "fileio/image_files.h"
#include "app/test_photo.h"
#include "widgets/dot_grid_editor_widget.h"

namespace kromel {
namespace {

TEST(ABGridDensity, PicturesOfThePageAtRatio2) {
  testing::TTestTempDir Dir{"kromel_ab_grid_density"};
  if (QApplication::instance() == nullptr) {
    const std::string Screen = Dir.File("screen.json");
    std::ofstream(Screen) << R"({"screens": [{"name": "Dense", "x": 0, "y": 0, "width": 3200,)"
                             R"( "height": 2000, "logicalDpi": 96, "logicalBaseDpi": 96}]})";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + Screen).c_str(), 1);
  }
  testing::EnsureQtApplication();
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
  const std::string Photo = Dir.File("photo.png");
  testing::WriteTestPhoto(Photo);
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  TABGridView& V = testing::ABGridViewOf(*F);
  ASSERT_TRUE(testing::WaitForABBackgrounds(V));
  // The box paints at the screen's density over a background of its size.
  const QImage Shot = testing::GrabWidget(V.Box(0));
  EXPECT_EQ(Shot.size(), V.Box(0).size() * 2);
  testing::ShootABGridPage(*F, "ab_grid_view_2x");
  F->Session().PresetUnmodified = true;
}

}  // namespace
}  // namespace kromel
