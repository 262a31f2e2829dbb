// The waveform viewer's model: pixel <-> frame mapping, zoom and wheel
// scroll with their clamps, the shaped columns, the marker editing, the
// peak profile, the waveform window's frequency axis and its note grid,
// and the peaks of a sound written by sox.
#include "controls/wave_viewer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/note_table.h"
#include "controls/wave_frequency_axis.h"
#include "platform/message_sink.h"
#include "support/temp_dir.h"
#include "support/test_support.h"

namespace kromel {
namespace {

// A mono sound of N frames owned by the test.
struct TOwnedWave {
  explicit TOwnedWave(int32_t N, bool Stereo = false) {
    InitSampleRecord(W);
    if (N > 0) W.Alloc(Stereo, N);
    if (N > 0 && !Stereo) W.Mono.Clear();
    if (N > 0 && Stereo) {
      W.Stereo.Left.Clear();
      W.Stereo.Right.Clear();
    }
  }
  ~TOwnedWave() { W.Dispose(); }
  TOwnedWave(const TOwnedWave&) = delete;
  TOwnedWave& operator=(const TOwnedWave&) = delete;
  TWave W;
};

// A view over Wave, Width pixels wide and 502 high, showing it whole.
void Show(TWaveFormView& V, TWave& Wave, int32_t Width) {
  V.Wave = &Wave;
  V.SetSize(Width, 502);
  V.ViewStart = 0;
  V.ViewEnd = -1;
  V.Rebuild();
}

class WaveViewer : public ::testing::Test {
protected:
  void SetUp() override {
    DefaultHeadlessSink().Clear();
    DefaultHeadlessSink().EchoToStderr = false;
  }
  void TearDown() override { DefaultHeadlessSink().EchoToStderr = true; }
  static std::vector<std::string> Messages() { return DefaultHeadlessSink().Messages(); }
};

TEST_F(WaveViewer, PixelsMapToFramesBothWays) {
  TOwnedWave Curve(256);
  TWaveFormView V;
  Show(V, Curve.W, 734);
  EXPECT_EQ(V.ViewStart, 0);
  EXPECT_EQ(V.ViewEnd, 255);
  EXPECT_EQ(V.MinColumns.Count, 734);
  EXPECT_EQ(V.PixelToFrame(0), 0);
  EXPECT_EQ(V.PixelToFrame(368), 128);
  EXPECT_EQ(V.PixelToFrame(733), 255);
  EXPECT_EQ(V.PixelToFrame(-50), 0);      // at least 0
  EXPECT_EQ(V.PixelToFrame(5000), 255);   // at most the last frame
  EXPECT_EQ(V.FrameToPixel(0), 0);
  EXPECT_EQ(V.FrameToPixel(255), 730);    // round(255 x 733 / 256)
  // One or two pixels wide: no division by zero, the view's start.
  for (int32_t W : {1, 2}) {
    V.SetSize(W, 10);
    V.Rebuild();
    V.ViewStart = 17;
    EXPECT_EQ(V.PixelToFrame(0), 17) << W;
    EXPECT_EQ(V.PixelToFrame(1), W == 1 ? 17 : 255) << W;
    EXPECT_EQ(V.FrameToPixel(200), W == 1 ? 0 : 1) << W;
  }
  // No sound: FrameToPixel is 0, PixelToFrame 0.
  TWaveFormView Empty;
  Empty.SetSize(100, 50);
  EXPECT_EQ(Empty.FrameToPixel(10), 0);
  EXPECT_EQ(Empty.PixelToFrame(99), 0);
}

TEST_F(WaveViewer, LongSoundsMapWithoutOverflow) {
  // 10^8 frames at 2000 pixels: (ViewEnd - ViewStart) x 1999 needs 64 bits.
  TWave Long;
  InitSampleRecord(Long);
  ASSERT_TRUE(Long.Mono.Alloc(100000000));  // never read: no rebuild
  TWaveFormView V;
  V.Wave = &Long;
  V.SetSize(2000, 300);
  V.ViewStart = 0;
  V.ViewEnd = 100000000 - 1;
  EXPECT_EQ(V.PixelToFrame(1999), 100000000 - 1);
  EXPECT_EQ(V.PixelToFrame(1000), 50025012);  // int64_t(99999999) * 1000 / 1999
  EXPECT_EQ(V.FrameToPixel(100000000 - 1), 1999);
  // One notch scrolls by int64_t(ViewEnd - ViewStart) * 120 / 1000 without
  // overflow; the range then stops at the end.
  V.ViewStart = 10000000;
  V.ViewEnd = 20000000;
  V.UpdateLock = 1;  // no rebuild of 10^8 frames
  V.MouseWheel(false, -120);
  EXPECT_EQ(V.ViewStart, 11200000);
  EXPECT_EQ(V.ViewEnd, 21200000);
  Long.Mono.Dispose();
}

TEST_F(WaveViewer, ZoomAndScrollKeepTheRangeInsideTheSound) {
  TOwnedWave Sound(10000);
  struct TCase {
    const char* What;
    int32_t Start, End;
    bool Ctrl;
    int32_t Delta;
    int32_t WantStart, WantEnd;
  };
  const TCase Cases[] = {
      {"Ctrl+wheel in", 1000, 4000, true, 120, 1500, 3500},
      {"Ctrl+wheel out", 1000, 4000, true, -120, 250, 4750},
      {"one notch towards the start", 1000, 4000, false, 120, 640, 3640},
      {"one notch towards the end", 1000, 4000, false, -120, 1360, 4360},
      {"past the end: width kept", 8000, 9500, false, -2400, 8499, 9999},
      {"past the start: width kept", 100, 3100, false, 1200, 0, 3000},
      {"zoom out past both ends", 100, 9000, true, -120, 0, 9999},
      {"zoom in on a view narrower than the control", 1000, 1300, true, 120, 783, 1517},
      {"scroll of a view narrower than the control", 1000, 1300, false, 120, 964, 1698},
      {"zoom in near the start", 0, 600, true, 120, 0, 734},
  };
  for (const TCase& C : Cases) {
    TWaveFormView V;
    int Scrolls = 0;
    V.OnScroll = [&] { ++Scrolls; };
    Show(V, Sound.W, 734);
    V.ViewStart = C.Start;
    V.ViewEnd = C.End;
    V.MouseWheel(C.Ctrl, C.Delta);
    EXPECT_EQ(V.ViewStart, C.WantStart) << C.What;
    EXPECT_EQ(V.ViewEnd, C.WantEnd) << C.What;
    EXPECT_EQ(Scrolls, 1) << C.What;
  }
  // 3,000 frames zoom to 2,000 around the same centre.
  TWaveFormView V;
  Show(V, Sound.W, 734);
  V.ViewStart = 3000;
  V.ViewEnd = 6000;
  V.ZoomIn();
  EXPECT_EQ(V.ViewEnd - V.ViewStart, 2000);
  EXPECT_EQ((V.ViewStart + V.ViewEnd) / 2, 4500);
  // ZoomFull shows the whole sound again.
  V.ZoomFull();
  EXPECT_EQ(V.ViewStart, 0);
  EXPECT_EQ(V.ViewEnd, 9999);
}

TEST_F(WaveViewer, SelectionAndPlayCursorBringTheirFramesIntoView) {
  TOwnedWave Sound(10000);
  struct TCase {
    const char* What;
    int32_t Start, End, SelStart, SelEnd;
    int32_t WantStart, WantEnd;
  };
  const TCase Cases[] = {
      {"wider selection: the view around it", 0, 1000, 3000, 6000, 2500, 6500},
      {"selection before the view: shifted to it", 5000, 9000, 1200, 1800, 1100, 5100},
      {"selection after the view: shifted to it", 0, 3000, 5000, 5600, 2700, 5700},
      {"selection past the end", 0, 3000, 9000, 9990, 6999, 9999},
      {"selection before the start", 4000, 8000, 0, 600, 0, 4000},
  };
  for (const TCase& C : Cases) {
    TWaveFormView V;
    Show(V, Sound.W, 734);
    V.ViewStart = C.Start;
    V.ViewEnd = C.End;
    V.SelStart = C.SelStart;
    V.SelEnd = C.SelEnd;
    V.ZoomToSelection();
    EXPECT_EQ(V.ViewStart, C.WantStart) << C.What;
    EXPECT_EQ(V.ViewEnd, C.WantEnd) << C.What;
  }
  TWaveFormView V;
  Show(V, Sound.W, 734);
  V.ViewStart = 0;
  V.ViewEnd = 2001;
  for (auto [Cursor, WantStart, WantEnd] :
       {std::tuple{5000, 4000, 6001}, std::tuple{300, 0, 2001}, std::tuple{9900, 7998, 9999}}) {
    V.PlayCursor = Cursor;
    V.CenterOnPlayCursor();
    EXPECT_EQ(V.ViewStart, WantStart) << Cursor;
    EXPECT_EQ(V.ViewEnd, WantEnd) << Cursor;
    EXPECT_EQ(V.UpdateLock, 0);
  }
}

TEST_F(WaveViewer, ColumnsAreShapedUnlessTurnedOff) {
  // 256 frames over 256 columns: one frame per column.
  TOwnedWave Curve(256);
  Curve.W.Mono.Data[100] = 0.5f;
  Curve.W.Mono.Data[101] = 0.5f;
  for (bool Shaped : {true, false}) {
    TWaveFormView V;
    V.ShapeColumns = Shaped;
    Show(V, Curve.W, 256);
    const float Want = Shaped ? std::atan(1.5f) / std::atan(3.0f) : 0.5f;
    float Tallest = 0;
    for (int64_t I = 0; I < V.MaxColumns.Count; ++I) Tallest = std::max(Tallest, V.MaxColumns.Data[I]);
    EXPECT_NEAR(Tallest, Want, 1e-6f) << Shaped;
    EXPECT_NEAR(Want, Shaped ? 0.7868f : 0.5f, 1e-4f);
    // Drawn Amp x value above the middle (height 502: middle 251, Amp 250).
    int32_t YMin = 0, YMax = 0;
    V.ColumnEnds(V.FrameToPixel(100), YMin, YMax);
    EXPECT_EQ(YMax, 251 - int32_t(std::nearbyint(250 * Want))) << Shaped;
    // Unipolar: from the bottom, twice as tall.
    V.Bipolar = false;
    V.ColumnEnds(V.FrameToPixel(100), YMin, YMax);
    EXPECT_EQ(YMax, 502 - int32_t(std::nearbyint(500 * Want))) << Shaped;
  }
}

TEST_F(WaveViewer, NothingToShowGivesClearedColumns) {
  TWaveFormView V;
  V.SetSize(40, 20);
  int Repaints = 0;
  V.OnRepaint = [&] { ++Repaints; };
  V.Rebuild();  // no wave
  EXPECT_EQ(V.MinColumns.Count, 40);
  EXPECT_EQ(Repaints, 1);
  TOwnedWave Empty(0);
  V.Wave = &Empty.W;
  for (int32_t W : {0, 1, 2, 40}) {
    V.SetSize(W, W);
    V.Rebuild();
    V.MouseWheel(true, 120);
    V.MouseWheel(false, -120);
    V.ZoomToSelection();
    V.CenterOnPlayCursor();
    EXPECT_EQ(V.PixelToFrame(W), 0);
    for (int32_t X = 0; X < W; ++X) {
      int32_t Lo = -1, Hi = -1;
      V.ColumnEnds(X, Lo, Hi);
      EXPECT_EQ(Lo, W / 2);
      EXPECT_EQ(Hi, W / 2);
    }
  }
  EXPECT_TRUE(Messages().empty());
}

// A view with markers shown and editable, over 1000 frames at 1000 pixels
// (pixel X shows frame X), 100 high.
struct TMarkerView {
  TMarkerView() : Sound(1000) {
    V.Wave = &Sound.W;
    V.SetSize(1000, 100);
    V.ShowMarkers = true;
    V.MarkerList = &Markers;
    V.OnMarkersChange = [this] { ++Changes; };
    V.Rebuild();
  }
  TOwnedWave Sound;
  TWaveMarkersList Markers;
  TWaveFormView V;
  int Changes = 0;
};

TEST_F(WaveViewer, RightClickDeletesOnlyFreeMarkers) {
  TMarkerView M;
  M.Markers.Add(200, -1, TMarkerKind::mkGeneric, 0, 0, {});
  M.Markers.Add(500, -1, TMarkerKind::mkLoopStart, 0, 0, {});
  M.Markers.Add(700, -1, TMarkerKind::mkAutoBeatMarkerDisabled, 0, 0, {});
  // A loop start near the top is taken but kept.
  EXPECT_FALSE(M.V.MouseDown(TPressButton::Right, 502, 3));
  EXPECT_EQ(M.Markers.Count(), 3);
  EXPECT_EQ(M.V.DraggedMarker, -1);
  // A generic marker within reach (4 pixels and 4 frames) goes.
  EXPECT_FALSE(M.V.MouseDown(TPressButton::Right, 207, 50));
  EXPECT_EQ(M.Markers.Count(), 2);
  EXPECT_EQ(M.Markers.GetMarker(0)->Kind, TMarkerKind::mkLoopStart);
  // A disabled beat marker is never taken: a right click changes nothing.
  EXPECT_FALSE(M.V.MouseDown(TPressButton::Right, 700, 50));
  EXPECT_EQ(M.Markers.Count(), 2);
}

TEST_F(WaveViewer, DragsKeepPairsInOrderAndSortOnRelease) {
  TMarkerView M;
  M.Markers.Add(100, -1, TMarkerKind::mkSampleStart, 0, 0, {});
  M.Markers.Add(300, -1, TMarkerKind::mkSampleEnd, 0, 0, {});
  M.Markers.Add(400, -1, TMarkerKind::mkGeneric, 0, 0, {});
  // The sample start is taken near the bottom only.
  EXPECT_TRUE(M.V.MouseDown(TPressButton::Left, 100, 95));
  EXPECT_EQ(M.V.DraggedMarker, 0);
  M.V.MouseMove(350, 95);
  EXPECT_EQ(M.Markers.GetMarker(0)->Time, 350);
  EXPECT_EQ(M.Markers.GetMarker(1)->Time, 350);  // the end came along
  M.V.MouseUp(450, 95);
  EXPECT_EQ(M.Changes, 1);
  EXPECT_EQ(M.V.DraggedMarker, -1);
  // Sorted: the generic marker at 400 is now before the pair at 450.
  EXPECT_EQ(M.Markers.GetMarker(0)->Kind, TMarkerKind::mkGeneric);
  EXPECT_EQ(M.Markers.GetMarker(1)->Time, 450);
  EXPECT_EQ(M.Markers.GetMarker(2)->Time, 450);
  // Loop markers are taken near the top; the end dragged before the start
  // takes the start back.
  M.Markers.Add(600, -1, TMarkerKind::mkLoopStart, 0, 0, {});
  M.Markers.Add(700, -1, TMarkerKind::mkLoopEnd, 0, 0, {});
  // Away from the top a loop end is not taken: the press adds a marker.
  EXPECT_TRUE(M.V.MouseDown(TPressButton::Left, 700, 50));
  EXPECT_EQ(M.V.DraggedMarker, 5);
  M.V.MouseUp(700, 50);
  M.Markers.Delete(5);
  EXPECT_TRUE(M.V.MouseDown(TPressButton::Left, 702, 2));
  EXPECT_EQ(M.V.DraggedMarker, 4);
  M.V.MouseMove(550, 2);
  EXPECT_EQ(M.Markers.GetMarker(4)->Time, 550);
  EXPECT_EQ(M.Markers.GetMarker(3)->Time, 550);
  M.V.MouseUp(550, 2);
  EXPECT_EQ(M.Changes, 2);
  // A press and release without a move changes nothing and fires nothing.
  const int Before = M.Changes;
  EXPECT_TRUE(M.V.MouseDown(TPressButton::Left, 400, 50));
  M.V.MouseUp(400, 50);
  EXPECT_EQ(M.Changes, Before);
  // A left press next to no marker adds a generic one there and drags it.
  const int32_t Count = M.Markers.Count();
  EXPECT_TRUE(M.V.MouseDown(TPressButton::Left, 800, 50));
  EXPECT_EQ(M.Markers.Count(), Count + 1);
  M.V.MouseMove(820, 50);
  M.V.MouseUp(820, 50);
  EXPECT_EQ(M.Markers.GetMarker(M.Markers.Count() - 1)->Time, 820);
  EXPECT_EQ(M.Markers.GetMarker(M.Markers.Count() - 1)->Kind, TMarkerKind::mkGeneric);
}

TEST_F(WaveViewer, MouseEditsNothingWithoutAListOrWhileHidden) {
  TMarkerView M;
  M.Markers.Add(200, -1, TMarkerKind::mkGeneric, 0, 0, {});
  for (int Way = 0; Way < 3; ++Way) {
    TMarkerView N;
    N.Markers.Add(200, -1, TMarkerKind::mkGeneric, 0, 0, {});
    if (Way == 0) N.V.MarkerList = nullptr;
    if (Way == 1) N.V.ShowMarkers = false;
    if (Way == 2) N.V.MoveMarkers = false;
    EXPECT_FALSE(N.V.MouseDown(TPressButton::Left, 600, 50)) << Way;
    N.V.MouseMove(650, 50);
    N.V.MouseUp(650, 50);
    EXPECT_FALSE(N.V.MouseDown(TPressButton::Right, 200, 50)) << Way;
    EXPECT_EQ(N.Markers.Count(), 1) << Way;
    EXPECT_EQ(N.Markers.GetMarker(0)->Time, 200) << Way;
    EXPECT_EQ(N.Changes, 0) << Way;
  }
  // The list cleared in the middle of a drag: the drag ends quietly.
  EXPECT_TRUE(M.V.MouseDown(TPressButton::Left, 200, 50));
  M.Markers.Clear();
  M.V.MouseMove(300, 50);
  M.V.MouseUp(300, 50);
  EXPECT_EQ(M.Markers.Count(), 0);
  EXPECT_EQ(M.V.DraggedMarker, -1);
}

TEST_F(WaveViewer, PeakProfileForMonoOnly) {
  TOwnedWave Mono(5000);
  for (int32_t I = 0; I < 5000; ++I) Mono.W.Mono.Data[I] = float(std::sin(I * 0.01));
  TWaveFormView V;
  int Scrolls = 0;
  V.OnScroll = [&] { ++Scrolls; };
  // Five columns of 1000 frames: whole blocks are taken at once.
  Show(V, Mono.W, 5);
  std::vector<float> Without(V.MaxColumns.Data, V.MaxColumns.Data + 5);
  std::vector<float> WithoutMin(V.MinColumns.Data, V.MinColumns.Data + 5);
  V.CreateProfile = true;
  V.UpdatePeakProfile();
  ASSERT_NE(V.Profile(), nullptr);
  EXPECT_EQ(V.Profile()->Min.Count, 10);
  EXPECT_EQ(Scrolls, 1);
  // The profile only shortens the reduction; the columns are the same.
  for (int I = 0; I < 5; ++I) {
    EXPECT_FLOAT_EQ(V.MaxColumns.Data[I], Without[size_t(I)]) << I;
    EXPECT_FLOAT_EQ(V.MinColumns.Data[I], WithoutMin[size_t(I)]) << I;
  }
  EXPECT_TRUE(Messages().empty());
  V.CreateProfile = false;
  V.UpdatePeakProfile();
  EXPECT_EQ(V.Profile(), nullptr);

  TOwnedWave Stereo(5000, true);
  V.Wave = &Stereo.W;
  V.CreateProfile = true;
  V.UpdatePeakProfile();
  EXPECT_EQ(Messages(), std::vector<std::string>{"Create profile for stereo files is not implemented"});
  ASSERT_NE(V.Profile(), nullptr);
  EXPECT_FALSE(V.Profile()->Min.HoldsData());
}

TEST_F(WaveViewer, SurroundSoundsShowTheirFirstChannels) {
  TSurroundSample32 S;
  ASSERT_TRUE(S.Alloc(3, 300));
  for (int32_t C = 0; C < 3; ++C)
    for (int32_t I = 0; I < 300; ++I) S.Channels[size_t(C)].Data[I] = C == 2 ? 0.9f : C * 0.25f;
  TWaveFormView V;
  V.ShapeColumns = false;
  V.Surround = &S;
  V.SetSize(100, 50);
  V.Rebuild();
  EXPECT_EQ(V.ViewEnd, 299);
  EXPECT_FLOAT_EQ(V.MaxColumns.Data[50], 0.25f);  // channels 0 and 1, not 2
  EXPECT_FLOAT_EQ(V.MinColumns.Data[50], 0.0f);
  S.Dispose();
}

TEST(WaveFrequencyAxis, LabelsOfTheFrameUnderTheMouse) {
  EXPECT_NEAR(FrequencyAxisOctaves(), 9.1066f, 1e-4f);
  struct TCase {
    int32_t Frame, N, Cents;
    const char* Freq;
  };
  for (const TCase& C : {TCase{0, 256, 0, "Freq: 40"}, TCase{128, 256, 0, "Freq: 939"},
                         TCase{255, 256, 0, "Freq: 21513"}, TCase{255, 256, 100, "Freq: 21513"}})
    EXPECT_EQ(AxisLabelsAt(C.Frame, C.N, C.Cents).Freq, C.Freq) << C.Frame;
  // The note is that of the detuned frequency: +100 cents is a semitone up.
  const float F = FrequencyAtFrame(128, 256);
  EXPECT_EQ(AxisLabelsAt(128, 256, 0).Note, NoteNameAndCents(F));
  EXPECT_EQ(AxisLabelsAt(128, 256, 100).Note, NoteNameAndCents(F * std::exp2(1.0f / 12)));
  EXPECT_EQ(FrequencyToNote(F * DetuneFactor(100)), FrequencyToNote(F) + 1);
  // A sound of no frames leaves both labels empty.
  EXPECT_EQ(AxisLabelsAt(0, 0, 0).Freq, "");
  EXPECT_EQ(AxisLabelsAt(5, 0, 0).Note, "");
  EXPECT_EQ(DetuneText(-100), "Detune: -100");
}

TEST(WaveFrequencyAxis, NoteGridMarkers) {
  TWaveMarkersList L;
  L.Add(5, -1, TMarkerKind::mkGeneric, 0, 0, "old");
  FillNoteGridMarkers(L, 256, 0);
  ASSERT_EQ(L.Count(), 89);
  EXPECT_EQ(L.GetMarker(0)->Time, 13);  // 55 Hz
  EXPECT_EQ(L.GetMarker(0)->AltTime, 0);
  for (int32_t I = 0; I < 89; ++I)
    EXPECT_EQ(L.GetMarker(I)->Kind, I % 12 == 3 ? TMarkerKind::mkRedGridMarker : TMarkerKind::mkGridMarker) << I;
  // 110 Hz, one octave up: 256 / E frames further.
  EXPECT_EQ(L.GetMarker(12)->Time, int32_t(std::nearbyint(std::log2(110.0 / 40) * 256 / 9.10659)));
  // Detuned a semitone up, every note sits where the one below it was.
  TWaveMarkersList Up;
  FillNoteGridMarkers(Up, 25600, 100);
  TWaveMarkersList Plain;
  FillNoteGridMarkers(Plain, 25600, 0);
  for (int32_t I = 1; I < 89; ++I) EXPECT_NEAR(Up.GetMarker(I)->Time, Plain.GetMarker(I - 1)->Time, 1) << I;
  // No frames: every marker at 0, nothing divided by zero.
  FillNoteGridMarkers(L, 0, 0);
  EXPECT_EQ(L.GetMarker(88)->Time, 0);
}

// A 440 Hz sine at half scale written by sox and read by our WAV reader:
// the tallest column is sox's peak level.
TEST_F(WaveViewer, PeaksMatchSoxStats) {
  if (!testing::ProgramAvailable("sox")) GTEST_SKIP() << "sox not installed";
  testing::TTestTempDir Dir;
  const std::string File = Dir.File("sine.wav");
  ASSERT_EQ(testing::RunProgram({"sox", "-n", "-r", "44100", "-b", "16", "-c", "1", File, "synth", "1",
                                 "sine", "440", "vol", "0.5"},
                                Dir.File("synth.txt")),
            0);
  const std::string StatsFile = Dir.File("stats.txt");
  ASSERT_EQ(testing::RunProgram({"sox", File, "-n", "stats"}, StatsFile), 0);
  const std::string Stats = testing::ReadText(StatsFile);
  const size_t At = Stats.find("Pk lev dB");
  ASSERT_NE(At, std::string::npos) << Stats;
  const double PeakDB = std::stod(Stats.substr(At + 9));
  const double Peak = std::pow(10.0, PeakDB / 20);
  EXPECT_NEAR(Peak, 0.5, 0.01);

  TWave Sound;
  InitSampleRecord(Sound);
  bool HighResolution = false;
  ASSERT_TRUE(Sound.LoadFromFile(File, false, HighResolution));
  ASSERT_FALSE(Sound.IsStereo);
  ASSERT_EQ(Sound.Length(), 44100);
  for (bool Shaped : {false, true}) {
    TWaveFormView V;
    V.ShapeColumns = Shaped;
    Show(V, Sound, 734);
    float Tallest = -1;
    for (int64_t I = 0; I < V.MaxColumns.Count; ++I) Tallest = std::max(Tallest, V.MaxColumns.Data[I]);
    const double Want = Shaped ? std::atan(3 * Peak) / std::atan(3.0) : Peak;
    EXPECT_NEAR(Tallest, Want, 1e-3) << Shaped;
  }
  Sound.Dispose();
}

}  // namespace
}  // namespace kromel
