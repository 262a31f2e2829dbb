/*
 * A preferences dialog driven by one static table: each row names a control, its page and column,
 * its widget kind and the TPreferences member it edits. The constructor walks the table to build
 * four tabs of two form columns each, naming every widget after its row. FromPreferences and
 * ToPreferences walk the same table again, find each widget by that name and copy values through
 * the row's member pointer. While loading, FLoading silences the change handlers; LibRaw edits
 * accumulate in LibRawChanged, and a Ctrl+Shift+E gesture counted across forms unlocks the
 * password field.
 */
#include "windows/preferences_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <array>
#include <variant>
#include <vector>

#include "analysis/colour_readouts.h"
#include "colour/colour_models.h"
#include "foundation/number_format.h"
#include "lut/lut_opencl.h"
#include "lut/lut_renderer.h"
#include "platform/language.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "session/session_root.h"
#include "session/window_models.h"
#include "widgets/vel_selectors.h"

namespace kromel {

// Counts the Ctrl+Shift+E gestures across every form during the run; the password edit is enabled
// once this reaches 3, and nothing in this file resets it.
int32_t TKromelPreferencesForm::GestureCount = 0;

namespace {

using TMember = std::variant<int32_t TPreferences::*, bool TPreferences::*, std::string TPreferences::*>;

// One value per widget the constructor builds; Folder and Application share a directory selector,
// Edit and Password share a line edit.
enum class TKind { Combo, Radio, Check, Slider, Folder, Application, Edit, Password };

// The alternative held in Member must match the kind: int for combos, radios and sliders, bool for
// checks, string for edits and folders; any other pairing makes std::get throw
// std::bad_variant_access during load or save.
struct TPreferenceControl {
  // Indexes PageCaptions and the constructor's Forms; Column picks the left (0) or right (1) form
  // on that page.
  int32_t Page;
  int32_t Column;
  TKind Kind;
  const char* Name;     // the control's name
  const char* Caption;  // English, translated when shown; none: no label
  TMember Member;
  std::vector<const char*> Items = {};  // combo box and radio group items
  bool Translated = true;               // the items are texts, not numbers
  int32_t Min = 0, Max = 0;             // a slider's range
  // A hidden control is still built, loaded and saved, just never shown.
  bool Hidden = false;
  bool LibRaw = false;                  // a change marks the LibRaw settings changed
};

// The order must match the Page numbers used in Table (0 General to 3 Expert).
const char* const PageCaptions[] = {N_("General"), N_("Integration"), N_("LibRaw"), N_("Expert")};

std::vector<const char*> PickerModeItems() {
  std::vector<const char*> Items;
  for (int32_t I = 0; I < PickerModeCount; ++I) Items.push_back(PickerModeName(I));
  return Items;
}

// Splits ColorModelItems at every ';', so "A;B;C" gives A, B, C; a trailing ';' would add an empty
// last item. The names are static so the returned c_str pointers stay valid inside the static
// table.
std::vector<const char*> ColorModelComboItems() {
  // The main window's model list; the names live as long as the program.
  static const std::vector<std::string> Names = [] {
    std::vector<std::string> N;
    std::string All = ColorModelItems;
    size_t From = 0;
    for (size_t At; (At = All.find(';', From)) != std::string::npos; From = At + 1)
      N.push_back(All.substr(From, At - From));
    N.push_back(All.substr(From));
    return N;
  }();
  std::vector<const char*> Items;
  for (const std::string& S : Names) Items.push_back(S.c_str());
  return Items;
}

// The pointers point into Items, so Items must outlive every use of the result; here they go into
// the static table.
std::vector<const char*> Texts(const std::vector<std::string>& Items) {
  std::vector<const char*> T;
  for (const std::string& S : Items) T.push_back(S.c_str());
  return T;
}

// Built once on first call. The row order sets the row order within each column, and combos and
// radios store their index, so each item list must keep the order of the stored numbers. Trailing
// fields are positional: "{}, true, 0, 0, true" means no items, translated, no range and Hidden,
// and one more true sets LibRaw.
const std::vector<TPreferenceControl>& Table() {
  using K = TKind;
  using P = TPreferences;
  static const std::vector<TPreferenceControl> T = {
      // General
      {0, 0, K::Combo, "PickerAreaComboBox", N_("Color picker area"), &P::PickerArea,
       {"1x1", "3x3", "5x5", "7x7", "9x9", "11x11"}, false},
      {0, 0, K::Combo, "DefaultGridSizeComboBox", N_("Default grid size"), &P::DefaultGridSize,
       Texts(DefaultGridSizeItems), false},
      {0, 0, K::Combo, "DefaultSaveFormatComboBox", N_("Default Save type"), &P::DefaultSaveFormat,
       {"3DL", "Cube", N_("Houdini LUT"), "CSP", "Nucoda CMS", N_("PNG LUT"), "ICC", N_("DNG Profile (DCP)")}},
      {0, 0, K::Combo, "LUTSizeComboBox", N_("3DLUT Size"), &P::LUTSize, Texts(LUTSizeItems), false},
      {0, 0, K::Combo, "CMSIntentComboBox", N_("CMS Intent"), &P::CMSIntent,
       {N_("Perceptual"), N_("Relative"), N_("Saturation"), N_("Absolute")}},
      {0, 0, K::Combo, "BackgroundColorComboBox", N_("Background Color"), &P::BackgroundColor,
       {N_("Black"), "20% grey", "40% grey", "50% grey", "60% grey", "80% grey", N_("White")}},
      {0, 0, K::Combo, "CurvesAutoBWComboBox", N_("Curves Auto B/W"), &P::CurvesAutoBW,
       {N_("Luminance range"), N_("Per-channel range")}},
      {0, 0, K::Combo, "DefaultColorModelComboBox", N_("Default color model"), &P::DefaultColorModel,
       ColorModelComboItems(), false},
      {0, 0, K::Combo, "DefaultPickerModeComboBox", N_("Default picker mode"), &P::DefaultPickerMode,
       PickerModeItems(), false},
      {0, 0, K::Combo, "CurvesDegradeComboBox", N_("Degrade points"), &P::CurvesDegrade,
       {"5", "10", "15", "20", "40", "60"}, false},
      {0, 0, K::Combo, "LanguageComboBox", N_("Language"), &P::Language,
       {N_("Auto"), N_("English"), N_("Spanish"), N_("Russian"), N_("French"), N_("Simplified Chinese"),
        N_("Traditional Chinese")}},
      {0, 1, K::Radio, "SaveToDirectoryMethodRadioGroup", N_(" Save 3DLUT files to "), &P::SaveToDirectoryMethod,
       {N_("Image folder"), N_("Custom folder"), N_("Last used folder")}},
      {0, 1, K::Folder, "LutSaveDirectory", nullptr, &P::LutSaveDirectory},
      {0, 1, K::Radio, "JPEGQualityRadioGroup", N_(" JPEG Save quality "), &P::JPEGQuality,
       {N_("Normal (50)"), N_("Good (75)"), N_("Better (95)"), N_("Superb (100)")}},
      {0, 1, K::Folder, "FavoriteLUTFolderDirectorySelector", N_("Favorite LUT Folder"), &P::FavoriteLUTFolder,
       {}, true, 0, 0, true},
      {0, 1, K::Folder, "FavoriteLUTFolder2DirectorySelector", N_("Favorite LUT Folder"), &P::FavoriteLUTFolder2,
       {}, true, 0, 0, true},
      {0, 1, K::Check, "SaveBackupFilesCheckBox", N_("Save Backup files"), &P::SaveBackupFiles},
      {0, 1, K::Check, "AlwaysSave64CheckBox", N_("Always save 3DLUT with size 64"), &P::AlwaysSave64},
      {0, 1, K::Check, "ConfirmExitCheckBox", N_("Close confirmation"), &P::ConfirmExit},
      {0, 1, K::Check, "BorderColorPlanesCheckBox", N_("Border color planes"), &P::BorderColorPlanes},
      {0, 1, K::Check, "SquareABCheckBox", N_("Square A/B grids"), &P::SquareAB},
      {0, 1, K::Check, "WarnAboutLogLoadingCheckBox", N_("Warn about Log decoding on image loading"),
       &P::WarnAboutLogLoading},
      {0, 1, K::Check, "LoadLUTPresetsCheckBox", N_("Load 3DLUTs as presets when available"), &P::LoadLUTPresets},
      {0, 1, K::Check, "AllowStatisticsCheckBox", N_("Enable usage statistics"), &P::AllowStatistics},
      {0, 1, K::Check, "AddPlusSymbolToImageFilenamesCheckBox", N_("Add + symbol to image filenames on saving"),
       &P::AddPlusSymbolToImageFilenames},
      {0, 1, K::Check, "ClipToWhiteCheckBox", N_("Clip to white"), &P::ClipToWhite, {}, true, 0, 0, true},
      // Integration
      {1, 0, K::Radio, "MacPhotoshopRadioGroup", N_(" Photoshop connection "), &P::MacPhotoshop,
       {N_("Adobe Photoshop CS6"), N_("Adobe Photoshop CC"), N_("Adobe Photoshop CC 2014"),
        N_("Adobe Photoshop CC 2015"), N_("Adobe Photoshop CC 2015.5"), N_("Adobe Photoshop CC 2017"),
        N_("Adobe Photoshop CC 2018"), N_("Adobe Photoshop CC 2019"), N_("Custom Adobe Photoshop"),
        N_("Custom Adobe After Effects"), N_("MLVProducer")}},
      {1, 0, K::Application, "CustomPhotoshopPathDirectorySelector", N_("Photoshop or After Effects path:"),
       &P::CustomPhotoshopPath},
      {1, 1, K::Edit, "PersonalAccountEmailEdit", N_("Personal account e-mail"), &P::PersonalAccountEmail},
      {1, 1, K::Password, "PersonalAccountPasswordEdit", N_("Personal account password"),
       &P::PersonalAccountPassword},
      {1, 1, K::Edit, "PersonalAccountAuthorEdit", N_("Author name"), &P::PersonalAccountAuthor},
      {1, 1, K::Edit, "OnlineLibraryUrlEdit", N_("Online library address (https://)"), &P::OnlineLibraryUrl},
      {1, 1, K::Check, "InputICCForCaptureOneCheckBox", N_("Load Input ICCs with Capture One Gamma"),
       &P::InputICCForCaptureOne},
      {1, 1, K::Check, "DCPApplyHueSatCheckBox", N_("Apply Hue/Sat tables when loading DCP profiles"),
       &P::DCPApplyHueSat},
      {1, 1, K::Check, "OpenCLEnableCheckBox", N_("Enable OpenCL"), &P::OpenCLEnable},
      // LibRaw
      {2, 0, K::Combo, "LibrawDemosaicComboBox", N_("LibRaw demosaic"), &P::LibrawDemosaic,
       {N_("0 - linear"), N_("1 - VNG"), N_("2 - PPG"), N_("3 - AHD"), N_("4 - DCB"),
        N_("5 - modified AHD (custom LibRaw needed)"), N_("6 - AFD (5pass) (custom LibRawl needed)"),
        N_("7 - VCD (custom LibRaw needed)"), N_("8 - VCD+AHD (custom LibRaw needed)"),
        N_("9 - LMMSE (custom LibRaw needed)"), N_("10 - AMaZE (custom LibRaw needed)")},
       true, 0, 0, false, true},
      {2, 0, K::Combo, "LibrawDenoiseComboBox", N_("LibRaw denoise"), &P::LibrawDenoise,
       {N_("0 - off"), "1 - FBDD N1", "2 - FBDD N2"}, true, 0, 0, false, true},
      {2, 0, K::Combo, "LibrawHighlightsComboBox", N_("LibRaw Highlight"), &P::LibrawHighlights,
       {N_("0 - Clip"), N_("1 - Unclip"), N_("2 - Blend"), N_("3 - Rebuild"), N_("4 - Rebuild"), N_("5 - Rebuild"),
        N_("6 - Rebuild"), N_("7 - Rebuild"), N_("8 - Rebuild"), N_("9 - Rebuild")},
       true, 0, 0, false, true},
      {2, 0, K::Slider, "LibRawAHDPassesTrackBar", N_("AHD Passes"), &P::LibRawAHDPasses, {}, true, 1, 10},
      {2, 1, K::Radio, "LibRawColorRadioGroup", N_(" RAW Color space "), &P::LibRawColor,
       {"sRGB", "AdobeRGB", "ProPhoto", "RAW - sRGB", "RAW - AdobeRGB", "RAW - ProPhoto"}, false, 0, 0, false, true},
      {2, 1, K::Check, "LoadWhiteBalanceFromRawCheckBox", N_("LibRaw: Load White balance from RAW files"),
       &P::LoadWhiteBalanceFromRaw, {}, true, 0, 0, false, true},
      {2, 1, K::Check, "LoadColorMatrixFromRawCheckBox", N_("LibRaw: Load Color matrix from RAW files"),
       &P::LoadColorMatrixFromRaw, {}, true, 0, 0, false, true},
      {2, 1, K::Check, "LibrawUniWBCheckBox", N_("LibRaw: Load in UniWB"), &P::LibrawUniWB, {}, true, 0, 0, false,
       true},
      {2, 1, K::Check, "LibrawChromaticAberrationsCheckBox",
       N_("LibRaw: Chromatic Aberrations correction (Custom LibRaw only)"), &P::LibrawChromaticAberrations, {},
       true, 0, 0, false, true},
      {2, 1, K::Check, "LibRawDebandingCheckBox", N_("LibRaw: Debanding"), &P::LibRawDebanding, {}, true, 0, 0,
       false, true},
      {2, 1, K::Check, "LibRawLineNoiseReductionCheckBox", N_("LibRaw: Line noise (banding) reduction"),
       &P::LibRawLineNoiseReduction, {}, true, 0, 0, false, true},
      {2, 1, K::Check, "LibrawReloadRawCheckBox", N_("Reload RAW images after changing LibRaw settings"),
       &P::LibrawReloadRaw},
      // Expert
      {3, 0, K::Slider, "LUTExtrapolationLimitTrackBar", N_("3DLUT Matching Extrapolation limit"),
       &P::LUTExtrapolationLimit, {}, true, 0, 10},
      {3, 0, K::Check, "ChartIgnoreLowSaturatedPatchesCheckBox", N_("Ignore low-saturated patches"),
       &P::ChartIgnoreLowSaturatedPatches},
      {3, 0, K::Check, "ChartBlackWhiteInterpolationCheckBox", N_("Chart Black && White Interpolation"),
       &P::ChartBlackWhiteInterpolation},
      {3, 0, K::Check, "SaveAlphaChannelCheckBox", N_("Save Alpha channel to TIFF && PNG files"),
       &P::SaveAlphaChannel},
      {3, 0, K::Slider, "LutManagerThumbnailSizeTrackBar", nullptr, &P::LutManagerThumbnailSize, {}, true, 60, 600,
       true},
      {3, 0, K::Check, "OpenEXRinSRGBCheckBox", N_("Open EXR in sRGB profile"), &P::OpenEXRinSRGB},
      {3, 0, K::Check, "DontSavePresetsToLUTsCheckBox", N_("Don't save Preset into LUT files"),
       &P::DontSavePresetsToLUTs},
      {3, 0, K::Check, "ModalPluginModeCheckBox", N_("Modal Plug-In mode"), &P::ModalPluginMode},
      {3, 0, K::Check, "ChartTetrahedralizationCheckBox", N_("Chart Tetrahedralization"),
       &P::ChartTetrahedralization, {}, true, 0, 0, true},
  };
  return T;
}

// The demosaic items this build's LibRaw lacks.
constexpr int32_t FirstCustomDemosaic = 5;

std::vector<QRadioButton*> Radios(QWidget* Group) {
  std::vector<QRadioButton*> B;
  for (QObject* O : Group->children())
    if (auto* R = qobject_cast<QRadioButton*>(O)) B.push_back(R);
  return B;
}

// Answers -1 when no button is checked, which ToPreferences then stores as is.
int32_t RadioIndex(QWidget* Group) {
  const auto B = Radios(Group);
  for (size_t I = 0; I < B.size(); ++I)
    if (B[I]->isChecked()) return int32_t(I);
  return -1;
}

// An index outside the buttons leaves the current check as it was.
void SetRadioIndex(QWidget* Group, int32_t Index) {
  const auto B = Radios(Group);
  if (Index >= 0 && Index < int32_t(B.size())) B[size_t(Index)]->setChecked(true);
}

constexpr const char* OpenCLNone = N_("OpenCL Status: None");

// The grey backgrounds ("20% grey"): the percentage, then the word in the
// current language (a whole text with "% g" would read as a format).
bool IsGreyItem(const char* Item) { return std::string(Item).ends_with("% grey"); }
// Keeps everything but the last four characters, so "20% grey" gives "20% " followed by the
// translated word.
QString GreyItemText(const char* Item) {
  const std::string Text = Item;
  return QString::fromStdString(Text.substr(0, Text.size() - 4)) + TranslatedText(N_("grey"));
}

// A warning keeps its place while hidden, so the page does not jump.
QLabel* WarningLabel(QWidget* Page, const char* Name, const char* Text) {
  // Parented to the page, red, and translated like the other captions.
  auto* L = new QLabel(Page);
  L->setObjectName(Name);
  SetTranslatedText(L, Text);
  L->setStyleSheet("color: #C00000");
  QSizePolicy Policy = L->sizePolicy();
  Policy.setRetainSizeWhenHidden(true);
  L->setSizePolicy(Policy);
  return L;
}

}  // namespace

// The builder constructor loads defaults first; the model's values arrive later in ModelBegun. The
// language callback captures Model by reference, so the model must outlive the form.
TKromelPreferencesForm::TKromelPreferencesForm(TSessionRoot& Root, TPreferencesModel& Model, QWidget* Parent)
    : TKromelPreferencesForm(Root, Parent) {
  FModel = &Model;
  OnLanguageChange = [&Model](int32_t Item) { Model.LanguageChosen(Item); };
}

// Always answers true; without a model the controls keep what they last showed.
bool TKromelPreferencesForm::ModelBegun() {
  if (FModel != nullptr) FromPreferences(FModel->Preferences());
  return true;
}

// Values are written back only on acceptance, so cancelling leaves the model's preferences
// untouched.
void TKromelPreferencesForm::ModelEnding(bool Accepted) {
  if (FModel != nullptr && Accepted) ToPreferences(FModel->Preferences());
}

TKromelPreferencesForm::TKromelPreferencesForm(TSessionRoot& Root, QWidget* Parent)
    : TKromelWindow(Root, N_("Preferences"), {}, Parent) {
  setObjectName("KromelPreferencesForm");
  Guard("KromelPreferencesForm.FormCreate", [&] {
    auto* Layout = new QVBoxLayout(this);
    // The dialog takes the size its contents need and cannot be resized.
    Layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* Tabs = new QTabWidget(this);
    Tabs->setObjectName("PageControl1");
    // One pair of form layouts per page, indexed later as Forms[Page][Column].
    std::vector<std::array<QFormLayout*, 2>> Forms;
    for (const char* Caption : PageCaptions) {
      auto* Page = new QWidget();
      // The pages are named TabSheet1 to TabSheet4 in PageCaptions order.
      Page->setObjectName(QString("TabSheet%1").arg(Forms.size() + 1));
      auto* Columns = new QHBoxLayout(Page);
      Columns->setSpacing(18);
      std::array<QFormLayout*, 2> Pair{};
      for (auto& F : Pair) {
        // Rows at the top of the column, whatever the tallest page.
        auto* Column = new QVBoxLayout();
        F = new QFormLayout();
        F->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        F->setVerticalSpacing(6);
        Column->addLayout(F);
        Column->addStretch(1);
        Columns->addLayout(Column, 1);
      }
      SetTranslatedTabText(Tabs, Tabs->addTab(Page, QString()), Caption);
      Forms.push_back(Pair);
    }
    for (const TPreferenceControl& C : Table()) {
      QWidget* Page = Tabs->widget(C.Page);
      // A row's Page must lie in 0..3 and its Column in 0..1, or this index runs past Forms.
      QFormLayout* Form = Forms[size_t(C.Page)][size_t(C.Column)];
      QWidget* W = nullptr;
      QLabel* Label = nullptr;
      switch (C.Kind) {
        case TKind::Combo: {
          auto* Box = new QComboBox(Page);
          for (const char* I : C.Items) {
            // Grey items are checked before Translated, so the background combo's greys get the
            // partial translation while its other items are translated whole.
            if (IsGreyItem(I))
              Box->addItem(GreyItemText(I));
            else if (C.Translated)
              AddTranslatedItem(Box, I);
            else
              Box->addItem(QString::fromUtf8(I));
          }
          W = Box;
          break;
        }
        case TKind::Radio: {
          auto* Group = new QGroupBox(Page);
          Group->setProperty("RadioGroup", true);
          SetTranslatedText(Group, C.Caption);
          // The long list of hosts takes two columns.
          const int Rows = C.Items.size() > 6 ? int(C.Items.size() + 1) / 2 : int(C.Items.size());
          auto* Grid = new QGridLayout(Group);
          Grid->setVerticalSpacing(2);
          for (size_t I = 0; I < C.Items.size(); ++I) {
            auto* R = new QRadioButton(Group);
            if (C.Translated)
              SetTranslatedText(R, C.Items[I]);
            else
              R->setText(QString::fromUtf8(C.Items[I]));
            Grid->addWidget(R, int(I) % Rows, int(I) / Rows);
          }
          W = Group;
          break;
        }
        case TKind::Check: {
          auto* Check = new QCheckBox(Page);
          SetTranslatedText(Check, C.Caption);
          W = Check;
          break;
        }
        case TKind::Slider: {
          auto* Slider = new QSlider(Qt::Horizontal, Page);
          // The range comes from the row, for example 1 to 10 for the AHD passes and 60 to 600 for
          // the hidden thumbnail size.
          Slider->setRange(C.Min, C.Max);
          Slider->setTickPosition(QSlider::TicksBelow);
          Slider->setMinimumWidth(160);
          W = Slider;
          break;
        }
        case TKind::Folder:
        case TKind::Application: {
          auto* Selector = new TVelSettingsDirectorySelector(Page);
          // One selector type serves both kinds; this flag alone tells it to pick an application
          // instead of a folder.
          Selector->ChooseApplication = C.Kind == TKind::Application;
          Selector->setMinimumSize(220, 24);
          W = Selector;
          break;
        }
        case TKind::Edit:
        case TKind::Password: {
          auto* Edit = new QLineEdit(Page);
          if (C.Kind == TKind::Password) Edit->setEchoMode(QLineEdit::Password);
          Edit->setMinimumWidth(200);
          W = Edit;
          break;
        }
      }
      // The object name is the key Control() looks things up by, so names in the table must be
      // unique.
      W->setObjectName(C.Name);
      // Checks and radio groups show their caption on the widget itself; every other control with
      // a caption gets a label named after it plus "Label", which UpdateEnabled looks up for the
      // Photoshop path.
      if (C.Caption && C.Kind != TKind::Check && C.Kind != TKind::Radio) {
        Label = new QLabel(Page);
        Label->setObjectName(QString(C.Name) + "Label");
        SetTranslatedText(Label, C.Caption);
        Form->addRow(Label, W);
      } else {
        Form->addRow(W);
      }
      if (C.Hidden) {
        W->hide();
        if (Label) Label->hide();
      }
      // Disables rows 5 to the end, the items whose text says a custom LibRaw is needed.
      if (C.Kind == TKind::Combo && std::string(C.Name) == "LibrawDemosaicComboBox") {
        // Listed, but this build's LibRaw decodes them as AHD.
        auto* Model = static_cast<QStandardItemModel*>(static_cast<QComboBox*>(W)->model());
        for (int I = FirstCustomDemosaic; I < Model->rowCount(); ++I) Model->item(I)->setEnabled(false);
      }
      // Rows that LanguageItemOffered rejects are both disabled and hidden from the drop-down
      // list.
      if (std::string(C.Name) == "LanguageComboBox") {
        // Only the languages with a complete catalogue are offered.
        auto* Box = static_cast<QComboBox*>(W);
        auto* Model = static_cast<QStandardItemModel*>(Box->model());
        auto* List = qobject_cast<QListView*>(Box->view());
        for (int I = 0; I < Model->rowCount(); ++I)
          if (!LanguageItemOffered(I)) {
            Model->item(I)->setEnabled(false);
            if (List != nullptr) List->setRowHidden(I, true);
          }
      }
      // The handlers.
      const bool LibRaw = C.LibRaw;
      // Copied by value because the handler outlives this loop iteration.
      const std::string Name = C.Name;
      // Returns at once while FromPreferences fills the controls, so loading never marks LibRaw as
      // changed or fires the outer callbacks.
      auto Changed = [this, LibRaw, Name] {
        if (FLoading) return;
        if (LibRaw) LibRawChanged = true;
        if (Name == "LUTSizeComboBox" || Name == "DontSavePresetsToLUTsCheckBox" || Name == "ModalPluginModeCheckBox")
          UpdateWarnings();
        // The language is reported as soon as it is picked, as the combo's current index.
        if (Name == "LanguageComboBox" && OnLanguageChange)
          OnLanguageChange(static_cast<QComboBox*>(Control(Name))->currentIndex());
        if ((Name == "BorderColorPlanesCheckBox" || Name == "WarnAboutLogLoadingCheckBox" ||
             Name == "LoadLUTPresetsCheckBox" || Name == "AllowStatisticsCheckBox") &&
            OnBorderPlanesChange)
          OnBorderPlanesChange();
        // Keeps the path selector's enabling and the three host flags in step with the chosen
        // host.
        if (Name == "MacPhotoshopRadioGroup") {
          UpdateEnabled();
          UpdatePhotoshopVersionFlags();
        }
      };
      // Sliders, edits and folder selectors get no handler; their values are only read when
      // ToPreferences runs.
      if (auto* Box = qobject_cast<QComboBox*>(W))
        ConnectGuarded(Box, &QComboBox::currentIndexChanged, "KromelPreferencesForm.ComboBoxChange", Changed);
      else if (auto* Check = qobject_cast<QCheckBox*>(W))
        ConnectGuarded(Check, &QCheckBox::toggled, "KromelPreferencesForm.CheckBoxClick", Changed);
      else if (C.Kind == TKind::Radio)
        for (QRadioButton* R : Radios(W))
          ConnectGuarded(R, &QRadioButton::toggled, "KromelPreferencesForm.RadioGroupClick",
                         [Changed](bool On) {
                           if (On) Changed();
                         });
      // Each warning is added as the row directly below the control it belongs to.
      if (Name == "LUTSizeComboBox") {
        FSizeWarning =
            WarningLabel(Page, "LUTSizeWarningLabel", N_("Warning! High 3DLUT size will cause low performance!"));
        Form->addRow(FSizeWarning);
      } else if (Name == "DontSavePresetsToLUTsCheckBox") {
        FPresetWarning = WarningLabel(Page, "DontSavePresetsWarningLabel",
                                      N_("Warning! You won't be able to edit LUT after saving!"));
        Form->addRow(FPresetWarning);
      } else if (Name == "OpenCLEnableCheckBox") {
        FOpenCLStatus = new QLabel(Page);
        FOpenCLStatus->setObjectName("OpenCLStatusLabel");
        FOpenCLStatus->setText(TranslatedText(OpenCLNone));
        FOpenCLStatus->setCursor(Qt::PointingHandCursor);
        // A device's name and version can be long.
        FOpenCLStatus->setWordWrap(true);
        FOpenCLStatus->setMinimumWidth(300);
        FOpenCLStatus->installEventFilter(this);
        Form->addRow(FOpenCLStatus);
      }
    }
    Layout->addWidget(Tabs);
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Ok)->setObjectName("OKButton");
    Buttons->button(QDialogButtonBox::Cancel)->setObjectName("Button2");
    // The host flags are refreshed before the dialog closes, so readers see the final choice.
    QObject::connect(Buttons, &QDialogButtonBox::accepted, this, [this] {
      Guard("KromelPreferencesForm.OKButtonClick", [&] { UpdatePhotoshopVersionFlags(); });
      accept();
    });
    QObject::connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Layout->addWidget(Buttons);
    if (auto* Box = qobject_cast<QComboBox*>(Control("LUTSizeComboBox"))) Box->setCurrentIndex(5);  // "25"
    if (auto* Box = qobject_cast<QComboBox*>(Control("DefaultColorModelComboBox"))) Box->setCurrentIndex(10);
    // Installed on the whole application so Ctrl+Shift+E is seen whichever child has focus; the
    // destructor removes it.
    qApp->installEventFilter(this);
  });
  // Every control starts from a default TPreferences, with handlers silenced by FLoading.
  FromPreferences(TPreferences());
}

