// The windows beside the main window in English, French and Russian at
// ratio 1: pictures, nothing cut, no English left.
#include <gtest/gtest.h>

#include <QScreen>

#include "app/test_photo.h"
#include "app/window_languages_shots.h"

namespace kromel {
namespace {

class WindowLanguages : public testing::TPhotoWindowTest {
 protected:
  WindowLanguages() : TPhotoWindowTest("kromel_window_languages") {}
  void SetUp() override {
    // A full HD screen: the analyzer grows to its panels.
    testing::UseLargeOffscreenScreen(Dir, 1080);
    TPhotoWindowTest::SetUp();
    if (!testing::CataloguesBuilt()) GTEST_SKIP() << "no compiled catalogues (msgfmt missing)";
    // Another test of this program made the screen first.
    if (QApplication::primaryScreen()->size().height() < 1080) GTEST_SKIP() << "run on its own: needs 1080 rows";
  }
  void TearDown() override { SwitchApplicationLanguage("EN"); }
};

TEST_F(WindowLanguages, SmallWindows) {
  auto F = Open();
  testing::CheckSmallWindowsInEachLanguage(*F, "1x");
  testing::CloseWithoutPrompt(*F);
}

TEST_F(WindowLanguages, ColourDialogs) {
  auto F = Open();
  testing::LoadCoolReference(*F, Dir);
  testing::CheckColourDialogsInEachLanguage(*F, "1x");
  testing::CloseWithoutPrompt(*F);
}

TEST_F(WindowLanguages, WaveWindow) {
  auto F = Open();
  testing::CheckWaveWindowInEachLanguage(*F, "1x");
  testing::CloseWithoutPrompt(*F);
}

// A laptop's screen of 1280 x 800: the analyzer takes its scopes in two
// columns rather than cut them at the desktop's bottom.
class LowScreenWindows : public testing::TPhotoWindowTest {
 protected:
  LowScreenWindows() : TPhotoWindowTest("kromel_low_screen_windows") {}
  void SetUp() override {
    testing::UseLargeOffscreenScreen(Dir, 800, 1280);
    TPhotoWindowTest::SetUp();
    if (!testing::CataloguesBuilt()) GTEST_SKIP() << "no compiled catalogues (msgfmt missing)";
    if (QApplication::primaryScreen()->size() != QSize(1280, 800)) GTEST_SKIP() << "run on its own: needs 1280 x 800";
  }
  void TearDown() override { SwitchApplicationLanguage("EN"); }
};

TEST_F(LowScreenWindows, Analyzer) {
  auto F = Open();
  testing::CheckAnalyzerInEachLanguage(*F, "analyzer_1280x800", "1x");
  const QRect Shown = F->Wiring().Analyzer().frameGeometry();
  EXPECT_TRUE(QApplication::primaryScreen()->availableGeometry().contains(Shown))
      << Shown.x() << "," << Shown.y() << " " << Shown.width() << "x" << Shown.height();
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
