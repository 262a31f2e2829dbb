// The windows beside the main window in English, French and Russian on a
// screen of device pixel ratio 2.
#include <gtest/gtest.h>

#include "app/test_photo.h"
#include "app/window_languages_shots.h"

namespace kromel {
namespace {

// SetUp builds a fresh window on a written photograph for each test; a failed ratio check or
// missing catalogues return early and leave F null.
class WindowLanguagesDensity : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::UseLargeOffscreenScreen(Dir, 2400);
    testing::EnsureQtApplication();
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
    if (!testing::CataloguesBuilt()) GTEST_SKIP() << "no compiled catalogues (msgfmt missing)";
    testing::WriteTestPhoto(Photo);
    F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  }
  void TearDown() override {
    // TearDown runs even after a skip or failed assertion in SetUp, so F is checked before
    // closing.
    SwitchApplicationLanguage("EN");
    if (F) testing::CloseWithoutPrompt(*F);
  }
  testing::TTestTempDir Dir{"kromel_window_languages_density"};
  // Photo must stay declared after Dir: members initialise in declaration order, and Dir.File
  // needs a constructed Dir.
  std::string Photo = Dir.File("photo.png");
  std::unique_ptr<TKromelMainForm> F;
};

TEST_F(WindowLanguagesDensity, SmallWindows) { testing::CheckSmallWindowsInEachLanguage(*F, "2x"); }

TEST_F(WindowLanguagesDensity, ColourDialogs) {
  testing::LoadCoolReference(*F, Dir);
  testing::CheckColourDialogsInEachLanguage(*F, "2x");
}

TEST_F(WindowLanguagesDensity, WaveWindow) { testing::CheckWaveWindowInEachLanguage(*F, "2x"); }

}  // namespace
}  // namespace kromel
