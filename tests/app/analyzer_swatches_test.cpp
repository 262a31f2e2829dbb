// The analyzer window's colour swatches (taken from the preview, used as
// colour sources, marked on the vectorscope, kept in .aco files), its LUT
// statistics and its view of the unprocessed image.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QLabel>
#include <QScrollArea>

#include "analysis/image_histograms.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/curves_page.h"
#include "windows/analyzer_window.h"
#include "app/main_form.h"
#include "app/main_form_wiring.h"
#include "fileio/image_files.h"
#include "app/test_photo.h"
#include "colour/colour_models.h"
#include "engine/ab_grid.h"
#include "engine/kromel_preset.h"
#include "engine/rgb_curves.h"
#include "images/owned_image.h"
#include "lut/lut.h"
#include "lut/lut_apply.h"
#include "params/dot_grid.h"
#include "platform/main_thread.h"
#include "platform/prompt.h"
#include "platform/qt/qt_platform.h"
#include "platform/ui_state.h"
#include "session/session_presets.h"
#include "support/grid_test_support.h"
#include "support/qt_test_support.h"
#include "support/temp_dir.h"
#include "widgets/image_with_zoom.h"
#include "widgets/vel_color_controls.h"

namespace kromel::analyzer_swatches_test {

using testing::Click;
using testing::SendMouse;
using testing::WaitUntil;

QPoint Centre(const TBounds& B) { return {B.Left + B.Width / 2, B.Top + B.Height / 2}; }

uint32_t TColorOf(uint32_t Bgra) { return ((Bgra >> 16) & 255u) | (Bgra & 0xFF00u) | ((Bgra & 255u) << 16); }

std::vector<float> RedHistogram(const TImage32& I) { return testing::RGBHistograms(I)[0]; }

class AnalyzerSwatches : public ::testing::Test {
protected:
  void SetUp() override {
    testing::EnsureQtApplication();
    testing::WriteTestPhoto(Photo);
    DefaultHeadlessPrompt().Clear();
  }
  void TearDown() override {
    DefaultHeadlessPrompt().Clear();
    WaitUntil([] { return DrainMainThreadCalls() == 0; });
  }

  // The window on the photograph, graded (warmer) and settled.
  std::unique_ptr<TKromelMainForm> OpenGraded(float Temperature = 0.7f) {
    auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
    Grade(*F, Temperature);
    return F;
  }
  static void Grade(TKromelMainForm& F, float Temperature) {
    EXPECT_TRUE(F.Presets().Apply("Temperature", 1, [Temperature](TKromelPreset& P) {
      P.Basic->Temperature->SetValue(Temperature);
      return true;
    }));
    F.Session().UpdateImage(true, true);
    WaitUntil([] { return DrainMainThreadCalls() == 0; });
    QCoreApplication::processEvents();
  }
  static uint32_t MainLutColour(TKromelMainForm& F, uint32_t TColor) {
    T3DLut L;
    EXPECT_TRUE(F.Session().CopyMainLut(L));
    return ProcessColor(L, TColor);
  }
  // A point of the preview whose colour passes Test.
  template <class TTest>
  static QPoint Find(TKromelMainForm& F, TTest Test) {
    TImageWithZoom& P = F.Preview();
    for (int Y = 8; Y < P.height() - 8; Y += 6)
      for (int X = 8; X < P.width() - 8; X += 6) {
        bool Ref = false;
        if (Test(P.GetColorAt(X, Y, 1, Ref))) return {X, Y};
      }
    return {-1, -1};
  }
  static uint32_t ColourAt(TKromelMainForm& F, QPoint At) {
    bool Ref = false;
    return F.Preview().GetColorAt(At.x(), At.y(), std::clamp(F.Session().Preferences().PickerArea, 0, 5), Ref);
  }

