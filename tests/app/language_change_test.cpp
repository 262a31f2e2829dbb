// The language switch: every window (the main window, the analyzer, the
// Preferences) sets its captions, labels, tooltips and items again from
// their English on QEvent::LanguageChange, and Qt's own texts follow.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>

#include "app/modal_answers.h"
#include "app/window_opener.h"
#include "app/main_form.h"
#include "app/main_form_shell.h"
#include "app/main_form_wiring.h"
#include "app/test_photo.h"
#include "platform/language.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "session/pages/mask_page.h"
#include "widgets/image_with_zoom.h"
#include "windows/analyzer_window.h"
#include "windows/preferences_form.h"
#include "support/qt_test_support.h"
#include "support/temp_dir.h"

namespace kromel {
namespace {

QString Tr(const QVariant& English) { return TranslatedText(English.toString().toUtf8().constData()); }

// Every kept text of Root's tree against the translation of its English;
// the count of texts checked.
int CheckKeptTexts(QWidget& Root, const char* Language) {
  int Checked = 0;
  QList<QObject*> All = Root.findChildren<QObject*>();
  All.prepend(&Root);
  for (QObject* O : All) {
    auto* W = qobject_cast<QWidget*>(O);
    auto* A = qobject_cast<QAction*>(O);
    if (const QVariant S = O->property(SourceTextProperty); S.isValid()) {
      QString Shown;
      if (A) Shown = A->text();
      if (auto* B = qobject_cast<QAbstractButton*>(O)) Shown = B->text();
      if (auto* L = qobject_cast<QLabel*>(O)) Shown = L->text();
      // The undo items show "Undo " with the step.
      if (A && (S.toString() == "Undo" || S.toString() == "Redo")) continue;
      if (A || qobject_cast<QAbstractButton*>(O) || qobject_cast<QLabel*>(O)) {
        EXPECT_EQ(Shown, Tr(S)) << Language << " " << S.toString().toStdString();
        ++Checked;
      }
    }
    if (const QVariant S = O->property(SourceToolTipProperty); S.isValid()) {
      EXPECT_EQ(A ? A->toolTip() : W->toolTip(), Tr(S)) << Language << " " << S.toString().toStdString();
      ++Checked;
    }
    if (const QVariant S = O->property(SourceTitleProperty); S.isValid() && W) {
      EXPECT_EQ(W->windowTitle(), Tr(S)) << Language << " " << S.toString().toStdString();
      ++Checked;
    }
    if (auto* C = qobject_cast<QComboBox*>(O))
      for (int I = 0; I < C->count(); ++I) {
        if (const QVariant S = C->itemData(I, SourceTextRole); S.isValid()) {
          EXPECT_EQ(C->itemText(I), Tr(S)) << Language << " " << S.toString().toStdString();
          ++Checked;
        }
        if (const QVariant S = C->itemData(I, SourceToolTipRole); S.isValid())
          EXPECT_EQ(C->itemData(I, Qt::ToolTipRole).toString(), Tr(S)) << Language;
      }
    if (auto* Tabs = qobject_cast<QTabWidget*>(O))
      for (int I = 0; I < Tabs->count(); ++I)
        if (const QVariant S = Tabs->widget(I)->property(SourceTextProperty); S.isValid())
          EXPECT_EQ(Tabs->tabText(I), Tr(S)) << Language;
  }
  return Checked;
}

class LanguageChange : public ::testing::Test {
protected:
  void SetUp() override {
    testing::EnsureQtApplication();
    if (!std::filesystem::exists(std::string(KROMEL_LOCALE_DIR) + "/fr/LC_MESSAGES/kromel.mo"))
      GTEST_SKIP() << "no compiled catalogues (msgfmt missing)";
    testing::WriteTestPhoto(Photo);
  }
  void TearDown() override { SwitchApplicationLanguage("EN"); }

  // Chooses Language (the Preferences' item) as a user does: Preferences,
  // the language list, OK.
  static void ChooseLanguage(TKromelMainForm& F, int Item) {
    F.Windows().RunModal = RunModalAs<TKromelPreferencesForm>([Item](TKromelPreferencesForm& D) {
      static_cast<QComboBox*>(D.Control("LanguageComboBox"))->setCurrentIndex(Item);
      return true;
    });
    F.Shell().ShowPreferences();
  }

