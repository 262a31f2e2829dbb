// The gradient matching dialog over swatches in the analyzer's list: live
// bars, OK with one undo step, Cancel with the bytes as before; and the
// colour match dialog's distribution plots.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/wave_record.h"
#include "colour/icc_profiles.h"
#include "engine/kromel_preset.h"
#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "images/image64.h"
#include "lut/lut.h"
#include "platform/language.h"
#include "platform/message_sink.h"
#include "platform/qt/qt_translate.h"
#include "session/session_reference.h"
#include "widgets/wave_form_viewer.h"
#include "match_shots.h"
#include "window_test_support.h"
#include "windows/colour_match_dialog.h"
#include "windows/gradient_match_dialog.h"
#include "windows/wave_window.h"

namespace kromel::windows_test {
namespace {

// Fixture for both dialogs. Each test starts from a freshly built root with the headless message
// sink emptied, so message checks see only that test's output. The helpers read the undo depth and
// a freshly rendered copy of the main LUT.
class GradientMatchDialog : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    BuildRoot();
    DefaultHeadlessSink().Clear();
  }
  // Forwards the chroma, 0.08 by default, to AddWarmSwatches on this root.
  void AddSwatches(float Chroma = 0.08f) { AddWarmSwatches(Root, Chroma); }
  // Depth of the current undo list. A test records it before acting and compares it afterwards, so
  // a difference of one means exactly one step was added.
  int32_t Steps() { return Root.Presets->CurrentUndoList().Count(); }
  // Renders the session again first, so the copied LUT reflects the preset as it stands now.
  // Returns false when the copy fails.
  bool MainLut(T3DLut& Lut) {
    Root.Session->UpdateImage(true, true);
    return Root.Session->CopyMainLut(Lut);
  }
};

// Bitwise equality of two LUTs. It returns false for a size mismatch or a missing red channel;
// otherwise each channel's Size cubed floats are compared with memcmp.
bool SameLut(const T3DLut& A, const T3DLut& B) {
  if (A.Size != B.Size || A.R == nullptr || B.R == nullptr) return false;
  // Byte count per channel; for Size 33 that is 33 * 33 * 33 * 4 = 143748 bytes.
  const size_t N = size_t(A.Size) * A.Size * A.Size * sizeof(float);
  return std::memcmp(A.R, B.R, N) == 0 && std::memcmp(A.G, B.G, N) == 0 && std::memcmp(A.B, B.B, N) == 0;
}

// Begin applies the starting values at once, and the bars apply live without undo steps. Only OK
// records a step, and undoing it must restore both the preset bytes and the rendered LUT.
TEST_F(GradientMatchDialog, BarsMatchLiveOkRecordsOneStepAndUndoRestoresThePreview) {
  AddSwatches();
  T3DLut Before;
  ASSERT_TRUE(MainLut(Before));
  // Taken before the dialog exists, so it is the state Undo must return to.
  const std::string Opening = Root.Presets->PresetBytes();
  const int32_t Count = Steps();
  TGradientMatchDialog D(Root);
  EXPECT_EQ(D.windowTitle(), "Gradient Matching");
  EXPECT_EQ(D.size(), QSize(386, 152));
  // Begin must succeed before the bars hold their starting values of 50, 100 and 80.
  ASSERT_TRUE(D.Begin());
  D.show();
  EXPECT_EQ(D.LuminanceBar->value(), 50);
  EXPECT_EQ(D.VariabilityBar->value(), 100);
  EXPECT_EQ(D.SaturationBar->value(), 80);
  EXPECT_TRUE(D.NoteLabel->text().isEmpty());
  // The dialog's values are already in the preset before any bar is touched.
  EXPECT_NE(Root.Presets->PresetBytes(), Opening) << "applied as it shows";
  const std::string Shown = Root.Presets->PresetBytes();
  D.VariabilityBar->setValue(160);
  EXPECT_EQ(D.VariabilityValue->text(), "160");
  EXPECT_NE(Root.Presets->PresetBytes(), Shown) << "the bar applies at once";
  // Live changes leave the undo depth as it was; the one step comes only with OK.
  EXPECT_EQ(Steps(), Count);
  testing::SaveScreenshot(D, "gradient_match", "dialog");
  // Reset: "Variability" and "Saturation" to 100, "Luminance" kept.
  D.LuminanceBar->setValue(70);
  // Reset sets Variability and Saturation to 100 but keeps Luminance, so 70 survives.
  D.ResetButton->click();
  EXPECT_EQ(D.LuminanceBar->value(), 70);
  EXPECT_EQ(D.VariabilityBar->value(), 100);
  EXPECT_EQ(D.SaturationBar->value(), 100);
  D.OkButton->click();
  EXPECT_EQ(D.result(), QDialog::Accepted);
  ASSERT_EQ(Steps(), Count + 1);
  EXPECT_EQ(Root.Presets->CurrentUndoList().GetUndoCaption(), "Match color gradient to reference");
  // One undo step covers everything the dialog applied, from Begin's starting values through the
  // last bar change.
  ASSERT_TRUE(Root.Presets->UndoStep());
  EXPECT_EQ(Root.Presets->PresetBytes(), Opening);
  T3DLut After;
  ASSERT_TRUE(MainLut(After));
  // Compared bit for bit with SameLut, not within a tolerance.
  EXPECT_TRUE(SameLut(Before, After)) << "undo gives the preview back bit for bit";
}

