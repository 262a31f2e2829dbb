// The curves and 2D curves pages in the window on the photograph: a drag of
// the master curve lightens the preview's mid-greys as one undo step, a
// pick puts the colour's dots on the RGB curves, the nine modes and the 2D
// grids as they look.
#include "app/pages/curves_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/main_form_shell.h"
#include "app/main_form_wiring.h"
#include "app/pages/curves2d_view.h"
#include "engine/kromel_preset.h"
#include "fileio/image_files.h"
#include "session/pages/cl_grid_page.h"
#include "session/pages/curves2d_page.h"
#include "session/pages/curves_page.h"
#include "session/pages/volume_page.h"
#include "session/session_presets.h"
#include "platform/qt/qt_translate.h"
#include "test_photo.h"
#include "widgets/curve_editor_widget.h"
#include "widgets/dot_grid_editor_widget.h"
#include "widgets/multi_range_scroll_bar.h"
#include "widgets/vel_color_controls.h"

namespace kromel {
namespace {

class CurvesView : public testing::TPhotoWindowTest {
 protected:
  CurvesView() : TPhotoWindowTest("kromel_curves_view") {}
  // Selects the curves page before taking its view, so the cast is made on the page's own view; it
  // does not wait for a calculation, so tests that read the preview call Settle afterwards.
  TCurvesView& View(TKromelMainForm& F) {
    F.SelectPage(TCurvesPage::Id);
    return *static_cast<TCurvesView*>(F.PageView(TCurvesPage::Id));
  }
  // The 2D curves page on show after a calculation.
  TCurves2DView& View2D(TKromelMainForm& F) {
    F.SelectPage(TCurves2DPage::Id);
    // The cast relies on the view registered for the 2D curves id being a TCurves2DView.
    auto& V = *static_cast<TCurves2DView*>(F.PageView(TCurves2DPage::Id));
    Settle(F);
    return V;
  }
  // Mean of the preview's mid-grey pixels (all channels within 60..190).
  static double MidGreyMean(const TImage32& I, const std::vector<int64_t>& At) {
    // Adds all three channels of every listed pixel and divides by three times the count, giving
    // one mean per channel; for example one pixel at 100, 120 and 140 gives 360 / 3 = 120.
    double Sum = 0;
    for (int64_t K : At) {
      const TBGRAPixel32 P = I.Pixels[K].BGRA;
      Sum += P.R + P.G + P.B;
    }
    // An empty index list returns 0 rather than dividing by zero.
    return At.empty() ? 0 : Sum / double(3 * At.size());
  }
  // Collects linear pixel indices whose three channels all lie strictly between 60 and 190, so a
  // pixel at 60 or 190 in any channel is left out.
  static std::vector<int64_t> MidGreys(const TImage32& I) {
    std::vector<int64_t> At;
    for (int64_t K = 0; K < I.Size; ++K) {
      const TBGRAPixel32 P = I.Pixels[K].BGRA;
      if (P.R > 60 && P.R < 190 && P.G > 60 && P.G < 190 && P.B > 60 && P.B < 190) At.push_back(K);
    }
    return At;
  }
};

TEST_F(CurvesView, DraggingTheMasterMidpointLightensMidGreysAsOneStepThatUndoTakesBack) {
  auto F = Open();
  TCurvesView& V = View(*F);
  Settle(*F);
  // The index set is taken once, before the edit, so the same pixels are measured afterwards even
  // when they have brightened past 190.
  const std::vector<int64_t> Greys = MidGreys(F->Preview().AfterPane());
  // More than 1000 pixels keeps the mean from resting on a handful of points.
  ASSERT_GT(Greys.size(), 1000u);
  const double Before = MidGreyMean(F->Preview().AfterPane(), Greys);
  TCurveEditorWidget& Box = V.Box(TCurvesBox::MasterRGB);
  ASSERT_TRUE(Box.isVisible());
  // Envelope 0 is the one being dragged here; the undo caption below names it the master curve.
  ASSERT_EQ(Box.Model.CurrentEnvelope(), 0);
  // The curve's ends run from 0,0 to 16384,32767, so 8192,16384 is the middle of the straight
  // line; the drag lifts that point to 23000 at the same x.
  const QPoint From(Box.Model.CurveToPixelX(8192), Box.Model.CurveToPixelY(16384));
  const QPoint To(From.x(), Box.Model.CurveToPixelY(23000));
  // The count before the drag lets the test check that press, two moves and release add exactly
  // one step.
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  testing::SendMouse(Box, QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
  // Moves report no changed button but keep the left button held, as a real drag does.
  testing::SendMouse(Box, QEvent::MouseMove, (From + To) / 2, Qt::NoButton, Qt::LeftButton);
  testing::SendMouse(Box, QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton);
  testing::SendMouse(Box, QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
  // The caption's "point 2" and the two dots left after undo show that the press added a dot
  // between the two ends.
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps + 1);
  EXPECT_EQ(F->Presets().CurrentUndoList().GetUndoCaption(), "Master curve point 2 change");
  EXPECT_TRUE(F->PageSwitch(TCurvesPage::Id));
  Settle(*F);
  // The preview is recalculated asynchronously, so the test polls until the mean has risen more
  // than 15 levels.
  EXPECT_TRUE(testing::WaitUntil([&] { return MidGreyMean(F->Preview().AfterPane(), Greys) > Before + 15; }))
      << MidGreyMean(F->Preview().AfterPane(), Greys) << " vs " << Before;
  testing::SaveScreenshot(*F, "curves_view", "master_midpoint_raised");
  F->Undo();
  Settle(*F);
  // Undo must bring the same pixels back to within one level of their first mean.
  EXPECT_TRUE(testing::WaitUntil(
      [&] { return std::abs(MidGreyMean(F->Preview().AfterPane(), Greys) - Before) < 1; }));
  EXPECT_EQ(F->Session().Preset().RGBCurves->Master->Curve.NumDots, 2);
  testing::CloseWithoutPrompt(*F);
}

// Whether the curves page's histograms were left stale when each
// calculation was reported (the page is told before this listener).
class THistogramWatch : public TSessionView {
 public:
  // Subscribes on construction and unsubscribes in the destructor; as a local declared after the
  // window, it is destroyed before the window is.
  explicit THistogramWatch(TKromelSession& S) : FSession(S) { S.Subscribe(this); }
  ~THistogramWatch() override { FSession.Unsubscribe(this); }
  // Only successful calculations add an entry, so the vector's size counts reports of successful
  // calculations.
  void LutCalculated(bool Succeeded) override {
    if (Succeeded) Stale.push_back(FSession.Dirty.CurvesHistogramsDirty);
  }
  std::vector<bool> Stale;

 private:
  TKromelSession& FSession;
};

// A drag of an earlier stage (exposure here) does not measure the image
// after every calculation on the main thread; the histograms follow once
// it ends.
TEST_F(CurvesView, ADragBeforeTheCurvesMeasuresTheHistogramsOnlyWhenItEnds) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitized calculation takes longer than the page's 150 ms pause, after
  // which the page rightly measures the histograms in the middle of the drag.
  GTEST_SKIP() << "needs calculations faster than the drag pause";
#endif
  auto F = Open();
  View(*F);
  Settle(*F);
  // The histograms must be fresh before the drag starts, otherwise a stale flag would say nothing
  // about the drag.
  ASSERT_FALSE(F->Session().Dirty.CurvesHistogramsDirty);
  THistogramWatch Watch(F->Session());
  auto D = F->Presets().BeginDrag(0);
  // Three drag steps each raise exposure by 0.05, and each waits for its calculation to be
  // reported before the next.
  for (int32_t I = 1; I <= 3; ++I) {
    ASSERT_TRUE(D.Step([&](TKromelPreset& P) {
      P.Basic->Exposure->SetValue(P.Basic->Exposure->Value + 0.05f);
      return true;
    }));
    const size_t Seen = Watch.Stale.size();
    // Waiting on the vector's size ties each step to its own calculation report.
    ASSERT_TRUE(testing::WaitUntil([&] { return Watch.Stale.size() > Seen; }));
  }
  // The last report during the drag must find the histograms still stale, so they were not
  // measured mid-drag.
  EXPECT_TRUE(Watch.Stale.back());
  // Ending the drag records it under the caption "Exposure"; only then must the stale flag clear.
  ASSERT_TRUE(D.End("Exposure"));
  Settle(*F);
  EXPECT_TRUE(testing::WaitUntil([&] { return !F->Session().Dirty.CurvesHistogramsDirty; }));
  testing::CloseWithoutPrompt(*F);
}

TEST_F(CurvesView, APickWithShiftAndCommandPutsTheColourOnEachRGBCurve) {
  auto F = Open();
  View(*F);
  Settle(*F);
  // The move-point tool turns a click on the preview into a pick of a colour.
  F->Wiring().SetTool(ToolMovePoint);
  QWidget& Preview = F->Preview();
  // The pick is made at the preview's centre.
  const QPoint At(Preview.width() / 2, Preview.height() / 2);
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  // In Qt, ControlModifier is the Command key on macOS, so one modifier set covers both platforms.
  testing::Click(Preview, At, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps + 1);
  const TRGBCurvesAdjustments& C = *F->Session().Preset().RGBCurves;
  // Each RGB curve gains one dot between its two ends, giving three.
  for (const TControlledParameterCurve* Curve : std::initializer_list<const TControlledParameterCurve*>{C.Red, C.Green, C.Blue}) EXPECT_EQ(Curve->Curve.NumDots, 3);
  testing::CloseWithoutPrompt(*F);
}

// The menu bar's action whose text (without '&') is Text.
QAction* FindAction(QMenuBar& Bar, const QString& Text) {
  // findChildren is recursive, so submenus are searched too; the first action whose text matches
  // once ampersands are removed is returned, and null when none does.
  for (QMenu* M : Bar.findChildren<QMenu*>())
    for (QAction* A : M->actions())
      if (QString(A->text()).remove('&') == Text) return A;
  return nullptr;
}

TEST_F(CurvesView, TheEditMenuPicksACurveAndCtrlGImportsFromAFile) {
  auto F = Open();
  // The volume page is shown first so the test can check that the menu action switches to the
  // curves page.
  F->SelectPage(TVolumePage::Id);
  QAction* Blue = FindAction(*F->menuBar(), "Edit Blue curve");
  ASSERT_NE(Blue, nullptr);
  EXPECT_EQ(Blue->shortcut(), QKeySequence(Qt::ALT | Qt::Key_5));
  Blue->trigger();
  EXPECT_EQ(F->CurrentPage(), TCurvesPage::Id);
  TCurvesView& V = View(*F);
  // "Edit Blue curve" selects envelope 3 of the master/RGB box.
  EXPECT_EQ(V.Box(TCurvesBox::MasterRGB).Model.CurrentEnvelope(), 3);
  QAction* Luminance = FindAction(*F->menuBar(), "Edit Luminance curve");
  ASSERT_NE(Luminance, nullptr);
  Luminance->trigger();
  // "Edit Luminance curve" selects envelope 0 of the saturation/luminance box.
  EXPECT_EQ(V.Box(TCurvesBox::SatLum).Model.CurrentEnvelope(), 0);
  QAction* Import = FindAction(*F->menuBar(), "Import curves from file...");
  ASSERT_NE(Import, nullptr);
  EXPECT_EQ(Import->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
  EXPECT_NE(FindAction(*F->menuBar(), "Randomize curves"), nullptr);
}

// The blend bar says its position ("Blend: " + position + "%") and
// follows the model through a key and its undo.
TEST_F(CurvesView, TheBlendBarSaysItsPositionAndFollowsUndo) {
  // A 1400 by 900 window with its own settings file in the test directory.
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")), 1400, 900);
  TCurvesView& V = View(*F);
  Settle(*F);
  // The bar is found by the same object name that the session uses for its control, so the value
  // read back below comes from the model.
  auto* Bar = V.findChild<QWidget*>("CurvesRGBDepthGlyphScrollBar");
  ASSERT_NE(Bar, nullptr);
  EXPECT_EQ(Bar->toolTip(), "Blend: 100%");
  Bar->setFocus();
  // One Right key moves the blend away from 100, and the tooltip must then show the new value.
  QTest::keyClick(Bar, Qt::Key_Right);
  const int32_t Now = F->Session().Controls.Find("CurvesRGBDepthGlyphScrollBar")->GetControllerValue();
  ASSERT_NE(Now, 100);
  EXPECT_EQ(Bar->toolTip().toStdString(), "Blend: " + std::to_string(Now) + "%");
  // After the undo the tooltip must read 100% again without any other prompt.
  ASSERT_TRUE(F->Presets().UndoStep());
  EXPECT_EQ(Bar->toolTip(), "Blend: 100%");
  testing::CloseWithoutPrompt(*F);
}

// Every one-shot command of the curves page reached from the window (the
// two ☰ menus, the command buttons, the Curves menu) on a grade where each
// has something to do: one step with its caption, undone byte for byte.
TEST_F(CurvesView, EveryCommandFromTheWindowIsOneStepThatUndoTakesBack) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")), 1400, 900);
  TCurvesView& V = View(*F);
  Settle(*F);
  // Replaces a curve's dots and recomputes its spline so the curve is consistent before the
  // commands read it.
  const auto Set = [](TEnvelopeDots& C, std::initializer_list<std::pair<int32_t, int32_t>> Dots) {
    C.Clear();
    for (auto [X, Y] : Dots) C.AddDot(X, Y, 1);
    C.CalcSpline();
  };
  F->Presets().Apply("Grade", 0, [&](TKromelPreset& P) {
    // Shelves and a fold for the repairs, a bent saturation curve to apply.
    Set(P.RGBCurves->Master->Curve, {{0, 0}, {4000, 9000}, {6000, 9000}, {16384, 32767}});
    Set(P.RGBCurves->Red->Curve, {{0, 0}, {6000, 16000}, {9000, 12000}, {16384, 32767}});
    Set(P.RGBCurves->Green->Curve, {{0, 0}, {5000, 8000}, {7000, 8000}, {16384, 32767}});
    Set(P.ModelCurves->Luminance->Curve, {{0, 0}, {5000, 12000}, {8000, 12000}, {16384, 32767}});
    Set(P.ModelCurves->Saturation->Curve, {{0, 0}, {6000, 20000}, {16384, 32767}});
    return true;
  });
  // A byte snapshot of the graded preset lets each undo be checked for an exact return.
  const std::string Graded = F->Presets().PresetBytes();
  // The page's actions are searched before the window's, so a page action wins over a window
  // action with the same text; the comparison is exact, so "&&" stays in captions.
  const auto Action = [&](const char* Text) -> QAction* {
    for (QAction* A : V.findChildren<QAction*>())
      if (A->text() == Text) return A;
    for (QAction* A : F->findChildren<QAction*>())
      if (A->text() == Text) return A;
    return nullptr;
  };
  const auto Button = [&](const char* Text) -> QPushButton* {
    for (QPushButton* B : V.findChildren<QPushButton*>())
      if (B->text() == Text) return B;
    return nullptr;
  };
  // Each case gives the item's text, whether it is a push button or an action, and the undo
  // caption its step must carry.
  const struct {
    const char* Item;
    bool IsButton;
    const char* Step;
  } Cases[] = {
      {"Reset all Master && RGB curves", false, "Curves Reset"},
      {"Remove Master curve shelf areas", false, "Remove Master curve shelf areas"},
      {"Remove RGB curves shelf areas", false, "Remove RGB curves shelf areas"},
      {"Remove RGB non-monotonic dots", false, "Remove non-monotonic points in RGB curves"},
      {"Make RGB curves monotonous", false, "Make RGB curves monotonous"},
      {"Reset all", false, "Model Curves Reset"},
      {"Equalize Luminance curve", false, "Equalize Luminance curve"},
      {"Swap Luminance / Master curves", false, "Swap Master and Luminance curves"},
      {"Remove luminance shelf areas", false, "Remove Luminance curve shelf areas"},
      {"Apply Saturation curve to A/B grid", false, "Apply Saturation curve to A/B grid"},
      {"Randomize curves", false, "Randomize curves"},
      {"Invert", true, "Master curve Invert"},
      {"Smooth", true, "Smooth Master curve"},
      {"M->RGB", true, "Extract Master curve from RGB curves"},
      {"De-grade", true, "Calculate Degrade curve"},
      {"Auto Black", true, "Curves Auto Black"},
      {"Auto White", true, "Curves Auto White"},
      {"Randomize", true, "Randomize curves"},
  };
  // "Randomize curves" is reached twice, once from the menus and once from the Randomize button,
  // and both record the same caption.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Item);
    // Returning to master envelope 0 before every command gives commands that act on the shown
    // curve the same target each time.
    V.EditCurve(TCurvesBox::MasterRGB, 0);
    if (C.IsButton) {
      QPushButton* B = Button(C.Item);
      ASSERT_NE(B, nullptr);
      B->click();
    } else {
      QAction* A = Action(C.Item);
      ASSERT_NE(A, nullptr);
      A->trigger();
    }
    EXPECT_EQ(F->Presets().CurrentUndoList().GetUndoCaption(), C.Step);
    // The command must have changed the preset, and the undo must give back exactly the graded
    // bytes.
    EXPECT_NE(F->Presets().PresetBytes(), Graded);
    F->Undo();
    EXPECT_EQ(F->Presets().PresetBytes(), Graded);
  }
  // Alt+1..5 pick the curve to edit and change nothing.
  const struct {
    int Key;
    TCurvesBox Box;
    int32_t Envelope;
  } Keys[] = {{Qt::Key_1, TCurvesBox::SatLum, 0}, {Qt::Key_2, TCurvesBox::MasterRGB, 0},
              {Qt::Key_3, TCurvesBox::MasterRGB, 1}, {Qt::Key_4, TCurvesBox::MasterRGB, 2},
              {Qt::Key_5, TCurvesBox::MasterRGB, 3}};
  // The window is activated first so that key shortcuts reach it.
  testing::ActivateAndWait(*F);
  for (const auto& K : Keys) {
    QTest::keyClick(F.get(), Qt::Key(K.Key), Qt::AltModifier);
    EXPECT_EQ(V.Box(K.Box).Model.CurrentEnvelope(), K.Envelope) << K.Key;
  }
  // Picking curves by key leaves the preset byte for byte as graded.
  EXPECT_EQ(F->Presets().PresetBytes(), Graded);
  testing::CloseWithoutPrompt(*F);
}

// The tool area's check boxes keep their whole caption in every language:
// a long one takes two cells.
TEST_F(CurvesView, TheToolCheckBoxesShowTheirWholeCaptionInEveryLanguage) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")), 1280, 800);
  TCurvesView& V = View(*F);
  for (const char* Language : {"EN", "FR", "RU"}) {
    SCOPED_TRACE(Language);
    SwitchApplicationLanguage(Language);
    // Events are processed so the new captions are in place before the layout is forced.
    QApplication::processEvents();
    V.resize(V.size() + QSize(1, 0));  // lays the cells out again
    QApplication::processEvents();
    for (const char* Name : {"DegradeMaskedSwitch", "CurvesImportInvertedGlyphSwitch"}) {
      auto* Box = V.findChild<QCheckBox*>(Name);
      ASSERT_NE(Box, nullptr) << Name;
      // A box narrower than its size hint would cut its caption, and one ending past the page's
      // right edge would be clipped.
      EXPECT_GE(Box->width(), Box->sizeHint().width()) << Box->text().toStdString();
      EXPECT_LE(Box->geometry().right(), V.width()) << Box->text().toStdString();
    }
  }
  // English is restored so that the language does not carry over into later tests.
  SwitchApplicationLanguage("EN");
  testing::CloseWithoutPrompt(*F);
}

