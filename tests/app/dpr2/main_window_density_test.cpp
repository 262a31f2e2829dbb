// The main window on a screen of device pixel ratio 2. This program runs
// with QT_SCALE_FACTOR=2 (its CTest environment).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <cstdlib>
#include <fstream>

#include "app/color_dialogs_shots.h"
#include "app/ab_grid_shots.h"
#include "app/chart_match_shots.h"
#include "app/chart_panel_shots.h"
#include "app/external_lut_shots.h"
#include "app/main_form.h"
#include "app/main_form_wiring.h"
#include "app/pages/curves2d_view.h"
#include "app/pages/curves_view.h"
#include <QComboBox>
#include "app/pages/basic_corrections_view.h"
#include "app/pages/page_view.h"
#include "app/pages/channel_mixer_view.h"
#include "app/pages/cl_grid_view.h"
#include "app/pages/mixer_grid_box.h"
#include "app/pages/volume_view.h"
#include "platform/canvas.h"
#include "app/pages/mask_view.h"
#include "session/pages/channel_mixer_page.h"
#include "session/pages/cl_grid_page.h"
#include "session/pages/curves2d_page.h"
#include "session/pages/curves_page.h"
#include "session/pages/mask_page.h"
#include "session/pages/volume_page.h"
#include "widgets/vel_combo_box.h"
#include "widgets/vel_image.h"
#include "engine/cl_grid.h"
#include "engine/kromel_preset.h"
#include "params/dot_grid.h"
#include "session/session_presets.h"
#include "widgets/color_wheel_controller.h"
#include "widgets/curve_editor_widget.h"
#include "controls/switch_controls.h"
#include "widgets/dot_grid_editor_widget.h"
#include "fileio/image_files.h"
#include "app/test_photo.h"
#include "support/qt_test_support.h"
#include "support/temp_dir.h"
#include "widgets/image_with_zoom.h"

