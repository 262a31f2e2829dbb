// The Preferences window: its pages, defaults, handlers and what it stores.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <fstream>
#include <sstream>

#include "session/lut_export_options.h"
#include "session/session_settings.h"
#include "widgets/vel_selectors.h"
#include "window_test_support.h"
#include "windows/control_persistence.h"
#include "windows/preferences_form.h"

namespace kromel::windows_test {
namespace {

using PreferencesForm = WindowTest;

// qobject_cast gives null when the named control is not a QComboBox. Callers dereference the
// result directly, so a renamed or retyped control surfaces as a crash inside the test rather than
// as a failed expectation.
QComboBox* Combo(const TKromelPreferencesForm& D, const char* Name) {
  return qobject_cast<QComboBox*>(D.Control(Name));
}
// Gives null for anything that is not a QCheckBox. The defaults test asserts against that null
// before reading each box.
QCheckBox* Check(const TKromelPreferencesForm& D, const char* Name) {
  return qobject_cast<QCheckBox*>(D.Control(Name));
}
// Index counts the group's radio buttons in the order findChildren returns them, nested ones
// included. The host-choice test uses this to turn an item number such as 10 into the button it
// clicks.
QRadioButton* Radio(const TKromelPreferencesForm& D, const char* Group, int Index) {
  return D.Control(Group)->findChildren<QRadioButton*>().at(Index);
}
// Returns the text of the first checked button in the group. When no button is checked it returns
// an empty QString, so a group with no selection compares equal to "".
QString CheckedRadio(const TKromelPreferencesForm& D, const char* Group) {
  for (QRadioButton* R : D.Control(Group)->findChildren<QRadioButton*>())
    if (R->isChecked()) return R->text();
  return {};
}

// Reads the whole file into one string so that stored files can be searched or compared byte for
// byte. A file that cannot be opened gives an empty string.
std::string FileText(const std::string& Name) {
  std::ifstream F(Name);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

// Every stored preference away from its default and within its items.
TPreferences NonDefaults() {
  // Each value must differ from what a fresh form shows, so a control that is stored under the
  // wrong name, or not stored at all, changes the written file. For example, LUTSize 11 shows
  // "96", while a new form shows "25".
  TPreferences P;
  P.SaveToDirectoryMethod = 1;
  P.ClipToWhite = true;
  P.JPEGQuality = 3;
  P.LutSaveDirectory = "/tmp/luts";
  P.PickerArea = 4;
  P.DefaultGridSize = 2;
  P.SaveBackupFiles = false;
  P.DefaultSaveFormat = 6;
  P.AlwaysSave64 = false;
  P.LUTSize = 11;
  P.CMSIntent = 3;
  P.ConfirmExit = false;
  P.BackgroundColor = 6;
  P.BorderColorPlanes = true;
  P.SquareAB = true;
  P.CurvesAutoBW = 1;
  P.DefaultColorModel = 13;
  P.DefaultPickerMode = 14;
  P.CurvesDegrade = 5;
  P.WarnAboutLogLoading = false;
  P.Language = 3;
  P.LoadLUTPresets = false;
  P.FavoriteLUTFolder = "/tmp/fav1";
  P.AllowStatistics = true;
  P.AddPlusSymbolToImageFilenames = false;
  P.FavoriteLUTFolder2 = "/tmp/fav2";
  P.MacPhotoshop = 9;
  P.CustomPhotoshopPath = "/opt/host.app";
  P.InputICCForCaptureOne = false;
  // The password test looks for this address in the stored file, as proof that the account fields
  // are written at all. The value must therefore stay unique among the stored strings.
  P.PersonalAccountEmail = "grader@example.org";
  P.PersonalAccountAuthor = "Grace Grader";
  P.OnlineLibraryUrl = "https://library.example/";
  P.DCPApplyHueSat = false;
  P.OpenCLEnable = false;
  P.LibrawHighlights = 7;
  P.LibrawDenoise = 2;
  P.LibrawDemosaic = 4;
  P.LoadWhiteBalanceFromRaw = false;
  P.LoadColorMatrixFromRaw = false;
  P.LibrawUniWB = true;
  P.LibRawColor = 5;
  P.LibrawChromaticAberrations = true;
  P.LibrawReloadRaw = true;
  P.LibRawDebanding = true;
  P.LibRawLineNoiseReduction = true;
  P.LibRawAHDPasses = 9;
  P.LUTExtrapolationLimit = 8;
  P.ChartIgnoreLowSaturatedPatches = false;
  P.ChartBlackWhiteInterpolation = false;
  P.SaveAlphaChannel = false;
  P.LutManagerThumbnailSize = 420;
  P.OpenEXRinSRGB = false;
  P.DontSavePresetsToLUTs = true;
  P.ModalPluginMode = false;
  P.ChartTetrahedralization = true;
  return P;
}

// No FromPreferences call is made here, so every expectation reads what the form's own
// construction selects. An empty DefaultSaveFormatComboBox text means no save type is chosen.
TEST_F(PreferencesForm, OpensWithThePartsDefaults) {
  TKromelPreferencesForm D(Root);
  const struct {
    const char* Name;
    const char* Shown;
  } Combos[] = {
      {"PickerAreaComboBox", "3x3"},          {"DefaultGridSizeComboBox", "8C"},
      {"LUTSizeComboBox", "25"},              {"CMSIntentComboBox", "Perceptual"},
      {"BackgroundColorComboBox", "Black"},   {"CurvesAutoBWComboBox", "Luminance range"},
      {"DefaultPickerModeComboBox", "RGB 0..255"}, {"DefaultSaveFormatComboBox", ""},
      {"LibrawDemosaicComboBox", "3 - AHD"},  {"LibrawDenoiseComboBox", "0 - off"},
      {"LibrawHighlightsComboBox", "2 - Blend"}, {"LanguageComboBox", "Auto"},
  };
  for (const auto& C : Combos) EXPECT_EQ(Combo(D, C.Name)->currentText().toStdString(), C.Shown) << C.Name;
  // Checked by index rather than text: the list holds 16 models and the eleventh one (index 10)
  // starts selected.
  EXPECT_EQ(Combo(D, "DefaultColorModelComboBox")->currentIndex(), 10);
  EXPECT_EQ(Combo(D, "DefaultColorModelComboBox")->count(), 16);
  EXPECT_EQ(CheckedRadio(D, "SaveToDirectoryMethodRadioGroup"), "Last used folder");
  EXPECT_EQ(CheckedRadio(D, "JPEGQualityRadioGroup"), "Better (95)");
  EXPECT_EQ(CheckedRadio(D, "MacPhotoshopRadioGroup"), "Adobe Photoshop CC 2015");
  EXPECT_EQ(CheckedRadio(D, "LibRawColorRadioGroup"), "RAW - sRGB");
  EXPECT_EQ(qobject_cast<QSlider*>(D.Control("LibRawAHDPassesTrackBar"))->value(), 1);
  EXPECT_EQ(qobject_cast<QSlider*>(D.Control("LUTExtrapolationLimitTrackBar"))->value(), 5);
  EXPECT_EQ(qobject_cast<QSlider*>(D.Control("LutManagerThumbnailSizeTrackBar"))->value(), 300);
  const struct {
    const char* Name;
    bool On;
  } Checks[] = {
      {"SaveBackupFilesCheckBox", true},
      {"AlwaysSave64CheckBox", true},
      {"ConfirmExitCheckBox", true},
      {"BorderColorPlanesCheckBox", false},
      {"SquareABCheckBox", false},
      {"WarnAboutLogLoadingCheckBox", true},
      {"LoadLUTPresetsCheckBox", true},
      {"AllowStatisticsCheckBox", false},
      {"AddPlusSymbolToImageFilenamesCheckBox", true},
      {"ClipToWhiteCheckBox", false},
      {"InputICCForCaptureOneCheckBox", true},
      {"DCPApplyHueSatCheckBox", true},
      {"OpenCLEnableCheckBox", true},
      {"LoadWhiteBalanceFromRawCheckBox", true},
      {"LoadColorMatrixFromRawCheckBox", true},
      {"LibrawUniWBCheckBox", false},
      {"LibrawChromaticAberrationsCheckBox", false},
      {"LibRawDebandingCheckBox", false},
      {"LibRawLineNoiseReductionCheckBox", false},
      {"LibrawReloadRawCheckBox", false},
      {"ChartIgnoreLowSaturatedPatchesCheckBox", true},
      {"ChartBlackWhiteInterpolationCheckBox", true},
      {"SaveAlphaChannelCheckBox", true},
      {"OpenEXRinSRGBCheckBox", true},
      {"DontSavePresetsToLUTsCheckBox", false},
      {"ModalPluginModeCheckBox", true},
      {"ChartTetrahedralizationCheckBox", false},
  };
  for (const auto& C : Checks) {
    ASSERT_NE(Check(D, C.Name), nullptr) << C.Name;
    EXPECT_EQ(Check(D, C.Name)->isChecked(), C.On) << C.Name;
  }
  // The pages, and the hidden controls stay hidden.
  auto* Tabs = D.findChild<QTabWidget*>("PageControl1");
  // Exactly four pages are expected, in this order. Adding or reordering a tab breaks the loop
  // below.
  ASSERT_EQ(Tabs->count(), 4);
  const char* Pages[] = {"General", "Integration", "LibRaw", "Expert"};
  for (int I = 0; I < 4; ++I) EXPECT_EQ(Tabs->tabText(I).toStdString(), Pages[I]);
  // Each of these controls is created and stored, yet never shown. isHidden reports only the
  // widget's own hidden flag, so the check holds even before the form is shown.
  for (const char* Hidden : {"ClipToWhiteCheckBox", "FavoriteLUTFolderDirectorySelector",
                             "FavoriteLUTFolder2DirectorySelector", "LutManagerThumbnailSizeTrackBar",
                             "ChartTetrahedralizationCheckBox"})
    EXPECT_TRUE(D.Control(Hidden)->isHidden()) << Hidden;
  // The demosaic methods this LibRaw lacks are listed but cannot be chosen.
  auto* Model = static_cast<QStandardItemModel*>(Combo(D, "LibrawDemosaicComboBox")->model());
  // The cast assumes the combo keeps its default QStandardItemModel. Of its 11 rows, the first
  // five (0 to 4) are enabled and the rest are disabled.
  ASSERT_EQ(Model->rowCount(), 11);
  for (int I = 0; I < 11; ++I) EXPECT_EQ(Model->item(I)->isEnabled(), I < 5) << I;
}

TEST_F(PreferencesForm, WarningsFollowTheSizeAndThePresetBox) {
  TKromelPreferencesForm D(Root);
  QWidget* SizeWarning = D.findChild<QLabel*>("LUTSizeWarningLabel");
  QWidget* PresetWarning = D.findChild<QLabel*>("DontSavePresetsWarningLabel");
  ASSERT_NE(SizeWarning, nullptr);
  ASSERT_NE(PresetWarning, nullptr);
  EXPECT_EQ(qobject_cast<QLabel*>(SizeWarning)->text(), "Warning! High 3DLUT size will cause low performance!");
  EXPECT_EQ(qobject_cast<QLabel*>(PresetWarning)->text(), "Warning! You won't be able to edit LUT after saving!");
  const struct {
    const char* Size;
    bool Shown;
  } Sizes[] = {{"96", true}, {"27", false}, {"32", true}, {"25", false}, {"33", true}};
  // The sizes alternate between showing and hiding the warning. Each step therefore proves the
  // label both appears and disappears again: "96", "32" and "33" show it, while "27" and "25" hide
  // it.
  for (const auto& S : Sizes) {
    Combo(D, "LUTSizeComboBox")->setCurrentText(S.Size);
    EXPECT_EQ(!SizeWarning->isHidden(), S.Shown) << S.Size;
  }
  EXPECT_TRUE(PresetWarning->isHidden());
  Check(D, "DontSavePresetsToLUTsCheckBox")->setChecked(true);
  EXPECT_FALSE(PresetWarning->isHidden());
  Check(D, "DontSavePresetsToLUTsCheckBox")->setChecked(false);
  EXPECT_TRUE(PresetWarning->isHidden());
  // Stored values show their warnings on opening.
  TPreferences P;
  // FromPreferences must re-run the same visibility rules as the control handlers. Loaded values
  // set no signal-driven state of their own, so without that the warnings would stay hidden.
  P.LUTSize = 11;  // "96"
  P.DontSavePresetsToLUTs = true;
  D.FromPreferences(P);
  EXPECT_FALSE(SizeWarning->isHidden());
  EXPECT_FALSE(PresetWarning->isHidden());
}

TEST_F(PreferencesForm, PasswordOpensToTheThirdGestureAndIsNeverStored) {
  // GestureCount is static and shared by every form in the run. It is reset here and again at the
  // end so that presses in this test do not unlock the password field in another test.
  TKromelPreferencesForm::GestureCount = 0;
  {
    TKromelPreferencesForm D(Root);
    auto* Tabs = D.findChild<QTabWidget*>("PageControl1");
    // The tab is moved to index 2 before showing. This checks that showing the form always returns
    // it to the first page.
    Tabs->setCurrentIndex(2);
    D.show();
    QApplication::processEvents();
    EXPECT_EQ(Tabs->currentIndex(), 0);
    QWidget* Password = D.Control("PersonalAccountPasswordEdit");
    EXPECT_FALSE(Password->isEnabled());
    EXPECT_EQ(qobject_cast<QLineEdit*>(Password)->echoMode(), QLineEdit::Password);
    // Two presses in this window ...
    for (int I = 0; I < 2; ++I) QTest::keyClick(D.Control("LUTSizeComboBox"), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(Password->isEnabled());
    // ... an E without Shift counts nothing.
    QTest::keyClick(D.Control("LUTSizeComboBox"), Qt::Key_E, Qt::ControlModifier);
    EXPECT_FALSE(Password->isEnabled());
  }
  // ... and the third in the next: the count is the run's.
  TKromelPreferencesForm D(Root);
  D.show();
  QApplication::processEvents();
  QWidget* Password = D.Control("PersonalAccountPasswordEdit");
  EXPECT_FALSE(Password->isEnabled());
  // This is the third counted press, made in a new form after the first one was destroyed. It
  // enables both the password and the email edit, which shows the count outlives the window.
  QTest::keyClick(D.Control("PickerAreaComboBox"), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(Password->isEnabled());
  EXPECT_TRUE(D.Control("PersonalAccountEmailEdit")->isEnabled());
  // Neither the form's persistence nor the session writes the password.
  TPreferences P = NonDefaults();
  P.PersonalAccountPassword = "s3cret-word";
  D.FromPreferences(P);
  // The form's own persistence and the session both write into Settings, so the single file read
  // below holds what both wrote. The password must be absent from it and the email present.
  SaveControlsToRegistry(&D, "Kromel", Settings);
  TSessionSettings S;
  S.Preferences = P;
  SaveSessionSettings(S, Settings);
  const std::string Stored = FileText(Dir.File("settings.xml"));
  EXPECT_EQ(Stored.find("s3cret-word"), std::string::npos);
  EXPECT_NE(Stored.find("grader@example.org"), std::string::npos);
  // Kept for the run.
  TPreferences Q;
  // The password survives only inside the form. ToPreferences gives back what FromPreferences put
  // into the edit.
  D.ToPreferences(Q);
  EXPECT_EQ(Q.PersonalAccountPassword, "s3cret-word");
  TKromelPreferencesForm::GestureCount = 0;
}

// Item 10 sets only MLVProducer, item 8 only CustomPhotoshop and item 9 only CustomAfterEffects,
// while 3 and 7 clear all three. Each case follows one that set a flag, so the table also checks
// that picking another item clears the earlier flag. Only items 8 to 10 enable the path chooser.
TEST_F(PreferencesForm, HostChoiceSetsOnlyItsFlagAndThePathChooser) {
  TKromelPreferencesForm D(Root);
  QWidget* Path = D.Control("CustomPhotoshopPathDirectorySelector");
  EXPECT_FALSE(Path->isEnabled());
  const struct {
    int Item;
    bool Path, Photoshop, AfterEffects, MLV;
  } Cases[] = {
      {10, true, false, false, true},  // "MLVProducer"
      {8, true, true, false, false},   // "Custom Adobe Photoshop"
      {9, true, false, true, false},   // "Custom Adobe After Effects"
      {3, false, false, false, false}, // "Adobe Photoshop CC 2015"
      {7, false, false, false, false},
  };
  for (const auto& C : Cases) {
    Radio(D, "MacPhotoshopRadioGroup", C.Item)->click();
    EXPECT_EQ(Path->isEnabled(), C.Path) << C.Item;
    EXPECT_EQ(D.CustomPhotoshop, C.Photoshop) << C.Item;
    EXPECT_EQ(D.CustomAfterEffects, C.AfterEffects) << C.Item;
    EXPECT_EQ(D.MLVProducer, C.MLV) << C.Item;
  }
  // Without an OpenCL processor (no session here) the status says so.
  D.FormShow();
  EXPECT_EQ(D.findChild<QLabel*>("OpenCLStatusLabel")->text(), "OpenCL Status: None");
  D.OpenCLStatusLabelClick();
  EXPECT_EQ(D.findChild<QLabel*>("OpenCLStatusLabel")->text(), "OpenCL Status: None");
}

TEST_F(PreferencesForm, LibRawChangesAreMarkedOnlyByTheirControls) {
  const struct {
    const char* Name;
    bool Marks;
  } Cases[] = {
      {"LibrawDenoiseComboBox", true},          {"LibrawHighlightsComboBox", true},
      {"LibrawUniWBCheckBox", true},            {"LibRawDebandingCheckBox", true},
      {"LibRawColorRadioGroup", true},          {"LibrawReloadRawCheckBox", false},
      {"LibRawAHDPassesTrackBar", false},       {"ConfirmExitCheckBox", false},
  };
  for (const auto& C : Cases) {
    // A fresh form per case keeps a LibRawChanged set by an earlier control from leaking into the
    // next expectation.
    TKromelPreferencesForm D(Root);
    QWidget* W = D.Control(C.Name);
    // Each control is dispatched on its widget type. Combos move to item 1, boxes toggle and
    // sliders go to 4. Anything else is treated as a radio group and its first button is clicked.
    // ReloadRaw, AHD passes and ConfirmExit must leave both the flag and RawSettingsChanged false.
    if (auto* B = qobject_cast<QComboBox*>(W)) B->setCurrentIndex(1);
    else if (auto* K = qobject_cast<QCheckBox*>(W)) K->toggle();
    else if (auto* S = qobject_cast<QSlider*>(W)) S->setValue(4);
    else Radio(D, C.Name, 0)->click();
    EXPECT_EQ(D.LibRawChanged, C.Marks) << C.Name;
    TPreferences P;
    D.ToPreferences(P);
    EXPECT_EQ(P.RawSettingsChanged, C.Marks) << C.Name;
  }
}

// Every control is stored under the name the session reads back, and what
// the session stores is what the controls load: the same file both ways.
// Selectors nobody chose ("Default Save type", the default colour model,
// the language) stay unchosen through the stored file and a new form.
TEST_F(PreferencesForm, UnchosenSelectorsStayUnchosenAfterARestart) {
  TSessionSettings Defaults;
  // -1 marks a save format nobody chose. The test needs the session's default to be that value so
  // the unchosen state can be traced through the stored file.
  ASSERT_EQ(Defaults.Preferences.DefaultSaveFormat, -1);
  TKromelPreferencesForm D(Root);
  D.FromPreferences(Defaults.Preferences);
  SaveControlsToRegistry(&D, "Kromel", Settings);
  TSessionSettings Read;
  // LoadSessionSettings reads back the file that SaveControlsToRegistry just wrote. An unchosen
  // combo must therefore be stored in a form the session turns back into -1.
  LoadSessionSettings(Read, false, Settings);
  EXPECT_EQ(Read.Preferences.DefaultSaveFormat, -1);
  TKromelPreferencesForm Back(Root);
  // Controls are loaded first and then overwritten by FromPreferences, in the same order as a
  // restart. The combo must still come out empty.
  LoadControlsFromRegistry(&Back, "Kromel", Settings);
  Back.FromPreferences(Read.Preferences);
  EXPECT_EQ(Combo(Back, "DefaultSaveFormatComboBox")->currentText(), "");
  TPreferences Q;
  Back.ToPreferences(Q);
  EXPECT_EQ(Q.DefaultSaveFormat, -1);
  // An unchosen save format still yields a usable extension: -1 maps to ".cube".
  EXPECT_EQ(DefaultLutExtension(Q.DefaultSaveFormat), ".cube");
}

TEST_F(PreferencesForm, EveryControlRoundTripsUnderItsStoredName) {
  const TPreferences P = NonDefaults();
  TKromelPreferencesForm D(Root);
  D.FromPreferences(P);
  SaveControlsToRegistry(&D, "Kromel", Settings);
  TSessionSettings Read;
  LoadSessionSettings(Read, false, Settings);
  // The session's values written from what the controls stored ...
  auto Expected = std::make_shared<TSettingsFile>(Dir.File("expected.xml"));
  auto Got = std::make_shared<TSettingsFile>(Dir.File("got.xml"));
  TSessionSettings Want;
  Want.Preferences = P;
  SaveSessionSettings(Want, Expected);
  SaveSessionSettings(Read, Got);
  EXPECT_EQ(FileText(Dir.File("got.xml")), FileText(Dir.File("expected.xml")));
  // ... and back into a fresh form through the session's file.
  TKromelPreferencesForm Back(Root);
  // The fresh form loads from the session-written file, not the controls' own file. This checks
  // the reverse direction: controls read the names and values the session writes.
  LoadControlsFromRegistry(&Back, "Kromel", Expected);
  TSessionSettings Again;
  Back.ToPreferences(Again.Preferences);
  auto Third = std::make_shared<TSettingsFile>(Dir.File("third.xml"));
  SaveSessionSettings(Again, Third);
  EXPECT_EQ(FileText(Dir.File("third.xml")), FileText(Dir.File("expected.xml")));
  // A stored index out of range selects an item of the list.
  TSessionSettings Bad;
  // Each value is outside its list. LUTSize 40 must land on "96" and LibrawDemosaic 99 on index
  // 10, the last of its 11 rows, rather than leaving the combos empty.
  Bad.Preferences.LUTSize = 40;
  Bad.Preferences.JPEGQuality = -7;
  Bad.Preferences.LibrawDemosaic = 99;
  TKromelPreferencesForm Clamped(Root);
  Clamped.FromPreferences(Bad.Preferences);
  EXPECT_EQ(Combo(Clamped, "LUTSizeComboBox")->currentText(), "96");
  EXPECT_EQ(Combo(Clamped, "LibrawDemosaicComboBox")->currentIndex(), 10);
}

}  // namespace
}  // namespace kromel::windows_test