// The commands below the boxes keep their whole caption at any width the
// tools column takes (a wider column once gave six cells too narrow for
// the longest Russian one).
TEST_F(CurvesView, TheCommandsShowTheirWholeCaptionAtEveryWidthInEveryLanguage) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")), 1280, 800);
  TCurvesView& V = View(*F);
  // From the width the window gives the page to what a wider column gives.
  const int Least = V.width();
  for (const char* Language : {"EN", "FR", "RU"}) {
    SCOPED_TRACE(Language);
    SwitchApplicationLanguage(Language);
    QApplication::processEvents();
    // Widths are tried in 5 pixel steps up to 300 pixels wider, in each language.
    for (int Width = Least; Width <= Least + 300; Width += 5) {
      V.resize(Width, V.height());
      // Only direct children that are visible and carry text are measured.
      for (QPushButton* B : V.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        if (B->isVisible() && !B->text().isEmpty())
          EXPECT_GE(B->width(), B->fontMetrics().horizontalAdvance(B->text()) + 6)
              << B->text().toStdString() << " at " << Width;
    }
  }
  SwitchApplicationLanguage("EN");
  testing::CloseWithoutPrompt(*F);
}

// The 2D page's commands and switches keep their whole caption in every
// language: fewer, wider columns where a caption needs them.
TEST_F(CurvesView, TheTwoDPageCommandsShowTheirWholeCaptionInEveryLanguage) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")), 1280, 800);
  TCurves2DView& V = View2D(*F);
  for (const char* Language : {"EN", "FR", "RU"}) {
    SCOPED_TRACE(Language);
    SwitchApplicationLanguage(Language);
    QApplication::processEvents();
    V.resize(V.size() + QSize(1, 0));  // lays the cells out again
    QApplication::processEvents();
    for (QAbstractButton* B : V.findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
      // Tool buttons are skipped; check boxes get a 20 pixel allowance over their text and other
      // buttons 8 pixels.
      if (!B->isVisible() || B->text().isEmpty() || qobject_cast<QToolButton*>(B) != nullptr) continue;
      const int32_t Box = qobject_cast<QCheckBox*>(B) != nullptr ? 20 : 8;
      EXPECT_GE(B->width(), B->fontMetrics().horizontalAdvance(B->text()) + Box) << B->text().toStdString();
      EXPECT_LE(B->geometry().right(), V.width()) << B->text().toStdString();
    }
    // One screenshot is saved per language.
    testing::SaveScreenshot(V, "curves_view", std::string("curves2d_page_") + Language);
  }
  SwitchApplicationLanguage("EN");
  testing::CloseWithoutPrompt(*F);
}

