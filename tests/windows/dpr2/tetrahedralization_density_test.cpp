// The tetrahedralization viewer on a screen of device pixel ratio 2.
#include <gtest/gtest.h>

#include <QApplication>

#include "tetrahedralization_viewer_shots.h"
#include "window_test_support.h"

namespace kromel::windows_test {
namespace {

using TetrahedralizationDensity = WindowTest;

TEST_F(TetrahedralizationDensity, PictureAt2x) {
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
  TTetrahedralizationForm W(Root);
  W.Load(ViewerMesh(), true, 0.72f, 0.43f, 0.27f);
  W.show();
  // The picture is painted into its buffer before the first screenshot.
  W.Image->PaintToBuffer();
  testing::SaveScreenshot(W, "tetrahedralization", "viewer_2x");
  // 'M' without shift is passed to the view, and the second shot, "viewer_numbers_2x", shows the
  // result.
  W.View.FormKeyDown('M', false);
  testing::SaveScreenshot(W, "tetrahedralization", "viewer_numbers_2x");
}

}  // namespace
}  // namespace kromel::windows_test