  testing::TTestTempDir Dir{"kromel_language_change"};
  std::string Photo = Dir.File("photo.png");
  std::shared_ptr<TSettingsFile> Settings = std::make_shared<TSettingsFile>(Dir.File("settings.xml"));
};

TEST_F(LanguageChange, EveryWindowSetsItsTextsAgainFromTheirEnglish) {
  auto F = testing::OpenWindowOn(Photo, Settings, 900, 600);
  TAnalyzerWindow& Analyzer = F->Wiring().Analyzer();
  const int English = CheckKeptTexts(*F, "en") + CheckKeptTexts(Analyzer, "en");
  EXPECT_GT(English, 100);

  ChooseLanguage(*F, 4);  // French
  EXPECT_GT(CheckKeptTexts(*F, "fr"), 100);
  EXPECT_GT(CheckKeptTexts(Analyzer, "fr"), 20);
  // What the switch of menu and button texts alone left in English.
  auto* Brush = F->findChild<QWidget*>("BrushColor");
  ASSERT_NE(Brush, nullptr);
  EXPECT_EQ(Brush->toolTip(), "Couleur de référence des outils de remplacement");
  auto* Tat = F->findChild<QComboBox*>("CurvesTATTypeRadioGroup");
  ASSERT_NE(Tat, nullptr);
  EXPECT_EQ(Tat->itemData(1, Qt::ToolTipRole).toString(), "Réglage ciblé des courbes : gris");
  EXPECT_EQ(Analyzer.windowTitle(), "Analyseur");
  EXPECT_EQ(Analyzer.HistogramCheck->toolTip(), "Activer/désactiver l'histogramme");
  EXPECT_EQ(Analyzer.HistogramKindItems[4]->text(), "Histogramme - Teinte");
  // Composed texts follow too: the undo item and the caption.
  for (QAction* A : F->findChildren<QAction*>())
    if (A->property(SourceTextProperty).toString() == "Undo") EXPECT_TRUE(A->text().startsWith("Annuler"));

  // A window opened in French, Qt's buttons included.
  {
    TKromelPreferencesForm Prefs(F->Root(), F.get());
    Prefs.FromPreferences(F->Session().Preferences());
    EXPECT_GT(CheckKeptTexts(Prefs, "fr"), 20);
    EXPECT_EQ(Prefs.windowTitle(), "Préférences");
    auto* Buttons = Prefs.findChild<QDialogButtonBox*>();
    ASSERT_NE(Buttons, nullptr);
    EXPECT_EQ(Buttons->button(QDialogButtonBox::Cancel)->text(), "Annuler");
    Prefs.resize(560, 420);
    QApplication::processEvents();
    testing::SaveScreenshot(Prefs, "language_change", "preferences_french");
    // Switched while it is open (Russian), it follows.
    SwitchApplicationLanguage("RU");
    EXPECT_GT(CheckKeptTexts(Prefs, "ru"), 20);
    EXPECT_EQ(Prefs.windowTitle(), "Настройки");
    EXPECT_EQ(Buttons->button(QDialogButtonBox::Cancel)->text(), "Отмена");
    QApplication::processEvents();
    testing::SaveScreenshot(Prefs, "language_change", "preferences_russian");
  }
  Analyzer.resize(420, 900);
  F->SelectPage(TMaskPage::Id);  // the tools page with the signal path
  // The longer texts lay the windows out again.
  QApplication::processEvents();
  EXPECT_TRUE(testing::WaitUntil([&] { return F->Preview().Layout.ResultReady; }));
  F->Preview().repaint();
  testing::SaveScreenshot(Analyzer, "language_change", "analyzer_russian");
  testing::SaveScreenshot(*F, "language_change", "main_window_russian");

  // Back to English: every text is its English again, exactly.
  ChooseLanguage(*F, 1);
  EXPECT_EQ(CheckKeptTexts(*F, "en") + CheckKeptTexts(Analyzer, "en"), English);
  EXPECT_EQ(Brush->toolTip(), "Reference color used for replace color tools");
  EXPECT_EQ(Analyzer.HistogramCheck->toolTip(), "Switch Histogram on/off");
  EXPECT_EQ(Analyzer.windowTitle(), "Analyzer");
}

}  // namespace
}  // namespace kromel
