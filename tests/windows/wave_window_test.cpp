// The waveform window: its form, the frequency and note under the mouse,
// the detune bar and its note grid, closing, and pictures of it.
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>

#include "audio/note_table.h"
#include "audio/wave_markers.h"
#include "audio/wave_record.h"
#include "widgets/wave_form_viewer.h"
#include "window_test_support.h"
#include "windows/wave_window.h"

namespace kromel::windows_test {
namespace {

// A 256-point distribution curve as the colour match plots hand it over:
// the record shares the curve's memory.
struct TDistribution {
  // Two Gaussian bumps: height 0.6 centred on index 90 with width 18, and height 0.3 centred on
  // 190 with width 30.
  TDistribution() {
    Curve.Alloc(256);
    for (int32_t I = 0; I < 256; ++I)
      Curve.Data[I] = float(0.6 * std::exp(-std::pow((I - 90) / 18.0, 2)) + 0.3 * std::exp(-std::pow((I - 190) / 30.0, 2)));
    Curve.SampleRate = 44100;
    InitSampleRecord(Wave);
    Wave.Mono = Curve;
  }
  // Only Curve is disposed, because the wave shares its memory.
  ~TDistribution() { Curve.Dispose(); }
  TSample32 Curve;
  TWave Wave;
};

// Mouse moves without buttons at a fixed height, so only X chooses the point under the mouse.
void MoveOver(TWaveWindowForm& W, int X) {
  testing::SendMouse(*W.WaveFormViewer1, QEvent::MouseMove, QPoint(X, 200), Qt::NoButton, Qt::NoButton);
}

std::string Text(const QLabel* L) { return L->text().toStdString(); }

using WaveWindow = WindowTest;

TEST_F(WaveWindow, FormAndFrequencyUnderTheMouse) {
  TDistribution D;
  TWaveWindowForm W(Root);
  EXPECT_EQ(W.windowTitle(), "Wave");
  W.WaveFormViewer1->SetWave(&D.Wave);
  W.show();
  EXPECT_EQ(W.width(), 734);
  EXPECT_EQ(W.height(), 543);
  EXPECT_EQ(W.WaveFormViewer1->width(), 734);
  EXPECT_EQ(W.WaveFormViewer1->height(), 502);
  EXPECT_EQ(W.WaveFormViewer1->View().ViewEnd, 255);
  EXPECT_EQ(W.Button1->text(), "Close");
  EXPECT_EQ(W.TuneScrollBar->minimum(), -100);
  EXPECT_EQ(W.TuneScrollBar->maximum(), 100);
  EXPECT_EQ(W.TuneScrollBar->value(), 0);
  EXPECT_EQ(Text(W.DetuneLabel), "Detune");
  // Empty until the mouse moves.
  EXPECT_EQ(Text(W.FreqLabel), "");
  EXPECT_EQ(Text(W.NoteLabel), "");
  // The scale is logarithmic from 40 up towards 22050 Hz: at X 368 the formula below with 128/256
  // gives 40·(22050/40)^0.5 ≈ 939.
  for (auto [X, Want] : {std::pair{0, "Freq: 40"}, std::pair{368, "Freq: 939"}, std::pair{733, "Freq: 21513"}}) {
    MoveOver(W, X);
    EXPECT_EQ(Text(W.FreqLabel), Want) << X;
  }
  // The note names the frequency; +100 cents names the next note up.
  MoveOver(W, 368);
  const float F = std::exp2(-std::log2(40.0f / 22050.0f) * 128.0f / 256.0f) * 40.0f;
  EXPECT_EQ(Text(W.NoteLabel), NoteNameAndCents(F));
  // +100 cents multiplies the frequency by 2^(1/12), one semitone, so the note number goes up by
  // exactly one.
  W.TuneScrollBar->setValue(100);
  MoveOver(W, 368);
  EXPECT_EQ(Text(W.NoteLabel), NoteNameAndCents(F * std::exp2(1.0f / 12.0f)));
  EXPECT_EQ(FrequencyToNote(F * std::exp2(1.0f / 12.0f)), FrequencyToNote(F) + 1);
  EXPECT_EQ(Text(W.DetuneLabel), "Detune: 100");
  W.TuneScrollBar->setValue(W.TuneScrollBar->minimum());
  EXPECT_EQ(Text(W.DetuneLabel), "Detune: -100");
  W.TuneScrollBar->setValue(0);
  MoveOver(W, 300);
  testing::SaveScreenshot(W, "wave", "window_curve");
}

TEST_F(WaveWindow, SoundsWithoutFramesOrWithoutAWave) {
  TWaveWindowForm W(Root);
  W.show();
  MoveOver(W, 100);  // no wave: nothing
  EXPECT_EQ(Text(W.FreqLabel), "");
  // A wave record with no frames gives no frequency or note, just as no wave does.
  TWave Empty;
  InitSampleRecord(Empty);
  W.WaveFormViewer1->SetWave(&Empty);
  MoveOver(W, 100);
  EXPECT_EQ(Text(W.FreqLabel), "");
  EXPECT_EQ(Text(W.NoteLabel), "");
  TWaveMarkersList Markers;
  W.WaveFormViewer1->SetMarkerList(&Markers);
  // Changing the detune builds the note grid even without a wave; marker 40 then sits at frame 0.
  W.TuneScrollBar->setValue(-30);
  EXPECT_EQ(Markers.Count(), 89);
  EXPECT_EQ(Markers.GetMarker(40)->Time, 0);
}

TEST_F(WaveWindow, NoteGridFollowsTheDetune) {
  TDistribution D;
  TWaveMarkersList Markers;
  TWaveWindowForm W(Root);
  W.WaveFormViewer1->SetMarkerList(&Markers);
  W.WaveFormViewer1->SetWave(&D.Wave);
  W.WaveFormViewer1->View().ShowMarkers = true;
  W.show();
  // Setting 1 and then 0 makes the value actually change, so the grid is built at zero detune.
  // Setting 0 alone would be no change.
  W.TuneScrollBar->setValue(1);
  W.TuneScrollBar->setValue(0);
  ASSERT_EQ(Markers.Count(), 89);
  // Frame 13 gives 40·551.25^(13/256) ≈ 55 Hz.
  EXPECT_EQ(Markers.GetMarker(0)->Time, 13);  // 55 Hz
  int32_t Red = 0;
  for (int32_t I = 0; I < 89; ++I) {
    const TMarkerKind K = Markers.GetMarker(I)->Kind;
    // Red markers fall at index 3 and every twelfth index after it: 3, 15, …, 87, eight in all
    // within 89.
    EXPECT_EQ(K, I % 12 == 3 ? TMarkerKind::mkRedGridMarker : TMarkerKind::mkGridMarker) << I;
    Red += K == TMarkerKind::mkRedGridMarker;
  }
  EXPECT_EQ(Red, 8);
  // The note grid is drawn in the viewer.
  W.WaveFormViewer1->PaintToBuffer();
  const int32_t X = W.WaveFormViewer1->View().FrameToPixel(Markers.GetMarker(3)->Time);
  // The pixel at the marker's column near the top must carry the grid colour; masking off the
  // alpha byte leaves only the RGB part.
  EXPECT_EQ(BGRAToColor(W.WaveFormViewer1->Buffer().GetPixel(X, 10)) & 0xFFFFFF, 0x7050B0u);
  MoveOver(W, X);
  testing::SaveScreenshot(W, "wave", "window_markers");
  // Detuned up, the markers move to lower frames.
  const int32_t Before = Markers.GetMarker(60)->Time;
  W.TuneScrollBar->setValue(100);
  EXPECT_LT(Markers.GetMarker(60)->Time, Before);
}

TEST_F(WaveWindow, OneCallShowsAndCloseGivesOK) {
  TDistribution D;
  std::string Title;
  testing::WhenShown<TWaveWindowForm>([&](TWaveWindowForm& W) {
    Title = W.windowTitle().toStdString();
    // Button1 closes the window with Accepted, which ShowWaveWindow returns.
    W.Button1->click();
  });
  EXPECT_EQ(ShowWaveWindow(Root, nullptr, "Wave", D.Wave), QDialog::Accepted);
  EXPECT_EQ(Title, "Wave");
  // With a marker list the markers are shown and the mouse edits them.
  TWaveMarkersList Markers;
  bool Shown = false;
  testing::WhenShown<TWaveWindowForm>([&](TWaveWindowForm& W) {
    Shown = W.WaveFormViewer1->View().ShowMarkers && W.WaveFormViewer1->MarkerList() == &Markers;
    // A click in the viewer adds one generic marker to the list.
    testing::Click(*W.WaveFormViewer1, QPoint(400, 200));
    W.reject();
  });
  EXPECT_EQ(ShowWaveWindow(Root, nullptr, "Wave", D.Wave, &Markers), QDialog::Rejected);
  EXPECT_TRUE(Shown);
  // The marker added by the click stays in the list even though the window was rejected.
  ASSERT_EQ(Markers.Count(), 1);
  EXPECT_EQ(Markers.GetMarker(0)->Kind, TMarkerKind::mkGeneric);
}

}  // namespace
}  // namespace kromel::windows_test
