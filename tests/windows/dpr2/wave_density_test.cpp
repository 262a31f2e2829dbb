// The waveform window and viewer on a screen of device pixel ratio 2 (this
// program runs with QT_SCALE_FACTOR=2, its CTest environment).
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <cmath>

#include "audio/wave_markers.h"
#include "audio/wave_record.h"
#include "widgets/wave_form_viewer.h"
#include "window_test_support.h"
#include "windows/wave_window.h"

namespace kromel::windows_test {
namespace {

using WaveDensity = WindowTest;

// Three parts: a window showing a curve, checked pixel by pixel in its buffer; a window showing
// markers; and a bare viewer with a selection, markers and a play cursor.
TEST_F(WaveDensity, WindowAndViewerAt2x) {
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
  TSample32 Curve;
  ASSERT_TRUE(Curve.Alloc(256));
  // The curve has two bumps: height 0.6 at sample 90 (width 18) and height 0.3 at sample 190
  // (width 30).
  for (int32_t I = 0; I < 256; ++I)
    Curve.Data[I] = float(0.6 * std::exp(-std::pow((I - 90) / 18.0, 2)) + 0.3 * std::exp(-std::pow((I - 190) / 30.0, 2)));
  TWave Wave;
  InitSampleRecord(Wave);
  Wave.Mono = Curve;
  {
    TWaveWindowForm W(Root);
    W.WaveFormViewer1->SetWave(&Wave);
    W.show();
    // The mouse is moved over the viewer before it paints, so the buffer is painted with the
    // pointer at that spot.
    testing::SendMouse(*W.WaveFormViewer1, QEvent::MouseMove, QPoint(300, 200), Qt::NoButton, Qt::NoButton);
    W.WaveFormViewer1->PaintToBuffer();
    // Painted at the screen's density: two buffer pixels a logical pixel,
    // the upper level line (logical row 51) two rows thick.
    const TImage32& B = W.WaveFormViewer1->Buffer();
    // The viewer is 734 logical pixels wide, so its buffer is 1468 pixels wide.
    EXPECT_EQ(B.Width, 734 * 2);
    // Logical row 51 covers buffer rows 102 and 103, which are grey 0x404040; rows 101 and 104 on
    // either side stay black.
    EXPECT_EQ(BGRAToColor(B.GetPixel(10, 101)) & 0xFFFFFF, 0u);
    EXPECT_EQ(BGRAToColor(B.GetPixel(10, 102)) & 0xFFFFFF, 0x404040u);
    EXPECT_EQ(BGRAToColor(B.GetPixel(10, 103)) & 0xFFFFFF, 0x404040u);
    EXPECT_EQ(BGRAToColor(B.GetPixel(10, 104)) & 0xFFFFFF, 0u);
    testing::SaveScreenshot(W, "wave", "window_curve_2x");
  }
  {
    TWaveMarkersList Markers;
    TWaveWindowForm W(Root);
    W.WaveFormViewer1->SetMarkerList(&Markers);
    W.WaveFormViewer1->SetWave(&Wave);
    W.WaveFormViewer1->View().ShowMarkers = true;
    W.show();
    W.TuneScrollBar->setValue(-20);
    testing::SendMouse(*W.WaveFormViewer1, QEvent::MouseMove, QPoint(420, 200), Qt::NoButton, Qt::NoButton);
    testing::SaveScreenshot(W, "wave", "window_markers_2x");
  }
  {
    // The sine's amplitude grows with the index, from 0 at sample 0 to about 0.8 at sample 999.
    TSample32 Sound;
    ASSERT_TRUE(Sound.Alloc(1000));
    for (int32_t I = 0; I < 1000; ++I) Sound.Data[I] = 0.8f * float(std::sin(I * 0.07)) * float(I) / 1000.0f;
    TWave W2;
    InitSampleRecord(W2);
    W2.Mono = Sound;
    TWaveMarkersList Markers;
    // The two markers (200, 500), the selection (600 to 850) and the play cursor (100) lie at
    // separate places inside the 1000 samples.
    Markers.Add(200, -1, TMarkerKind::mkGeneric, 0, 0, "Hit");
    Markers.Add(500, -1, TMarkerKind::mkSampleStart, 0, 0, {});
    TWaveFormViewer V;
    V.resize(600, 200);
    V.SetMarkerList(&Markers);
    V.SetWave(&W2);
    V.View().SelStart = 600;
    V.View().SelEnd = 850;
    V.View().ShowMarkers = true;
    V.SetPlayCursor(100);
    testing::SaveScreenshot(V, "wave", "viewer_selection_markers_2x");
    Sound.Dispose();
  }
  // The curve's samples are freed only after every window that showed them has gone out of scope.
  Curve.Dispose();
}

}  // namespace
}  // namespace kromel::windows_test