TEST_F(CurvesView, EveryModeShowsItsCaptionsAndTheWheelsInTheirModes) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")), 1400, 900);
  TCurvesView& V = View(*F);
  Settle(*F);
  // The histograms are refreshed and awaited so that the screenshots show them.
  V.RefreshHistograms();
  ASSERT_TRUE(testing::WaitUntil([&] { return !V.Page().HistogramsPending(); }));
  static const char* const Names[9] = {"normal", "uniform", "color", "cmyk", "cmyk2",
                                       "rgbw",   "rgbw2",   "3way",  "smh"};
  // Each mode in turn, the one on show (normal) last.
  for (int32_t Turn = 1; Turn <= 9; ++Turn) {
    // The remainder runs 1 to 8 and then 0 on the ninth turn, so normal comes last.
    const int32_t Mode = Turn % 9;
    SCOPED_TRACE(Names[Mode]);
    V.ModeSelector().setCurrentIndex(Mode);
    // setCurrentIndex does not emit activated in Qt, so the signal is emitted by hand to make the
    // page treat it as a user choice.
    emit V.ModeSelector().activated(Mode);
    EXPECT_EQ(F->Presets().CurrentUndoList().GetUndoCaption(), "Switch curves mode");
    EXPECT_EQ(F->Session().Preset().RGBCurves->CurveMode->Value, Mode);
    // Modes 7 and 8 (3way and smh) show the wheels in place of the master curve box, once envelope
    // 1 is selected.
    const bool Wheels = Mode >= 7;
    if (Wheels) V.EditCurve(TCurvesBox::MasterRGB, 1);
    EXPECT_EQ(V.Box(TCurvesBox::MasterRGB).isVisible(), !Wheels);
    ASSERT_NE(V.Wheel(0), nullptr);
    EXPECT_EQ(V.Wheel(0)->isVisible(), Wheels);
    const QString First = V.Selector(TCurvesBox::MasterRGB).Button(0)->text();
    // The first selector button reads "Black" in the two cmyk modes, "White" in the two rgbw modes
    // and "Master" in the others.
    EXPECT_EQ(First, Mode == 3 || Mode == 4 ? "Black" : Mode == 5 || Mode == 6 ? "White" : "Master");
    QApplication::processEvents();
    testing::SaveScreenshot(V, "curves_view", std::string("mode_") + Names[Mode]);
  }
  // The page's stacked layout must match the page model's rule for its current size.
  EXPECT_EQ(V.IsStacked(), TCurvesPage::Stacked(V.width(), V.height()));
  testing::CloseWithoutPrompt(*F);
}

