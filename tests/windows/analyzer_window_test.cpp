// The analyzer window on the composition root alone, without the main
// window: it computes when shown, keeps its placement under "Analyzer" and
// lets the session go when it goes.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QMouseEvent>

#include "analysis/image_histograms.h"
#include "analysis/scopes.h"
#include "session/analyzer_panels.h"
#include "widgets/vel_color_controls.h"

#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "images/image64.h"
#include "images/owned_image.h"
#include "platform/main_thread.h"
#include "windows/analyzer_window.h"
#include "window_test_support.h"

namespace kromel::windows_test {
namespace {

// 240 x 160: a horizontal red ramp, green down the rows, a blue disc.
void WritePicture(const std::string& File) {
  TOwnedImage<TImage64> Owned;
  TImage64& I = Owned.Image;
  ASSERT_TRUE(I.Alloc(240, 160));
  for (int32_t Y = 0; Y < 160; ++Y)
    for (int32_t X = 0; X < 240; ++X) {
      const bool Disc = (X - 80) * (X - 80) + (Y - 80) * (Y - 80) < 40 * 40;
      I.Pixels[Y * 240 + X].Init(uint16_t(X * 270), uint16_t(Y * 400), uint16_t(Disc ? 60000 : 8000), 65535);
    }
  ASSERT_TRUE(SaveImage64ToFile8bit(I, File, EmptyICCProfile()));
}

// Counts the renders the session shows.
class TRenders : public TSessionView {
 public:
  void ShowProcessedImage(const TImage32&) override { ++Count; }
  int Count = 0;
};

// The root built on the picture, its first render shown.
class AnalyzerWindow : public WindowTest {
 protected:
  void ShowPicture() {
    BuildRoot();
    WritePicture(Picture);
    TKromelSession& S = *Root.Session;
    ASSERT_TRUE(S.LoadPicture(Picture, true, false, false));
    TRenders Renders;
    S.Subscribe(&Renders);
    S.Show();
    ASSERT_TRUE(testing::WaitUntil([&] { return Renders.Count > 0; }));
    S.Unsubscribe(&Renders);
  }
  std::string Picture = Dir.File("picture.png");
};

TEST_F(AnalyzerWindow, ShowsTheScopesOfTheSessionOnTheRootAlone) {
  ShowPicture();
  TKromelSession& S = *Root.Session;
  Root.Settings.Placements[1] = {false, true, 30, 40, 400, 560};
  QRect Last;
  {
    TAnalyzerWindow A(Root);
    EXPECT_EQ(A.windowTitle(), "Analyzer");
    A.show();
    // Placed where it was; its height follows its content.
    EXPECT_EQ(A.geometry().topLeft(), QPoint(30, 40));
    EXPECT_EQ(A.width(), 400);
    EXPECT_EQ(A.height(), A.Layout().ClientHeight);
    ASSERT_TRUE(testing::WaitUntil([&] { return A.ShownGeneration() > 0; }));
    EXPECT_TRUE(S.Analyzer.Settings().WindowVisible);
    EXPECT_FALSE(A.HistogramPicture().isNull());
    EXPECT_FALSE(A.VectorscopePicture().isNull());
    // The darkest colour is darker than the lightest.
    const auto Colours = A.Averages();
    EXPECT_LT(Colours[0] & 0xFF, Colours[2] & 0xFF);
    testing::SaveScreenshot(A, "analyzer_window", "root_alone");
    // A switch publishes itself to the session's analyzer.
    A.WaveformCheck->setChecked(false);
    EXPECT_FALSE(S.Analyzer.Settings().Waveform);
    A.setGeometry(50, 60, 420, 500);
    Last = A.geometry();
  }
  // Gone: the session's events reach nobody, the analyzer is off and the
  // place is kept for the next start.
  EXPECT_FALSE(S.Analyzer.Settings().WindowVisible);
  S.UpdateImage(true, false);
  testing::WaitUntil([] { return DrainMainThreadCalls() == 0; });
  const TWindowPlacement& Kept = Root.Settings.Placements[1];
  EXPECT_EQ(QRect(Kept.Left, Kept.Top, Kept.Width, Kept.Height), Last);
  EXPECT_EQ(Last.topLeft(), QPoint(50, 60));
  EXPECT_EQ(Last.width(), 420);
}

// The analysed pixels of a picture file: the reference as the analyzer
// keeps it (8 bits, at most 1024 wide).
class AnalyzerPanels : public AnalyzerWindow {
 protected:
  void SetUp() override {
    AnalyzerWindow::SetUp();
    ShowPicture();
    TKromelSession& S = *Root.Session;
    TOwnedImage<TImage64> Ref;
    ASSERT_TRUE(LoadImage64FromFile(Ref.Image, Picture, false, 1.0f));
    S.SetAnalyzerReference(&Ref.Image);
    ASSERT_TRUE(Analysed.Image.Alloc(Ref.Image.Width, Ref.Image.Height));
    Ref.Image.CopyToImage32(Analysed.Image);
  }
  // Shows every view of the reference and waits for a new computation.
  void ShowAll(TAnalyzerWindow& A) {
    A.show();
    A.SourceCombo->setCurrentIndex(1);
    for (QAbstractButton* B : A.Switches) B->setChecked(true);
    const int64_t Before = A.ShownGeneration();
    A.SettingsChanged();
    ASSERT_TRUE(testing::WaitUntil([&] { return A.ShownGeneration() > Before; }));
  }
  TOwnedImage<TImage32> Analysed;
};

// Same colours pixel for pixel (alpha left out).
void ExpectSamePixels(const QImage& Shown, const TImage32& Made, const char* What) {
  ASSERT_EQ(Shown.width(), Made.Width) << What;
  ASSERT_EQ(Shown.height(), Made.Height) << What;
  int64_t Differ = 0;
  for (int32_t Y = 0; Y < Made.Height; ++Y)
    for (int32_t X = 0; X < Made.Width; ++X)
      Differ += (Shown.pixel(X, Y) & 0xFFFFFFu) != (Made.Pixels[Y * Made.Width + X].Value & 0xFFFFFFu);
  EXPECT_EQ(Differ, 0) << What;
}

TEST_F(AnalyzerPanels, EachPanelIsTheAnalysisOfTheSamePixels) {
  TAnalyzerWindow A(Root);
  A.resize(1100, 900);
  ShowAll(A);
  const TImage32& I = Analysed.Image;
  TOwnedImage<TImage32> Wave, Scope, Sort, Hist, Curves, Circle;
  ASSERT_TRUE(Wave.Image.Alloc(A.Layout().ScopeWidth, WaveformNormalHeight - 1));
  Wave.Image.Clear();
  BuildWaveform(I, Wave.Image, true);
  ExpectSamePixels(A.WaveformPicture(), Wave.Image, "waveform");
  ASSERT_TRUE(Scope.Image.Alloc(512, 512));
  Scope.Image.Clear();
  BuildVectorscope(I, Scope.Image, 0, false, 1.0f, 0.0f);
  ExpectSamePixels(A.VectorscopePicture(), Scope.Image, "vectorscope");
  ASSERT_TRUE(Sort.Image.Alloc(256, 50));
  Sort.Image.Clear();
  BuildSortedColorStrip(I, Sort.Image, true);
  ExpectSamePixels(A.ColorSortPicture(), Sort.Image, "colour sort");
  std::vector<float> H[3] = {std::vector<float>(256), std::vector<float>(256), std::vector<float>(256)};
  TSample32 R, G, B;
  R.Count = G.Count = B.Count = 256;
  R.Data = H[0].data();
  G.Data = H[1].data();
  B.Data = H[2].data();
  CalcImageHistograms(I, nullptr, R, G, B, 0);
  ASSERT_TRUE(Hist.Image.Alloc(256, 200));
  Hist.Image.Clear();
  DrawRGBHistogram(R, G, B, Hist.Image, true, -1, -1, -1);
  ExpectSamePixels(A.HistogramPicture(), Hist.Image, "histogram");
  TColor Min = 0, Max = 0;
  const TColor Average = CalcAverageColor(I, Min, Max, true);
  EXPECT_EQ(A.Averages(), (std::array<uint32_t, 3>{Min, Average, Max}));
  // Without a main LUT the curves and the circle show the LUT left out.
  TAnalyzerCurvesOptions O;
  O.PickerColour = 0xFF808080u;
  BuildAnalyzerCurves(nullptr, O, Curves.Image);
  ExpectSamePixels(A.CurvesPicture(), Curves.Image, "curves");
  BuildColorCircle(nullptr, 255, false, false, Circle.Image);
  ExpectSamePixels(A.ColorCirclePicture(), Circle.Image, "colour circle");
  // The gradient of the swatches, the local one drawn first while the
  // reference is analysed.
  A.AddColorSwatch(0x2060C0, false);
  A.AddColorSwatch(0x3080E0, false);
  A.AddColorSwatch(0x40A0E0, true);
  A.AddColorSwatch(0x60C0F0, true);
  TOwnedImage<TImage32> Gradient;
  TGradientAnalyzerLabels Labels;
  BuildGradientAnalyzer(Root.Swatches.Items, nullptr, false, true, Gradient.Image, Labels);
  ExpectSamePixels(A.GradientPicture(), Gradient.Image, "gradient analyzer");
  EXPECT_EQ(A.GradientText(0), Labels.MinHue);
  EXPECT_EQ(A.GradientText(5), Labels.MaxSat);
  EXPECT_EQ(Labels.MaxSat.rfind("Sat: ", 0), 0u);
  // The plane item draws the hue / saturation plane at the lightness.
  A.SetCircleLightness(100);
  A.ColorPlaneItem->trigger();
  BuildColorCircle(nullptr, 100, true, false, Circle.Image);
  ExpectSamePixels(A.ColorCirclePicture(), Circle.Image, "colour plane");
  testing::SaveScreenshot(A, "analyzer_window", "all_views_1100");
}

TEST_F(AnalyzerPanels, ColumnsSwitchRowsAndTheDoubleWaveformFollowTheWidth) {
  TAnalyzerWindow A(Root);
  ShowAll(A);
  const struct {
    int32_t Width, Columns, HistogramTop;
  } Cases[] = {{600, 1, 51}, {700, 1, 26}, {800, 2, 26}, {1100, 3, 26}};
  for (const auto& C : Cases) {
    A.resize(C.Width, A.height());
    EXPECT_EQ(A.Layout().Columns, C.Columns) << C.Width;
    EXPECT_EQ(A.Panel(TAnalyzerView::Histogram)->y(), C.HistogramTop) << C.Width;
    // The switches share the first row only when the window is wide.
    EXPECT_EQ(A.HistogramCheck->y(), C.Width < 642 ? 26 : 3) << C.Width;
  }
  A.resize(600, A.height());
  testing::SaveScreenshot(A, "analyzer_window", "narrow_600");
  A.resize(700, A.height());
  QWidget* Wave = A.Panel(TAnalyzerView::Waveform);
  EXPECT_EQ(Wave->height(), 201);
  const int32_t Before = A.Panel(TAnalyzerView::Vectorscope)->y();
  A.WaveformX2Item->trigger();
  EXPECT_EQ(Wave->height(), 513);
  EXPECT_EQ(A.Panel(TAnalyzerView::Vectorscope)->y() - Before, 513 - 201);
  ASSERT_TRUE(testing::WaitUntil([&] { return A.WaveformPicture().height() == 512; }));
  A.WaveformX2Item->trigger();
  EXPECT_EQ(Wave->height(), 201);
  // A click on the waveform toggles the parade; the vectorscope's clicks
  // toggle its flags (B only while A is off).
  testing::Click(*Wave, QPoint(50, 50));
  EXPECT_TRUE(A.Parade());
  EXPECT_TRUE(Root.Session->Analyzer.Settings().Parade);
  QWidget* Scope = A.Panel(TAnalyzerView::Vectorscope);
  testing::Click(*Scope, QPoint(20, 20));
  EXPECT_TRUE(A.VectorscopeFlagB());
  testing::SendMouse(*Scope, QEvent::MouseButtonPress, QPoint(20, 20), Qt::RightButton, Qt::RightButton);
  EXPECT_TRUE(A.VectorscopeFlagA());
  testing::Click(*Scope, QPoint(20, 20));
  EXPECT_TRUE(A.VectorscopeFlagB());  // unchanged while A is on
  // A sideways drag adds to the turn and recomputes the vectorscope.
  const int64_t Gen = A.ShownGeneration();
  testing::SendMouse(*Scope, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
  testing::SendMouse(*Scope, QEvent::MouseMove, QPoint(70, 20), Qt::NoButton, Qt::LeftButton);
  testing::SendMouse(*Scope, QEvent::MouseButtonRelease, QPoint(90, 20), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(A.VectorscopeDrag(), 70);
  EXPECT_EQ(Root.Session->Analyzer.Settings().VectorscopeDrag, 70);
  EXPECT_GT(A.ShownGeneration(), Gen);
  // The picked colour's overlay: its three levels and, in white, the
  // pointer's place across the preview (three lines in the parade).
  A.SetParade(false);
  auto WhiteIn = [&](int X) {
    const QImage G = Wave->grab().toImage();
    int N = 0;
    for (int Y = 0; Y < G.height(); ++Y) N += (G.pixel(X, Y) & 0xFFFFFFu) == 0xFFFFFFu;
    return N;
  };
  const int Column = 26 + (Wave->width() - 26) * 300 / 900;
  const int WhiteBefore = WhiteIn(Column);
  A.SetPickerColours(0xFF808080u, 0xFF808080u);
  A.SetPickerPosition(300, 900);
  EXPECT_GT(WhiteIn(Column), WhiteBefore + 50);
  // Unchecking every histogram kind checks RGB again.
  A.HistogramKindItems[0]->setChecked(false);
  A.SettingsChanged();
  EXPECT_TRUE(A.HistogramKindItems[0]->isChecked());
}

// A point of a watch on none of its plates, texts or boxes.
QPoint FreePoint(TVelColorWatch& W) {
  const TColorWatchLayout L = W.Watch.ArrangeControls();
  auto In = [](const TBounds& B, int X, int Y) {
    return X >= B.Left && X < B.Left + B.Width && Y >= B.Top && Y < B.Top + B.Height;
  };
  for (int Y = 2; Y < W.height() - 2; ++Y)
    for (int X = 2; X < W.width() - 2; ++X) {
      bool Busy = false;
      for (const TBounds* B : std::initializer_list<const TBounds*>{&L.Plate1, &L.Plate2, &L.Plate1Label, &L.Plate2Label, &L.CloseBox, &L.StatusBox,
                               &L.NumbersBox, &L.TitleBox})
        Busy = Busy || In(*B, X, Y);
      if (!Busy) return {X, Y};
    }
  return {-1, -1};
}

TEST_F(AnalyzerPanels, DraggingASwatchReordersItsKindAndTheSwatchesOutliveTheWindow) {
  {
    TAnalyzerWindow A(Root);
    A.show();
    // One swatch column: narrowed by hand after it opened wider to fit
    // its scopes on the low offscreen desktop.
    A.resize(400, 700);
    for (uint32_t C : {0x10u, 0x20u, 0x30u}) A.AddColorSwatch(C, false);
    A.AddColorSwatch(0x40, true);
    A.AddColorSwatch(0x50, false);
    TVelColorWatch& First = *A.SwatchWatches()[0];
    const QPoint P = FreePoint(First);
    ASSERT_GE(P.x(), 0);
    // Drag the first local swatch down over the global one: it lands on
    // the last local swatch above it.
    testing::SendMouse(First, QEvent::MouseButtonPress, P, Qt::LeftButton, Qt::LeftButton);
    testing::SendMouse(First, QEvent::MouseMove, P + QPoint(0, 3 * 34 + 5), Qt::NoButton, Qt::LeftButton);
    testing::SendMouse(First, QEvent::MouseButtonRelease, P + QPoint(0, 3 * 34 + 5), Qt::LeftButton, Qt::NoButton);
    std::vector<uint32_t> Order;
    for (const TColorSwatch& W : Root.Swatches.Items) Order.push_back(W.Color1);
    EXPECT_EQ(Order, (std::vector<uint32_t>{0x20, 0x30, 0x10, 0x40, 0x50}));
    EXPECT_EQ(uint32_t(A.SwatchWatches()[2]->Watch.Color1), 0x10u);
    testing::SaveScreenshot(A, "analyzer_window", "swatches");
  }
  // The swatches are the root's: a new window shows them again.
  ASSERT_EQ(Root.Swatches.Items.size(), 5u);
  TAnalyzerWindow B(Root);
  EXPECT_EQ(B.SwatchWatches().size(), 5u);
}

}  // namespace
}  // namespace kromel::windows_test
