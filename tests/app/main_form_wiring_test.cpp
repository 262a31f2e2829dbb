// The preview's tools, picker readouts, analyzer window, colour-managed view
// and reference commands of the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QTest>
#include <QToolBar>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "windows/analyzer_window.h"
#include "app/main_form.h"
#include "app/main_form_wiring.h"
#include "colour/colour_models.h"
#include "colour/hsp_models.h"
#include "engine/ab_grid.h"
#include "engine/channel_mixer_unit.h"
#include "engine/cl_grid.h"
#include "engine/kromel_preset.h"
#include "engine/mask_unit.h"
#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "images/owned_image.h"
#include "lut/lut.h"
#include "lut/lut_apply.h"
#include "analysis/image_histograms.h"
#include "analysis/scopes.h"
#include "params/dot_grid.h"
#include "session/pages/page_model.h"
#include "platform/main_thread.h"
#include "platform/message_sink.h"
#include "platform/prompt.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/channel_mixer_page.h"
#include "session/pages/cl_grid_page.h"
#include "session/pages/curves2d_page.h"
#include "session/pages/curves_page.h"
#include "session/pages/mask_page.h"
#include "session/session_presets.h"
#include "session/session_profiles.h"
#include "app/test_photo.h"
#include "support/grid_test_support.h"
#include "support/qt_test_support.h"
#include "support/temp_dir.h"
#include "engine/rgb_curves.h"
#include "widgets/curve_editor_widget.h"
#include "widgets/dot_grid_editor_widget.h"
#include "widgets/image_with_zoom.h"
#include "widgets/vel_color_controls.h"
#include "engine/curves_2d.h"
#include "support/preset_edit.h"