// The page follows an edit made while another page is on show (an undo of
// its curve mode there) once it shows again, and every edit while it shows.
TEST_F(CurvesView, AModeUndoneWhileThePageIsHiddenShowsWhenItIsShownAgain) {
  auto F = Open();
  TCurvesView& V = View(*F);
  const auto First = [&] { return V.Selector(TCurvesBox::MasterRGB).Button(0)->text(); };
  // Mode 3 is cmyk, whose first button reads "Black".
  V.ModeSelector().setCurrentIndex(3);
  emit V.ModeSelector().activated(3);
  ASSERT_EQ(F->Session().Preset().RGBCurves->CurveMode->Value, 3);
  ASSERT_EQ(First(), "Black");

  // Showing the CL grid page hides the curves page before the undo is made.
  F->SelectPage(TCLGridPage::Id);
  ASSERT_FALSE(V.isVisible());
  F->Undo();
  ASSERT_EQ(F->Session().Preset().RGBCurves->CurveMode->Value, 0);
  // Showing the page again must bring both the mode selector and the first button in line with the
  // undone mode.
  View(*F);
  EXPECT_EQ(V.ModeSelector().currentIndex(), 0);
  EXPECT_EQ(First(), "Master");

  // While the page is shown, the redo must reach it at once.
  F->Redo();
  EXPECT_EQ(V.ModeSelector().currentIndex(), 3);
  EXPECT_EQ(First(), "Black");
  testing::CloseWithoutPrompt(*F);
}

