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

}  // namespace
}  // namespace kromel