TKromelPreferencesForm::~TKromelPreferencesForm() { qApp->removeEventFilter(this); }

// Searches all descendants by object name and answers null when no widget has that name.
QWidget* TKromelPreferencesForm::Control(const std::string& ControlName) const {
  return findChild<QWidget*>(QString::fromStdString(ControlName));
}

void TKromelPreferencesForm::FromPreferences(const TPreferences& P) {
  FLoading = true;
  for (const TPreferenceControl& C : Table()) {
    QWidget* W = Control(C.Name);
    if (W == nullptr) continue;
    if (auto* Box = qobject_cast<QComboBox*>(W)) {
      int32_t Index = P.*std::get<int32_t TPreferences::*>(C.Member);
      // No language chosen is "Auto".
      if (Index < 0 && std::string(C.Name) == "LanguageComboBox") Index = 0;
      // A language no longer offered shows as the English it gave.
      if (std::string(C.Name) == "LanguageComboBox" && !LanguageItemOffered(Index)) Index = 1;
      // Clamps only from above: with 6 items a stored 9 shows item 5, while a negative index other
      // than the language one clears the selection.
      Box->setCurrentIndex(Index < Box->count() ? Index : Box->count() - 1);
    } else if (C.Kind == TKind::Radio) {
      SetRadioIndex(W, P.*std::get<int32_t TPreferences::*>(C.Member));
    } else if (auto* Check = qobject_cast<QCheckBox*>(W)) {
      // Check captions are otherwise fixed, but this box's caption is taken from
      // AlwaysSave64Caption on every load.
      Check->setChecked(P.*std::get<bool TPreferences::*>(C.Member));
      // "/LUTSIZE:" renames the export size box.
      if (std::string(C.Name) == "AlwaysSave64CheckBox") SetTranslatedText(Check, P.AlwaysSave64Caption.c_str());
    } else if (auto* Edit = qobject_cast<QLineEdit*>(W)) {
      Edit->setText(QString::fromStdString(P.*std::get<std::string TPreferences::*>(C.Member)));
    } else if (auto* Slider = qobject_cast<QSlider*>(W)) {
      Slider->setValue(P.*std::get<int32_t TPreferences::*>(C.Member));
    } else if (auto* Folder = dynamic_cast<TVelSettingsDirectorySelector*>(W)) {
      Folder->SetDirectory(P.*std::get<std::string TPreferences::*>(C.Member));
    }
  }
  // The enabling, host flags and warnings are updated once at the end, since the handlers were
  // silenced during the loop.
  FLoading = false;
  UpdateEnabled();
  UpdatePhotoshopVersionFlags();
  UpdateWarnings();
}