TEST_F(CurvesView, TheTwoDCurvesPageShowsItsGridsOverTheDistributions) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")), 1200, 900);
  TCurves2DView& V = View2D(*F);
  // After a fresh measure the update button stays hidden.
  V.UpdateDistributions();
  EXPECT_FALSE(V.UpdateButton().isVisible());
  // A drag on the R/G grid records its step and makes the plots stale.
  TDotGridEditorWidget& RG = V.Box(1);
  ASSERT_GT(RG.width(), 100);
  const QPoint Centre(RG.width() / 2, RG.height() / 2);
  testing::SendMouse(RG, QEvent::MouseButtonPress, Centre, Qt::LeftButton, Qt::LeftButton);
  testing::SendMouse(RG, QEvent::MouseMove, Centre + QPoint(10, -6), Qt::NoButton, Qt::LeftButton);
  testing::SendMouse(RG, QEvent::MouseMove, Centre + QPoint(20, -12), Qt::NoButton, Qt::LeftButton);
  testing::SendMouse(RG, QEvent::MouseButtonRelease, Centre + QPoint(20, -12), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(F->Presets().CurrentUndoList().GetUndoCaption(), "Move R/G 2D curves");
  // The edit makes the plots stale, which shows the update button.
  EXPECT_TRUE(V.UpdateButton().isVisible());
  V.UpdateDistributions();
  Settle(*F);
  TImageWithZoom& P = F->Preview();
  // Waits until the result is ready and the after pane fills the viewport, so the screenshot shows
  // the whole preview.
  EXPECT_TRUE(testing::WaitUntil([&] {
    QApplication::processEvents();
    return P.Layout.ResultReady && P.AfterPane().Width == P.Layout.ViewPort1.Width;
  }));
  P.repaint();
  testing::SaveScreenshot(*F, "curves_view", "curves2d_window");
  testing::SaveScreenshot(V, "curves_view", "curves2d_page");
  // The page's menu: "Reset All" takes the drag back in one step.
  QMenu& Menu = V.PopupMenu();
  // The menu holds exactly two actions: reset first, then save to file.
  ASSERT_EQ(Menu.actions().size(), 2);
  EXPECT_EQ(Menu.actions()[1]->text().toStdString(), "Save Tab preset to file...");
  auto* MenuButton = V.findChild<QToolButton*>("Curves2DMenuGlyphSwitch");
  ASSERT_NE(MenuButton, nullptr);
  EXPECT_TRUE(MenuButton->isVisible());
  EXPECT_TRUE(V.rect().contains(MenuButton->geometry()));
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  // The first action is the reset, which must add one step.
  Menu.actions()[0]->trigger();
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps + 1);
  EXPECT_EQ(F->Presets().CurrentUndoList().GetUndoCaption(), "Reset 2D curves");
  testing::CloseWithoutPrompt(*F);
}

