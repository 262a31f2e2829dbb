// Every text the main window and its analyzer show, on every page, in each
// offered language: no English caption is left where the catalogue has a
// translation of its own, and the language list offers only the languages
// whose catalogue is complete.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTabBar>
#include <filesystem>
#include <map>
#include <set>

#include "app/main_form.h"
#include "app/main_form_shell.h"
#include "app/main_form_wiring.h"
#include "app/english_left.h"
#include "app/test_photo.h"
#include "platform/language.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "session/pages/page_catalogue.h"
#include "support/qt_test_support.h"
#include "support/temp_dir.h"
#include "widgets/control_widget.h"
#include "widgets/label_box.h"
#include "widgets/vel_radio_group.h"
#include "windows/analyzer_window.h"
#include "windows/preferences_form.h"

namespace kromel {
namespace {

using testing::EnglishLeft;
using testing::SameAsEnglish;
using testing::ShownTexts;
using testing::TShownTexts;

class LanguageWalk : public testing::TPhotoWindowTest {
 protected:
  LanguageWalk() : TPhotoWindowTest("kromel_language_walk") {}
  void SetUp() override {
    TPhotoWindowTest::SetUp();
    if (!std::filesystem::exists(std::string(KROMEL_LOCALE_DIR) + "/fr/LC_MESSAGES/kromel.mo"))
      GTEST_SKIP() << "no compiled catalogues (msgfmt missing)";
  }
  void TearDown() override { SwitchApplicationLanguage("EN"); }
};

// Every page shown once in English and once in each language: a text still
// as in English while the catalogue translates it otherwise (or holds no
// entry for it) is left in English.
TEST_F(LanguageWalk, NoEnglishCaptionLeftOnAnyPageInEachLanguage) {
  auto F = Open();
  TAnalyzerWindow& Analyzer = F->Wiring().Analyzer();
  F->Wiring().ShowAnalyzer(true);
  auto ShowEveryPage = [&] {
    for (const TPageRow& Row : PageCatalogue()) {
      F->SelectPage(Row.Id);
      QApplication::processEvents();
    }
  };
  ShowEveryPage();
  const std::vector<QWidget*> Windows = {F.get(), &Analyzer};
  const TShownTexts English = ShownTexts(Windows);
  for (const auto& [Code, Folder] : {std::pair{"FR", "fr"}, std::pair{"RU", "ru"}}) {
    SCOPED_TRACE(Code);
    const std::set<std::string> Same =
        SameAsEnglish(std::string(KROMEL_LOCALE_DIR) + "/" + Folder + "/LC_MESSAGES/kromel.mo");
    ASSERT_FALSE(Same.empty());
    ASSERT_TRUE(SwitchApplicationLanguage(Code));
    ShowEveryPage();
    const TShownTexts Shown = ShownTexts(Windows);
    const std::set<std::string> Left = EnglishLeft(English, Shown, Same);
    EXPECT_TRUE(Left.empty()) << ::testing::PrintToString(Left);
  }
}

// The language list offers Auto, English, Russian and French: the
// languages without a complete catalogue are neither shown nor chosen.
TEST_F(LanguageWalk, LanguageListOffersOnlyCompleteCatalogues) {
  auto F = Open();
  TKromelPreferencesForm Prefs(F->Root(), F.get());
  Prefs.FromPreferences(F->Session().Preferences());
  auto* Box = static_cast<QComboBox*>(Prefs.Control("LanguageComboBox"));
  ASSERT_NE(Box, nullptr);
  auto* Model = static_cast<QStandardItemModel*>(Box->model());
  auto* List = qobject_cast<QListView*>(Box->view());
  ASSERT_NE(List, nullptr);
  std::vector<std::string> Offered;
  for (int I = 0; I < Box->count(); ++I)
    if (Model->item(I)->isEnabled() && !List->isRowHidden(I))
      Offered.push_back(Box->itemText(I).toStdString());
  EXPECT_EQ(Offered, (std::vector<std::string>{"Auto", "English", "Russian", "French"}));
  for (int I = 0; I < Box->count(); ++I)
    if (LanguageItemOffered(I) && I > 0) {
      const std::string Code = LanguageCodeOfItem(I);
      EXPECT_TRUE(Code == "EN" || std::filesystem::exists(std::string(KROMEL_LOCALE_DIR) + "/" +
                                                          (Code == "FR" ? "fr" : "ru") +
                                                          "/LC_MESSAGES/kromel.mo"))
          << Code;
    }
}

}  // namespace
}  // namespace kromel
