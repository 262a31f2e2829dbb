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

bool CataloguesBuilt() {
  return std::filesystem::exists(std::string(KROMEL_LOCALE_DIR) + "/fr/LC_MESSAGES/kromel.mo");
}

// A window that counts the language changes it is told of.
class TCountingWindow : public QWidget {
public:
  int Changes = 0;

protected:
  void changeEvent(QEvent* Event) override {
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::LanguageChange) ++Changes;
  }
};

class QtTranslate : public ::testing::Test {
protected:
  void SetUp() override {
    testing::EnsureQtApplication();
    if (!CataloguesBuilt()) GTEST_SKIP() << "no compiled catalogues (msgfmt missing)";
    SetCatalogueFolder(KROMEL_LOCALE_DIR);
    SelectLanguage("EN");
  }
  void TearDown() override {
    SelectLanguage("EN");
    SelectQtTranslation("");
  }
};

TEST_F(QtTranslate, RetranslateWindowSetsEveryKeptTextAgainOutsideOtherWindows) {
  QWidget Top;
  SetTranslatedTitle(&Top, "Analyzer");
  auto* Label = new QLabel(&Top);
  SetTranslatedText(Label, "Histogram");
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
  SetTranslatedText(Inner, "Waveform");

  struct TShown {
    QString Title, Label, Tip, Button, Item0, Item1, ItemTip, Tab, Sub, Action, ActionTip, Inner;
    bool operator==(const TShown&) const = default;
  };
  auto Shown = [&] {
    return TShown{Top.windowTitle(),         Label->text(),        Label->toolTip(),
                  Button->text(),            Combo->itemText(0),   Combo->itemText(1),
                  Combo->itemData(1, Qt::ToolTipRole).toString(), Tabs->tabText(0),
                  Sub->title(),              Action->text(),       Action->toolTip(),
                  Inner->text()};
  };
  const TShown English = Shown();
  EXPECT_EQ(English.Title, "Analyzer");
  EXPECT_EQ(English.Action, "&File");

  ASSERT_TRUE(SelectLanguage("FR"));
  RetranslateWindow(&Top);
  const TShown French = Shown();
  EXPECT_EQ(French.Title, "Analyseur");
  EXPECT_EQ(French.Label, "Histogramme");
  EXPECT_EQ(French.Tip, "Outil de remplacement de couleur");
  EXPECT_EQ(French.Button, "Quitter");
  EXPECT_EQ(French.Item0, "Gris");
  EXPECT_EQ(French.Item1, "Teinte");
  EXPECT_EQ(French.ItemTip, "Réglage ciblé des courbes : teinte");
  EXPECT_EQ(French.Tab, "Général");
  EXPECT_EQ(French.Sub, "Historique");
  EXPECT_EQ(French.Action, "&Fichier");
  EXPECT_EQ(French.ActionTip, "Pipette du masque");
  EXPECT_EQ(French.Inner, "Waveform");
  RetranslateWindow(Dialog);
  EXPECT_EQ(Inner->text(), "Forme d'onde");

  // The English was kept, not read back from the French on the screen.
  SelectLanguage("EN");
  RetranslateWindow(&Top);
  RetranslateWindow(Dialog);
  EXPECT_TRUE(Shown() == English);
}

TEST_F(QtTranslate, SwitchTellsEveryWindowOnceBeforeReturningAndTranslatesQtsOwnTexts) {
  TCountingWindow A, B;
  QDialogButtonBox Buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  const bool QtFrench =
      QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_fr.qm");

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
  EXPECT_EQ(SelectedCatalogue(), "");
  EXPECT_EQ(Buttons.button(QDialogButtonBox::Cancel)->text(), "Cancel");

  EXPECT_TRUE(SwitchApplicationLanguage("RU"));
  if (QtFrench) EXPECT_EQ(Buttons.button(QDialogButtonBox::Cancel)->text(), "Отмена");
  EXPECT_TRUE(SwitchApplicationLanguage("EN") == false);
  EXPECT_EQ(Buttons.button(QDialogButtonBox::Cancel)->text(), "Cancel");
  EXPECT_EQ(B.Changes, 4);
}

}  // namespace
}  // namespace kromel
