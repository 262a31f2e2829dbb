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

// The texts an object shows, in a fixed order.
std::vector<std::string> TextsOf(QObject* O) {
  std::vector<std::string> T;
  auto Add = [&](const QString& S) { T.push_back(S.toStdString()); };
  if (auto* A = qobject_cast<QAction*>(O)) {
    if (!A->isSeparator()) Add(A->text());
    return T;
  }
  auto* W = qobject_cast<QWidget*>(O);
  if (W == nullptr) return T;
  if (auto* B = qobject_cast<QAbstractButton*>(W)) Add(B->text());
  if (auto* L = qobject_cast<QLabel*>(W)) Add(L->text());
  if (auto* G = qobject_cast<QGroupBox*>(W)) Add(G->title());
  if (auto* M = qobject_cast<QMenu*>(W)) Add(M->title());
  if (auto* C = qobject_cast<QComboBox*>(W))
    for (int I = 0; I < C->count(); ++I) Add(C->itemText(I));
  if (auto* Tabs = qobject_cast<QTabBar*>(W))
    for (int I = 0; I < Tabs->count(); ++I) Add(Tabs->tabText(I));
  if (auto* Box = dynamic_cast<TLabelBox*>(W)) T.push_back(Box->Caption);
  if (auto* R = dynamic_cast<TVelRadioGroup*>(W))
    for (const std::string& I : R->Items()) T.push_back(I);
  if (TController* C = ControllerOf(W)) T.push_back(C->Caption);
  return T;
}

using TShownTexts = std::map<QObject*, std::vector<std::string>>;

TShownTexts ShownTexts(const std::vector<QWidget*>& Windows) {
  TShownTexts All;
  for (QWidget* Window : Windows) {
    QList<QObject*> Objects = Window->findChildren<QObject*>();
    Objects.prepend(Window);
    for (QObject* O : Objects) {
      // What a closed dialog of the window holds is not shown.
      auto* W = qobject_cast<QWidget*>(O);
      if (W != nullptr && W->window() != Window && !W->window()->isVisible()) continue;
      All[O] = TextsOf(O);
    }
  }
  return All;
}

// A word of at least three letters with a small one: a caption, not a
// number, a unit or an abbreviation.
bool IsWordy(const std::string& S) {
  int Run = 0;
  bool Small = false;
  for (char C : S) {
    if ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z')) {
      ++Run;
      Small |= C >= 'a' && C <= 'z';
      if (Run >= 3 && Small) return true;
    } else {
      Run = 0;
      Small = false;
    }
  }
  return false;
}

// Names that stay as they are in every language: colour spaces and the
// colour models.
const std::set<std::string> Names = {
    "ACES Linear", "ACEScc AP1", "ACEScct AP1", "AdobeRGB (1998)", "MelissaRGB", "ProPhoto RGB",
    "ProPhoto RGB Linear", "Rec. 601 (SMPTE 170M)", "Rec. 709 (HDTV) (SMPTE 274M)", "sRGB",
    "sRGB (2.4)", "sRGB Linear", "HSP Itten", "HSPe", "HSPn", "HSPne", "LABn", "MABe", "MXYe", "SXYe"};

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
    const auto Catalogue = ReadMessageCatalogue(std::string(KROMEL_LOCALE_DIR) + "/" + Folder +
                                                "/LC_MESSAGES/kromel.mo");
    ASSERT_FALSE(Catalogue.empty());
    // The texts this language writes as English does, without markup.
    std::set<std::string> Same;
    for (const auto& [Id, Text] : Catalogue) {
      auto Plain = [](const std::string& S) {
        const size_t End = S.rfind(']');
        std::string P = S.rfind("[x", 0) == 0 && End != std::string::npos ? S.substr(End + 1) : S;
        while (!P.empty() && P.back() == ' ') P.pop_back();
        return P;
      };
      if (Plain(Id) == Plain(Text)) Same.insert(Plain(Id));
    }
    ASSERT_TRUE(SwitchApplicationLanguage(Code));
    ShowEveryPage();
    const TShownTexts Shown = ShownTexts(Windows);
    std::set<std::string> Left;
    for (const auto& [Object, Texts] : Shown) {
      const auto Before = English.find(Object);
      if (Before == English.end() || Before->second.size() != Texts.size()) continue;
      for (size_t I = 0; I < Texts.size(); ++I) {
        const std::string& Text = Texts[I];
        if (Text != Before->second[I] || !IsWordy(Text)) continue;
        if (Names.count(Text) != 0) continue;
        // The same word in this language (say "Normal" in French) is no
        // fault, nor one that starts a composed text ("Lum " of "Lum -").
        if (Same.count(Text) != 0) continue;
        bool Starts = false;
        for (const std::string& S : Same) Starts |= S.size() >= 3 && Text.rfind(S, 0) == 0;
        if (Starts) continue;
        Left.insert(Text + " @" + Object->objectName().toStdString());
      }
    }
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
