/*
 * Checks the Qt translation layer. Widgets given texts through the SetTranslated* and
 * AddTranslated* helpers keep their English source, so RetranslateWindow can show them in the
 * language SelectLanguage chose and later bring the English back. A second test checks that
 * SwitchApplicationLanguage tells each live window once and also switches Qt's own texts, falling
 * back to English for a language without a catalogue. Tests are skipped when the compiled French
 * catalogue is absent. The fixture resets both translations afterwards so the next test starts in
 * English.
 */
#include "platform/qt/qt_translate.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <map>

#include "platform/language.h"
#include "support/qt_test_support.h"

namespace kromel {
namespace {

// Only the French .mo file is looked for, though the tests also switch to Russian and expect it to
// load.
bool CataloguesBuilt() {
  return std::filesystem::exists(std::string(KROMEL_LOCALE_DIR) + "/fr/LC_MESSAGES/kromel.mo");
}

// A window that counts the language changes it is told of.
class TCountingWindow : public QWidget {
public:
  int Changes = 0;

protected:
  // The base handler runs first so normal QWidget handling still happens; only LanguageChange
  // events are counted.
  void changeEvent(QEvent* Event) override {
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::LanguageChange) ++Changes;
  }
};

class QtTranslate : public ::testing::Test {
protected:
  // The application must exist before any widget, and the catalogue folder must be set before
  // SelectLanguage can find a catalogue; English is the known starting state.
  void SetUp() override {
    testing::EnsureQtApplication();
    if (!CataloguesBuilt()) GTEST_SKIP() << "no compiled catalogues (msgfmt missing)";
    SetCatalogueFolder(KROMEL_LOCALE_DIR);
    SelectLanguage("EN");
  }
  void TearDown() override {
    // Resetting both the program's catalogue and Qt's own translation keeps a failed test from
    // leaving French or Russian behind.
    SelectLanguage("EN");
    SelectQtTranslation("");
  }
};

TEST_F(QtTranslate, RetranslateWindowSetsEveryKeptTextAgainOutsideOtherWindows) {
  QWidget Top;
  SetTranslatedTitle(&Top, "Analyzer");
  auto* Label = new QLabel(&Top);
  SetTranslatedText(Label, "Close");
  SetTranslatedToolTip(Label, "Color replace tool");
  auto* Button = new QPushButton(&Top);
  SetTranslatedText(Button, "Quit");
  auto* Combo = new QComboBox(&Top);
  AddTranslatedItem(Combo, "Grey");
  AddTranslatedItem(Combo, "Hue");
  SetTranslatedItemToolTip(Combo, 1, "Hue curve target adjustment tool");
  auto* Tabs = new QTabWidget(&Top);
  SetTranslatedTabText(Tabs, Tabs->addTab(new QWidget, QString()), "General");
  auto* Menu = new QMenu(&Top);
  QMenu* Sub = AddTranslatedMenu(Menu, "History");
  auto* Action = Sub->addAction(QString());
  SetTranslatedText(Action, "&File");
  SetTranslatedToolTip(Action, "Mask picker");
  // A dialog of the window retranslates itself.
  auto* Dialog = new QDialog(&Top);
  auto* Inner = new QLabel(Dialog);
  SetTranslatedText(Inner, "Curves");

  // Every text shown, one a line.
  auto Shown = [&] {
    const QStringList Texts = {Top.windowTitle(), Label->text(),      Label->toolTip(),
                               Button->text(),    Combo->itemText(0), Combo->itemText(1),
                               Combo->itemData(1, Qt::ToolTipRole).toString(),
                               Tabs->tabText(0),  Sub->title(),       Action->text(),
                               Action->toolTip(), Inner->text()};
    // Joining every text into one string lets a single comparison show all mismatched texts at
    // once.
    return Texts.join('\n').toStdString();
  };
  const std::string English = Shown();
  EXPECT_EQ(English,
            "Analyzer\nClose\nColor replace tool\nQuit\nGrey\nHue\nHue curve target adjustment "
            "tool\nGeneral\nHistory\n&File\nMask picker\nCurves");

  ASSERT_TRUE(SelectLanguage("FR"));
  RetranslateWindow(&Top);
  EXPECT_EQ(Shown(),
            "Analyseur\nFermer\nOutil de remplacement de couleur\nQuitter\nGris\nTeinte\n"
            "Réglage ciblé des courbes : teinte\nGénéral\nHistorique\n&Fichier\nPipette du masque\n"
            "Curves");
  // Although the dialog is a child of Top, its label stays English after RetranslateWindow(&Top),
  // as the expected text above ends in Curves; it changes only when the dialog itself is
  // retranslated.
  RetranslateWindow(Dialog);
  EXPECT_EQ(Inner->text(), "Courbes");

  // The English was kept, not read back from the French on the screen.
  SelectLanguage("EN");
  // Going back must give exactly the first strings, mnemonic in &File included.
  RetranslateWindow(&Top);
  RetranslateWindow(Dialog);
  EXPECT_EQ(Shown(), English);
}

TEST_F(QtTranslate, SwitchTellsEveryWindowOnceBeforeReturningAndTranslatesQtsOwnTexts) {
  TCountingWindow A, B;
  QDialogButtonBox Buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  const bool QtFrench =
      QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_fr.qm");

  // Each counting window must have received exactly one LanguageChange by the time the call
  // returns.
  EXPECT_TRUE(SwitchApplicationLanguage("FR"));
  EXPECT_EQ(A.Changes, 1);
  EXPECT_EQ(B.Changes, 1);
  EXPECT_EQ(SelectedCatalogue(), "fr");
  if (QtFrench)
    EXPECT_EQ(Buttons.button(QDialogButtonBox::Cancel)->text(), "Annuler");
  else
    ADD_FAILURE() << "qtbase_fr.qm missing: install qt6-translations-l10n (scripts/setup)";

  // A language without a catalogue is English throughout, Qt's texts too.
  EXPECT_FALSE(SwitchApplicationLanguage("ES"));
  EXPECT_EQ(A.Changes, 2);
  // A language without a catalogue leaves none selected; the call returns false but still tells
  // the windows, so Changes goes from 1 to 2.
  EXPECT_EQ(SelectedCatalogue(), "");
  EXPECT_EQ(Buttons.button(QDialogButtonBox::Cancel)->text(), "Cancel");

  EXPECT_TRUE(SwitchApplicationLanguage("RU"));
  if (QtFrench) EXPECT_EQ(Buttons.button(QDialogButtonBox::Cancel)->text(), "Отмена");
  EXPECT_TRUE(SwitchApplicationLanguage("EN") == false);
  EXPECT_EQ(Buttons.button(QDialogButtonBox::Cancel)->text(), "Cancel");
  // Four switches were made (FR, ES, RU, EN), one event each, counting the ones that returned
  // false.
  EXPECT_EQ(B.Changes, 4);
}

}  // namespace
}  // namespace kromel
