// The analyzer window on the composition root alone, without the main
// window: it computes when shown, keeps its placement under "Analyzer" and
// lets the session go when it goes.
#include <QCheckBox>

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

using AnalyzerWindow = WindowTest;

TEST_F(AnalyzerWindow, ShowsTheScopesOfTheSessionOnTheRootAlone) {
  BuildRoot();
  const std::string Picture = Dir.File("picture.png");
  WritePicture(Picture);
  TKromelSession& S = *Root.Session;
  ASSERT_TRUE(S.LoadPicture(Picture, true, false, false));
  TRenders Renders;
  S.Subscribe(&Renders);
  S.Show();
  ASSERT_TRUE(testing::WaitUntil([&] { return Renders.Count > 0; }));
  S.Unsubscribe(&Renders);
  Root.Settings.Placements[1] = {false, true, 30, 40, 400, 560};
  {
    TAnalyzerWindow A(Root);
    EXPECT_EQ(A.windowTitle(), "Analyzer");
    A.show();
    EXPECT_EQ(A.geometry(), QRect(30, 40, 400, 560));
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
  }
  // Gone: the session's events reach nobody, the analyzer is off and the
  // place is kept for the next start.
  EXPECT_FALSE(S.Analyzer.Settings().WindowVisible);
  S.UpdateImage(true, false);
  testing::WaitUntil([] { return DrainMainThreadCalls() == 0; });
  const TWindowPlacement& Kept = Root.Settings.Placements[1];
  EXPECT_EQ(QRect(Kept.Left, Kept.Top, Kept.Width, Kept.Height), QRect(50, 60, 420, 500));
}

}  // namespace
}  // namespace kromel::windows_test
