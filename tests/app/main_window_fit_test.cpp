// The main window at 1280 x 800 in each offered language: on every page no
// caption is cut and no control sits outside what its parent shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QPushButton>
#include <QScreen>
#include <cctype>
#include <filesystem>

#include "app/main_form.h"
#include "app/test_photo.h"
#include "app/pages/basic_corrections_view.h"
#include "app/window_fit.h"
#include "platform/qt/qt_translate.h"
#include "session/pages/page_catalogue.h"
#include "support/qt_test_support.h"
#include "support/temp_dir.h"

namespace kromel {
namespace {

// "2DCurves" as "2dcurves", "A/B" as "ab".
std::string PageFileName(const TPageRow& Row) {
  std::string Name;
  for (const char* C = Row.Caption; *C != 0; ++C)
    if (std::isalnum(static_cast<unsigned char>(*C))) Name += char(std::tolower(static_cast<unsigned char>(*C)));
  return Name;
}

class MainWindowFit : public ::testing::Test {
 protected:
  void SetUp() override {
    // The offscreen screen is too small for 1280 x 800 unless configured.
    testing::UseLargeOffscreenScreen(Dir, 1200);
    testing::EnsureQtApplication();
    testing::WriteTestPhoto(Photo);
    if (!std::filesystem::exists(std::string(KROMEL_LOCALE_DIR) + "/fr/LC_MESSAGES/kromel.mo"))
      GTEST_SKIP() << "no compiled catalogues (msgfmt missing)";
  }
  void TearDown() override { SwitchApplicationLanguage("EN"); }
  testing::TTestTempDir Dir{"kromel_main_window_fit"};
  std::string Photo = Dir.File("photo.png");
};

// The checker itself: a cut button, a cut check box, a label past its
// parent's edge, a wrapped label too low and a cut caption of our own drawn
// switches are each found; whole ones not.
TEST_F(MainWindowFit, TheCheckerFindsEachKindOfCut) {
  QWidget Parent;
  Parent.resize(300, 100);
  auto* Whole = new QPushButton("Reset", &Parent);
  Whole->setObjectName("Whole");
  Whole->setGeometry(0, 0, 120, 24);
  auto* Short = new QPushButton("A rather long caption", &Parent);
  Short->setObjectName("Short");
  Short->setGeometry(0, 30, 60, 24);
  auto* Box = new QCheckBox("Pin the neutrals", &Parent);
  Box->setObjectName("Box");
  Box->setGeometry(130, 0, Box->fontMetrics().horizontalAdvance(Box->text()), 24);
  auto* Past = new QLabel("Past", &Parent);
  Past->setObjectName("Past");
  Past->setGeometry(280, 60, 60, 20);
  auto* Wrapped = new QLabel("Several words that wrap onto more lines than fit", &Parent);
  Wrapped->setObjectName("Wrapped");
  Wrapped->setWordWrap(true);
  Wrapped->setGeometry(130, 30, 60, 20);
  // Our own drawn switches: a caption wider than the switch, one that fits
  // and a selector whose second item does not.
  auto* Glyph = new TGlyphSwitch(&Parent);
  Glyph->setObjectName("Glyph");
  Glyph->SetCaption("Инвертировать");
  Glyph->setGeometry(0, 60, 70, 22);
  auto* GlyphWhole = new TGlyphSwitch(&Parent);
  GlyphWhole->setObjectName("GlyphWhole");
  GlyphWhole->SetCaption("Invert");
  GlyphWhole->setGeometry(75, 60, 70, 22);
  auto* Selector = new TGlyphSwitch(&Parent, skSelector);
  Selector->setObjectName("Selector");
  Selector->SetCaption("Off;A far longer second item");
  Selector->setGeometry(150, 60, 70, 22);
  Parent.show();
  std::vector<std::string> Names;
  for (const TCutControl& C : CutControls(Parent)) Names.push_back(C.Name);
  std::sort(Names.begin(), Names.end());
  EXPECT_EQ(Names, (std::vector<std::string>{"Box", "Glyph", "Past", "Selector", "Short", "Wrapped"}));
}

TEST_F(MainWindowFit, EveryPageFitsAt1280x800InEveryLanguage) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")), 1280, 800);
  ASSERT_EQ(F->size(), QSize(1280, 800)) << "the screen is " << QApplication::primaryScreen()->size().width()
                                         << " x " << QApplication::primaryScreen()->size().height();
  for (const char* Language : {"EN", "FR", "RU"}) {
    // English needs no catalogue.
    ASSERT_TRUE(SwitchApplicationLanguage(Language) || std::string(Language) == "EN") << Language;
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
    for (const TPageRow& Row : PageCatalogue()) {
      F->SelectPage(Row.Id);
      for (int I = 0; I < 5; ++I) QApplication::processEvents();
      const std::string Where = std::string(Language) + ", page " + Row.Caption;
      for (const TCutControl& C : CutControls(*F)) ADD_FAILURE() << Where << ": " << C.Name << " " << C.Why;
      testing::SaveWindowScreenshot(*F, *F, "main_window_fit", std::string(Language) + "_" + PageFileName(Row));
    }
    testing::SaveScreenshot(F->BasicPanel(), "main_window_fit", std::string(Language) + "_basic_panel");
  }
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