namespace kromel {
namespace {

using testing::WaitUntil;

// A picture drawn at half the size and doubled repeats every pixel in 2 x 2
// blocks; one drawn in device pixels has a block somewhere that differs.
bool HasFinePixels(TRawBitmap Picture) {
  TCanvas C(Picture);
  for (int32_t Y = 0; Y + 1 < Picture.Height(); Y += 2)
    for (int32_t X = 0; X + 1 < Picture.Width(); X += 2) {
      const TColor P = C.Pixel(X, Y);
      if (C.Pixel(X + 1, Y) != P || C.Pixel(X, Y + 1) != P || C.Pixel(X + 1, Y + 1) != P) return true;
    }
  return false;
}

class MainWindowDensity : public ::testing::Test {
protected:
  void SetUp() override {
    // The offscreen screen is 800 x 600 pixels unless configured: at ratio
    // 2 too small for the window, whose placement keeps it on the screen.
    testing::UseLargeOffscreenScreen(Dir, 2000);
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

// The tools bar draws its glyphs from the dense pictures: their strokes
// are finer than a doubled 1x glyph.
TEST_F(MainWindowDensity, ToolGlyphsUseTheDensePictures) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  auto* Bar = F->findChild<QToolBar*>("ToolsPanel");
  ASSERT_NE(Bar, nullptr);
  const QImage Shot = testing::GrabWidget(*Bar);
  testing::SaveScreenshotImage(Shot, "density", "tools_bar_2x");
  int32_t Glyphs = 0;
  for (QAction* A : Bar->actions()) {
    if (!A->data().isValid()) continue;
    ++Glyphs;
    const QPixmap P = A->icon().pixmap(QSize(20, 20), 2.0);
    EXPECT_EQ(P.size(), QSize(40, 40));
    EXPECT_EQ(P.devicePixelRatio(), 2.0);
    // A 1x picture doubled has every pixel repeated in 2 x 2 blocks.
    const QImage I = P.toImage();
    bool Fine = false;
    for (int Y = 0; Y + 1 < I.height() && !Fine; Y += 2)
      for (int X = 0; X + 1 < I.width() && !Fine; X += 2)
        Fine = I.pixel(X, Y) != I.pixel(X + 1, Y) || I.pixel(X, Y) != I.pixel(X, Y + 1);
    EXPECT_TRUE(Fine) << A->toolTip().toStdString();
  }
  EXPECT_EQ(Glyphs, 11);
  for (QAction* A : F->menuBar()->actions())
    if (A->menu() != nullptr && (A->text() == "&View" || A->text() == "&Image")) {
      A->menu()->adjustSize();
      testing::SaveScreenshot(*A->menu(), "density", "menu_" + A->text().mid(1).toStdString() + "_2x");
    }
  testing::CloseWithoutPrompt(*F);
}

// The A/B page: its box paints at the screen's density, and the pictures
// of its layouts.
TEST_F(MainWindowDensity, ABGridPagePictures) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  TABGridView& V = testing::ABGridViewOf(*F);
  ASSERT_TRUE(testing::WaitForABBackgrounds(V));
  const QImage Shot = testing::GrabWidget(V.Box(0));
  EXPECT_EQ(Shot.size(), V.Box(0).size() * 2);
  testing::ShootABGridPage(*F, "ab_grid_view_2x");
  testing::CloseWithoutPrompt(*F);
}

TEST_F(MainWindowDensity, TheColourReadoutShowsWholeInTheStatusBar) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  TABGridView& V = testing::ABGridViewOf(*F);
  auto* Label = F->findChild<QLabel*>("PickerLabel");
  ASSERT_NE(Label, nullptr);
  for (int32_t K = 0; K < 8; ++K) {
    const TPoint P = V.Box(0).Model.Calibrate(-600 + 150 * K, 300 - 75 * K, true);
    testing::SendMouse(V.Box(0), QEvent::MouseMove, QPoint(P.X, P.Y), Qt::NoButton, Qt::NoButton);
    QApplication::processEvents();
    ASSERT_FALSE(Label->text().isEmpty());
    EXPECT_GE(Label->width(), Label->sizeHint().width()) << Label->text().toStdString();
    EXPECT_GE(Label->height(), Label->fontMetrics().height());
  }
  testing::SaveScreenshot(*F->statusBar(), "density", "status_bar_readout_2x");
  testing::CloseWithoutPrompt(*F);
}

TEST_F(MainWindowDensity, TheCurvesPagesDrawAtTwiceTheDensity) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")), 1400, 900);
  F->SelectPage(TCurvesPage::Id);
  auto& V = *static_cast<TCurvesView*>(F->PageView(TCurvesPage::Id));
  // Showing the page measures the histograms (on a worker); Normal is the
  // mode the window opens in, so only 3-Way asks for a calculation.
  ASSERT_TRUE(testing::WaitUntil([&] { return !V.Page().HistogramsPending(); }));
  ASSERT_FALSE(V.Page().Histograms[3].empty());
  // The histograms are drawn in device pixels, not at the box's logical
  // size and doubled.
  for (TCurvesBox Which : {TCurvesBox::MasterRGB, TCurvesBox::SatLum}) {
    const TCurveEditor& M = V.Box(Which).Model;
    EXPECT_EQ(M.Background.Width(), 2 * M.GraphWidth);
    EXPECT_EQ(M.Background.Height(), 2 * M.GraphHeight);
  }
  for (int32_t Mode : {0, 7}) {
    if (Mode != 0) {
      V.ModeSelector().setCurrentIndex(Mode);
      emit V.ModeSelector().activated(Mode);
      V.EditCurve(TCurvesBox::MasterRGB, 1);
    }
    QApplication::processEvents();
    const QImage Shot = testing::GrabWidget(V);
    EXPECT_EQ(Shot.size(), V.size() * 2);
    testing::SaveScreenshotImage(Shot, "density", Mode == 0 ? "curves_page_2x" : "curves_page_3way_2x");
  }
  // The wheels' hue rings too.
  auto* Wheel = dynamic_cast<TColorWheelController*>(V.Wheel(0));
  ASSERT_NE(Wheel, nullptr);
  EXPECT_EQ(Wheel->Background.Ratio, 2.0);
  EXPECT_EQ(Wheel->Background.Image.Width, 2 * Wheel->Background.Width());
  F->SelectPage(TCurves2DPage::Id);
  auto& V2 = *static_cast<TCurves2DView*>(F->PageView(TCurves2DPage::Id));
  QApplication::processEvents();
  // The 2D distributions too, in device pixels.
  for (int32_t I = 0; I < 3; ++I) {
    const TRawBitmap& Ground = V2.Box(I).Model.Background;
    EXPECT_EQ(Ground.Width(), 2 * V2.Box(1).width()) << I;
    EXPECT_EQ(Ground.Height(), 2 * V2.Box(1).height()) << I;
  }
  testing::SaveScreenshot(V2, "density", "curves2d_page_2x");
  testing::CloseWithoutPrompt(*F);
}