TEST_F(CurvesView, APlainPickOnThePreviewDragsTheShownCurvesDotAsOneStep) {
  auto F = Open();
  TCurvesView& V = View(*F);
  // Envelope 2 is the green curve, as the caption below names it.
  V.EditCurve(TCurvesBox::MasterRGB, 2);
  Settle(*F);
  F->Wiring().SetTool(ToolMovePoint);
  QWidget& Preview = F->Preview();
  const QPoint At(Preview.width() / 2, Preview.height() / 2);
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  // A plain press without modifiers on the preview grabs the shown curve's dot and drags it 40
  // pixels up.
  testing::SendMouse(Preview, QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton);
  testing::SendMouse(Preview, QEvent::MouseMove, At - QPoint(0, 20), Qt::NoButton, Qt::LeftButton);
  testing::SendMouse(Preview, QEvent::MouseMove, At - QPoint(0, 40), Qt::NoButton, Qt::LeftButton);
  testing::SendMouse(Preview, QEvent::MouseButtonRelease, At - QPoint(0, 40), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps + 1);
  EXPECT_EQ(F->Presets().CurrentUndoList().GetUndoCaption(), "Green curve point 2 change");
  // The dot went up with the pointer: green is lifted there.
  const TEnvelopeDots& Green = F->Session().Preset().RGBCurves->Green->Curve;
  ASSERT_EQ(Green.NumDots, 3);
  // y runs twice the range of x, so the straight curve has y = 2x; for example a dot at x 8000
  // must sit above 18000 to count as lifted.
  EXPECT_GT(Green.Dot(1).Y, Green.Dot(1).X * 2 + 1000);
  // Red keeps its two end dots: only the shown curve was touched.
  EXPECT_EQ(F->Session().Preset().RGBCurves->Red->Curve.NumDots, 2);
  F->Undo();
  EXPECT_EQ(F->Session().Preset().RGBCurves->Green->Curve.NumDots, 2);
  testing::CloseWithoutPrompt(*F);
}

