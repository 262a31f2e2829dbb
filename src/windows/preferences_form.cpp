#include "windows/preferences_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <variant>
#include <vector>

#include "platform/qt/qt_translate.h"
#include "platform/translate.h"

namespace kromel {

namespace {

using TMember = std::variant<int32_t TPreferences::*, bool TPreferences::*, std::string TPreferences::*>;

struct TPreferenceControl {
  int32_t Tab;
  const char* Name;     // the control's name
  const char* Caption;  // English, translated when shown
  TMember Member;
  std::vector<std::string> Items;  // a combo box's items; none: check box, edit or slider
  int32_t Max = 0;                 // a slider's top (integer without items)
};

const char* const TabCaptions[] = {N_("General"), N_("3DLUT"), N_("Color chart"), N_("RAW")};

const std::vector<TPreferenceControl>& Table() {
  static const std::vector<TPreferenceControl> T = {
      {0, "LanguageComboBox", N_("Language"), &TPreferences::Language,
       {N_("Auto"), N_("English"), N_("Spanish"), N_("Russian"), N_("French"), N_("Simplified Chinese"),
        N_("Traditional Chinese")}},
      {0, "BackgroundColorComboBox", N_("Preview background"), &TPreferences::BackgroundColor,
       {N_("Black"), N_("Gray 20%"), N_("Gray 40%"), N_("Gray 50%"), N_("Gray 60%"), N_("Gray 80%"),
        N_("White")}},
      {0, "ConfirmExitCheckBox", N_("Confirm exit"), &TPreferences::ConfirmExit, {}},
      {0, "WarnAboutLogLoadingCheckBox", N_("Warn about LOG decoding when loading images"),
       &TPreferences::WarnAboutLogLoading, {}},
      {0, "OpenCLEnableCheckBox", N_("Use OpenCL"), &TPreferences::OpenCLEnable, {}},
      {0, "SaveBackupFilesCheckBox", N_("Save backup files"), &TPreferences::SaveBackupFiles, {}},
      {0, "AddPlusSymbolToImageFilenamesCheckBox", N_("Add \"+\" to processed image file names"),
       &TPreferences::AddPlusSymbolToImageFilenames, {}},
      {1, "LUTSizeComboBox", N_("Working 3DLUT size"), &TPreferences::LUTSize, LUTSizeItems},
      {1, "DefaultGridSizeComboBox", N_("Default A/B grid"), &TPreferences::DefaultGridSize, DefaultGridSizeItems},
      {1, "AlwaysSave64CheckBox", N_("Always save 3DLUT with size 64"), &TPreferences::AlwaysSave64, {}},
      {1, "DontSavePresetsToLUTsCheckBox", N_("Don't save presets into LUT files"),
       &TPreferences::DontSavePresetsToLUTs, {}},
      {1, "SaveAlphaChannelCheckBox", N_("Save alpha channel"), &TPreferences::SaveAlphaChannel, {}},
      {1, "JPEGQualityComboBox", N_("JPEG quality"), &TPreferences::JPEGQuality, {"50", "75", "95", "100"}},
      {1, "CMSIntentComboBox", N_("Rendering intent"), &TPreferences::CMSIntent,
       {N_("Perceptual"), N_("Relative colorimetric"), N_("Saturation"), N_("Absolute colorimetric")}},
      {1, "LutSaveDirectory", N_("Folder for saved LUTs"), &TPreferences::LutSaveDirectory, {}},
      {2, "ChartTetrahedralizationCheckBox", N_("Tetrahedral chart matching"),
       &TPreferences::ChartTetrahedralization, {}},
      {2, "ChartIgnoreLowSaturatedPatchesCheckBox", N_("Ignore low saturated patches"),
       &TPreferences::ChartIgnoreLowSaturatedPatches, {}},
      {2, "ChartBlackWhiteInterpolationCheckBox", N_("Interpolate black and white"),
       &TPreferences::ChartBlackWhiteInterpolation, {}},
      {2, "LUTExtrapolationLimitTrackBar", N_("LUT extrapolation limit"), &TPreferences::LUTExtrapolationLimit, {}, 10},
      {3, "LoadWhiteBalanceFromRawCheckBox", N_("White balance from the RAW file"),
       &TPreferences::LoadWhiteBalanceFromRaw, {}},
      {3, "LoadColorMatrixFromRawCheckBox", N_("Color matrix from the RAW file"),
       &TPreferences::LoadColorMatrixFromRaw, {}},
      {3, "LibrawUniWBCheckBox", N_("Uni white balance"), &TPreferences::LibrawUniWB, {}},
      {3, "OpenEXRinSRGBCheckBox", N_("OpenEXR images in sRGB"), &TPreferences::OpenEXRinSRGB, {}},
  };
  return T;
}

}  // namespace

TKromelPreferencesForm::TKromelPreferencesForm(TSessionRoot& Root, QWidget* Parent)
    : TKromelWindow(Root, N_("Preferences"), {}, Parent) {
  setObjectName("KromelPreferencesForm");
  auto* Layout = new QVBoxLayout(this);
  auto* Tabs = new QTabWidget(this);
  Tabs->setObjectName("PageControl1");
  std::vector<QFormLayout*> Forms;
  for (const char* Caption : TabCaptions) {
    auto* Page = new QWidget();
    Page->setObjectName(QString("TabSheet%1").arg(Forms.size() + 1));
    auto* Form = new QFormLayout(Page);
    SetTranslatedTabText(Tabs, Tabs->addTab(Page, QString()), Caption);
    Forms.push_back(Form);
  }
  for (const TPreferenceControl& C : Table()) {
    QWidget* Page = Tabs->widget(C.Tab);
    QWidget* W = nullptr;
    if (!C.Items.empty()) {
      auto* Box = new QComboBox(Page);
      for (const std::string& I : C.Items) AddTranslatedItem(Box, I.c_str());
      W = Box;
    } else if (std::holds_alternative<bool TPreferences::*>(C.Member)) {
      auto* Check = new QCheckBox(Page);
      SetTranslatedText(Check, C.Caption);
      W = Check;
    } else if (std::holds_alternative<std::string TPreferences::*>(C.Member)) {
      W = new QLineEdit(Page);
    } else {
      auto* Slider = new QSlider(Qt::Horizontal, Page);
      Slider->setRange(0, C.Max);
      W = Slider;
    }
    W->setObjectName(C.Name);
    if (qobject_cast<QCheckBox*>(W)) {
      Forms[size_t(C.Tab)]->addRow(W);
    } else {
      auto* Label = new QLabel(Page);
      SetTranslatedText(Label, C.Caption);
      Forms[size_t(C.Tab)]->addRow(Label, W);
    }
  }
  Layout->addWidget(Tabs);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QObject::connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  QObject::connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  Layout->addWidget(Buttons);
}

QWidget* TKromelPreferencesForm::Control(const std::string& ControlName) const {
  return findChild<QWidget*>(QString::fromStdString(ControlName));
}

void TKromelPreferencesForm::FromPreferences(const TPreferences& P) {
  for (const TPreferenceControl& C : Table()) {
    QWidget* W = Control(C.Name);
    if (auto* Box = qobject_cast<QComboBox*>(W)) {
      int32_t Index = P.*std::get<int32_t TPreferences::*>(C.Member);
      // No language chosen is "Auto".
      if (Index < 0 && std::string(C.Name) == "LanguageComboBox") Index = 0;
      Box->setCurrentIndex(Index);
    }
    else if (auto* Check = qobject_cast<QCheckBox*>(W)) {
      Check->setChecked(P.*std::get<bool TPreferences::*>(C.Member));
      // "/LUTSIZE:" renames the export size box.
      if (std::string(C.Name) == "AlwaysSave64CheckBox")
        SetTranslatedText(Check, P.AlwaysSave64Caption.c_str());
    } else if (auto* Edit = qobject_cast<QLineEdit*>(W))
      Edit->setText(QString::fromStdString(P.*std::get<std::string TPreferences::*>(C.Member)));
    else if (auto* Slider = qobject_cast<QSlider*>(W))
      Slider->setValue(P.*std::get<int32_t TPreferences::*>(C.Member));
  }
}

void TKromelPreferencesForm::ToPreferences(TPreferences& P) const {
  for (const TPreferenceControl& C : Table()) {
    QWidget* W = Control(C.Name);
    if (auto* Box = qobject_cast<QComboBox*>(W))
      P.*std::get<int32_t TPreferences::*>(C.Member) = Box->currentIndex();
    else if (auto* Check = qobject_cast<QCheckBox*>(W))
      P.*std::get<bool TPreferences::*>(C.Member) = Check->isChecked();
    else if (auto* Edit = qobject_cast<QLineEdit*>(W))
      P.*std::get<std::string TPreferences::*>(C.Member) = Edit->text().toStdString();
    else if (auto* Slider = qobject_cast<QSlider*>(W))
      P.*std::get<int32_t TPreferences::*>(C.Member) = Slider->value();
  }
}

}  // namespace kromel