TEST_F(MainWindowDensity, TheMixerAndVolumePagesAndTheBasicPanelAtRatio2) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  for (TPageId Page : {TChannelMixerPage::Id, TVolumePage::Id}) {
    F->SelectPage(Page);
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
    // The colour plane under the dots, in device pixels.
    TMixerGridBox& Grid = Page == TChannelMixerPage::Id
                              ? static_cast<TChannelMixerView*>(F->PageView(Page))->Grid()
                              : static_cast<TVolumeView*>(F->PageView(Page))->Grid();
    EXPECT_EQ(Grid.Model.Background.Width(), 2 * Grid.width());
    EXPECT_EQ(Grid.Model.Background.Height(), 2 * Grid.height());
    EXPECT_TRUE(HasFinePixels(Grid.Model.Background));
    const QImage Shot = testing::GrabWidget(*F->PageView(Page));
    EXPECT_EQ(Shot.size(), F->PageView(Page)->size() * 2);
    testing::SaveScreenshotImage(Shot, "density", Page == TChannelMixerPage::Id ? "channel_mixer_page_2x" : "volume_page_2x");
  }
  testing::SaveScreenshot(F->BasicPanel(), "density", "basic_corrections_panel_2x");
  testing::CloseWithoutPrompt(*F);
}

TEST_F(MainWindowDensity, CLGridPageOverThePhotograph) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  F->SelectPage(TCLGridPage::Id);
  auto* View = dynamic_cast<TCLGridView*>(F->PageView(TCLGridPage::Id));
  ASSERT_NE(View, nullptr);
  // A dot of each grid moved: lighter greys, warmer pale colours.
  const int64_t Shown = F->ShownRenders();
  F->Root().Presets->Apply("Move", TSessionPresets::NoInvalidation, [](TKromelPreset& P) {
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

// The external LUT and master panel with a LUT loaded.
TEST_F(MainWindowDensity, ExternalLutPanelPictures) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  const std::string Cube = Dir.File("warm.cube");
  testing::WriteWarmCube(Cube);
  testing::ShootExternalLutPanel(*F, Cube, "external_lut_view_2x");
  const QImage Shot = testing::GrabWidget(testing::ExternalLutViewOf(*F));
  EXPECT_EQ(Shot.size(), testing::ExternalLutViewOf(*F).size() * 2);
  testing::CloseWithoutPrompt(*F);
}

// The chart tool's grid, panel and popup on a photographed chart.
TEST_F(MainWindowDensity, ChartToolPictures) {
  const std::string Chart = Dir.File("chart.png");
  testing::WriteChartPhoto(Chart);
  auto F = testing::OpenWindowOn(Chart, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  testing::ShootChartTool(*F, "chart_panel_view_2x");
  const QImage Shot = testing::GrabWidget(*testing::ChartToolOf(*F).PanelWidget());
  EXPECT_EQ(Shot.size(), testing::ChartToolOf(*F).PanelWidget()->size() * 2);
  F->Session().PresetUnmodified = true;
}

// The chart match: window and panel before and after a 3DLUT match.
TEST_F(MainWindowDensity, ChartMatchPictures) {
  const std::string Chart = Dir.File("cast_chart.png");
  testing::WriteCastChartPhoto(Chart);
  auto F = testing::OpenWindowOn(Chart, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  testing::ShootChartMatch(*F, "chart_match_view_2x");
  F->Session().PresetUnmodified = true;
}

// The chart crosses keep their box size: twice the device pixels of 1x.
TEST_F(MainWindowDensity, ChartCrossesAtRatio2) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  const testing::TChartCrossSizes S = testing::ChartCrossSizes(*F, "ab_grid_view_2x");
  ASSERT_EQ(S.Ratio, 2.0);
  EXPECT_EQ(S.AB, std::pair(14, 14));
  EXPECT_EQ(S.CL1, std::pair(18, 18));
  EXPECT_EQ(S.CL2, std::pair(18, 18));
  testing::CloseWithoutPrompt(*F);
}

TEST_F(MainWindowDensity, GridOverlaysAndTheCLBackgroundsAtRatio2) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  testing::ShootGridOverlays(*F, "ab_grid_view_2x");
  auto* View = dynamic_cast<TCLGridView*>(F->PageView(TCLGridPage::Id));
  ASSERT_NE(View, nullptr);
  testing::CloseWithoutPrompt(*F);
}

// Share of the 2 x 2 blocks of Picture whose four pixels are not all the
// same: 0 for a picture drawn at half the density and doubled.
double MixedBlocks(const TRawBitmap& Picture) {
  int64_t Mixed = 0, All = 0;
  for (int32_t Y = 0; Y + 1 < Picture.Height(); Y += 2) {
    const auto* A = reinterpret_cast<const uint32_t*>(Picture.ScanLine(Y));
    const auto* B = reinterpret_cast<const uint32_t*>(Picture.ScanLine(Y + 1));
    for (int32_t X = 0; X + 1 < Picture.Width(); X += 2, ++All)
      Mixed += A[X] != A[X + 1] || A[X] != B[X] || A[X] != B[X + 1];
  }
  return All > 0 ? double(Mixed) / double(All) : 0;
}

// The A/B and C/L backgrounds are drawn in device pixels: twice the boxes'
// size and not a doubled picture of their logical size.
TEST_F(MainWindowDensity, TheGridBackgroundsAreDrawnInDevicePixels) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  TABGridView& AB = testing::ABGridViewOf(*F);
  ASSERT_TRUE(testing::WaitForABBackgrounds(AB));
  for (int32_t I = 0; I < 2; ++I) {
    SCOPED_TRACE(I);
    const TDotGridEditorWidget& Box = AB.Box(I);
    if (!Box.isVisible()) continue;
    EXPECT_EQ(Box.Model.Background.Width(), 2 * Box.width());
    EXPECT_EQ(Box.Model.Background.Height(), 2 * Box.height());
    EXPECT_GT(MixedBlocks(Box.Model.Background), 0.2);
  }
  F->SelectPage(TCLGridPage::Id);
  auto* CL = dynamic_cast<TCLGridView*>(F->PageView(TCLGridPage::Id));
  ASSERT_NE(CL, nullptr);
  CL->RequestDistribution();
  ASSERT_TRUE(WaitUntil([&] { return CL->Distribution().Delivered() == CL->Distribution().Latest(); }));
  for (int32_t I = 0; I < 2; ++I) {
    SCOPED_TRACE(I);
    const TDotGridEditorWidget& Box = CL->GridBox(I);
    EXPECT_EQ(Box.Model.Background.Width(), 2 * Box.width());
    EXPECT_EQ(Box.Model.Background.Height(), 2 * Box.height());
    EXPECT_GT(MixedBlocks(Box.Model.Background), 0.2);
  }
  testing::SaveScreenshot(*CL, "ab_grid_view_2x", "cl_backgrounds_device_pixels");
  testing::CloseWithoutPrompt(*F);
}