// Every control shown on a page lies inside it.
void ExpectChildrenInside(QWidget& V) {
  // isVisibleTo judges visibility relative to the page, and only direct children are checked.
  for (QWidget* W : V.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (W->isVisibleTo(&V)) EXPECT_TRUE(V.rect().contains(W->geometry())) << W->objectName().toStdString();
}

// On a small window every control of the page lies inside it.
TEST_F(CurvesView, OnASmallWindowEveryControlFitsAndTheToneCurvesCarryNoButtons) {
  // An 800 by 600 window is the smallest tested here.
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")), 800, 600);
  TCurvesView& V = View(*F);
  QApplication::processEvents();
  ExpectChildrenInside(V);
  // Reset, Reverse, Fade and Double are no buttons on the tone curves.
  for (TCurvesBox Which : {TCurvesBox::MasterRGB, TCurvesBox::SatLum})
    EXPECT_TRUE(V.Box(Which).findChildren<QPushButton*>(Qt::FindDirectChildrenOnly).empty());
  testing::SaveScreenshot(V, "curves_view", "curves_page_800x600");
  testing::CloseWithoutPrompt(*F);
}

TEST_F(CurvesView, ThePagesOwnTypeShowsThePickerColourWhoseLightnessSteps) {
  auto F = Open();
  TCurvesView& V = View(*F);
  QApplication::processEvents();
  EXPECT_FALSE(V.NudgeButton(true).isVisible());
  // Index 3 of the page's type selector stores type 2 in the tools state.
  V.ModelTatSelector().setCurrentIndex(3);
  emit V.ModelTatSelector().activated(3);
  EXPECT_EQ(F->Root().Tools.ModelCurvesTatType, 2);
  EXPECT_TRUE(V.NudgeButton(true).isVisible());
  EXPECT_TRUE(V.PickerShape().isVisible());
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  // Only the low 24 bits of the picker's first colour are compared.
  const uint32_t Before = uint32_t(V.PickerShape().Watch.Color1) & 0xFFFFFFu;
  testing::Click(V.NudgeButton(true), V.NudgeButton(true).rect().center());
  const uint32_t After = uint32_t(V.PickerShape().Watch.Color1) & 0xFFFFFFu;
  // A click on the nudge button must raise the lowest byte of the colour.
  EXPECT_GT(After & 255u, Before & 255u);
  // Nudging the picker colour records no undo step.
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps);
  ExpectChildrenInside(V);
  testing::SaveScreenshot(V, "curves_view", "curves_page_picker_colour");
  // A type of the tools bar clears the page's own, and the selector leaves
  // Master for the RGB curves it adjusts.
  ASSERT_EQ(V.Selector(TCurvesBox::MasterRGB).Index(), 0);
  // Setting the tools bar's type resets the page's own selector to 0 and moves the curve selector
  // from master to index 1.
  F->Wiring().SetCurvesTatType(1);
  EXPECT_EQ(V.ModelTatSelector().currentIndex(), 0);
  EXPECT_EQ(V.Selector(TCurvesBox::MasterRGB).Index(), 1);
  EXPECT_EQ(V.Box(TCurvesBox::MasterRGB).Model.CurrentEnvelope(), 1);
  EXPECT_FALSE(V.NudgeButton(true).isVisible());
  // The analysis options reach the model.
  V.MethodSelector().setCurrentIndex(4);
  emit V.MethodSelector().activated(4);
  testing::Click(V.MaskedSwitch(), V.MaskedSwitch().rect().center());
  testing::Click(V.InvertedImportSwitch(), V.InvertedImportSwitch().rect().center());
  // The method index and both switches are read back from the page model.
  EXPECT_EQ(V.Page().ExtractMethod, 4);
  EXPECT_TRUE(V.Page().DegradeMasked);
  EXPECT_TRUE(V.Page().ImportInverted);
  testing::CloseWithoutPrompt(*F);
}

