#include <gtest/gtest.h>

#include "support/qt_test_support.h"
#include "widgets/control_gallery.h"

namespace kromel {
namespace {

// The gallery on an ordinary screen, for the screenshot beside the dense
// one (widgets_dpr2): every picture at one pixel per logical pixel.
TEST(ControlGallery, OrdinaryScreenDrawsEveryPictureAtOnePixelPerLogicalPixel) {
  testing::EnsureQtApplication();
  testing::TControlGallery G;
  const QImage Shot = G.Show();
  testing::SaveScreenshotImage(Shot, "density", "gallery_1x");
  ASSERT_EQ(G.Form.devicePixelRatioF(), 1.0);
  EXPECT_EQ(Shot.size(), QSize(640, 470));
  EXPECT_EQ(G.Button->OffGlyph().Ratio, 1.0);
  EXPECT_EQ(G.Button->OffGlyph().Image.Width, G.Button->width());
  EXPECT_EQ(G.HBar->PicRail.Image.Width, 240);
}

}  // namespace
}  // namespace kromel