namespace kromel {
namespace {

using testing::Click;
using testing::SendMouse;
using testing::WaitUntil;

uint8_t Byte(const TVPixel32& P, int32_t Ch) { return Ch == 0 ? P.BGRA.B : Ch == 1 ? P.BGRA.G : P.BGRA.R; }

void Drag(QWidget& W, QPoint From, QPoint To) {
  SendMouse(W, QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
  for (int I = 1; I <= 8; ++I)
    SendMouse(W, QEvent::MouseMove, From + (To - From) * I / 8, Qt::NoButton, Qt::LeftButton);
  SendMouse(W, QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
}

using testing::NearestDotDistance;

class MainFormWiring : public ::testing::Test {
protected:
  void SetUp() override {
    testing::EnsureQtApplication();
    testing::WriteTestPhoto(Photo);
    testing::WriteTestPhoto(Second, {.Cool = true});
    DefaultHeadlessPrompt().Clear();
  }
  void TearDown() override {
    WaitUntil([] { return DrainMainThreadCalls() == 0; });
  }

  std::unique_ptr<TKromelMainForm> Open() {
    return testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  }

  // The window on the photograph, its parts the tests use and a client
  // point of the preview over the warm disc ({-1, -1} when not found).
  struct TOnDisc {
    std::unique_ptr<TKromelMainForm> F;
    TMainFormWiring& W;
    TImageWithZoom& P;
    TKromelSession& S;
    TSessionPresets& Pr;
    QPoint At;
  };
  TOnDisc OpenOnDisc() {
    auto F = Open();
    TKromelMainForm& Form = *F;
    return {std::move(F), Form.Wiring(), Form.Preview(), Form.Session(), Form.Presets(), DiscPoint(Form)};
  }

  // A client point of the preview over the warm disc.
  static QPoint DiscPoint(TKromelMainForm& F) { return testing::WarmDiscPoint(F); }

  testing::TTestTempDir Dir{"kromel_main_form_wiring"};
  std::string Photo = Dir.File("photo.png");
  std::string Second = Dir.File("second.png");
};

TEST_F(MainFormWiring, PullInAndMaskPickWithTheMouseChangeThePresetInOneUndoStepEach) {
  auto Window = OpenOnDisc();
  auto& [F, W, P, S, Pr, At] = Window;
  ASSERT_GE(At.x(), 0);
  bool Ref = false;
  const uint32_t C = P.GetColorAt(At.x(), At.y(), 1, Ref);
  float R = ((C >> 16) & 255u) / 255.0f, G = ((C >> 8) & 255u) / 255.0f, B = (C & 255u) / 255.0f;

  // A/B page, pull-in tool: the nearest dot comes towards the colour.
  F->SelectPage(TABGridPage::Id);
  W.SetTool(ToolPullIn);
  EXPECT_EQ(W.PreviewCursor(), 10);
  float L, A, Bm;
  CurrentColorModel().Forward(R, G, B, L, A, Bm);
  const double X = A * 10.0, Y = Bm * 10.0;
  double Before = 0, After = 0;
  const auto Distance = [&] { return NearestDotDistance(S.Preset().ABGrid->Highlights->Grid, X, Y); };
  Before = Distance();
  int32_t Steps = Pr.CurrentUndoList().Count();
  Click(P, At);
  EXPECT_FALSE(W.PreviewMouseDown());
  EXPECT_EQ(Pr.CurrentUndoList().Count(), Steps + 1);
  EXPECT_NE(Pr.UndoCaption.find("Pull In tool"), std::string::npos) << Pr.UndoCaption;
  After = Distance();
  EXPECT_LT(After, Before);
  // Push-out moves it away again, one more step.
  W.SetTool(ToolPushOut);
  Click(P, At);
  EXPECT_EQ(Pr.CurrentUndoList().Count(), Steps + 2);
  const double Pushed = Distance();
  EXPECT_GT(Pushed, After);

  // Mask page with the HSP selector: a click sets the mask ranges around the colour.
  F->SelectPage(TMaskPage::Id);
  testing::EditPreset(Pr, [](TKromelPreset& K) { K.MaskUnit()->MaskType->SetValue(20); });
  Steps = Pr.CurrentUndoList().Count();
  Click(P, At);
  EXPECT_EQ(Pr.CurrentUndoList().Count(), Steps + 1);
  EXPECT_NE(Pr.UndoCaption.find("Change HSL Mask"), std::string::npos) << Pr.UndoCaption;
  float H = 0, Sat = 0, Pv = 0;
  RGBtoHSP2pSingle(R, G, B, H, Sat, Pv);
  const TMaskAdjustments* M = S.Preset().MaskUnit();
  EXPECT_LE(M->HueMin, H + 0.01f);
  EXPECT_GE(M->HueMax, H - 0.01f);
  EXPECT_LE(M->SatMin, Sat + 0.01f);
  EXPECT_GE(M->SatMax, Sat - 0.01f);
  EXPECT_LT(M->HueMax - M->HueMin, 0.5f);
  // The mask picker button parks the tools and takes the click as well.
  W.SetMaskPicker(true);
  EXPECT_LT(W.Tools.Code(), 0);
  EXPECT_EQ(W.PreviewCursor(), 5);
  Click(P, At);
  EXPECT_EQ(Pr.CurrentUndoList().Count(), Steps + 2);
  EXPECT_NE(Pr.UndoCaption.find("Pick mask color"), std::string::npos) << Pr.UndoCaption;
  EXPECT_NE(S.Preset().MaskUnit()->ReferenceColor->Value, 9879270);
  W.SetMaskPicker(false);
  EXPECT_EQ(W.Tools.Code(), ToolPullIn + 32);  // the selector comes back
}

TEST_F(MainFormWiring, GridMixerAndCurvesDragsAndColourReplaceWithTheMouse) {
  auto Window = OpenOnDisc();
  auto& [F, W, P, S, Pr, At] = Window;
  ASSERT_GE(At.x(), 0);
  auto Moved = [&] { return testing::MovedDots(S.Preset().ABGrid->Highlights->Grid); };
  // A/B page, one-dot tool: a drag moves the dot of the colour, one step.
  F->SelectPage(TABGridPage::Id);
  W.SetTool(ToolMovePoint);
  int32_t Steps = Pr.CurrentUndoList().Count();
  Drag(P, At, At + QPoint(30, -20));
  EXPECT_EQ(Pr.CurrentUndoList().Count(), Steps + 1);
  EXPECT_NE(Pr.UndoCaption.find("Move A/B grid point"), std::string::npos) << Pr.UndoCaption;
  // One dot placed; the untouched ones around it follow.
  EXPECT_EQ(testing::MovedPinnedDots(S.Preset().ABGrid->Highlights->Grid), 1);
  // An Alt click with a tool that moves no dots (nor adds a swatch) names
  // the target colour; the exact replace then takes the cell of the
  // clicked colour there.
  W.SetTool(ToolChartGrid);
  QPoint Elsewhere(-1, -1);  // a bluish spot of the picture
  for (int Y = 4; Y < P.height() && Elsewhere.x() < 0; Y += 6)
    for (int X = 4; X < P.width(); X += 6) {
      bool R0 = false;
      const uint32_t C = P.GetColorAt(X, Y, 1, R0);
      if ((C & 255u) > ((C >> 16) & 255u) + 40 && (C & 255u) > 100) {
        Elsewhere = QPoint(X, Y);
        break;
      }
    }
  ASSERT_GE(Elsewhere.x(), 0);
  Click(P, Elsewhere, Qt::AltModifier);
  bool Ref = false;
  const uint32_t Target = P.GetColorAt(Elsewhere.x(), Elsewhere.y(), 1, Ref);
  EXPECT_NEAR(int(W.BrushColor() & 255u), int((Target >> 16) & 255u), 3);
  EXPECT_EQ(Pr.CurrentUndoList().Count(), Steps + 1);
  W.SetABReplaceType(0);
  EXPECT_LT(W.Tools.Code(), 0);
  EXPECT_EQ(W.PreviewCursor(), 19);
  Click(P, At);
  EXPECT_EQ(Pr.CurrentUndoList().Count(), Steps + 2);
  EXPECT_NE(Pr.UndoCaption.find("Color Replace in Exact mode"), std::string::npos) << Pr.UndoCaption;
  EXPECT_GT(Moved(), 1);
  W.SetABReplaceType(-1);
  EXPECT_EQ(W.Tools.Code(), ToolChartGrid);
  // Channel mixer page: a sideways drag turns the hue, one step.
  F->SelectPage(TChannelMixerPage::Id);
  W.SetTool(ToolMovePoint);
  S.UpdateImage(true, true);
  T3DLut LutBefore, LutAfter;
  ASSERT_TRUE(S.CopyMainLut(LutBefore));
  TChannelMixerParams Before;
  S.Preset().ChannelMixer->GetMatrix(Before);
  Drag(P, At, At - QPoint(120, 0));
  EXPECT_EQ(Pr.CurrentUndoList().Count(), Steps + 3);
  EXPECT_NE(Pr.UndoCaption.find("Channel Mixer"), std::string::npos) << Pr.UndoCaption;
  TChannelMixerParams After;
  S.Preset().ChannelMixer->GetMatrix(After);
  EXPECT_NE(After.Matrix[1], Before.Matrix[1]);
  // The LUT turns the disc's colour now.
  S.UpdateImage(true, true);
  ASSERT_TRUE(S.CopyMainLut(LutAfter));
  bool Ref2 = false;
  const uint32_t Disc = P.GetColorAt(At.x(), At.y(), 1, Ref2);
  EXPECT_NE(ProcessColorBGRA32(LutAfter, Disc), ProcessColorBGRA32(LutBefore, Disc));
  EXPECT_TRUE(WaitUntil([&] { return P.Layout.ResultReady; }));
  P.repaint();
  testing::SaveScreenshot(*F, "main_window_wiring", "mixer_hue_drag");
  // Curves page, Lum type with Shift: a drag upwards lightens the picked colour.
  F->SelectPage(TCurvesPage::Id);
  W.SetCurvesTatType(5);
  EXPECT_LT(W.Tools.Code(), 0);
  SendMouse(P, QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(W.PreviewCursor(), 17);
  for (int I = 1; I <= 4; ++I)
    SendMouse(P, QEvent::MouseMove, At - QPoint(0, 20 * I), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
  SendMouse(P, QEvent::MouseButtonRelease, At - QPoint(0, 80), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
  EXPECT_EQ(Pr.CurrentUndoList().Count(), Steps + 4);
  EXPECT_NE(Pr.UndoCaption.find("Change RGB curves Luminance"), std::string::npos) << Pr.UndoCaption;
  EXPECT_EQ(W.PreviewCursor(), 23);  // the drag cursor gives way at the release
  W.SetCurvesTatType(-1);
  EXPECT_EQ(W.Tools.Code(), ToolMovePoint);
}

TEST_F(MainFormWiring, PageChangeShowsItsTypeSelectorsAndResetsThePickers) {
  auto F = Open();
  TMainFormWiring& W = F->Wiring();
  auto* Replace = F->findChild<QComboBox*>("ABGridTATTypeRadioGroup");
  auto* Curves = F->findChild<QComboBox*>("CurvesTATTypeRadioGroup");
  ASSERT_NE(Replace, nullptr);
  ASSERT_NE(Curves, nullptr);
  const struct {
    TPageId Page;
    bool Replace, Curves, Plate;
  } Cases[] = {{TABGridPage::Id, true, false, true},
               {TCurvesPage::Id, false, true, true},
               {TMaskPage::Id, false, false, false},
               {TChannelMixerPage::Id, false, false, false}};
  for (const auto& C : Cases) {
    F->SelectPage(C.Page);
    QApplication::processEvents();  // the tools bar lays its items out
    EXPECT_EQ(Replace->isVisibleTo(F.get()), C.Replace) << int32_t(C.Page);
    EXPECT_EQ(Curves->isVisibleTo(F.get()), C.Curves) << int32_t(C.Page);
    EXPECT_EQ(W.BrushPlate()->isVisibleTo(F.get()), C.Plate) << int32_t(C.Page);
  }
  // The curves type chosen on its selector parks the tool; leaving the
  // page parks the type, brings the tool back and the cursor follows.
  F->SelectPage(TABGridPage::Id);
  W.SetTool(ToolPullIn);
  EXPECT_EQ(W.PreviewCursor(), 10);
  F->SelectPage(TCurvesPage::Id);
  Curves->setCurrentIndex(2);  // "Exact"
  QApplication::processEvents();
  testing::SaveScreenshotImage(testing::GrabWidget(*F->findChild<QToolBar*>("ToolsPanel")), "main_window_wiring",
                               "tools_bar_curves_page");
  EXPECT_EQ(W.Tools.CurvesTatType, 1);
  EXPECT_LT(W.Tools.Code(), 0);
  EXPECT_EQ(W.PreviewCursor(), 19);
  F->SelectPage(TMaskPage::Id);
  EXPECT_LT(W.Tools.CurvesTatType, 0);
  EXPECT_EQ(W.Tools.Code(), ToolPullIn);
  EXPECT_EQ(Curves->currentIndex(), 0);
  EXPECT_EQ(W.PreviewCursor(), 5);
  // The mask picker gives way on the next page.
  W.SetMaskPicker(true);
  EXPECT_TRUE(W.Tools.MaskPicker);
  F->SelectPage(TABGridPage::Id);
  EXPECT_FALSE(W.Tools.MaskPicker);
  EXPECT_EQ(W.PreviewCursor(), 10);
}

// The C/L page: the one-dot tool drags a dot of the L/A grid, pull-in pulls
// its dots; one undo step each.
TEST_F(MainFormWiring, CLPageToolsWithTheMouse) {
  auto Window = OpenOnDisc();
  auto& [F, W, P, S, Pr, At] = Window;
  ASSERT_GE(At.x(), 0);
  auto Moved = [&] { return testing::MovedDots(S.Preset().CLGrid->AL->Grid); };
  F->SelectPage(TCLGridPage::Id);
  W.SetTool(ToolMovePoint);
  const int32_t Steps = Pr.CurrentUndoList().Count();
  Drag(P, At, At + QPoint(30, -20));
  EXPECT_EQ(Pr.CurrentUndoList().Count(), Steps + 1);
  EXPECT_NE(Pr.UndoCaption.find("Transform AL Grid Move"), std::string::npos) << Pr.UndoCaption;
  EXPECT_EQ(testing::MovedPinnedDots(S.Preset().CLGrid->AL->Grid), 1);
  EXPECT_TRUE(F->PageSwitch(TCLGridPage::Id));
  W.SetTool(ToolPullIn);
  EXPECT_EQ(W.PreviewCursor(), 10);
  Click(P, At);
  EXPECT_EQ(Pr.CurrentUndoList().Count(), Steps + 2);
  EXPECT_NE(Pr.UndoCaption.find("Pull In tool"), std::string::npos) << Pr.UndoCaption;
  EXPECT_GT(Moved(), 1);
}

TEST_F(MainFormWiring, ZoomToolsAndRectanglesChangeTheViewAndTheAlpha) {
  auto F = Open();
  TMainFormWiring& W = F->Wiring();
  TImageWithZoom& P = F->Preview();
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  const QPoint Mid(P.width() / 2, P.height() / 2);
  const float Fit = P.Layout.MainZoom.Zoom;
  W.SetTool(ToolZoomIn);
  Click(P, Mid);
  EXPECT_LT(P.Layout.MainZoom.Zoom, Fit);  // fewer image pixels per view pixel
  const float In = P.Layout.MainZoom.Zoom;
  W.SetTool(ToolZoomOut);
  Click(P, Mid);
  EXPECT_GT(P.Layout.MainZoom.Zoom, In);
  // A small zoom window refits; a big one zooms into it.
  W.SetTool(ToolZoomWindow);
  EXPECT_TRUE(P.SelectionEnabled);
  Drag(P, Mid, Mid + QPoint(3, 3));
  EXPECT_FLOAT_EQ(P.Layout.MainZoom.Zoom, Fit);
  Drag(P, Mid, Mid + QPoint(120, 80));
  EXPECT_LT(P.Layout.MainZoom.Zoom, Fit);
  P.ZoomFit();
  // The alpha marquee keeps the rectangle opaque and clears the rest.
  W.SetTool(ToolAlphaMarquee);
  EXPECT_EQ(W.PreviewCursor(), 27);
  Drag(P, Mid - QPoint(60, 60), Mid + QPoint(60, 60));
  const TImage64& I = F->Session().Image;
  int64_t Opaque = 0;
  for (int32_t K = 0; K < I.Size; ++K) Opaque += I.Pixels[K].A == 65535;
  EXPECT_GT(Opaque, 0);
  EXPECT_LT(Opaque, I.Size / 2);
  // The zoom tools record nothing, nor does the alpha marquee: the alpha
  // channel is the picture's, which no undo step puts back.
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps);
}

TEST_F(MainFormWiring, PickerReadoutShowsBothColoursAndEditorMarkers) {
  auto F = Open();
  TMainFormWiring& W = F->Wiring();
  TImageWithZoom& P = F->Preview();
  const QPoint At = DiscPoint(*F);
  ASSERT_GE(At.x(), 0);
  // The before view: an unprocessed pick shows the same colour on both plates.
  F->SetViewMode(TViewMode::Before);
  SendMouse(P, QEvent::MouseMove, At, Qt::NoButton, Qt::NoButton);
  EXPECT_TRUE(W.Picker.PickerUnprocessed);
  EXPECT_EQ(W.Picker.PickerColor & 0xFFFFFFu, W.Picker.PickerColorAfter & 0xFFFFFFu);
  EXPECT_GT((W.Picker.PickerColor >> 16) & 255u, 200u);
  EXPECT_NE(W.PickerText().find("Before: "), std::string::npos);
  // The curves page: lightness marker at L x 16384 / 100 of the stage colour.
  F->SetViewMode(TViewMode::Result);
  F->SelectPage(TCurvesPage::Id);
  SendMouse(P, QEvent::MouseMove, At, Qt::NoButton, Qt::NoButton);
  EXPECT_FALSE(W.Picker.PickerUnprocessed);
  EXPECT_GE(W.CurvesMarkers().SatLum[0], 0);
  EXPECT_LE(W.CurvesMarkers().SatLum[0], 16384);
  EXPECT_GE(W.CurvesMarkers().MRGB[1], W.CurvesMarkers().MRGB[3]);  // red above blue on the disc
  EXPECT_TRUE(WaitUntil([&] { return P.Layout.ResultReady; }));
  P.repaint();
  testing::SaveScreenshot(*F, "main_window_wiring", "picker_readout");
  // The mask page (HSP): hue, saturation and lightness markers.
  F->SelectPage(TMaskPage::Id);
  testing::EditPreset(F->Session(), [&](TKromelPreset& P) { P.MaskUnit()->MaskType->SetValue(20); });
  SendMouse(P, QEvent::MouseMove, At, Qt::NoButton, Qt::NoButton);
  float H = 0, Sat = 0, Pv = 0;
  const uint32_t C = W.Picker.PickerColor;
  RGBtoHSP2pSingle(((C >> 16) & 255u) / 255.0f, ((C >> 8) & 255u) / 255.0f, (C & 255u) / 255.0f, H, Sat, Pv);
  EXPECT_EQ(W.MaskMarkers()[0], int32_t(std::nearbyint(H * 16384.0f)));
  EXPECT_EQ(W.MaskMarkers()[1], int32_t(std::nearbyint(Sat * 16384.0f)));
}

TEST_F(MainFormWiring, PickerMarkersShowOnTheCurveAndGridEditors) {
  auto F = Open();
  TMainFormWiring& W = F->Wiring();
  TImageWithZoom& P = F->Preview();
  TKromelSession& S = F->Session();
  const QPoint At = DiscPoint(*F);
  ASSERT_GE(At.x(), 0);
  // The red curve box and the A/B grid box as the pages have them.
  TCurveEditorWidget Curve;
  Curve.Model.SetNumberOfButtons(0);
  Curve.Model.SetBipolar(false);
  Curve.UpdateButtons();
  // The editor shows a copy of the red curve; the picker's marker reaches
  // it through its link.
  TCurveLink Link(*F->Root().PageContext, Curve.Model,
                  [&S](int32_t) -> const TEnvelopeDots* { return &S.Preset().RGBCurves->Red->Curve; }, 1);
  Curve.Model.SetLineColor(0x4040FF);
  Curve.SetColor(0x303030);
  Curve.resize(300, 300);
  Curve.show();
  TDotGridEditorWidget Grid;
  Grid.Model.SetMinX(-1000);
  Grid.Model.SetMaxX(1000);
  Grid.Model.SetMinY(-1000);
  Grid.Model.SetMaxY(1000);
  Grid.Model.ShowGrid(S.Preset().ABGrid->Highlights->Grid);
  Grid.resize(260, 260);
  Grid.show();
  W.AddPickerGrid(Grid.Model, TMainFormWiring::TPickerAxes::AB);

  F->SelectPage(TCurvesPage::Id);
  SendMouse(P, QEvent::MouseMove, At, Qt::NoButton, Qt::NoButton);
  const int32_t Red = S.Preset().RGBCurves->Red->Curve.PickerPosition;
  EXPECT_EQ(Red, W.CurvesMarkers().MRGB[1]);
  EXPECT_GT(Red, 16384 * 3 / 4);  // the disc is bright red
  EXPECT_EQ(Curve.Model.GetEnvelope(0)->PickerPosition, Red);
  EXPECT_TRUE(Grid.Model.PickerVisible);
  EXPECT_EQ(Grid.Model.PickerX, int32_t(std::nearbyint(W.Picker.GridA * 10.0f)));
  EXPECT_EQ(Grid.Model.PickerY, int32_t(std::nearbyint(W.Picker.GridB * 10.0f)));
  const QImage CurveShot = testing::GrabWidget(Curve);
  const QImage GridShot = testing::GrabWidget(Grid);
  testing::SaveScreenshotImage(CurveShot, "main_window_wiring", "picker_marker_curve");
  testing::SaveScreenshotImage(GridShot, "main_window_wiring", "picker_marker_grid");
  // The ring's outer white square, 6 pixels left of the point.
  const TPoint G = Grid.Model.Calibrate(Grid.Model.PickerX, Grid.Model.PickerY, true);
  EXPECT_EQ(GridShot.pixel(G.X - 6, G.Y + 2) & 0xFFFFFF, 0xFFFFFFu);
  // The marker column of the curve lies at its picker position.
  const int32_t MX = Curve.Model.CurveToPixelX(Red);
  int32_t Lit = 0;
  for (int Y = 0; Y < CurveShot.height(); ++Y) Lit += (CurveShot.pixel(MX, Y) & 0xFFFFFF) != (CurveShot.pixel(MX - 3, Y) & 0xFFFFFF);
  EXPECT_GT(Lit, CurveShot.height() / 3);
  // Off the preview the grid hides the ring; other pages hide the curve marker.
  SendMouse(P, QEvent::Leave, At, Qt::NoButton, Qt::NoButton);
  F->SelectPage(TABGridPage::Id);
  W.UpdatePicker();
  EXPECT_EQ(S.Preset().RGBCurves->Red->Curve.PickerPosition, -1);
  EXPECT_EQ(Curve.Model.GetEnvelope(0)->PickerPosition, -1);
  W.RemovePickerGrid(Grid.Model);
}

TEST_F(MainFormWiring, AnalyzerShowsTheScopesOfTheRenderedImage) {
  auto F = Open();
  TMainFormWiring& W = F->Wiring();
  W.ShowAnalyzer(true);
  TAnalyzerWindow& A = W.Analyzer();
  ASSERT_TRUE(WaitUntil([&] { return A.ShownGeneration() > 0; }));
  TKromelSession& S = F->Session();
  // The renderer paused: the analyzer's buffers equal the scope builders'
  // on the same rendered pixels.
  {
    TKromelSession::TRendererBlockGuard Block(S);
    ASSERT_TRUE(S.CalcAnalyzer(false));
    const TAnalyzerResults R = S.Analyzer.Results();
    const TImage32& Work = S.WorkImage();
    ASSERT_GT(Work.Size, 0);
    const auto H = testing::RGBHistograms(Work);
    EXPECT_EQ(R.HistR, H[0]);
    EXPECT_EQ(R.HistG, H[1]);
    EXPECT_EQ(R.HistB, H[2]);
    TOwnedImage<TImage32> Wave;
    ASSERT_TRUE(Wave.Image.Alloc(R.WaveformWidth, R.WaveformHeight));
    Wave.Image.Clear();
    BuildWaveform(Work, Wave.Image, true);
    ASSERT_EQ(R.Waveform.size(), size_t(Wave.Image.Size));
    for (int32_t K = 0; K < Wave.Image.Size; ++K) ASSERT_EQ(R.Waveform[size_t(K)], Wave.Image.Pixels[K].Value) << K;
    TColor Min = 0, Max = 0;
    EXPECT_EQ(R.AverageColor, CalcAverageColor(Work, Min, Max, true));
  }
  A.UpdateAnalyzerWindow();
  EXPECT_FALSE(A.HistogramPicture().isNull());
  EXPECT_FALSE(A.WaveformPicture().isNull());
  EXPECT_FALSE(A.VectorscopePicture().isNull());
  testing::SaveScreenshot(A, "main_window_wiring", "analyzer");
  // The reference as source.
  ASSERT_TRUE(W.LoadReference(Second));
  A.SourceCombo->setCurrentIndex(1);
  const TAnalyzerResults Ref = S.Analyzer.Results();
  EXPECT_NE(Ref.AverageColor, 0u);
  // A TColor has red lowest: the cool picture's blue is above its red.
  EXPECT_GT((Ref.AverageColor >> 16) & 255u, Ref.AverageColor & 255u);
  testing::SaveScreenshot(A, "main_window_wiring", "analyzer_reference");
}

TEST_F(MainFormWiring, AnalyzerBuffersStayCompleteWhileThePreviewRenders) {
  auto F = Open();
  TMainFormWiring& W = F->Wiring();
  W.ShowAnalyzer(true);
  TKromelSession& S = F->Session();
  const int64_t Start = S.Analyzer.Results().Generation;
  // Edits make the renderer compute the analyzer again while the main
  // thread changes the settings and reads the results.
  for (int32_t I = 0; I < 12; ++I) {
    F->SetPageSwitch(TABGridPage::Id, I % 2 == 0);
    W.Analyzer().SetParade(I % 3 == 0);
    W.Analyzer().SetHistogramKind(THistogramKind(I % 5));
    const TAnalyzerResults R = S.Analyzer.Results();
    EXPECT_TRUE(R.HistR.empty() || R.HistR.size() == 256u);
    EXPECT_EQ(R.Waveform.size(), size_t(R.WaveformWidth) * size_t(R.WaveformHeight));
    EXPECT_TRUE(R.Vectorscope.empty() || R.Vectorscope.size() == 512u * 512u);
    QCoreApplication::processEvents();
    DrainMainThreadCalls();
  }
  EXPECT_TRUE(WaitUntil([&] { return S.Analyzer.Results().Generation > Start + 12; }));
}

TEST_F(MainFormWiring, ViewIsColourManagedAndTheProfileExports) {
  auto F = Open();
  TMainFormWiring& W = F->Wiring();
  TKromelSession& S = F->Session();
  TImageWithZoom& P = F->Preview();
  EXPECT_EQ(W.Colour.ProbeByte(), 21);
  EXPECT_EQ(W.Colour.GetImageColorSpace(), ipSRGB);
  ASSERT_NE(W.Colour.DisplayTransform16(), nullptr);
  // sRGB on the built-in sRGB monitor: the before pane is the high bytes.
  F->SetViewMode(TViewMode::Before);
  ASSERT_TRUE(WaitUntil([&] { return P.BeforePane().Size > 0; }));
  P.repaint();
  const TImage64& Vis = P.VisiblePart();
  TOwnedImage<TImage32> Plain;
  ASSERT_TRUE(Plain.Image.Alloc(Vis.Width, Vis.Height));
  Vis.CopyToImage32(Plain.Image);
  TOwnedImage<TImage32> Shown;
  ASSERT_TRUE(Shown.Image.Alloc(Vis.Width, Vis.Height));
  P.ToDisplay(Vis, Shown.Image);
  int32_t MaxDiff = 0;
  for (int32_t K = 0; K < Vis.Size; K += 97)
    for (int32_t Ch = 0; Ch < 3; ++Ch)
      MaxDiff = std::max(MaxDiff, std::abs(int32_t(Byte(Plain.Image.Pixels[K], Ch)) -
                                           int32_t(Byte(Shown.Image.Pixels[K], Ch))));
  EXPECT_LE(MaxDiff, 1);
  // A linear image profile: probe 94, and the view shows it lighter.
  ASSERT_TRUE(S.SetWorkingProfile(TWorkingProfile::sRGBLinear, true));
  EXPECT_EQ(W.Colour.ProbeByte(), 94);
  EXPECT_EQ(W.Colour.GetImageColorSpace(), ipLinear);
  P.ToDisplay(Vis, Shown.Image);
  int64_t Lighter = 0;
  for (int32_t K = 0; K < Vis.Size; K += 97)
    Lighter += int32_t(Shown.Image.Pixels[K].BGRA.G) - int32_t(Plain.Image.Pixels[K].BGRA.G);
  EXPECT_GT(Lighter, 0);
  // Proofing flags follow the menu ticks.
  W.Colour.SoftProofing = true;
  W.Colour.GamutWarning = true;
  W.Colour.BlackPointCompensation = true;
  EXPECT_EQ(W.Colour.ProofingFlags(), 0x2000u | 0x1000u | 0x4000u);
  W.Colour.SoftProofing = W.Colour.GamutWarning = false;
  // "Export image profile..." writes bytes that Argyll and Little CMS read.
  const std::string Icc = Dir.File("image.icc");
  ASSERT_TRUE(W.ExportImageProfile(Icc));
  ASSERT_TRUE(std::filesystem::exists(Icc));
  if (std::system("command -v iccdump >/dev/null 2>&1") == 0)
    EXPECT_EQ(std::system(("iccdump -v1 '" + Icc + "' >/dev/null 2>&1").c_str()), 0);
  if (std::system("command -v transicc >/dev/null 2>&1") == 0)
    EXPECT_EQ(std::system(("echo '0.5 0.5 0.5' | transicc -i '" + Icc + "' -o '*Lab' -n >/dev/null 2>&1").c_str()), 0);
}

// The preview, repainted, shows the cool second picture as reference.
bool ShowsTheCoolReference(TImageWithZoom& P) {
  P.repaint();
  if (P.ReferencePane().Size <= 0) return false;
  int64_t Blue = 0, Red = 0;
  for (int32_t K = 0; K < P.ReferencePane().Size; K += 31) {
    Blue += P.ReferencePane().Pixels[K].BGRA.B;
    Red += P.ReferencePane().Pixels[K].BGRA.R;
  }
  return Blue > Red;
}

// The window's menu item with Text (the first one).
QAction* MenuItem(QWidget& Window, const char* Text) {
  for (QAction* A : Window.findChildren<QAction*>())
    if (A->text() == QString::fromUtf8(Text)) return A;
  return nullptr;
}

// "Show Reference" and the mode items are one state: a comparison keeps
// the tick and shows the reference beside the grade while it is ticked.
TEST_F(MainFormWiring, CompareModesShowTheReferenceBesideTheGrade) {
  auto F = Open();
  TMainFormWiring& W = F->Wiring();
  TImageWithZoom& P = F->Preview();
  ASSERT_TRUE(W.LoadReference(Second));
  QAction* Tick = MenuItem(*F, "Show Reference");
  QAction* ResultItem = MenuItem(*F, "Result");
  QAction* ReferenceItem = MenuItem(*F, "Reference");
  QAction* SideBySide = MenuItem(*F, "Compare side by side");
  ASSERT_TRUE(Tick && ResultItem && ReferenceItem && SideBySide);
  Tick->trigger();
  EXPECT_TRUE(ReferenceItem->isChecked());
  SideBySide->trigger();
  EXPECT_TRUE(Tick->isChecked());
  EXPECT_TRUE(W.Reference.ShowReference);
  EXPECT_TRUE(P.Layout.Compare);
  EXPECT_EQ(P.Layout.ViewPort2.Zoom, &P.Layout.ReferenceZoom);
  EXPECT_EQ(P.Layout.ViewPort1.Zoom, &P.Layout.MainZoom);
  EXPECT_TRUE(ShowsTheCoolReference(P));
  testing::SaveScreenshot(*F, "main_window_wiring", "compare_with_reference");
  // Untick in a comparison: the before image comes back in the second pane.
  Tick->trigger();
  EXPECT_TRUE(SideBySide->isChecked());
  EXPECT_EQ(P.Layout.ViewPort2.Zoom, &P.Layout.BeforeZoom);
  // The Reference item ticks, the Result item unticks.
  ReferenceItem->trigger();
  EXPECT_TRUE(Tick->isChecked());
  EXPECT_EQ(F->ViewMode(), TViewMode::Reference);
  ResultItem->trigger();
  EXPECT_FALSE(Tick->isChecked());
  EXPECT_FALSE(W.Reference.ShowReference);
}

TEST_F(MainFormWiring, ReferenceLoadsShowsSnapshotsAndSwaps) {
  auto F = Open();
  TMainFormWiring& W = F->Wiring();
  TKromelSession& S = F->Session();
  TImageWithZoom& P = F->Preview();
  ASSERT_TRUE(W.LoadReference(Second));
  EXPECT_EQ(W.Reference.FileName, Second);
  EXPECT_FALSE(S.ReferenceImage.IsEmpty());
  W.SetTool(ToolChartGrid);
  W.ShowReference(true);
  EXPECT_EQ(W.Tools.Code(), 0);  // the chart tool gives way
  EXPECT_EQ(F->ViewMode(), TViewMode::Reference);
  // The shown reference is the cool picture.
  EXPECT_TRUE(ShowsTheCoolReference(P));
  testing::SaveScreenshot(*F, "main_window_wiring", "reference");
  // A missing file changes nothing.
  EXPECT_FALSE(W.LoadReference(Dir.File("missing.png")));
  EXPECT_EQ(W.Reference.FileName, Second);
  // Snapshot: photo.png -> photo(Processed).png.
  ASSERT_TRUE(W.SnapshotReference());
  EXPECT_EQ(W.Reference.FileName, Dir.File("photo(Processed).png"));
  // Swap twice restores images and names.
  const std::string WorkName = S.ImageFileName, RefName = W.Reference.FileName;
  const int32_t WorkW = S.Image.Width;
  ASSERT_TRUE(W.SwapReference());
  EXPECT_EQ(S.ImageFileName, RefName);
  ASSERT_TRUE(W.SwapReference());
  EXPECT_EQ(S.ImageFileName, WorkName);
  EXPECT_EQ(W.Reference.FileName, RefName);
  EXPECT_EQ(S.Image.Width, WorkW);
  EXPECT_TRUE(S.OriginalImageFileName.empty());
  W.ShowReference(false);
  EXPECT_EQ(F->ViewMode(), TViewMode::Result);

  // A file that cannot be decoded keeps name and pixels.
  const std::string Bad = Dir.File("broken.png");
  { std::FILE* Out = std::fopen(Bad.c_str(), "wb"); ASSERT_NE(Out, nullptr); std::fputs("not a picture", Out); std::fclose(Out); }
  const TPixel64 Kept = S.ReferenceImage.Pixels[0];
  EXPECT_FALSE(W.LoadReference(Bad));
  EXPECT_EQ(W.Reference.FileName, RefName);
  EXPECT_EQ(S.ReferenceImage.Pixels[0].R, Kept.R);
  DefaultHeadlessPrompt().Clear();

  // Converting to ProPhoto takes both images along; a new work image then
  // brings the reference back into its own (sRGB) profile.
  ASSERT_TRUE(W.LoadReference(Second));
  const int32_t K = 120 * S.ReferenceImage.Width + 450;  // a flat spot
  const TPixel64 Original = S.ReferenceImage.Pixels[K];
  ASSERT_TRUE(S.SetWorkingProfile(TWorkingProfile::ProPhotoRGB, false));
  ASSERT_EQ(W.Reference.ProfileData.size, S.ImageProfileData.size);
  EXPECT_NE(S.ReferenceImage.Pixels[K].B, Original.B);
  ASSERT_TRUE(F->LoadAnyFile(Second));
  EXPECT_EQ(W.Reference.ProfileData.size, S.ImageProfileData.size);
  EXPECT_NEAR(S.ReferenceImage.Pixels[K].R, Original.R, 700);
  EXPECT_NEAR(S.ReferenceImage.Pixels[K].G, Original.G, 700);
  EXPECT_NEAR(S.ReferenceImage.Pixels[K].B, Original.B, 700);
}

// The press modes on the curves, channel mixer, 2D curves and mask pages,
// with the mouse on the photograph: each changes the preset as it says
// and adds one undo step; the Tools bar shows the reference colour.
TEST_F(MainFormWiring, PageToolsWithTheMouseAndTheReferenceColourPlate) {
  auto Window = OpenOnDisc();
  auto& [F, W, P, S, Pr, At] = Window;
  ASSERT_GE(At.x(), 0);
  int32_t Steps = Pr.CurrentUndoList().Count();
  auto ExpectStep = [&](const char* Name) {
    EXPECT_EQ(Pr.CurrentUndoList().Count(), ++Steps) << Name;
    EXPECT_NE(Pr.UndoCaption.find(Name), std::string::npos) << Pr.UndoCaption;
  };

  // The reference colour starts as $A0C0E0 and its plate follows it.
  EXPECT_EQ(W.BrushColor(), 10535136u);
  ASSERT_NE(W.BrushPlate(), nullptr);
  EXPECT_EQ(uint32_t(W.BrushPlate()->Watch.Color1), 10535136u);
  EXPECT_EQ(W.BrushPlate()->toolTip().toStdString(), "Reference color used for replace color tools");
  auto* Bar = F->findChild<QToolBar*>("ToolsPanel");
  ASSERT_NE(Bar, nullptr);
  auto PlateShownColour = [&] {
    const QImage Shot = testing::GrabWidget(*Bar);
    const QPoint C = W.BrushPlate()->mapTo(Bar, W.BrushPlate()->rect().center());
    return uint32_t(Shot.pixel(C) & 0xFFFFFFu);  // 0xRRGGBB
  };
  EXPECT_EQ(PlateShownColour(), 0xE0C0A0u);
  testing::SaveScreenshotImage(testing::GrabWidget(*Bar), "main_window_wiring", "tools_bar_reference_plate");
  W.SetTool(ToolChartGrid);  // a tool that moves no dots
  Click(P, At, Qt::AltModifier);
  EXPECT_NE(W.BrushColor(), 10535136u);
  EXPECT_EQ(uint32_t(W.BrushPlate()->Watch.Color1), W.BrushColor());
  EXPECT_EQ(PlateShownColour(), ((W.BrushColor() & 255u) << 16) | (W.BrushColor() & 0xFF00u) | (W.BrushColor() >> 16));
  testing::SaveScreenshotImage(testing::GrabWidget(*Bar), "main_window_wiring", "tools_bar_reference_plate_picked");
  EXPECT_EQ(Pr.CurrentUndoList().Count(), Steps);
  W.SetBrushColor(0xD09030u);  // a blue target, far from the disc

  // Curves page, Exact: a drag moves the red, green and blue dots to the
  // pointer's colour with the target's outputs; one step at the release.
  F->SelectPage(TCurvesPage::Id);
  W.SetCurvesTatType(1);
  EXPECT_EQ(W.PreviewCursor(), 19);
  const TRGBCurvesAdjustments& C = *S.Preset().RGBCurves;
  const int32_t RedDots = C.Red->Curve.NumDots;
  SendMouse(P, QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(W.PreviewCursor(), 19);  // towards the reference colour: not the same-colour cursor
  for (int I = 1; I <= 4; ++I)
    SendMouse(P, QEvent::MouseMove, At + QPoint(10 * I, 2 * I), Qt::NoButton, Qt::LeftButton);
  SendMouse(P, QEvent::MouseButtonRelease, At + QPoint(40, 8), Qt::LeftButton, Qt::NoButton);
  ExpectStep("Change RGB curves Exact");
  EXPECT_EQ(C.Red->Curve.NumDots, RedDots + 1);
  const TEnvelopeDots& Red = C.Red->Curve;
  EXPECT_EQ(Red.Dot(Red.SelectedDot).Y, int32_t(std::nearbyint(0x30 / 255.0f * 32768.0f)));
  EXPECT_GT(Red.Dot(Red.SelectedDot).X, 16384 * 3 / 4);  // the disc is bright red
  EXPECT_EQ(C.RGBEnabled->Value, 1);
  EXPECT_TRUE(F->PageSwitch(TCurvesPage::Id));
  // Grey: one click levels the three outputs.
  W.SetCurvesTatType(0);
  Click(P, At);
  ExpectStep("Change RGB curves Grey");
  EXPECT_EQ(C.Red->Curve.Dot(C.Red->Curve.SelectedDot).Y, C.Blue->Curve.Dot(C.Blue->Curve.SelectedDot).Y);
  W.SetCurvesTatType(-1);

  // Channel mixer page: the four-dot tool shuffles, pull steps the hue;
  // the picked colour keeps its place.
  F->SelectPage(TChannelMixerPage::Id);
  TChannelMixerParams M0, M1, M2;
  S.Preset().ChannelMixer->GetMatrix(M0);
  W.SetTool(ToolMoveFour);
  Click(P, At);
  ExpectStep("Channel mixer hue rotate");
  S.Preset().ChannelMixer->GetMatrix(M1);
  EXPECT_NE(M1.Matrix[1], M0.Matrix[1]);
  W.Tools.MixerRules[1] = 3;  // green row: green up
  W.SetTool(ToolPullIn);
  Click(P, At);
  ExpectStep("Channel mixer hue rotate");
  S.Preset().ChannelMixer->GetMatrix(M2);
  EXPECT_NEAR(M2.Matrix[4] - M1.Matrix[4], -0.01, 2e-3);
  EXPECT_TRUE(F->PageSwitch(TChannelMixerPage::Id));
  W.Tools.MixerRules[1] = 0;

  // 2D curves page: pull-in moves the R/B grid's dots along X only, in
  // the grid's own frame (the page shows it turned by 45 degrees).
  F->SelectPage(TCurves2DPage::Id);
  EXPECT_EQ(W.PreviewCursor(), 12);  // the page change refreshed the cursor
  std::vector<TDotPoint> Before;
  for (const auto& Col : S.Preset().Curves2D->RB->Grid.Dots) Before.insert(Before.end(), Col.begin(), Col.end());
  Click(P, At);
  ExpectStep("Pull in 2D curves");
  int32_t MovedX = 0, MovedY = 0;
  size_t K = 0;
  for (const auto& Col : S.Preset().Curves2D->RB->Grid.Dots)
    for (const TDotPoint& D : Col) {
      const bool Turned = S.Preset().Curves2D->RB->Grid.Rotated;
      MovedX += Turned ? std::abs((D.X - D.Y) - (Before[K].X - Before[K].Y)) > 2 : D.X != Before[K].X;
      MovedY += Turned ? std::abs((D.X + D.Y) - (Before[K].X + Before[K].Y)) > 2 : D.Y != Before[K].Y;
      ++K;
    }
  EXPECT_GT(MovedX, 0);
  EXPECT_EQ(MovedY, 0);
  EXPECT_EQ(S.Preset().Curves2D->Enabled->Value, 1);
  W.SetTool(ToolPushOut);
  Click(P, At);
  ExpectStep("Push out 2D curves");

  // Mask page, 3D HSL: a drag paints the mask LUT, one step at the release.
  F->SelectPage(TMaskPage::Id);
  testing::EditPreset(Pr, [](TKromelPreset& Kp) { Kp.MaskUnit()->MaskType->SetValue(22); });
  Steps = Pr.CurrentUndoList().Count();
  W.SetTool(ToolMovePoint);
  const T3DLut& Mask = *S.Preset().MaskUnit()->MaskLUT;
  auto Painted = [&] {
    int64_t N = 0;
    for (int32_t I = 0; I < Mask.Count; ++I) N += Mask.R[I] == 1.0f;
    return N;
  };
  const int64_t Was = Painted();
  Drag(P, At, At + QPoint(0, 200));
  ExpectStep("Change 3D Mask");
  EXPECT_GT(Painted(), Was + 8);
  EXPECT_TRUE(F->PageSwitch(TMaskPage::Id));

  // The A/B page with no tool and no replace type: a message, no step.
  F->SelectPage(TABGridPage::Id);
  W.SetTool(-1);
  DefaultHeadlessSink().Clear();
  Click(P, At);
  ASSERT_FALSE(DefaultHeadlessSink().Messages().empty());
  EXPECT_EQ(DefaultHeadlessSink().Messages().back(), "No tool selected");
  EXPECT_EQ(Pr.CurrentUndoList().Count(), Steps);
  DefaultHeadlessSink().Clear();
  F->SelectPage(TMaskPage::Id);
  EXPECT_TRUE(WaitUntil([&] { return P.Layout.ResultReady; }));
  P.repaint();
  testing::SaveScreenshot(*F, "main_window_wiring", "page_tools");
}

}  // namespace
}  // namespace kromel