  testing::TTestTempDir Dir{"kromel_analyzer_swatches"};
  std::string Photo = Dir.File("photo.png");
};

TEST_F(AnalyzerSwatches, PreviewPressesAddSwatchesThatActAsColourSources) {
  auto F = OpenGraded();
  TMainFormWiring& W = F->Wiring();
  TAnalyzerWindow& A = W.Analyzer();
  TImageWithZoom& P = F->Preview();
  TSessionPresets& Pr = F->Presets();
  const QPoint Disc = Find(*F, [](uint32_t C) { return ((C >> 16) & 255u) > 200 && (C & 255u) < 60; });
  const QPoint Bluish = Find(*F, [](uint32_t C) { return (C & 255u) > ((C >> 16) & 255u) + 40; });
  ASSERT_GE(Disc.x(), 0);
  ASSERT_GE(Bluish.x(), 0);
  F->SelectPage(TABGridPage::Id);
  const int32_t Steps = Pr.CurrentUndoList().Count();

  // The swatch tool: a local swatch, the colour before and through the LUT.
  W.SetTool(ToolAddSwatch);
  Click(P, Disc);
  ASSERT_EQ(A.Swatches.Items.size(), 1u);
  EXPECT_TRUE(A.isVisible());
  EXPECT_TRUE(A.SwatchesCheck->isChecked());
  // The swatch panel shows inside the window, below the scopes: the window
  // is never shorter than them.
  auto* SwatchPanel = A.findChild<QScrollArea*>("AnalyzerSwatchesPanel");
  ASSERT_NE(SwatchPanel, nullptr);
  A.resize(300, 600);
  EXPECT_TRUE(SwatchPanel->isVisible());
  EXPECT_TRUE(A.rect().intersects(SwatchPanel->geometry()));
  const uint32_t DiscColour = TColorOf(ColourAt(*F, Disc));
  EXPECT_EQ(A.Swatches.Items[0].Color1, DiscColour);
  EXPECT_EQ(A.Swatches.Items[0].Status, "L");
  EXPECT_EQ(A.Swatches.Items[0].Color2, MainLutColour(*F, DiscColour));
  EXPECT_NE(A.Swatches.Items[0].Color2, DiscColour);  // the grade shows
  // Alt+Shift with a grid tool adds a swatch instead of pulling; with Ctrl
  // too it is a target (global) swatch shown as it is.
  W.SetTool(ToolPullIn);
  Click(P, Bluish, Qt::AltModifier | Qt::ShiftModifier);
  Click(P, Bluish, Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(A.Swatches.Items.size(), 3u);
  // The Mac's Control (Super here) does the same as Ctrl.
  Click(P, Bluish, Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
  ASSERT_EQ(A.Swatches.Items.size(), 4u);
  EXPECT_EQ(A.Swatches.Items[3].Status, "G");
  A.DeleteColorSwatch(3);
  ASSERT_EQ(A.Swatches.Items.size(), 3u);
  const uint32_t BlueColour = TColorOf(ColourAt(*F, Bluish));
  EXPECT_EQ(A.Swatches.Items[1].Status, "L");
  EXPECT_EQ(A.Swatches.Items[1].Color2, MainLutColour(*F, BlueColour));
  EXPECT_EQ(A.Swatches.Items[2].Status, "G");
  EXPECT_EQ(A.Swatches.Items[2].Color1, BlueColour);
  EXPECT_EQ(A.Swatches.Items[2].Color2, BlueColour);
  EXPECT_EQ(Pr.CurrentUndoList().Count(), Steps);
  // The watches: one each, 34 apart, the second plate only for local ones.
  ASSERT_EQ(A.SwatchWatches().size(), 3u);
  EXPECT_EQ(A.SwatchWatches()[1]->y() - A.SwatchWatches()[0]->y(), 34);
  EXPECT_TRUE(A.SwatchWatches()[0]->Watch.ShowSecondColorPlate);
  EXPECT_FALSE(A.SwatchWatches()[2]->Watch.ShowSecondColorPlate);
  EXPECT_FALSE(A.SwatchWatches()[2]->Watch.ShowSecondNumbers);
  EXPECT_EQ(uint32_t(A.SwatchWatches()[0]->Watch.Color2), A.Swatches.Items[0].Color2);

  // The status letter toggles the kind (and back).
  TVelColorWatch& First = *A.SwatchWatches()[0];
  Click(First, Centre(First.Watch.ArrangeControls().StatusBox));
  EXPECT_EQ(A.Swatches.Items[0].Status, "G");
  EXPECT_EQ(A.Swatches.Items[0].Color2, DiscColour);
  EXPECT_FALSE(First.Watch.ShowSecondColorPlate);
  Click(First, Centre(First.Watch.ArrangeControls().StatusBox));
  EXPECT_EQ(A.Swatches.Items[0].Status, "L");
  EXPECT_TRUE(First.Watch.ShowSecondColorPlate);

  // A press on the global swatch names the target colour; nothing moves.
  W.SetBrushColor(0);
  TVelColorWatch& Global = *A.SwatchWatches()[2];
  Click(Global, Centre(Global.Watch.ArrangeControls().Plate1));
  EXPECT_EQ(W.BrushColor(), BlueColour);
  EXPECT_EQ(Pr.CurrentUndoList().Count(), Steps);
  // A press on a local swatch with the pull-in tool pulls the grid towards
  // its colour: one step.
  const float R = float(DiscColour & 255u) / 255.0f, G = float((DiscColour >> 8) & 255u) / 255.0f,
              B = float((DiscColour >> 16) & 255u) / 255.0f;
  float L = 0, Ac = 0, Bc = 0;
  CurrentColorModel().Forward(R, G, B, L, Ac, Bc);
  auto Moved = [&] {
    return testing::MovedDots(F->Session().Preset().ABGrid->Highlights->Grid);
  };
  EXPECT_EQ(Moved(), 0);
  TVelColorWatch& Local = *A.SwatchWatches()[0];
  Click(Local, Centre(Local.Watch.ArrangeControls().Plate1));
  EXPECT_EQ(Pr.CurrentUndoList().Count(), Steps + 1);
  EXPECT_NE(Pr.UndoCaption.find("Pull In tool"), std::string::npos) << Pr.UndoCaption;
  EXPECT_GT(Moved(), 0);
  (void)Ac, (void)Bc, (void)L;

  // Dragging over a swatch's plate moves the picker onto its colour.
  TVelColorWatch& Second = *A.SwatchWatches()[1];
  const QPoint On = Centre(Second.Watch.ArrangeControls().Plate1);
  W.SetTool(ToolChartGrid);
  SendMouse(Second, QEvent::MouseButtonPress, On, Qt::LeftButton, Qt::LeftButton);
  SendMouse(Second, QEvent::MouseMove, On + QPoint(1, 0), Qt::NoButton, Qt::LeftButton);
  SendMouse(Second, QEvent::MouseButtonRelease, On + QPoint(1, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(TColorOf(W.Picker.PickerColor), BlueColour);
  EXPECT_EQ(TColorOf(W.Picker.PickerColorAfter), MainLutColour(*F, BlueColour));

  // On the curves page a press on a swatch with the Exact type starts the
  // targeted drag; a move over another swatch carries that colour on, and
  // the release records one step.
  F->SelectPage(TCurvesPage::Id);
  W.SetCurvesTatType(1);
  const TEnvelopeDots& Red = F->Session().Preset().RGBCurves->Red->Curve;
  const int32_t CurvesSteps = Pr.CurrentUndoList().Count();
  SendMouse(Local, QEvent::MouseButtonPress, Centre(Local.Watch.ArrangeControls().Plate1), Qt::LeftButton,
            Qt::LeftButton);
  ASSERT_GE(Red.SelectedDot, 0);
  const int32_t PressX = Red.Dot(Red.SelectedDot).X;
  SendMouse(Second, QEvent::MouseMove, On, Qt::NoButton, Qt::LeftButton);
  EXPECT_LT(Red.Dot(Red.SelectedDot).X, PressX);  // blue has less red than the disc
  SendMouse(Second, QEvent::MouseButtonRelease, On, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Pr.CurrentUndoList().Count(), CurvesSteps + 1);
  EXPECT_NE(Pr.UndoCaption.find("Change RGB curves Exact"), std::string::npos) << Pr.UndoCaption;
  W.SetCurvesTatType(-1);

  A.StatisticsCheck->setChecked(true);
  A.resize(A.width(), 1200);
  QCoreApplication::processEvents();
  A.UpdateAnalyzerWindow();
  testing::SaveScreenshot(A, "analyzer_swatches", "swatches_and_statistics");
  A.resize(560, 1200);
  QCoreApplication::processEvents();
  A.UpdateAnalyzerWindow();
  EXPECT_EQ(A.SwatchWatches()[2]->x(), 246);  // the global column
  EXPECT_EQ(A.SwatchWatches()[2]->y(), 0);
  testing::SaveScreenshot(A, "analyzer_swatches", "two_columns");

  // The close box deletes one; the clear command all.
  TVelColorWatch& Doomed = *A.SwatchWatches()[1];
  Click(Doomed, Centre(Doomed.Watch.ArrangeControls().CloseBox));
  QCoreApplication::processEvents();
  ASSERT_EQ(A.Swatches.Items.size(), 2u);
  EXPECT_EQ(A.SwatchWatches().size(), 2u);
  EXPECT_EQ(A.Swatches.Items[1].Status, "G");
  A.ClearColorSwatches();
  EXPECT_TRUE(A.Swatches.Items.empty());
  EXPECT_TRUE(A.SwatchWatches().empty());
  testing::SaveScreenshot(A, "analyzer_swatches", "no_swatches");
}

TEST_F(AnalyzerSwatches, CommandOnACloseBoxDeletesTheRestAndShiftSpreadsAReadout) {
  auto F = OpenGraded();
  TAnalyzerWindow& A = F->Wiring().Analyzer();
  for (uint32_t C : {0x101010u, 0x404040u, 0x808080u, 0xC0C0C0u}) F->Wiring().AddColorSwatch(C, false);
  ASSERT_EQ(A.SwatchWatches().size(), 4u);
  struct TKeys {
    explicit TKeys(int32_t Down) {
      SetKeyStateQuery([Down](int32_t Key) -> int16_t { return Key == Down ? int16_t(0x8000) : 0; });
    }
    ~TKeys() { SetKeyStateQuery(&QtKeyState); }
  };
  {
    TKeys Shift(16);
    TVelColorWatch& W = *A.SwatchWatches()[2];
    const int32_t Was = W.Watch.TextMode;
    Click(W, Centre(W.Watch.ArrangeControls().NumbersBox));
    ASSERT_NE(W.Watch.TextMode, Was);
    for (TVelColorWatch* Other : A.SwatchWatches()) EXPECT_EQ(Other->Watch.TextMode, W.Watch.TextMode);
  }
  {
    TKeys Command(91);
    TVelColorWatch& W = *A.SwatchWatches()[1];
    Click(W, Centre(W.Watch.ArrangeControls().CloseBox));
  }
  QCoreApplication::processEvents();
  ASSERT_EQ(A.Swatches.Items.size(), 1u);
  EXPECT_EQ(A.Swatches.Items[0].Color1, 0x101010u);
  EXPECT_EQ(A.SwatchWatches().size(), 1u);
  // Without a modifier only the one pressed goes, and a plain readout
  // switch stays with its watch.
  F->Wiring().AddColorSwatch(0x202020, false);
  F->Wiring().AddColorSwatch(0x303030, false);
  TVelColorWatch& Own = *A.SwatchWatches()[1];
  const int32_t Before = A.SwatchWatches()[2]->Watch.TextMode;
  Click(Own, Centre(Own.Watch.ArrangeControls().NumbersBox));
  EXPECT_EQ(A.SwatchWatches()[2]->Watch.TextMode, Before);
  Click(Own, Centre(Own.Watch.ArrangeControls().CloseBox));
  QCoreApplication::processEvents();
  ASSERT_EQ(A.Swatches.Items.size(), 2u);
  EXPECT_EQ(A.Swatches.Items[1].Color1, 0x303030u);
  TVelColorWatch& Last = *A.SwatchWatches()[0];
  // A drag begun on the readout moves the swatch; no readout changes format.
  {
    std::vector<int32_t> Modes;
    for (TVelColorWatch* W : A.SwatchWatches()) Modes.push_back(W->Watch.TextMode);
    const QPoint From = Centre(Last.Watch.ArrangeControls().NumbersBox);
    SendMouse(Last, QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
    SendMouse(Last, QEvent::MouseMove, From + QPoint(0, 20), Qt::NoButton, Qt::LeftButton);
    SendMouse(Last, QEvent::MouseButtonRelease, From + QPoint(0, 20), Qt::LeftButton, Qt::NoButton);
    std::vector<int32_t> After;
    for (TVelColorWatch* W : A.SwatchWatches()) After.push_back(W->Watch.TextMode);
    EXPECT_EQ(After, Modes);
  }
}

TEST_F(AnalyzerSwatches, VectorscopeMarksSwatchesAndTheSwatchesPointsTick) {
  auto F = OpenGraded();
  TMainFormWiring& W = F->Wiring();
  TAnalyzerWindow& A = W.Analyzer();
  W.ShowAnalyzer(true);
  ASSERT_TRUE(WaitUntil([&] { return A.ShownGeneration() > 0; }));
  A.UpdateAnalyzerWindow();
  // The marks of the picture shown: pixels of Colour (BGRA, no alpha) in
  // the marked picture that the plain one of the same computation lacks (a
  // render may publish a new computation between two looks).
  auto Marks = [&](uint32_t Colour) {
    const QImage& X = A.VectorscopePicture();
    const QImage& Y = A.MarkedVectorscopePicture();
    EXPECT_EQ(X.size(), Y.size());
    int N = 0;
    for (int J = 0; J < std::min(X.height(), Y.height()); ++J)
      for (int I = 0; I < std::min(X.width(), Y.width()); ++I) {
        const uint32_t Px = X.pixel(I, J) & 0xFFFFFFu, Py = Y.pixel(I, J) & 0xFFFFFFu;
        N += Px != Py && Py == Colour;
      }
    return N;
  };
  ASSERT_FALSE(A.MarkedVectorscopePicture().isNull());
  // A strongly coloured local swatch: no mark while the tick is off.
  W.AddColorSwatch(0x2020E0, false);  // red
  EXPECT_EQ(Marks(0xFFFF00), 0);
  QAction* Tick = F->findChild<QAction*>("MenuViewSwatchesOnVectorscope");
  ASSERT_NE(Tick, nullptr);
  Tick->trigger();
  EXPECT_TRUE(A.SwatchesOnVectorscope);
  EXPECT_GE(Marks(0xFFFF00), 5);
  const QImage LocalOn = A.MarkedVectorscopePicture().copy();
  // A global swatch is marked in white whatever the tick.
  Tick->trigger();
  const int WhiteBefore = Marks(0xFFFFFF);
  W.AddColorSwatch(0xE02020, true);  // blue
  EXPECT_EQ(Marks(0xFFFF00), 0);
  EXPECT_GE(Marks(0xFFFFFF), WhiteBefore + 5);
  testing::SaveScreenshotImage(LocalOn, "analyzer_swatches", "vectorscope_marks");
}

TEST_F(AnalyzerSwatches, StatisticsPanelShowsTheMainLutAndTheVariabilityAtThePicker) {
  auto F = OpenGraded(0.3f);
  TMainFormWiring& W = F->Wiring();
  TAnalyzerWindow& A = W.Analyzer();
  QAction* Item = F->findChild<QAction*>("MenuViewLutStatistics");
  ASSERT_NE(Item, nullptr);
  Item->trigger();  // shows the window and the panel
  EXPECT_TRUE(A.isVisible());
  EXPECT_TRUE(A.StatisticsCheck->isChecked());
  EXPECT_TRUE(Item->isChecked());
  ASSERT_TRUE(WaitUntil([&] { return !F->Session().Analyzer.Results().LutStatisticsText.empty(); }));
  A.UpdateAnalyzerWindow();
  const std::string First = A.StatisticsText();
  EXPECT_NE(First.find("Amplification - Max: "), std::string::npos) << First;
  Grade(*F, 0.9f);
  ASSERT_TRUE(WaitUntil([&] {
    A.UpdateAnalyzerWindow();
    return A.StatisticsText() != First && !A.StatisticsText().empty();
  }));
  // The picker's variability line.
  TImageWithZoom& P = F->Preview();
  SendMouse(P, QEvent::MouseMove, QPoint(P.width() / 3, P.height() / 2), Qt::NoButton, Qt::NoButton);
  const QString Variability = QString::fromStdString(A.VariabilityText());
  EXPECT_TRUE(Variability.startsWith("Variability Hue:")) << A.VariabilityText();
  EXPECT_TRUE(Variability.contains("\tContr:\u00A0")) << A.VariabilityText();
  // No name is parted from its value where the line wraps.
  EXPECT_FALSE(Variability.contains(": ")) << A.VariabilityText();
  // In the window's own width the report's lines end inside it.
  A.resize(300, A.height());
  QCoreApplication::processEvents();
  for (const char* Name : {"LutStatisticLabel", "LutStatisticVariativityLabel"}) {
    auto* Line = A.findChild<QLabel*>(Name);
    ASSERT_NE(Line, nullptr);
    EXPECT_LE(Line->mapTo(&A, QPoint(Line->width(), 0)).x(), A.width()) << Name;
    EXPECT_GE(Line->height(), Line->heightForWidth(Line->width())) << Name;
  }
  testing::SaveScreenshot(A, "analyzer_swatches", "statistics_narrow");
  // Unticking hides the panel and stops the report.
  A.StatisticsCheck->setChecked(false);
  EXPECT_FALSE(Item->isChecked());
  ASSERT_TRUE(WaitUntil([&] { return F->Session().Analyzer.Results().LutStatisticsText.empty(); }));
}

TEST_F(AnalyzerSwatches, BeforeViewAnalysesTheUnprocessedSource) {
  auto F = OpenGraded(0.8f);
  TMainFormWiring& W = F->Wiring();
  TKromelSession& S = F->Session();
  W.ShowAnalyzer(true);
  ASSERT_TRUE(WaitUntil([&] { return W.Analyzer().ShownGeneration() > 0; }));
  F->SetViewMode(TViewMode::Before);
  EXPECT_TRUE(W.Analyzer().ShowBefore);
  {
    TKromelSession::TRendererBlockGuard Block(S);
    ASSERT_TRUE(S.CalcAnalyzer(false));
    const TImage64& Source = S.SourceImage().Image64;
    TOwnedImage<TImage32> Plain;
    ASSERT_TRUE(Plain.Image.Alloc(Source.Width, Source.Height));
    Source.CopyToImage32(Plain.Image);
    const std::vector<float> Before = S.Analyzer.Results().HistR;
    EXPECT_EQ(Before, RedHistogram(Plain.Image));
    EXPECT_NE(Before, RedHistogram(S.WorkImage()));
  }
  F->SetViewMode(TViewMode::Result);
  EXPECT_FALSE(W.Analyzer().ShowBefore);
  TKromelSession::TRendererBlockGuard Block(S);
  ASSERT_TRUE(S.CalcAnalyzer(false));
  EXPECT_EQ(S.Analyzer.Results().HistR, RedHistogram(S.WorkImage()));
}

TEST_F(AnalyzerSwatches, SwatchFilesOpenThroughTheDispatcherAndTheRecentList) {
  auto F = OpenGraded();
  TAnalyzerWindow& A = F->Wiring().Analyzer();
  F->Wiring().AddColorSwatch(0x3366CC, false);
  F->Wiring().AddColorSwatch(0xCC6633, true);
  const std::string File = Dir.File("palette.aco");
  ASSERT_TRUE(A.SaveColorSwatches(File, true));
  ASSERT_GE(F->Session().RecentSwatches.Names.GetCount(), 1);
  EXPECT_EQ(F->Session().RecentSwatches.Names.Get(0), File);
  A.ClearColorSwatches();
  ASSERT_TRUE(F->LoadAnyFile(File));
  ASSERT_EQ(A.Swatches.Items.size(), 2u);
  EXPECT_EQ(A.SwatchWatches().size(), 2u);
  EXPECT_EQ(A.Swatches.Items[0].Color1, 0x3366CCu);
  EXPECT_EQ(A.Swatches.Items[0].Color2, MainLutColour(*F, 0x3366CC));
  EXPECT_EQ(A.Swatches.Items[1].Status, "G");
  // Into a filled panel: Cancel keeps it, No appends.
  DefaultHeadlessPrompt().QueueAnswers({TPromptAnswer::Cancel, TPromptAnswer::No});
  EXPECT_FALSE(F->LoadAnyFile(File));
  EXPECT_EQ(A.Swatches.Items.size(), 2u);
  EXPECT_TRUE(F->LoadAnyFile(File));
  EXPECT_EQ(A.Swatches.Items.size(), 4u);
  EXPECT_EQ(A.SwatchWatches().size(), 4u);
  // Sorting and swapping: the watches show the list.
  A.SortSwatchesByLuminance();
  A.SwapSwatchKinds();
  for (size_t I = 0; I < 4; ++I) {
    const TVelColorWatch& Wt = *A.SwatchWatches()[I];
    EXPECT_EQ(uint32_t(Wt.Watch.Color1), A.Swatches.Items[I].Color1) << I;
    EXPECT_EQ(Wt.Watch.Status, A.Swatches.Items[I].Status) << I;
    EXPECT_EQ(Wt.Watch.ShowSecondColorPlate, !A.Swatches.Items[I].Global()) << I;
  }
  EXPECT_EQ(A.Swatches.Items[0].Color1, 0xCC6633u);  // the darker blue first
  EXPECT_EQ(A.Swatches.Items[0].Status, "L");
  A.SwapSwatchKinds();
  // A new grade moves the local swatches' second colours with it, shown
  // or hidden; the global ones keep theirs.
  ASSERT_EQ(A.Swatches.Items[2].Color1, 0x3366CCu);
  ASSERT_EQ(A.Swatches.Items[2].Status, "L");
  for (const bool Shown : {true, false}) {
    F->Wiring().ShowAnalyzer(Shown);
    const uint32_t Was = A.Swatches.Items[2].Color2;
    Grade(*F, Shown ? 0.2f : 0.95f);
    F->Wiring().ShowAnalyzer(true);
    A.UpdateAnalyzerWindow();
    EXPECT_NE(A.Swatches.Items[2].Color2, Was);
    EXPECT_EQ(A.Swatches.Items[2].Color2, MainLutColour(*F, 0x3366CC));
    EXPECT_EQ(uint32_t(A.SwatchWatches()[2]->Watch.Color2), A.Swatches.Items[2].Color2);
    EXPECT_EQ(A.Swatches.Items[0].Color2, 0xCC6633u);
  }
}

}  // namespace kromel::analyzer_swatches_test