// Overwrites every member named in the table and leaves the other members of P as they were.
// Combos and radios store indexes, so a radio group with nothing checked writes -1.
void TKromelPreferencesForm::ToPreferences(TPreferences& P) const {
  for (const TPreferenceControl& C : Table()) {
    QWidget* W = Control(C.Name);
    if (W == nullptr) continue;
    if (auto* Box = qobject_cast<QComboBox*>(W))
      P.*std::get<int32_t TPreferences::*>(C.Member) = Box->currentIndex();
    else if (C.Kind == TKind::Radio)
      P.*std::get<int32_t TPreferences::*>(C.Member) = RadioIndex(W);
    else if (auto* Check = qobject_cast<QCheckBox*>(W))
      P.*std::get<bool TPreferences::*>(C.Member) = Check->isChecked();
    else if (auto* Edit = qobject_cast<QLineEdit*>(W))
      P.*std::get<std::string TPreferences::*>(C.Member) = Edit->text().toStdString();
    else if (auto* Slider = qobject_cast<QSlider*>(W))
      P.*std::get<int32_t TPreferences::*>(C.Member) = Slider->value();
    else if (auto* Folder = dynamic_cast<TVelSettingsDirectorySelector*>(W))
      P.*std::get<std::string TPreferences::*>(C.Member) = Folder->Directory();
  }
  // Only ever sets RawSettingsChanged; LibRawChanged is not cleared here, so once set it is
  // reported on every later save from this form.
  if (LibRawChanged) P.RawSettingsChanged = true;
}