TEST_F(MainWindowDensity, OnASmallWindowTheCurvesPageKeepsEveryControlWholeAtRatio2) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")), 800, 600);
  F->SelectPage(TCurvesPage::Id);
  auto& V = *static_cast<TCurvesView*>(F->PageView(TCurvesPage::Id));
  QApplication::processEvents();
  // The tone curves carry no operation buttons.
  for (TCurvesBox Which : {TCurvesBox::MasterRGB, TCurvesBox::SatLum})
    EXPECT_TRUE(V.Box(Which).findChildren<QPushButton*>(Qt::FindDirectChildrenOnly).empty());
  for (QWidget* W : V.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (W->isVisibleTo(&V)) EXPECT_TRUE(V.rect().contains(W->geometry())) << W->objectName().toStdString();
  const QImage Shot = testing::GrabWidget(V);
  EXPECT_EQ(Shot.size(), V.size() * 2);
  testing::SaveScreenshotImage(Shot, "density", "curves_page_800x600_2x");
  testing::CloseWithoutPrompt(*F);
}

TEST_F(MainWindowDensity, TheVolumeSecondDotAndTheLogMaximumPlateAtRatio2) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  F->SelectPage(TVolumePage::Id);
  auto* Mode = F->Session().Controls.Get<TSwitchControl>("VolumeModeComboBox");
  ASSERT_NE(Mode, nullptr);
  Mode->SetSelectorPosition(1);
  for (int I = 0; I < 5; ++I) QApplication::processEvents();
  const QImage Shot = testing::GrabWidget(*F->PageView(TVolumePage::Id));
  EXPECT_EQ(Shot.size(), F->PageView(TVolumePage::Id)->size() * 2);
  testing::SaveScreenshotImage(Shot, "density", "volume_shadows_highlights_2x");
  auto* Plate = F->BasicPanel().findChild<QWidget*>("LogMaximumColorShape");
  ASSERT_NE(Plate, nullptr);
  EXPECT_EQ(testing::GrabWidget(*Plate).size(), Plate->size() * 2);
  // The plate with a measured colour and a film curve, as at ratio 1.
  auto* Auto = F->BasicPanel().findChild<QToolButton*>("AutomaticallyMaximumGlyphSwitch");
  auto* Film = F->BasicPanel().findChild<TVelComboBoxController*>("FilmCurveComboBoxController");
  ASSERT_TRUE(Auto && Film);
  Auto->click();
  Film->Combo().SetSelectorPosition(1);
  for (int I = 0; I < 5; ++I) QApplication::processEvents();
  testing::SaveScreenshot(F->BasicPanel(), "density", "basic_corrections_log_maximum_2x");
  testing::CloseWithoutPrompt(*F);
}

