// The gradient matching dialog and a colour match distribution plot on a
// screen of device pixel ratio 2.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSlider>

#include "colour/icc_profiles.h"
#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "match_shots.h"
#include "platform/language.h"
#include "platform/qt/qt_translate.h"
#include "session/session_reference.h"
#include "window_test_support.h"
#include "windows/gradient_match_dialog.h"

namespace kromel::windows_test {
namespace {

using MatchDensity = WindowTest;

// The test shoots the gradient dialog in three languages, then opens the colour match dialog on a
// photograph and a reference on the same root.
TEST_F(MatchDensity, GradientDialogAndPlotAt2x) {
  // The test fails at once unless the program runs at scale factor 2.
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
  BuildRoot();
  AddWarmSwatches(Root);
  {
    TGradientMatchDialog D(Root);
    ASSERT_TRUE(D.Begin());
    D.show();
    D.VariabilityBar->setValue(140);
    testing::SaveScreenshot(D, "gradient_match", "dialog_2x");
    // The French and Russian shots are taken only when switching to that language succeeds.
    SetCatalogueFolder(KROMEL_LOCALE_DIR);
    for (const char* Language : {"FR", "RU"})
      if (SwitchApplicationLanguage(Language))
        testing::SaveScreenshot(D, "gradient_match", std::string("dialog_2x_") + Language);
    // English is restored before the colour match dialog, whose plot title is checked in English
    // below.
    SwitchApplicationLanguage("EN");
    // The gradient dialog is closed here and destroyed at the end of its scope, before the colour
    // match dialog is built on the same root.
    D.reject();
  }
  Root.Session->Image = Wheel(240, 160, 0, 1);
  // The reference is the wheel turned by 0.6 with its chroma scaled by 0.7.
  ASSERT_TRUE(SaveImage64ToFile8bit(Wheel(200, 140, 0.6f, 0.7f), Dir.File("ref.png"), EmptyICCProfile()));
  ASSERT_TRUE(Root.Reference->Load(Dir.File("ref.png")));
  TColourMatchDialog D(Root);
  ASSERT_TRUE(D.Begin());
  D.show();
  const TShownPlot S = PlotOf(D.SourcePlot, Qt::ShiftModifier | Qt::AltModifier, "plot_source_hue_2x");
  EXPECT_EQ(S.Title, "Hue amount distribution");
  // The source hue plot holds one value more than MatchHueBins.
  EXPECT_EQ(S.Values.size(), size_t(MatchHueBins + 1));
  D.reject();
}

}  // namespace
}  // namespace kromel::windows_test