// The view's callbacks write into locals, so the test sees what the dialog told the view and that
// Cancel set it back.
TEST_F(GradientMatchDialog, CancelLeavesTheBytesAndTheViewAsBefore) {
  AddSwatches();
  const std::string Opening = Root.Presets->PresetBytes();
  const int32_t Count = Steps();
  // Starting state the dialog must restore: effect shown, compare off.
  bool ShowEffect = true, Compare = false;
  TColourMatchView View;
  View.Compare = [&] { return Compare; };
  View.SetCompare = [&](bool On) { Compare = On; };
  View.SetShowEffect = [&](bool On) { ShowEffect = On; };
  {
    // Built in its own block, so the checks below run after the dialog is destroyed.
    TGradientMatchDialog D(Root, View);
    ASSERT_TRUE(D.Begin());
    D.show();
    D.SaturationBar->setValue(30);
    D.ShowEffectCheck->click();
    // Each check click goes straight to the view's setter.
    EXPECT_FALSE(ShowEffect);
    D.CompareCheck->click();
    EXPECT_TRUE(Compare);
    D.CancelButton->click();
    EXPECT_EQ(D.result(), QDialog::Rejected);
  }
  EXPECT_EQ(Root.Presets->PresetBytes(), Opening);
  EXPECT_EQ(Steps(), Count);
  EXPECT_TRUE(ShowEffect);
  EXPECT_FALSE(Compare);
}

// Greys have equal red, green and blue (for example 30 * 0x010101 = 0x1E1E1E), so there is no
// colour to match. The dialog says so and leaves the curve as it was.
TEST_F(GradientMatchDialog, GreySwatchesSaySoAndKeepTheColours) {
  for (int32_t L : {30, 90, 150, 210}) {
    // Each grey is added twice, once with false and once with true as the second argument.
    Root.Swatches.Add(uint32_t(L) * 0x010101u, false, nullptr);
    Root.Swatches.Add(uint32_t(L) * 0x010101u, true, nullptr);
  }
  TGradientMatchDialog D(Root);
  ASSERT_TRUE(D.Begin());
  D.show();
  EXPECT_EQ(D.NoteLabel->text(), "The swatches hold no color to match.");
  // Two dots: the saturation-by-luma curve keeps what it had.
  EXPECT_EQ(Root.Session->Preset().ModelCurves->SatLuma->Curve.NumDots, 2);
  testing::SaveScreenshot(D, "gradient_match", "dialog_grey");
  D.reject();
}

// Screenshots in French and Russian. Without compiled catalogues the test switches back to English
// before skipping, so later tests are not left in another language.
TEST_F(GradientMatchDialog, PicturesInThreeLanguages) {
  SetCatalogueFolder(KROMEL_LOCALE_DIR);
  AddSwatches();
  TGradientMatchDialog D(Root);
  ASSERT_TRUE(D.Begin());
  D.show();
  for (const char* Language : {"FR", "RU"}) {
    if (!SwitchApplicationLanguage(Language)) {
      SwitchApplicationLanguage("EN");
      GTEST_SKIP() << "no compiled catalogues";
    }
    // Only checks that the title changed; the exact translation is not asserted.
    EXPECT_NE(D.windowTitle(), "Gradient Matching") << Language;
    testing::SaveScreenshot(D, "gradient_match", std::string("dialog_") + Language);
  }
  SwitchApplicationLanguage("EN");
  EXPECT_EQ(D.windowTitle(), "Gradient Matching");
  D.reject();
}

// ---- the colour match dialog's distribution plots

std::vector<float> Values(const TMatchSample& S) { return {S.S.Data, S.S.Data + S.S.Count}; }