TEST_F(MainWindowDensity, TheMaskPageOverThePhotographAtRatio2) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  F->SelectPage(TMaskPage::Id);
  QWidget& V = *F->PageView(TMaskPage::Id);
  for (int32_t Channel : {8, 20, 22}) {
    F->Session().Controls.Get<TSwitchControl>("Mask1ChannelComboBoxController")->SetSelectorPosition(Channel);
    // A 3D mask to see: all of it, then its rim taken off.
    if (Channel == 22)
      for (TMask3DCommand C : {TMask3DCommand::Fill, TMask3DCommand::Contract, TMask3DCommand::Contract})
        static_cast<TMaskView&>(V).Page().Command3D(C);
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
    const QImage Shot = testing::GrabWidget(V);
    EXPECT_EQ(Shot.size(), V.size() * 2);
    testing::SaveScreenshotImage(Shot, "density", "mask_page_" + std::to_string(Channel) + "_2x");
    // The scales and histograms behind the curves, in device pixels.
    for (int32_t B = 0; B < 3; ++B) {
      const TCurveEditor& M = static_cast<TMaskView&>(V).Curve(B).Model;
      if (!static_cast<TMaskView&>(V).Curve(B).isVisible()) continue;
      SCOPED_TRACE(B);
      EXPECT_EQ(M.Background.Width(), 2 * M.GraphWidth);
      EXPECT_EQ(M.Background.Height(), 2 * M.GraphHeight);
      EXPECT_TRUE(HasFinePixels(M.Background));
    }
    if (Channel == 22) {
      // The 3D picture is drawn at the screen's pixels, not scaled up.
      const auto* Picture = V.findChild<TVelImage*>("LutHSLMaskImage");
      ASSERT_NE(Picture, nullptr);
      EXPECT_EQ(Picture->Background().Width, Picture->width() * 2);
      EXPECT_EQ(Picture->Background().Height, Picture->height() * 2);
    }
  }
  testing::CloseWithoutPrompt(*F);
}

TEST_F(MainWindowDensity, SwatchCrossesAndTheGridReadoutAtRatio2) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  testing::ShootSwatchCrossesAndGridReadout(*F, "density", "swatch_crosses_grid_readout_2x");
  EXPECT_TRUE(F->Root().Picker.GridReadout);
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