void TKromelPreferencesForm::showEvent(QShowEvent* Event) {
  TKromelWindow::showEvent(Event);
  FormShow();
}

void TKromelPreferencesForm::FormShow() {
  Guard("TKromelPreferencesForm.FormShow", [&] {
    // The password edit is enabled on show only once three gestures have been counted in this run.
    if (QWidget* Password = Control("PersonalAccountPasswordEdit")) Password->setEnabled(GestureCount >= 3);
    ShowOpenCLStatus();
    // Every showing opens on the first page.
    if (auto* Tabs = findChild<QTabWidget*>("PageControl1")) Tabs->setCurrentIndex(0);
    UpdateEnabled();
    UpdateWarnings();
  });
}

// Shows either the "None" text or the platform, version and device on separate lines with a
// status: a negative LastError such as -5 reads "Error -5", while zero or above reads "OK".
void TKromelPreferencesForm::ShowOpenCLStatus() {
  if (FOpenCLStatus == nullptr) return;
  TLutRenderer* Renderer = Root().Session ? Root().Session->Renderer() : nullptr;
  TCLLUTProcessor* CL = Renderer ? Renderer->CLProcessor() : nullptr;
  if (CL == nullptr) {
    FOpenCLStatus->setText(TranslatedText(OpenCLNone));
    return;
  }
  const int32_t Error = CL->LastError.load();
  const std::string Status = Error < 0 ? "Error " + std::to_string(Error) : _("OK");
  FOpenCLStatus->setText(QString::fromStdString(CL->PlatformName + "\n" + CL->PlatformVersion + "\n" +
                                                CL->DeviceName + "\n" + _("Status: ") + Status));
}

