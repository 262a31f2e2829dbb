// The main window on a screen of device pixel ratio 2. This program runs
// with QT_SCALE_FACTOR=2 (its CTest environment).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <cstdlib>
#include <fstream>

#include "app/color_dialogs_shots.h"
#include "app/main_form.h"
#include "app/main_form_wiring.h"
#include "app/pages/cl_grid_view.h"
#include "engine/cl_grid.h"
#include "engine/kromel_preset.h"
#include "params/dot_grid.h"
#include "session/session_presets.h"
#include "widgets/dot_grid_editor_widget.h"
#include "fileio/image_files.h"
#include "app/test_photo.h"
#include "support/qt_test_support.h"
#include "support/temp_dir.h"
#include "widgets/image_with_zoom.h"

namespace kromel {
namespace {

using testing::WaitUntil;

class MainWindowDensity : public ::testing::Test {
protected:
  void SetUp() override {
    // The offscreen screen is 800 x 600 pixels unless configured: at ratio
    // 2 too small for the window, whose placement keeps it on the screen.
    if (QApplication::instance() == nullptr) {
      const std::string Screen = Dir.File("screen.json");
      std::ofstream(Screen) << R"({"screens": [{"name": "Dense", "x": 0, "y": 0, "width": 3200,)"
                               R"( "height": 2000, "logicalDpi": 96, "logicalBaseDpi": 96}]})";
      setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + Screen).c_str(), 1);
    }
    testing::EnsureQtApplication();
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
    testing::WriteTestPhoto(Photo);
  }
  testing::TTestTempDir Dir{"kromel_main_window_density"};
  std::string Photo = Dir.File("photo.png");
};

TEST_F(MainWindowDensity, At100PercentThePreviewShowsThePhotographPixelForPixel) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  ASSERT_GE(QApplication::primaryScreen()->size().width(), 1600);
  TImageWithZoom& P = F->Preview();
  F->Session().Preferences().PickerArea = 0;
  testing::SaveScreenshot(*F, "density", "main_window_fit_2x");
  P.Zoom100();
  // The photograph is smaller than the view: all of it shows, centred, its
  // pixels on the screen's pixels.
  const TRect O = P.Layout.MainZoom.GetImageOrigin();
  ASSERT_EQ(O.Right - O.Left, 900);
  ASSERT_EQ(O.Bottom - O.Top, 600);
  const QImage Source = QImage(QString::fromStdString(Photo)).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(Source.width(), 900);
  // A rendering of the view before may still arrive first: wait for this one.
  auto Near = [](QRgb A, QRgb B) {
    return std::abs(qRed(A) - qRed(B)) <= 3 && std::abs(qGreen(A) - qGreen(B)) <= 3 &&
           std::abs(qBlue(A) - qBlue(B)) <= 3;
  };
  ASSERT_TRUE(WaitUntil([&] {
    const TImage32& A = P.AfterPane();
    if (!P.Layout.ResultReady || A.Width != P.Layout.ViewPort1.Width) return false;
    for (QPoint At : {QPoint(150, 300), QPoint(704, 10), QPoint(707, 590)})
      if (!Near(A.GetPixel(O.Left + At.x(), O.Top + At.y()), Source.pixel(At))) return false;
    return true;
  }));
  P.repaint();
  testing::SaveScreenshot(*F, "density", "main_window_100_percent_2x");
  const QImage Shot = testing::GrabWidget(P);
  ASSERT_EQ(Shot.size(), P.size() * 2);
  int64_t Far = 0;
  for (int Y = 0; Y < 600; ++Y)
    for (int X = 0; X < 900; ++X) {
      Far += !Near(Shot.pixel(O.Left + X, O.Top + Y), Source.pixel(X, Y));
    }
  EXPECT_EQ(Far, 0);
  // The picker reads the image pixel under the pointer: the bars beyond
  // column 700 change from dark to light between columns 707 and 708,
  // whether the screen pixel lies on a logical pixel or between two.
  TMainFormWiring& W = F->Wiring();
  const int32_t Row = 300;
  for (int32_t Column : {707, 708, 713, 714}) {
    SCOPED_TRACE(Column);
    const QPointF At((O.Left + Column + 0.25) / 2.0, (O.Top + Row + 0.25) / 2.0);
    QMouseEvent Move(QEvent::MouseMove, At, P.mapToGlobal(At), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&P, &Move);
    EXPECT_EQ(W.Picker.PickerColor & 0xFFFFFFu, Source.pixel(Column, Row) & 0xFFFFFFu);
  }
  EXPECT_NE(Source.pixel(707, Row), Source.pixel(708, Row));
}

TEST_F(MainWindowDensity, ColourDialogsOverThePhotograph) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  testing::ShootColourDialogs(*F, "density", "_2x");
}

TEST_F(MainWindowDensity, CLGridPageOverThePhotograph) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  F->SelectPage(3);
  auto* View = dynamic_cast<TCLGridView*>(F->PageView(3));
  ASSERT_NE(View, nullptr);
  // A dot of each grid moved: lighter greys, warmer pale colours.
  const int64_t Shown = F->ShownRenders();
  F->Root().Presets->ApplyEdit("Move", TSessionPresets::NoInvalidation, [](TKromelPreset& P) {
    P.CLGrid->AL->Grid.Dots[4][4].Y += 120;
    P.CLGrid->BL->Grid.Dots[5][3].X += 150;
    P.CLGrid->Enabled->SetValue(1);
    return true;
  });
  EXPECT_TRUE(WaitUntil([&] { return F->ShownRenders() > Shown; }));
  const QImage Shot = testing::GrabWidget(View->GridBox(0));
  EXPECT_EQ(Shot.size(), View->GridBox(0).size() * 2);
  testing::SaveScreenshot(*F, "density", "cl_grid_page_2x");
}

}  // namespace
}  // namespace kromel
