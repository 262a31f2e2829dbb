// The main window at 1280 x 800 on a screen of device pixel ratio 2, every
// page in French and Russian: nothing cut, and the pictures to look at.
// This program runs with QT_SCALE_FACTOR=2 (its CTest environment).
#include <gtest/gtest.h>

#include <QApplication>
#include <cctype>
#include <filesystem>

#include "app/main_form.h"
#include "app/pages/basic_corrections_view.h"
#include "app/test_photo.h"
#include "app/window_fit.h"
#include "platform/qt/qt_translate.h"
#include "session/pages/page_catalogue.h"
#include "support/qt_test_support.h"
#include "support/temp_dir.h"

namespace kromel {
namespace {

TEST(MainWindowLanguagesDensity, EveryPageInFrenchAndRussianAtRatio2) {
  testing::TTestTempDir Dir{"kromel_main_window_languages_density"};
  testing::UseLargeOffscreenScreen(Dir, 2000);
  testing::EnsureQtApplication();
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
  if (!std::filesystem::exists(std::string(KROMEL_LOCALE_DIR) + "/fr/LC_MESSAGES/kromel.mo"))
    GTEST_SKIP() << "no compiled catalogues (msgfmt missing)";
  const std::string Photo = Dir.File("photo.png");
  testing::WriteTestPhoto(Photo);
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")), 1280, 800);
  ASSERT_EQ(F->size(), QSize(1280, 800));
  for (const char* Language : {"FR", "RU"}) {
    ASSERT_TRUE(SwitchApplicationLanguage(Language)) << Language;
    for (const TPageRow& Row : PageCatalogue()) {
      F->SelectPage(Row.Id);
      for (int I = 0; I < 5; ++I) QApplication::processEvents();
      for (const TCutControl& C : CutControls(*F))
        ADD_FAILURE() << Language << ", page " << Row.Caption << ": " << C.Name << " " << C.Why;
      std::string Name;
      for (const char* C = Row.Caption; *C != 0; ++C)
        if (std::isalnum(static_cast<unsigned char>(*C))) Name += char(std::tolower(static_cast<unsigned char>(*C)));
      // The preview rendered at its size on this page.
      EXPECT_TRUE(testing::WaitUntil([&] {
        QApplication::processEvents();
        return F->Preview().Layout.ResultReady;
      }));
      const QImage Shot = testing::GrabWidget(*F);
      EXPECT_EQ(Shot.size(), F->size() * 2);
      testing::SaveScreenshotImage(Shot, "main_window_fit", std::string(Language) + "_" + Name + "_2x");
    }
    testing::SaveScreenshot(F->BasicPanel(), "main_window_fit", std::string(Language) + "_basic_panel_2x");
  }
  SwitchApplicationLanguage("EN");
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