TEST_F(CurvesView, TheExtendedCurvesModeShowsTheHueBarThatTurnsTheLineColours) {
  auto F = Open();
  TCurvesView& V = View(*F);
  QApplication::processEvents();
  ASSERT_NE(V.HueBar(), nullptr);
  EXPECT_FALSE(V.HueBar()->isVisible());
  // The extended mode flag only takes effect when the page is told of a calculation, so
  // LutCalculated is called directly.
  F->Shell().Keys.ExtendedCurvesMode = true;
  V.LutCalculated(true);
  EXPECT_TRUE(V.HueBar()->isVisible());
  EXPECT_TRUE(V.GamutBar()->isVisible());
  V.EditCurve(TCurvesBox::MasterRGB, 1);
  // Envelope 1's line colour must be 0x0000FF before the hue is turned.
  EXPECT_EQ(V.Box(TCurvesBox::MasterRGB).Model.GetEnvelope(1)->Color, 0x0000FF);
  // The shown -120 degrees turn red to green.
  F->Presets().Apply("Hue", TSessionPresets::NoInvalidation, [](TKromelPreset& P) {
    // The stored value maps degrees onto 0 to 1 as (degrees + 180) / 360, so -120 becomes 60 /
    // 360, about 0.167.
    P.RGBCurves->HueRotation->SetValue((-120.0f + 180) / 360);
    return true;
  });
  EXPECT_EQ(V.Box(TCurvesBox::MasterRGB).Model.GetEnvelope(1)->Color, 0x00FF00);
  testing::SaveScreenshot(V, "curves_view", "curves_page_extended");
  testing::CloseWithoutPrompt(*F);
}

TEST_F(CurvesView, TheTwoDCurvesBoxesReadOutTheirPointAndMarkThePickedColour) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")), 1200, 900);
  TCurves2DView& V = View2D(*F);
  TDotGridEditorWidget& RG = V.Box(1);
  // Over the R/G box: red across, green up, blue 0.
  const TPoint Grid = RG.Model.Calibrate(RG.width() / 4, RG.height() / 4, false);
  // A move with no button held only reads out the point, without editing it.
  testing::SendMouse(RG, QEvent::MouseMove, QPoint(RG.width() / 4, RG.height() / 4), Qt::NoButton, Qt::NoButton);
  const TPickerState& Pk = F->Root().Picker;
  EXPECT_TRUE(Pk.PlaneReadout);
  // Each grid coordinate is clamped to 0..1000 and scaled to a byte; for example x 250 gives 250 *
  // 255 / 1000 = 63.
  EXPECT_EQ((Pk.PickerColor >> 16) & 255u, uint32_t(std::clamp(Grid.X, 0, 1000) * 255 / 1000));
  EXPECT_EQ((Pk.PickerColor >> 8) & 255u, uint32_t(std::clamp(Grid.Y, 0, 1000) * 255 / 1000));
  EXPECT_EQ(Pk.PickerColor & 255u, 0u);
  // The picked colour's cross on every grid.
  for (int32_t I = 0; I < 3; ++I) EXPECT_TRUE(V.Box(I).Model.PickerVisible);
  // Every command of the page shows whole.
  V.Box(1).Model.OnChangeEnd(nullptr);
  EXPECT_TRUE(V.UpdateButton().isVisibleTo(&V));
  ExpectChildrenInside(V);
  QApplication::processEvents();
  testing::SaveScreenshot(V, "curves_view", "curves2d_marks");
  testing::CloseWithoutPrompt(*F);
}

TEST_F(CurvesView, TheRingsBarShowsTheWheelsCorrectionBelowThePlainRamp) {
  auto F = Open();
  TCurvesView& V = View(*F);
  // Mode 7 shows the wheels and the rings bar.
  V.ModeSelector().setCurrentIndex(7);
  emit V.ModeSelector().activated(7);
  V.EditCurve(TCurvesBox::MasterRGB, 1);
  F->Presets().Apply("Gain", TSessionPresets::NoInvalidation, [](TKromelPreset& P) {
    // A gain brightness of 40 gives the rail a correction to draw.
    P.RGBCurves->Gain->Point.Brightness = 40;
    return true;
  });
  auto* Rings = dynamic_cast<TMultiRangeScrollBar*>(V.Rings());
  ASSERT_NE(Rings, nullptr);
  ASSERT_TRUE(Rings->isVisible());
  // The wheels and the bar stay above the tool area.
  QWidget* Invert = nullptr;
  for (QPushButton* B : V.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
    if (B->text() == "Invert") Invert = B;
  ASSERT_NE(Invert, nullptr);
  // From top to bottom the order must be: the third wheel, then the rings bar, then the Invert
  // button.
  EXPECT_LE(Rings->geometry().bottom(), Invert->geometry().top());
  EXPECT_LE(V.Wheel(2)->geometry().bottom(), Rings->geometry().top());
  const TImage32& Rail = Rings->PicRail.Image;
  // The rail image must be as wide as the bar, so pixel columns match.
  ASSERT_EQ(Rail.Width, Rings->width());
  const int32_t X = Rail.Width * 3 / 4;
  // At three quarters of the width, a pixel four rows from the bottom must be more than 5 levels
  // greener than row 3 near the top.
  EXPECT_GT(Rail.Pixels[int64_t(Rail.Height - 4) * Rail.Width + X].BGRA.G,
            Rail.Pixels[int64_t(3) * Rail.Width + X].BGRA.G + 5);
  QApplication::processEvents();
  testing::SaveScreenshot(V, "curves_view", "curves_page_rings_rail");
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