// Each plot a picture opens with Shift+Alt (Ctrl added for saturation) must show its own copy of
// the data, normalised for saturation. The dialog's buffers stay untouched.
TEST_F(GradientMatchDialog, DistributionPlotsShowTheirOwnCopies) {
  // Different wheels for source and reference, so their hue distributions differ, which the assert
  // on the hue vectors needs.
  Root.Session->Image = Wheel(240, 160, 0, 1);
  ASSERT_TRUE(SaveImage64ToFile8bit(Wheel(200, 140, 0.6f, 0.7f), Dir.File("ref.png"), EmptyICCProfile()));
  ASSERT_TRUE(Root.Reference->Load(Dir.File("ref.png")));
  TColourMatchDialog D(Root);
  ASSERT_TRUE(D.Begin());
  D.show();
  const TColorMatchingProfile& Src = D.Model.SourceProfile.Highlights;
  const TColorMatchingProfile& Ref = D.Model.ReferenceProfile.Highlights;
  const std::vector<float> SrcHue = Values(Src.HueAmount), SrcSat = Values(Src.Saturation);
  const std::vector<float> RefHue = Values(Ref.HueAmount), RefSat = Values(Ref.Saturation);
  ASSERT_EQ(SrcHue.size(), size_t(MatchHueBins + 1));
  ASSERT_NE(SrcHue, RefHue);
  // Scales by the largest magnitude, floored at 1e-7 so an all-zero vector never divides by zero.
  // For example, {0.2, -0.5, 0.1} becomes {0.4, -1, 0.2}.
  const auto Normalised = [](std::vector<float> V) {
    float M = 1e-7f;
    for (float X : V) M = std::max(M, std::fabs(X));
    for (float& X : V) X /= M;
    return V;
  };
  // Shift+Alt asks for the hue plot; adding Ctrl asks for the saturation plot.
  const Qt::KeyboardModifiers Plot = Qt::ShiftModifier | Qt::AltModifier;
  struct TCase {
    TMatchPicture* Picture;
    bool Command;
    std::vector<float> Expect;
    const char* Title;
    const char* Shot;
  };
  // Which data each picture is expected to show: saturation cases expect the normalised copy, hue
  // cases the raw values.
  const TCase Cases[] = {
      {D.SourcePlot, false, SrcHue, "Hue amount distribution", "plot_source_hue"},
      {D.SourcePlot, true, Normalised(SrcSat), "Avg saturation distribution", "plot_source_saturation"},
      {D.ReferenceHuesPicture, false, RefHue, "Hue amount distribution", nullptr},
      {D.ReferenceHistogramPicture, true, Normalised(RefSat), "Avg saturation distribution", nullptr},
      {D.SourceHistogramPicture, false, RefHue, "Hue amount distribution", nullptr},
      {D.ReferencePlot, false, RefHue, "Hue amount distribution", nullptr},
  };
  for (const TCase& C : Cases) {
    const TShownPlot S = PlotOf(C.Picture, C.Command ? Plot | Qt::ControlModifier : Plot, C.Shot);
    const std::string Name = C.Picture->objectName().toStdString() + (C.Command ? " + Ctrl" : "");
    EXPECT_EQ(S.Title, C.Title) << Name;
    // Every plot reports a rate of 44100.
    EXPECT_EQ(S.Rate, 44100) << Name;
    EXPECT_EQ(S.Values, C.Expect) << Name;
    // The plot's data pointer must differ from the dialog's buffers, so the window owns a copy.
    EXPECT_NE(S.Data, Src.HueAmount.S.Data) << "the window's own copy";
    EXPECT_NE(S.Data, Ref.HueAmount.S.Data) << "the window's own copy";
    // After normalising, the largest value is exactly 1.0.
    if (C.Command) EXPECT_EQ(*std::max_element(S.Values.begin(), S.Values.end()), 1.0f) << Name;
  }
  // The dialog's buffers are as they were.
  EXPECT_EQ(Values(Src.Saturation), SrcSat);
  // Normalising worked on copies: the dialog's saturation and hue buffers still match the values
  // read before.
  EXPECT_EQ(Values(Ref.Saturation), RefSat);
  EXPECT_EQ(Values(Src.HueAmount), SrcHue);
  // A plain double-click still toggles the matched source view.
  const bool Matched = D.Model.ShowMatchedSource;
  // With no modifiers the double click keeps its ordinary role and flips ShowMatchedSource.
  D.SourcePlot->OnDoubleClick(Qt::NoModifier);
  EXPECT_NE(D.Model.ShowMatchedSource, Matched);
  D.reject();
}

// The saturation plot's title must be translated and non-empty in each language. English is
// restored before skipping and at the end.
TEST_F(GradientMatchDialog, PlotPicturesInThreeLanguages) {
  SetCatalogueFolder(KROMEL_LOCALE_DIR);
  Root.Session->Image = Wheel(240, 160, 0, 1);
  ASSERT_TRUE(SaveImage64ToFile8bit(Wheel(200, 140, 0.6f, 0.7f), Dir.File("ref.png"), EmptyICCProfile()));
  ASSERT_TRUE(Root.Reference->Load(Dir.File("ref.png")));
  TColourMatchDialog D(Root);
  ASSERT_TRUE(D.Begin());
  D.show();
  for (const char* Language : {"FR", "RU"}) {
    if (!SwitchApplicationLanguage(Language)) {
      SwitchApplicationLanguage("EN");
      GTEST_SKIP() << "no compiled catalogues";
    }
    const TShownPlot S = PlotOf(D.ReferencePlot, Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier,
                                (std::string("plot_reference_saturation_") + Language).c_str());
    EXPECT_NE(S.Title, "Avg saturation distribution") << Language;
    EXPECT_FALSE(S.Title.isEmpty()) << Language;
  }
  SwitchApplicationLanguage("EN");
  D.reject();
}

}  // namespace
}  // namespace kromel::windows_test
