// The LUT manager at a device pixel ratio of 2: the grid, the filter panel,
// the thumbnail menu and an online folder.
#include <gtest/gtest.h>

#include <QApplication>

#include "lut_manager_online_fixture.h"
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
  // The thumbnails are made in device pixels, not at the logical size.
  ASSERT_NE(W.Model.PreviewImage, nullptr);
  EXPECT_EQ(W.Model.PreviewImage->Width, 2 * W.Model.ThumbWidth);
  EXPECT_EQ(W.Model.PreviewImage->Height, 2 * W.Model.ThumbHeight);
  const QImage Thumb = W.ThumbnailImage(2);
  EXPECT_EQ(Thumb.width(), 2 * W.Model.ThumbWidth);
}

using LutManagerOnlineDensity = TOnlineLutManagerTest;

TEST_F(LutManagerOnlineDensity, AnOnlineFolderAt2x) {
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
  KROMEL_NEED_LIBRARY(L);
  L->SetBehaviour(Library(""));
  auto W = Open(L);
  ASSERT_TRUE(OpenOnline(*W));
  W->Model.SelectedIndex = 1;
  W->PreviewsScrollBox->update();
  testing::SaveScreenshot(*W, "lut_manager", "online_2x");
  // The looks' pictures are made in device pixels.
  EXPECT_EQ(W->Model.Thumbs[1].Picture->Width, 2 * W->Model.ThumbWidth);
}

}  // namespace
}  // namespace kromel::windows_test