// A click clears the stored error and redraws the status; with no OpenCL processor it does
// nothing.
void TKromelPreferencesForm::OpenCLStatusLabelClick() {
  TLutRenderer* Renderer = Root().Session ? Root().Session->Renderer() : nullptr;
  if (TCLLUTProcessor* CL = Renderer ? Renderer->CLProcessor() : nullptr) {
    CL->LastError = 0;
    ShowOpenCLStatus();
  }
}

// The third and later gestures both show and enable the password edit.
void TKromelPreferencesForm::PasswordGesture() {
  ++GestureCount;
  if (GestureCount < 3) return;
  if (QWidget* Password = Control("PersonalAccountPasswordEdit")) {
    Password->setVisible(true);
    Password->setEnabled(true);
  }
}

// Reaches here both through the application-wide filter and through the status label's own filter.
bool TKromelPreferencesForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::KeyPress) {
    auto* W = qobject_cast<QWidget*>(Watched);
    const auto* K = static_cast<QKeyEvent*>(Event);
    // Only keys aimed at widgets inside this window count, without auto-repeat and with exactly
    // Control and Shift among the three modifiers, so Ctrl+Shift+Alt+E is ignored; a matching key
    // is consumed.
    if (W && W->window() == this && K->key() == Qt::Key_E && !K->isAutoRepeat() &&
        (K->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) ==
            (Qt::ControlModifier | Qt::ShiftModifier)) {
      Guard("KromelPreferencesForm.FormKeyDown", [&] { PasswordGesture(); });
      return true;
    }
  }
  // The label click is not consumed; the event still goes on to the base filter.
  if (Watched == FOpenCLStatus && Event->type() == QEvent::MouseButtonRelease)
    Guard("KromelPreferencesForm.OpenCLStatusLabelClick", [&] { OpenCLStatusLabelClick(); });
  return TKromelWindow::eventFilter(Watched, Event);
}

