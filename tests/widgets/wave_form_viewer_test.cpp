// The waveform viewer and the equaliser plot as widgets: what they draw
// (grid lines, shaped columns, selection, markers, the back picture), the
// wheel and mouse reaching their models, and pictures of them.
#include "widgets/wave_form_viewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>
#include <cmath>

#include "support/qt_test_support.h"
#include "widgets/eq_frequency_plot.h"

namespace kromel {
namespace {

// Every test builds real widgets, so the Qt application must exist before any of them is made.
class WaveViewerWidget : public ::testing::Test {
protected:
  void SetUp() override { testing::EnsureQtApplication(); }
};

// A curve of N frames: a sine whose amplitude grows from 0 to 0.8, or
// zeros.
struct TCurve {
  explicit TCurve(int32_t N, bool Sine = true) {
    InitSampleRecord(W);
    W.Alloc(false, N);
    W.Mono.Clear();
    if (Sine)
      for (int32_t I = 0; I < N; ++I) W.Mono.Data[I] = 0.8f * float(std::sin(I * 0.07)) * float(I) / float(N);
  }
  // The wave is disposed here, and copying is deleted so that no two curves dispose the same wave.
  ~TCurve() { W.Dispose(); }
  TCurve(const TCurve&) = delete;
  TCurve& operator=(const TCurve&) = delete;
  TWave W;
};

// Alpha is masked off, so expected colours are written as plain 0xRRGGBB values.
TColor At(const TImage32& B, int32_t X, int32_t Y) { return BGRAToColor(B.GetPixel(X, Y)) & 0xFFFFFF; }

// The wheel turns at the widget's centre with an angle delta only; 120 is one notch, and its sign
// picks the direction.
void WheelOn(QWidget& W, int Delta, Qt::KeyboardModifiers Mods) {
  const QPointF P(W.width() / 2.0, W.height() / 2.0);
  QWheelEvent E(P, W.mapToGlobal(P), QPoint(), QPoint(0, Delta), Qt::NoButton, Mods, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&W, &E);
}

TEST_F(WaveViewerWidget, WithoutASoundBlackAndThreeGridLines) {
  TWaveFormViewer V;
  V.resize(734, 502);
  V.PaintToBuffer();
  const TImage32& B = V.Buffer();
  ASSERT_EQ(B.Width, 734);
  for (int32_t Y = 0; Y < 502; ++Y) {
    // 502 rows put the middle line at 251, and the other two lie 200 rows above and below it, at
    // 51 and 451.
    const TColor Want = Y == 251 ? 0x505050 : (Y == 51 || Y == 451) ? 0x404040 : 0;
    for (int32_t X : {0, 367, 733}) ASSERT_EQ(At(B, X, Y), Want) << X << "," << Y;
  }
}

TEST_F(WaveViewerWidget, ColumnsDrawnShapedOrAsTheyAre) {
  TCurve C(256, false);
  C.W.Mono.Data[100] = 0.5f;
  for (bool Shaped : {true, false}) {
    TWaveFormViewer V;
    V.View().ShapeColumns = Shaped;
    V.resize(256, 502);
    V.SetWave(&C.W);
    V.PaintToBuffer();
    const TImage32& B = V.Buffer();
    // The topmost pixel in the waveform's colour.
    int32_t Top = -1;
    // The break only ends the row scan; the Top < 0 test in the outer loop ends the search at the
    // first row that has the colour.
    for (int32_t Y = 0; Y < 502 && Top < 0; ++Y)
      for (int32_t X = 0; X < 256; ++X)
        if (At(B, X, Y) == V.Color()) {
          Top = Y;
          break;
        }
    // A 0.5 sample reaches 0.5 of the half height plain, or about 0.7868 shaped: 250 x 0.7868
    // rounds to 197, so Top is 54 shaped and 251 - 125 = 126 plain.
    const double Height = Shaped ? 0.7868 : 0.5;  // atan(1.5) / atan(3)
    EXPECT_EQ(Top, 251 - int32_t(std::nearbyint(250 * Height))) << Shaped;
  }
}

TEST_F(WaveViewerWidget, SelectionMarkersAndCursor) {
  TCurve C(1000);
  TWaveMarkersList Markers;
  Markers.Add(200, -1, TMarkerKind::mkGeneric, 0, 0, "Hit");
  Markers.Add(300, -1, TMarkerKind::mkRedGridMarker, 0, 0, {});
  Markers.Add(400, -1, TMarkerKind::mkLoopStart, 0, 0, {});  // loop markers hidden
  Markers.Add(500, -1, TMarkerKind::mkSampleStart, 0, 0, {});
  Markers.Add(600, -1, TMarkerKind::mkAutoBeatMarkerDisabled, 0, 0, {});
  TWaveFormViewer V;
  V.resize(1000, 200);
  V.SetMarkerList(&Markers);
  V.SetWave(&C.W);
  V.View().SelStart = 700;
  V.View().SelEnd = 900;
  V.View().ShowMarkers = true;
  V.SetPlayCursor(100);
  V.PaintToBuffer();
  const TImage32& B = V.Buffer();
  // pixel = round(frame x 999 / 1000)
  EXPECT_EQ(At(B, 800, 5), 0x502000);   // the selection
  EXPECT_EQ(At(B, 650, 5), 0);
  EXPECT_EQ(At(B, 100, 30), 0x0000FF);   // the play cursor, xor on black
  EXPECT_EQ(At(B, 200, 30), 0x00FFFF);
  EXPECT_EQ(At(B, 300, 30), 0x7050B0);
  EXPECT_EQ(At(B, 400, 30), 0);
  EXPECT_EQ(At(B, 500, 30), 0xFFB040);
  // The sample start's flag sits a few pixels right of its line on the bottom row; the loop
  // start's flag appears on the top row instead.
  EXPECT_EQ(At(B, 503, 199), 0xFFB040);  // the sample start's flag
  EXPECT_EQ(At(B, 599, 30), 0);
  // Over the grid line the xor shows both.
  EXPECT_EQ(At(B, 300, 100), 0x7050B0 ^ 0x505050);
  testing::SaveScreenshot(V, "wave", "viewer_selection_markers");
  // Loop markers shown on request, with their flag at the top.
  V.View().ShowLoopMarkers = true;
  V.PaintToBuffer();
  EXPECT_EQ(At(V.Buffer(), 400, 30), 0x90FF90);
  EXPECT_EQ(At(V.Buffer(), 403, 0), 0x90FF90);
}

TEST_F(WaveViewerWidget, WheelZoomsWithCtrlAndScrollsWithout) {
  TCurve C(10000);
  TWaveFormViewer V;
  V.resize(734, 300);
  V.SetWave(&C.W);
  int Scrolls = 0;
  V.View().OnScroll = [&] { ++Scrolls; };
  V.View().ViewStart = 1000;
  V.View().ViewEnd = 4000;
  // A zoom notch turns the 3000 frames from 1000 to 4000 into 2000 frames about the same centre,
  // 2500; the scroll notch then moves that span 240 frames on, keeping its length, and each of the
  // two calls OnScroll.
  WheelOn(V, 120, Qt::ControlModifier);
  EXPECT_EQ(V.View().ViewStart, 1500);
  EXPECT_EQ(V.View().ViewEnd, 3500);
  WheelOn(V, -120, Qt::NoModifier);
  EXPECT_EQ(V.View().ViewStart, 1740);
  EXPECT_EQ(V.View().ViewEnd, 3740);
  EXPECT_EQ(Scrolls, 2);
  // A new width rebuilds the columns (a hidden widget learns it painting).
  V.resize(300, 300);
  V.PaintToBuffer();
  EXPECT_EQ(V.View().MinColumns.Count, 300);
}

TEST_F(WaveViewerWidget, MouseAddsAndDeletesMarkers) {
  TCurve C(1000);
  TWaveMarkersList Markers;
  TWaveFormViewer V;
  V.resize(1000, 100);
  V.SetMarkerList(&Markers);
  V.SetWave(&C.W);
  V.View().ShowMarkers = true;
  int Changes = 0, Presses = 0;
  V.View().OnMarkersChange = [&] { ++Changes; };
  V.OnMouseDown = [&](QWidget*, TMouseButton, TShiftState, int32_t, int32_t) { ++Presses; };
  // A left press, move and release leaves one marker at the release pixel, and the press never
  // reaches OnMouseDown.
  testing::SendMouse(V, QEvent::MouseButtonPress, QPoint(300, 50), Qt::LeftButton, Qt::LeftButton);
  testing::SendMouse(V, QEvent::MouseMove, QPoint(320, 50), Qt::NoButton, Qt::LeftButton);
  testing::SendMouse(V, QEvent::MouseButtonRelease, QPoint(330, 50), Qt::LeftButton, Qt::NoButton);
  ASSERT_EQ(Markers.Count(), 1);
  EXPECT_EQ(Markers.GetMarker(0)->Time, V.View().PixelToFrame(330));
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Presses, 0);  // a press that takes a marker is the viewer's own
  // A right click one pixel from the marker deletes it, and this press does reach OnMouseDown.
  testing::SendMouse(V, QEvent::MouseButtonPress, QPoint(331, 50), Qt::RightButton, Qt::RightButton);
  testing::SendMouse(V, QEvent::MouseButtonRelease, QPoint(331, 50), Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(Markers.Count(), 0);
  EXPECT_EQ(Presses, 1);
}

TEST_F(WaveViewerWidget, TinyViewersPaint) {
  TCurve C(50);
  // Widths of one to three pixels take painting, a zoom and a scroll, and the buffer still matches
  // the width.
  for (int32_t W : {1, 2, 3}) {
    TWaveFormViewer V;
    V.resize(W, W);
    V.SetWave(&C.W);
    V.View().ShowMarkers = true;
    V.View().SelEnd = 40;
    V.PaintToBuffer();
    WheelOn(V, 120, Qt::ControlModifier);
    WheelOn(V, -120, Qt::NoModifier);
    EXPECT_EQ(V.Buffer().Width, W);
  }
}

TEST_F(WaveViewerWidget, EQPlotShowsItsBackPictureAndEditsBands) {
  TEQFrequencyPlotWidget P;
  P.resize(200, 100);
  P.PaintToBuffer();
  // Without a back picture the plot's middle is black; once set, the picture shows in both
  // corners.
  EXPECT_EQ(At(P.Buffer(), 100, 50), 0);
  TImage32 Back;
  ASSERT_TRUE(Back.Alloc(200, 100));
  Back.Fill(0x203040);
  P.SetBackBitmap(Back);
  P.PaintToBuffer();
  EXPECT_EQ(At(P.Buffer(), 0, 0), 0x203040);
  EXPECT_EQ(At(P.Buffer(), 199, 99), 0x203040);
  EXPECT_EQ(P.Plot().PlotWidth, 198);
  TEQFrequencyPlotControl& M = P.Plot();
  M.EQBands[0].Frequency = 1000;
  // At0 is band 0's point at 1000 Hz and 0 gain, so the right press, the wheel notch and the left
  // drag below all land on that band.
  const QPoint At0(M.FreqToX(1000), M.GainToY(0));
  testing::SendMouse(P, QEvent::MouseButtonPress, At0, Qt::RightButton, Qt::RightButton);
  EXPECT_EQ(M.EQBands[0].Poles, 1);
  testing::SendMouse(P, QEvent::MouseButtonRelease, At0, Qt::RightButton, Qt::NoButton);
  QWheelEvent E(At0, P.mapToGlobal(At0), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(&P, &E);
  EXPECT_FLOAT_EQ(M.EQBands[0].Width, 0.012f);
  testing::SendMouse(P, QEvent::MouseButtonPress, At0, Qt::LeftButton, Qt::LeftButton);
  // Dragging from the zero-gain row to y -30 above the widget sets the band's gain to 18, and the
  // release ends the drag.
  testing::SendMouse(P, QEvent::MouseMove, QPoint(At0.x(), -30), Qt::NoButton, Qt::LeftButton);
  testing::SendMouse(P, QEvent::MouseButtonRelease, QPoint(At0.x(), -30), Qt::LeftButton, Qt::NoButton);
  EXPECT_FLOAT_EQ(M.EQBands[0].Gain, 18);
  EXPECT_FALSE(M.Dragging);
}

}  // namespace
}  // namespace kromel
