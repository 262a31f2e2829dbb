#include "app/modal_answers.h"
#include "app/window_opener.h"
#include "app/main_form_shell.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/kromel_preset.h"
#include "engine/mask_unit.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/channel_mixer_page.h"
#include "session/pages/curves2d_page.h"
#include "session/pages/curves_page.h"
#include "session/pages/volume_page.h"
#include "windows/control_persistence.h"
#include "app/main_form.h"
#include "windows/preferences_form.h"
#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "foundation/date_time.h"
#include "platform/language.h"
#include "platform/main_thread.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "app/test_photo.h"
#include "support/preset_edit.h"
#include "support/qt_test_support.h"
#include "support/temp_dir.h"
#include "widgets/image_with_zoom.h"
#include "widgets/style_gui.h"
#include "widgets/vel_combo_box.h"
#include "widgets/glyph_scroll_bar.h"
#include "widgets/scroll_wheel_latch.h"
#include "platform/clock.h"
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace kromel {
namespace {

using testing::WaitUntil;

std::string CatalogueOf(const char* Language) {
  return std::string(KROMEL_LOCALE_DIR) + "/" + Language + "/LC_MESSAGES/kromel.mo";
}

class MainFormShell : public ::testing::Test {
protected:
  void SetUp() override {
    testing::EnsureQtApplication();
    testing::WriteTestPhoto(Photo);
    DefaultHeadlessSink().Clear();
  }
  void TearDown() override {
    // The language is the process's: back to English for the next test.
    SelectLanguage("EN");
  }

  std::unique_ptr<TKromelMainForm> Open() {
    return testing::OpenWindowOn(Photo, Settings, 900, 600);
  }

  testing::TTestTempDir Dir{"kromel_main_form_shell"};
  std::string Photo = Dir.File("photo.png");
  std::shared_ptr<TSettingsFile> Settings = std::make_shared<TSettingsFile>(Dir.File("settings.xml"));
};

TEST_F(MainFormShell, KeysSelectPagesSwitchesAndHiddenModes) {
  auto F = Open();
  QTest::keyClick(F.get(), Qt::Key_5);
  EXPECT_EQ(F->CurrentPage(), TCurvesPage::Id);
  QTest::keyClick(F.get(), Qt::Key_3);
  EXPECT_EQ(F->CurrentPage(), TABGridPage::Id);
  // Shift+3 toggles the A/B switch with its undo step; 3 alone selected it.
  const bool Before = F->PageSwitch(TABGridPage::Id);
  QTest::keyClick(F.get(), Qt::Key_3, Qt::ShiftModifier);
  EXPECT_EQ(F->PageSwitch(TABGridPage::Id), !Before);
  EXPECT_NE(F->Presets().UndoCaption.find("A/B"), std::string::npos) << F->Presets().UndoCaption;
  EXPECT_EQ(F->CurrentPage(), TABGridPage::Id);
  // Ctrl+Shift+H twice shows "(ExpH)", twice more takes it away.
  for (int Press = 1; Press <= 4; ++Press) {
    QTest::keyClick(F.get(), Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(F->windowTitle().contains("(ExpH)"), Press == 2 || Press == 3) << Press;
  }
  // Typing into an edit field moves no page.
  auto* Edit = new QLineEdit(F.get());
  F->statusBar()->addWidget(Edit);
  F->activateWindow();
  Edit->setFocus();
  if (QApplication::focusWidget() == Edit) {
    QTest::keyClick(Edit, Qt::Key_1);
    EXPECT_EQ(F->CurrentPage(), TABGridPage::Id);
    EXPECT_EQ(Edit->text(), "1");
  }
  // The keypad's own keys act as pages too (not in edit fields).
  Edit->clearFocus();
  F->setFocus();
  F->Shell().FormKeyDown('6', {});
  EXPECT_EQ(F->CurrentPage(), TCurves2DPage::Id);
  // Ctrl with the keypad's 1 reaches "Zoom 100%" as the main key does.
  ASSERT_TRUE(testing::ActivateAndWait(*F));
  F->Preview().ZoomFit();
  ASSERT_NE(F->Preview().Layout.MainZoom.Zoom, 1.0f);
  QTest::keyClick(F.get(), Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_EQ(F->Preview().Layout.MainZoom.Zoom, 1.0f);
}

// Ctrl+Shift+C in experimental mode shows the grey levels through the Lab
// transform first; Ctrl+Shift+H twice gives the mask channel its extended
// list, ending "3D Cube", and twice more the usual one back.
TEST_F(MainFormShell, DeveloperDumpsAndTheExtendedChannelList) {
  auto F = Open();
  const auto Chord = [&](Qt::Key Key) { QTest::keyClick(F.get(), Key, Qt::ControlModifier | Qt::ShiftModifier); };
  Chord(Qt::Key_F);
  Chord(Qt::Key_F);
  ASSERT_TRUE(F->Shell().Keys.ExperimentalMode);
  DefaultHeadlessSink().Clear();
  Chord(Qt::Key_C);
  ASSERT_FALSE(DefaultHeadlessSink().Messages().empty());
  const std::string Greys = DefaultHeadlessSink().Messages()[0];
  std::vector<std::string> Lines;
  // The grey levels come first, the registry listing after them.
  for (size_t From = 0, To; Lines.size() < 32 && (To = Greys.find('\n', From)) != std::string::npos; From = To + 1)
    Lines.push_back(Greys.substr(From, To - From));
  ASSERT_EQ(Lines.size(), 32u) << Greys;
  EXPECT_EQ(Lines[31].rfind("RGB: ", 0), std::string::npos) << Lines[31];
  Lines.pop_back();
  EXPECT_EQ(Lines[0], "RGB: 0 -> L: 0.0 -> RGB: 0");
  // The picture's sRGB to Lab (D50, absolute) and back: grey 120 returns as itself.
  EXPECT_EQ(Lines[30], "RGB: 120 -> L: 50.4 -> RGB: 120");
  for (size_t I = 0; I < Lines.size(); ++I) EXPECT_EQ(Lines[I].rfind("RGB: " + std::to_string(4 * I) + " -> L: ", 0), 0u);

  auto* Channel = F->findChild<TVelComboBoxController*>("Mask1ChannelComboBoxController");
  ASSERT_NE(Channel, nullptr);
  const auto Last = [&] { return Channel->GetItem(Channel->ItemsCount() - 1); };
  EXPECT_EQ(Last(), "3D HSL");
  std::vector<std::string> Stored;
  for (int32_t I = 0; I < Channel->ItemsCount(); ++I) Stored.push_back(Channel->GetItem(I));
  Chord(Qt::Key_H);
  Chord(Qt::Key_H);
  // The extended list names the stored channels item for item; its last
  // item is the 3D HSL mask under the name "3D Cube".
  ASSERT_EQ(Channel->ItemsCount(), 23);
  EXPECT_EQ(Last(), "3D Cube");
  const auto UsualName = [](const std::string& Caption) { return Caption == "3D Cube" ? std::string("3D HSL") : Caption; };
  const auto StoredChannel = [&] { return F->Session().Preset().MaskUnit()->MaskType->Value; };
  std::vector<int32_t> Reached;
  for (int32_t I = 0; I < Channel->ItemsCount(); ++I) {
    // Caption -> stored channel: the channel the usual list names so.
    const std::string Caption = Channel->GetItem(I);
    SCOPED_TRACE(Caption);
    Channel->MenuClick(I);
    ASSERT_GE(StoredChannel(), 0);
    ASSERT_LT(StoredChannel(), int32_t(Stored.size()));
    EXPECT_EQ(Stored[size_t(StoredChannel())], UsualName(Caption));
    // Stored channel -> caption: the channel shows as that caption again.
    const int32_t Value = StoredChannel();
    Reached.push_back(Value);
    Channel->MenuClick(I == 0 ? 1 : 0);
    testing::EditPreset(F->Presets(), [&](TKromelPreset& P) { P.MaskUnit()->MaskType->SetValue(Value); });
    EXPECT_EQ(Channel->GetItem(Channel->Combo().SelectorPosition), Caption);
  }
  // Every channel, LCH and 3D HSL too, has its caption.
  std::sort(Reached.begin(), Reached.end());
  Reached.erase(std::unique(Reached.begin(), Reached.end()), Reached.end());
  EXPECT_EQ(Reached.size(), Stored.size());
  Chord(Qt::Key_H);
  Chord(Qt::Key_H);
  EXPECT_EQ(Channel->ItemsCount(), 23);
  EXPECT_EQ(Last(), "3D HSL");
  testing::CloseWithoutPrompt(*F);
}

// The experimental chords that have nothing to act on say why, once, and
// change nothing: the spectrum and the processed export without a picture,
// the chart's measurement dump without a picture under its grid.
TEST_F(MainFormShell, ExperimentalChordsWithNothingToActOnSayWhyOnce) {
  auto F = testing::MakeMainForm(Settings);
  F->show();
  ASSERT_TRUE(WaitUntil([&] { return F->Session().Ready.load(); }));
  const auto Chord = [&](Qt::Key Key) { QTest::keyClick(F.get(), Key, Qt::ControlModifier | Qt::ShiftModifier); };
  Chord(Qt::Key_F);
  Chord(Qt::Key_F);
  ASSERT_TRUE(F->Shell().Keys.ExperimentalMode);
  const std::string Before = F->Presets().PresetBytes();
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  const struct {
    Qt::Key Key;
    const char* Said;
  } Cases[] = {
      {Qt::Key_U, "No image for processing. Can't continue."},
      {Qt::Key_P, "No image to save"},
      {Qt::Key_B, "No image for processing. Can't continue."},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Said);
    DefaultHeadlessSink().Clear();
    Chord(C.Key);
    ASSERT_EQ(DefaultHeadlessSink().Messages().size(), 1u);
    EXPECT_EQ(DefaultHeadlessSink().Messages()[0], C.Said);
    EXPECT_EQ(F->Presets().PresetBytes(), Before);
    EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps);
  }
  testing::CloseWithoutPrompt(*F);
}

// The wheel over the tools column: while the column scrolls, a bar that
// comes under the pointer lets the wheel go on scrolling it; once the column
// has stood still, the wheel is left to the bar under the pointer.
TEST_F(MainFormShell, TheWheelScrollsTheToolsColumnUntilItStandsStill) {
  auto F = Open();
  F->resize(900, 420);
  auto* Scroll = F->findChild<QScrollArea*>("ToolsScroll");
  ASSERT_NE(Scroll, nullptr);
  // By name: the latch has no meta-object of its own for findChild to tell it by.
  auto* Latch = dynamic_cast<TScrollWheelLatch*>(Scroll->findChild<QObject*>("ScrollWheelLatch"));
  ASSERT_NE(Latch, nullptr);
  TManualClock Clock;
  Latch->Clock = &Clock;
  QCoreApplication::processEvents();
  QScrollBar* Column = Scroll->verticalScrollBar();
  ASSERT_GT(Column->maximum(), 0);
  TGlyphScrollBar* Bar = nullptr;
  // The bars by their type (findChild cannot tell it: no meta-object of their own).
  for (QWidget* W : Scroll->widget()->findChildren<QWidget*>())
    if (auto* B = dynamic_cast<TGlyphScrollBar*>(W); B != nullptr && B->isVisible() && Bar == nullptr) Bar = B;
  ASSERT_NE(Bar, nullptr);
  const auto Wheel = [](QWidget* W) {
    const QPointF At(W->width() / 2.0, W->height() / 2.0);
    QWheelEvent E(At, W->mapToGlobal(At), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(W, &E);
    QCoreApplication::processEvents();
  };
  TUndoRedoList& Steps = F->Presets().CurrentUndoList();
  const int32_t Count = Steps.Count();
  Clock.Advance(std::chrono::seconds(10));
  Wheel(Scroll->viewport());
  const int Scrolled = Column->value();
  ASSERT_GT(Scrolled, 0);
  // A notch soon after, with a bar now under the pointer: the column goes on.
  Clock.Advance(std::chrono::milliseconds(100));
  const std::string Before = F->Presets().PresetBytes();
  Wheel(Bar);
  EXPECT_GT(Column->value(), Scrolled);
  EXPECT_EQ(Steps.Count(), Count);
  EXPECT_TRUE(F->Presets().PresetBytes() == Before);
  // Once it has stood still the wheel is no longer held for it.
  Clock.Advance(std::chrono::seconds(2));
  const int Still = Column->value();
  QWheelEvent Late(QPointF(1, 1), Bar->mapToGlobal(QPointF(1, 1)), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  EXPECT_FALSE(Latch->eventFilter(Bar, &Late));
  EXPECT_EQ(Column->value(), Still);
  testing::CloseWithoutPrompt(*F);
}

// A burst that scrolls the column to its end and goes on: the notches after
// the end, however long the burst lasts, never reach the bar under the
// pointer; a burst of the bar's own, after a pause, does.
TEST_F(MainFormShell, ABurstThatScrollsTheToolsColumnNeverChangesAControl) {
  auto F = Open();
  F->resize(900, 420);
  auto* Scroll = F->findChild<QScrollArea*>("ToolsScroll");
  ASSERT_NE(Scroll, nullptr);
  auto* Latch = dynamic_cast<TScrollWheelLatch*>(Scroll->findChild<QObject*>("ScrollWheelLatch"));
  ASSERT_NE(Latch, nullptr);
  TManualClock Clock;
  Latch->Clock = &Clock;
  QCoreApplication::processEvents();
  QScrollBar* Column = Scroll->verticalScrollBar();
  ASSERT_GT(Column->maximum(), 0);
  const auto Wheel = [](QWidget* W) {
    const QPointF At(W->width() / 2.0, W->height() / 2.0);
    QWheelEvent E(At, W->mapToGlobal(At), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(W, &E);
    QCoreApplication::processEvents();
  };
  TUndoRedoList& Steps = F->Presets().CurrentUndoList();
  const int32_t Count = Steps.Count();
  const std::string Before = F->Presets().PresetBytes();
  Clock.Advance(std::chrono::seconds(10));
  int32_t Notches = 0;
  while (Column->value() < Column->maximum() && Notches < 200) {
    Wheel(Scroll->viewport());
    Clock.Advance(std::chrono::milliseconds(50));
    ++Notches;
  }
  ASSERT_EQ(Column->value(), Column->maximum());
  TGlyphScrollBar* Bar = nullptr;
  // A bar that can move either way, so a notch the bar takes shows.
  for (QWidget* W : Scroll->widget()->findChildren<QWidget*>())
    if (auto* B = dynamic_cast<TGlyphScrollBar*>(W); B != nullptr && B->isVisible() &&
                                                     B->ScrollBar().Position > B->ScrollBar().Min &&
                                                     B->ScrollBar().Position < B->ScrollBar().Max)
      Bar = B;
  ASSERT_NE(Bar, nullptr);
  // The burst goes on well past the pause that would end it, one notch at a
  // time over the bar now under the pointer.
  for (int I = 0; I < 30; ++I) {
    Wheel(Bar);
    Clock.Advance(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(Column->value(), Column->maximum());
  EXPECT_EQ(Steps.Count(), Count);
  EXPECT_TRUE(F->Presets().PresetBytes() == Before);
  // After a pause, a burst begun over the bar is the bar's.
  Clock.Advance(Latch->BurstGap);
  Wheel(Bar);
  EXPECT_EQ(Steps.Count(), Count + 1);
  EXPECT_FALSE(F->Presets().PresetBytes() == Before);
  testing::CloseWithoutPrompt(*F);
}

TEST_F(MainFormShell, UpdateCheckRepliesStoreTheTimeOnlyForAVersion) {
  auto F = Open();
  double& Last = F->Session().SessionSettings().Main.LastUpdateCheck;
  const struct {
    const char* Reply;
    bool Message;
    bool Stored;
  } Cases[] = {{"1.52", false, true},
               {"1.52001", false, true},
               {"1.53", true, true},
               {"0.5", false, false},
               {"No internet", false, false},
               {"<html><head><title>404 Not Found</title></head></html>", false, false},
               {"404", false, false}};
  for (const auto& C : Cases) {
    DefaultHeadlessSink().Clear();
    Last = 0;
    F->Shell().UpdateCheckReply(C.Reply);
    EXPECT_EQ(!DefaultHeadlessSink().Messages().empty(), C.Message) << C.Reply;
    EXPECT_EQ(Last != 0, C.Stored) << C.Reply;
    if (C.Message)
      EXPECT_NE(DefaultHeadlessSink().Messages()[0].find("New version of Kromel is available!"), std::string::npos);
  }
  // The timer starts the check once, after its 60th tick, and only when a
  // day has passed since the stored check.
  Last = NowLocal();
  EXPECT_FALSE(F->Shell().UpdateCheckDue());
  Last = NowLocal() - 1.5;
  EXPECT_TRUE(F->Shell().UpdateCheckDue());
  F->Shell().Timer1->stop();
  F->Shell().Timer1Tag = 0;
  for (int Tick = 1; Tick <= 60; ++Tick) F->Shell().Timer1Timer();
  EXPECT_FALSE(F->Shell().UpdateCheckStarted);
  F->Shell().Timer1Timer();
  EXPECT_TRUE(F->Shell().UpdateCheckStarted);
  // Nothing was sent, so nothing was stored.
  EXPECT_LT(Last, NowLocal() - 1.0);
}

TEST_F(MainFormShell, SwitchingLanguageRetranslatesEveryMenuText) {
  if (!std::filesystem::exists(CatalogueOf("fr"))) GTEST_SKIP() << "no compiled catalogues (msgfmt missing)";
  auto F = Open();
  auto CheckAll = [&](const char* Language) {
    int32_t Checked = 0;
    for (QAction* A : F->findChildren<QAction*>()) {
      const QVariant Source = A->property("KromelSourceText");
      if (!Source.isValid()) continue;
      const std::string S = Source.toString().toStdString();
      const QString Expected = QString::fromStdString(_(S.c_str()));
      if (S == "Undo" || S == "Redo")  // composed: "Undo " + the step
        EXPECT_TRUE(A->text().startsWith(QString::fromStdString(_((S + " ").c_str())))) << Language << " " << S;
      else
        EXPECT_EQ(A->text(), Expected) << Language << " " << S;
      ++Checked;
    }
    EXPECT_GT(Checked, 25);
  };
  auto MenuTexts = [&] {
    QStringList T;
    for (QAction* A : F->menuBar()->actions()) T << A->text();
    return T;
  };
  TPreferences& P = F->Session().Preferences();
  P.Language = 4;  // French
  F->Shell().SwitchLanguage();
  EXPECT_TRUE(F->Shell().LanguageSwitched);
  CheckAll("fr");
  EXPECT_TRUE(MenuTexts().contains("&Fichier")) << MenuTexts().join(",").toStdString();
  EXPECT_TRUE(MenuTexts().contains("É&dition"));
  bool Courbes = false;
  for (QAbstractButton* B : F->findChildren<QAbstractButton*>()) Courbes |= B->text() == "Courbes";
  EXPECT_TRUE(Courbes);
  // The tools bar's items and its selectors' choices follow too.
  auto* Replace = F->findChild<QComboBox*>("ABGridTATTypeRadioGroup");
  ASSERT_NE(Replace, nullptr);
  EXPECT_EQ(Replace->itemText(0).toStdString(), "Sans remplacement");
  EXPECT_EQ(Replace->itemText(2).toStdString(), "Couleur");
  bool Pipette = false;
  for (QAction* A : F->findChildren<QAction*>()) Pipette |= A->text() == "Pipette du masque";
  EXPECT_TRUE(Pipette);
  // The wider texts lay the window out again; the preview renders anew.
  QApplication::processEvents();
  EXPECT_TRUE(WaitUntil([&] { return F->Preview().Layout.ResultReady; }));
  F->Preview().repaint();
  testing::SaveScreenshot(*F, "main_window_shell", "french");

  // Spanish has no catalogue: every text is English again.
  P.Language = 2;
  F->Shell().SwitchLanguage();
  CheckAll("es");
  EXPECT_TRUE(MenuTexts().contains("&File"));
  EXPECT_EQ(Replace->itemText(0).toStdString(), "No replace");
  for (QAction* A : F->findChildren<QAction*>())
    if (const QVariant S = A->property("KromelSourceText"); S.isValid() && S.toString() != "Undo" &&
                                                            S.toString() != "Redo")
      EXPECT_EQ(A->text(), S.toString());

  // Russian, then English.
  P.Language = 3;
  F->Shell().SwitchLanguage();
  EXPECT_TRUE(MenuTexts().contains("&Файл"));
  P.Language = 1;
  F->Shell().SwitchLanguage();
  EXPECT_TRUE(MenuTexts().contains("&File"));
}

TEST_F(MainFormShell, AutoFollowsTheSystemLanguage) {
  if (!std::filesystem::exists(CatalogueOf("ru"))) GTEST_SKIP() << "no compiled catalogues (msgfmt missing)";
  const auto Catalogue = ReadMessageCatalogue(CatalogueOf("fr"));
  ASSERT_EQ(Catalogue.count("&File"), 1u);
  EXPECT_EQ(Catalogue.at("&File"), "&Fichier");
  EXPECT_TRUE(ReadMessageCatalogue(Dir.File("missing.mo")).empty());
  SetCatalogueFolder(KROMEL_LOCALE_DIR);
  const char* Old = std::getenv("LANGUAGE");
  const std::string Saved = Old ? Old : "";
  setenv("LANGUAGE", "ru_RU.UTF-8", 1);
  EXPECT_TRUE(SelectLanguage(""));
  EXPECT_EQ(_("&File"), "&Файл");
  setenv("LANGUAGE", "pt_BR", 1);
  EXPECT_FALSE(SelectLanguage(""));
  EXPECT_EQ(_("&File"), "&File");
  EXPECT_FALSE(SelectLanguage("ZH_HK"));
  EXPECT_EQ(_("&File"), "&File");
  if (Old)
    setenv("LANGUAGE", Saved.c_str(), 1);
  else
    unsetenv("LANGUAGE");
}

TEST_F(MainFormShell, HistoryMenuGoesBackToAStep) {
  auto F = Open();
  const bool First = F->PageSwitch(TChannelMixerPage::Id);
  F->SetPageSwitch(TChannelMixerPage::Id, !First);
  F->SetPageSwitch(TVolumePage::Id, !F->PageSwitch(TVolumePage::Id));
  TUndoRedoList& List = F->Presets().CurrentUndoList();
  ASSERT_GE(List.Count(), 3);
  auto* History = F->findChild<QMenu*>("MenuEditHistory");
  ASSERT_NE(History, nullptr);
  emit History->aboutToShow();
  const QList<QAction*> Items = History->actions();
  ASSERT_EQ(Items.size(), List.Count());
  EXPECT_EQ(Items.last()->text().toStdString(), List.State(List.Count() - 1).Caption);
  EXPECT_TRUE(Items.last()->isChecked());
  // Choosing the first step puts the default preset back.
  Items.first()->trigger();
  EXPECT_EQ(List.Current, 0);
  EXPECT_EQ(F->PageSwitch(TChannelMixerPage::Id), First);
  // Back at the preset the window started with: no "*".
  EXPECT_FALSE(F->windowTitle().endsWith("*")) << F->windowTitle().toStdString();
  EXPECT_TRUE(F->Shell().GoToHistoryStep(List.Count() - 1));
  EXPECT_EQ(F->PageSwitch(TChannelMixerPage::Id), !First);
}

TEST_F(MainFormShell, PreferencesEditTheSessionValues) {
  auto F = Open();
  TPreferences& P = F->Session().Preferences();
  P.ConfirmExit = true;
  P.JPEGQuality = 2;
  F->Windows().RunModal = RunModalAs<TKromelPreferencesForm>([&](TKromelPreferencesForm& D) {
    auto* Tabs = D.findChild<QTabWidget*>("PageControl1");
    EXPECT_EQ(Tabs->currentIndex(), 0);
    EXPECT_TRUE(static_cast<QCheckBox*>(D.Control("ConfirmExitCheckBox"))->isChecked());
    static_cast<QCheckBox*>(D.Control("ConfirmExitCheckBox"))->setChecked(false);
    D.Control("JPEGQualityRadioGroup")->findChildren<QAbstractButton*>().at(3)->click();
    static_cast<QComboBox*>(D.Control("BackgroundColorComboBox"))->setCurrentIndex(6);
    static_cast<QComboBox*>(D.Control("LUTSizeComboBox"))->setCurrentText("33");
    return true;
  });
  EXPECT_TRUE(F->Shell().ShowPreferences());
  EXPECT_FALSE(P.ConfirmExit);
  EXPECT_EQ(P.JPEGQuality, 3);
  EXPECT_EQ(P.BackgroundColor, 6);
  EXPECT_EQ(P.WorkingLutSize(), 33);
  EXPECT_EQ(F->Preview().BackgroundColor(), 0xFFFFFFu);
  // What OK applied is what the settings store.
  F->Root().SaveSettings();
  {
    TSessionSettings Stored;
    LoadSessionSettings(Stored, false, Settings);
    EXPECT_FALSE(Stored.Preferences.ConfirmExit);
    EXPECT_EQ(Stored.Preferences.JPEGQuality, 3);
  }
  // Cancel keeps every value, whatever was changed in the window.
  const TPreferences Before = P;
  F->Windows().RunModal = RunModalAs<TKromelPreferencesForm>([](TKromelPreferencesForm& D) {
    static_cast<QCheckBox*>(D.Control("ConfirmExitCheckBox"))->setChecked(true);
    static_cast<QComboBox*>(D.Control("BackgroundColorComboBox"))->setCurrentIndex(1);
    static_cast<QComboBox*>(D.Control("LibrawDenoiseComboBox"))->setCurrentIndex(2);
    D.Control("SaveToDirectoryMethodRadioGroup")->findChildren<QAbstractButton*>().at(0)->click();
    return false;
  });
  EXPECT_FALSE(F->Shell().ShowPreferences());
  auto Bytes = [](const TPreferences& X) {
    TSessionSettings S;
    S.Preferences = X;
    testing::TTestTempDir D{"kromel_prefs_bytes"};
    auto File = std::make_shared<TSettingsFile>(D.File("s.xml"));
    SaveSessionSettings(S, File);
    std::ifstream In(D.File("s.xml"));
    return std::string(std::istreambuf_iterator<char>(In), {});
  };
  EXPECT_EQ(Bytes(P), Bytes(Before));
  EXPECT_FALSE(P.RawSettingsChanged);
  EXPECT_EQ(F->Preview().BackgroundColor(), 0xFFFFFFu);
}

// OK stores the preferences at once (a crash afterwards keeps them), and a
// changed CMS intent rebuilds the display's transforms at once; a window
// opened later starts with the stored intent.
TEST_F(MainFormShell, PreferencesOkStoresAtOnceAndTheIntentTakesEffect) {
  auto F = Open();
  TViewColourManagement& Colour = *F->Root().ViewColour;
  EXPECT_EQ(Colour.Intent, 0);
  const int32_t Builds = Colour.TransformBuilds;
  F->Windows().RunModal = RunModalAs<TKromelPreferencesForm>([](TKromelPreferencesForm& D) {
    static_cast<QComboBox*>(D.Control("CMSIntentComboBox"))->setCurrentIndex(2);
    D.Control("JPEGQualityRadioGroup")->findChildren<QAbstractButton*>().at(1)->click();
    return true;
  });
  ASSERT_TRUE(F->Shell().ShowPreferences());
  EXPECT_EQ(Colour.Intent, 2);
  EXPECT_GT(Colour.TransformBuilds, Builds);
  {
    TSessionSettings Stored;
    LoadSessionSettings(Stored, false, Settings);
    EXPECT_EQ(Stored.Preferences.CMSIntent, 2);
    EXPECT_EQ(Stored.Preferences.JPEGQuality, 1);
  }
  testing::CloseWithoutPrompt(*F);
  F.reset();
  auto G = Open();
  EXPECT_EQ(G->Root().ViewColour->Intent, 2);
  testing::CloseWithoutPrompt(*G);
}

// The language switches as soon as it is chosen; Cancel switches it back.
TEST_F(MainFormShell, PreferencesLanguageSwitchesAtOnceAndCancelPutsItBack) {
  if (!std::filesystem::exists(std::string(KROMEL_LOCALE_DIR) + "/fr/LC_MESSAGES/kromel.mo"))
    GTEST_SKIP() << "no compiled catalogues (msgfmt missing)";
  auto F = Open();
  TPreferences& P = F->Session().Preferences();
  const int32_t Before = P.Language;
  F->Windows().RunModal = RunModalAs<TKromelPreferencesForm>([&](TKromelPreferencesForm& D) {
    static_cast<QComboBox*>(D.Control("LanguageComboBox"))->setCurrentIndex(4);  // French
    EXPECT_EQ(CurrentLanguage(), "FR");
    EXPECT_EQ(D.windowTitle(), "Préférences");
    return false;
  });
  EXPECT_FALSE(F->Shell().ShowPreferences());
  EXPECT_EQ(P.Language, Before);
  EXPECT_NE(CurrentLanguage(), "FR");
  EXPECT_EQ(_("Preferences"), "Preferences");
}

// The stored preview background is the one the window opens with (the
// window used a fixed dark grey that hid clip warnings of pure white).
TEST_F(MainFormShell, PreviewOpensOnTheStoredBackground) {
  {
    auto F = Open();
    EXPECT_EQ(F->Preview().BackgroundColor(), 0x000000u);  // "Black" by default
  }
  TSessionSettings S;
  LoadSessionSettings(S, false, Settings);
  S.Preferences.BackgroundColor = 5;
  SaveSessionSettings(S, Settings);
  auto F = Open();
  EXPECT_EQ(F->Preview().BackgroundColor(), 0xCCCCCCu);
}

// A stored width of 3000 on a narrower screen restores the screen's width,
// a left of 1900 at most the width - 100 and a top of 0 restores 15; the
// main window does the same with its own stored values.
TEST_F(MainFormShell, PlacementIsClampedToTheScreen) {
  QWidget Probe;
  const QRect Area = Probe.screen()->availableGeometry();
  const int32_t W = Area.width() > 0 ? Area.width() : 1920;
  const int32_t H = Area.height() > 0 ? Area.height() : 800;
  {
    TRegistry R(Settings);
    ASSERT_TRUE(R.OpenKey("Software\\Kromel\\", true));
    for (const char* Prefix : {"", "Analyzer"}) {
      R.WriteInteger(std::string(Prefix) + "WindowLeft", 1900);
      R.WriteInteger(std::string(Prefix) + "WindowTop", 0);
      R.WriteInteger(std::string(Prefix) + "WindowWidth", 3000);
      R.WriteInteger(std::string(Prefix) + "WindowHeight", 3000);
    }
  }
  QWidget Other;
  {
    TRegistry R(Settings);
    ASSERT_TRUE(R.OpenKey("Software\\Kromel\\", false));
    EXPECT_FALSE(LoadWindowPlacement(R, Other, "Analyzer"));
  }
  EXPECT_EQ(Other.width(), std::min(3000, W));
  // The right edge stays on the screen, as the bottom one does.
  EXPECT_EQ(Other.x(), std::max(0, std::min({1900, W - 100, W - Other.width()})));
  EXPECT_EQ(Other.y(), 15);
  EXPECT_EQ(Other.height(), std::min(3000, H - 40));

  auto F = testing::MakeMainForm(Settings);
  F->show();
  WaitUntil([&] { return F->Session().Ready.load(); });
  EXPECT_EQ(F->width(), std::min(3000, W));
  // Once shown, the platform may move the window by its frame's width to
  // bring the frame onto the screen, whenever it gets to the event.
  const int32_t Shift = F->geometry().x() - std::max(0, std::min({1900, W - 100, W - F->width()}));
  EXPECT_TRUE(Shift == 0 || (Shift > 0 && F->frameGeometry().x() == 0)) << Shift;
  EXPECT_EQ(F->geometry().y(), 15);

  // What is written is read back the same way.
  Other.setGeometry(40, 50, 300, 200);
  {
    TRegistry R(Settings);
    ASSERT_TRUE(R.OpenKey("Software\\Kromel\\", false));
    SaveWindowPlacement(R, Other, "History");
    EXPECT_EQ(R.ReadInteger("HistoryWindowLeft"), 40);
    EXPECT_EQ(R.ReadInteger("HistoryWindowWidth"), 300);
    QWidget Again;
    LoadWindowPlacement(R, Again, "History");
    EXPECT_EQ(Again.geometry(), QRect(40, 50, 300, 200));
  }
}

// The measurement dump of the hidden chord lands in the configuration
// folder, not in the current directory.
TEST_F(MainFormShell, ChartMeasurementDumpGoesToTheConfigurationFolder) {
  const char* Old = std::getenv("XDG_CONFIG_HOME");
  const std::string Saved = Old ? Old : "";
  setenv("XDG_CONFIG_HOME", Dir.File("config").c_str(), 1);
  {
    auto F = Open();
    F->Shell().OnCollectChartPatches = [](std::vector<TChartMeasurement>& Patches, std::string& E) {
      Patches = {{0.5, 0.25, "128 128 128", "130 130 130"}};
      E = "0.0100";
      return true;
    };
    TKeyModifiers CS;
    CS.Ctrl = CS.Shift = true;
    F->Shell().FormKeyDown('B', CS);  // not in experimental mode: nothing
    EXPECT_FALSE(std::filesystem::exists(Dir.File("config/kromel/CheckerMeasurements.txt")));
    F->Shell().Keys.ExperimentalMode = true;
    DefaultHeadlessSink().Clear();
    F->Shell().FormKeyDown('B', CS);
    F->Shell().FormKeyDown('B', CS);
    const std::string File = Dir.File("config/kromel/CheckerMeasurements.txt");
    ASSERT_TRUE(std::filesystem::exists(File));
    std::ifstream In(File);
    std::string L1, L2;
    std::getline(In, L1);
    std::getline(In, L2);
    EXPECT_EQ(L1, "0,50000\t=C1*0,25000\t0,0100\t128 128 128\t130 130 130\t");
    EXPECT_NE(L2.find("=C2*"), std::string::npos);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), L2 + "\n");
    EXPECT_EQ(DefaultHeadlessSink().Messages().size(), 2u);
  }
  if (Old)
    setenv("XDG_CONFIG_HOME", Saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

// Shift+Ctrl+click on the style component cycles black, white, grey,
// blue and black again; a plain click changes nothing.
TEST_F(MainFormShell, StyleCyclesThroughTheFourPalettes) {
  auto F = Open();
  TStyleGui& Style = *F->Shell().StyleGui1;
  EXPECT_EQ(Style.StyleType(), stBlack);
  QTest::mouseClick(&Style, Qt::LeftButton);
  EXPECT_EQ(Style.StyleType(), stBlack);
  const TStyleType Expected[] = {stWhite, stGray, stBlue, stBlack};
  for (TStyleType T : Expected) {
    QTest::mouseClick(&Style, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(Style.StyleType(), T);
    EXPECT_EQ(Style.BackgroundColor, StylePalette(T).BackgroundColor);
    if (T == stWhite) testing::SaveScreenshot(*F, "main_window_shell", "style_white");
  }
}

TEST_F(MainFormShell, AboutShowsVersionAndHistory) {
  auto F = Open();
  const std::string T = F->Shell().AboutText();
  EXPECT_NE(T.find("Kromel Pro"), std::string::npos);
  EXPECT_NE(T.find("Version: 1.52"), std::string::npos);
  EXPECT_NE(T.find("History size: " + std::to_string(F->Presets().CurrentUndoList().Count()) + " steps"),
            std::string::npos)
      << T;
  // The LibRaw notice carries the decoder's capabilities on a line of its own.
  const size_t Caps = T.find("\nLibRaw capabilities: ");
  ASSERT_NE(Caps, std::string::npos) << T;
  EXPECT_LT(T.find("This software uses LibRaw"), Caps);
  F->Windows().NextWindow();  // only the main window: nothing breaks
  EXPECT_TRUE(F->isVisible());
}

}  // namespace
}  // namespace kromel
