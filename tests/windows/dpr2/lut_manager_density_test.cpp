// The LUT manager at a device pixel ratio of 2: the grid, the filter panel
// and the thumbnail menu.
#include <gtest/gtest.h>

#include <QApplication>

#include "lut_manager_shots.h"
#include "window_test_support.h"

namespace kromel::windows_test {
namespace {

using LutManagerDensity = WindowTest;

TEST_F(LutManagerDensity, GridFiltersAndMenuAt2x) {
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
  BuildRoot();
  PutPhoto(Root);
  const std::string Folder = Dir.File("looks/");
  WriteLooks(Folder);
  TLutManagerWindow W(Root);
  W.resize(1000, 660);
  W.OpenFolder(Folder);
  ASSERT_TRUE(WaitRendered(W));
  W.Model.SelectThumbnail(2);
  ShootLutManager(W, "_2x");
  EXPECT_EQ(W.Model.ThumbWidth, 300);
}

}  // namespace
}  // namespace kromel::windows_test