// Any of the last three hosts enables the path selector and its label; with 11 buttons that is
// item 8 or later, and -1 (none checked) disables them.
void TKromelPreferencesForm::UpdateEnabled() {
  QWidget* Group = Control("MacPhotoshopRadioGroup");
  if (Group == nullptr) return;
  const int32_t Item = RadioIndex(Group);
  const int32_t Count = int32_t(Radios(Group).size());
  const bool Custom = Item >= Count - 3;
  for (const char* Name : {"CustomPhotoshopPathDirectorySelector", "CustomPhotoshopPathDirectorySelectorLabel"})
    if (QWidget* W = Control(Name)) W->setEnabled(Custom);
}

void TKromelPreferencesForm::UpdatePhotoshopVersionFlags() {
  QWidget* Group = Control("MacPhotoshopRadioGroup");
  if (Group == nullptr) return;
  const int32_t Item = RadioIndex(Group);
  const int32_t Count = int32_t(Radios(Group).size());
  // With an index in the last three, exactly one flag is true; any other choice clears all three.
  CustomPhotoshop = Item == Count - 3;
  CustomAfterEffects = Item == Count - 2;
  MLVProducer = Item == Count - 1;
}

// The size warning reads the leading number of the combo's text, so a text such as "64" gives 64
// and shows the warning at 32 or more.
void TKromelPreferencesForm::UpdateWarnings() {
  if (auto* Box = qobject_cast<QComboBox*>(Control("LUTSizeComboBox")); Box && FSizeWarning)
    FSizeWarning->setVisible(StrToIntLeading(Box->currentText().toStdString()) >= 32);
  if (auto* Check = qobject_cast<QCheckBox*>(Control("DontSavePresetsToLUTsCheckBox")); Check && FPresetWarning)
    FPresetWarning->setVisible(Check->isChecked());
}

// The grey items were added as plain text rather than translated items, so they are rebuilt here
// in the new language, and the OpenCL status text is redrawn with it.
void TKromelPreferencesForm::Retranslate() {
  TKromelWindow::Retranslate();
  ShowOpenCLStatus();
  for (const TPreferenceControl& C : Table())
    if (auto* Box = qobject_cast<QComboBox*>(Control(C.Name)))
      for (size_t I = 0; I < C.Items.size(); ++I)
        if (IsGreyItem(C.Items[I])) Box->setItemText(int(I), GreyItemText(C.Items[I]));
}

}  // namespace kromel
