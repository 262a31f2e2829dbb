/*
 * Builds the PNG 3DLUT, ICC profile and DCP profile export dialogs from small helpers that create
 * check boxes, radio groups and an OK/Cancel box, then maps each dialog's controls to and from its
 * options struct. ModelBegun pushes the model's options into the controls through the subclass's
 * ShowOptions, and ModelEnding pulls them back through TakeOptions, but only when the dialog was
 * accepted. The PNG and ICC forms rerun their visibility handler after construction, on show and
 * after SetOptions, and the ICC form also after retranslation, so labels and hidden rows follow
 * the checked buttons. Only the ICC form routes OK through a check (OKBtnClick) that can keep the
 * dialog open.
 */
#include "windows/export_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "session/headless_session.h"
#include "session/window_models.h"
#include "foundation/error_sink.h"
#include "platform/folders.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "widgets/vel_selectors.h"

namespace kromel {

namespace {

// Fixes the form at its layout's size hint, so the dialog shrinks and grows as PNG and ICC rows
// are hidden or shown, and the user cannot resize it.
QVBoxLayout* FixedLayout(QWidget* Form) {
  auto* Layout = new QVBoxLayout(Form);
  Layout->setSizeConstraint(QLayout::SetFixedSize);
  return Layout;
}

// Creates a check box owned by Form with an object name, a translated caption and its initial
// state, and appends it to Layout.
QCheckBox* AddCheck(QWidget* Form, QLayout* Layout, const char* Name, const char* Caption, bool On) {
  auto* Check = new QCheckBox(Form);
  Check->setObjectName(Name);
  SetTranslatedText(Check, Caption);
  Check->setChecked(On);
  Layout->addWidget(Check);
  return Check;
}

template <size_t N>
QGroupBox* AddRadioGroup(QWidget* Form, QLayout* Layout, const char* Name, const char* Caption,
                         const std::array<const char*, N>& Items, std::array<QRadioButton*, N>& Buttons,
                         bool Translated) {
  auto* Group = new QGroupBox(Form);
  Group->setObjectName(Name);
  Group->setProperty("RadioGroup", true);
  SetTranslatedText(Group, Caption);
  auto* In = new QVBoxLayout(Group);
  for (size_t I = 0; I < N; ++I) {
    Buttons[I] = new QRadioButton(Group);
    if (Translated)
      SetTranslatedText(Buttons[I], Items[I]);
    else
      Buttons[I]->setText(QString::fromUtf8(Items[I]));
    In->addWidget(Buttons[I]);
  }
  // The buttons share the group as parent, so Qt's auto-exclusivity keeps only one of them
  // checked; checking the first one means the group starts with a valid choice.
  Buttons[0]->setChecked(true);
  Layout->addWidget(Group);
  return Group;
}

// Returns the index of the first checked button, or 0 when none is checked, so an empty group
// reads as its first option.
template <size_t N>
int32_t Checked(const std::array<QRadioButton*, N>& Buttons) {
  for (size_t I = 0; I < N; ++I)
    if (Buttons[I]->isChecked()) return int32_t(I);
  return 0;
}

// OK is the default button, so Enter triggers it, and Cancel rejects. Wiring accepted is left to
// each caller, because the ICC form must validate before it accepts.
QDialogButtonBox* AddButtons(QDialog* Form, QLayout* Layout) {
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Form);
  Buttons->button(QDialogButtonBox::Ok)->setObjectName("OKBtn");
  Buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  Buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelBtn");
  QObject::connect(Buttons, &QDialogButtonBox::rejected, Form, &QDialog::reject);
  Layout->addWidget(Buttons);
  return Buttons;
}

}  // namespace

// ------------------------------------------------------------------ PNG

TKromelPNGSaveDialogForm::TKromelPNGSaveDialogForm(TSessionRoot& Root, QWidget* Parent)
    : TExportOptionsForm(Root, N_("Save PNG 3DLUT as..."), {}, Parent, Qt::WindowStaysOnTopHint) {
  setObjectName("KromelPNGSaveDialogForm");
  auto* Layout = FixedLayout(this);
  PNGFormatRadioGroup = AddRadioGroup<4>(this, Layout, "PNGFormatRadioGroup", N_(" PNG Format "),
                                         {"GPUImage", "Unity", "AmplifyColor", "HALD"}, Formats, false);
  // Wide enough for the title.
  PNGFormatRadioGroup->setMinimumWidth(260);
  LUTSizeRadioGroup =
      AddRadioGroup<2>(this, Layout, "LUTSizeRadioGroup", N_(" LUT Size "), {"25", "64"}, Sizes, false);
  // toggled fires both for the button losing the check and for the one gaining it; without the On
  // test the handler would run twice per change.
  for (QRadioButton* B : Formats)
    ConnectGuarded(B, &QRadioButton::toggled, "KromelPNGSaveDialogForm.PNGFormatRadioGroupClick", [this](bool On) {
      if (On) PNGFormatRadioGroupClick();
    });
  auto* Buttons = AddButtons(this, Layout);
  QObject::connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  // Sets the size captions and visibility for the first format, which AddRadioGroup checked.
  PNGFormatRadioGroupClick();
}

void TKromelPNGSaveDialogForm::showEvent(QShowEvent* Event) {
  TKromelWindow::showEvent(Event);
  // Refreshes the size captions again on show, because the options may have changed since
  // construction.
  Guard("KromelPNGSaveDialogForm.FormShow", [&] { PNGFormatRadioGroupClick(); });
}

// Asks PngSizeItems for the two size captions of the checked format and writes them onto the two
// size buttons. The checked size index is kept, so SizeItem means the first or second item
// whatever its caption reads. AmplifyColor hides the size group, but Options still reads its
// SizeItem.
void TKromelPNGSaveDialogForm::PNGFormatRadioGroupClick() {
  const auto Format = static_cast<TPngLutFormat>(Checked(Formats));
  std::string First, Second;
  PngSizeItems(Format, First, Second);
  Sizes[0]->setText(QString::fromStdString(First));
  Sizes[1]->setText(QString::fromStdString(Second));
  LUTSizeRadioGroup->setVisible(Format != TPngLutFormat::AmplifyColor);
}

TPngExportOptions TKromelPNGSaveDialogForm::Options() const {
  TPngExportOptions O;
  O.Format = static_cast<TPngLutFormat>(Checked(Formats));
  O.SizeItem = Checked(Sizes);
  return O;
}

void TKromelPNGSaveDialogForm::SetOptions(const TPngExportOptions& O) {
  // Out-of-range values are clamped before indexing the arrays: a SizeItem of 5 checks Sizes[1],
  // and -1 checks Sizes[0].
  Formats[size_t(std::clamp(int32_t(O.Format), 0, 3))]->setChecked(true);
  Sizes[size_t(std::clamp(O.SizeItem, 0, 1))]->setChecked(true);
  PNGFormatRadioGroupClick();
}

// ------------------------------------------------------------------ ICC

TKromelICCSaveDialogForm::TKromelICCSaveDialogForm(TSessionRoot& Root, QWidget* Parent)
    : TExportOptionsForm(Root, N_("Save ICC profile as..."), {}, Parent) {
  setObjectName("KromelICCSaveDialogForm");
  auto* Layout = FixedLayout(this);
  ICCTypeRadioGroup = AddRadioGroup<4>(
      this, Layout, "ICCTypeRadioGroup", N_(" ICC Type "),
      {N_("Abstract Profile"), N_("Printer Profile"), N_("Display Profile"), N_("Input Profile")}, Types, true);
  // Wide enough for the title and the base profile's name.
  ICCTypeRadioGroup->setMinimumWidth(300);
  // Filled by ICCTypeRadioGroupClick with either LutSize or a note that the size comes from the
  // base profile.
  LutSizeLabel = new QLabel(this);
  LutSizeLabel->setObjectName("LutSizeLabel");
  Layout->addWidget(LutSizeLabel);
  BaseOnICCProfileCheckBox = AddCheck(this, Layout, "BaseOnICCProfileCheckBox", N_("Base on profile:"), false);
  BaseICCFileSelector = new TVelSettingsFileSelector(this);
  BaseICCFileSelector->setObjectName("BaseICCFileSelector");
  BaseICCFileSelector->Mask = "ICC profiles (*.icc;*.icm)|*.icc;*.icm|All files (*.*)|*";
  BaseICCFileSelector->setFixedSize(300, 24);
  Layout->addWidget(BaseICCFileSelector);
  CreateCostyleCheckBox = AddCheck(this, Layout, "CreateCostyleCheckBox", N_("Create .costyle file"), true);
  Gamma18CheckBox = AddCheck(this, Layout, "Gamma18CheckBox", N_("Gamma 1.8 for Capture1"), true);
  LogCDesignCheckBox = AddCheck(this, Layout, "LogCDesignCheckBox", N_("LUT designed for LogC"), false);
  ResetWhiteBalanceCheckBox =
      AddCheck(this, Layout, "ResetWhiteBalanceCheckBox", N_("Reset White Balance"), true);
  for (QRadioButton* B : Types)
    ConnectGuarded(B, &QRadioButton::toggled, "KromelICCSaveDialogForm.ICCTypeRadioGroupClick", [this](bool On) {
      if (On) ICCTypeRadioGroupClick();
    });
  // The base box changes both the label and which boxes apply, so it reruns the same handler; the
  // lambda ignores toggled's bool.
  ConnectGuarded(BaseOnICCProfileCheckBox, &QCheckBox::toggled, "KromelICCSaveDialogForm.ICCTypeRadioGroupClick",
                 [this] { ICCTypeRadioGroupClick(); });
  auto* Buttons = AddButtons(this, Layout);
  // Ok starts false, so if OKBtnClick does not complete inside Guard the dialog stays open.
  QObject::connect(Buttons, &QDialogButtonBox::accepted, this, [this] {
    bool Ok = false;
    Guard("KromelICCSaveDialogForm.OKBtnClick", [&] { Ok = OKBtnClick(); });
    if (Ok) accept();
  });
  // Initial state for Abstract Profile, the type AddRadioGroup checked: every input-profile
  // control is hidden.
  ICCTypeRadioGroupClick();
}

void TKromelICCSaveDialogForm::showEvent(QShowEvent* Event) {
  TKromelWindow::showEvent(Event);
  // Recomputed on each show, because LutSize and the options may have been set since construction.
  Guard("KromelICCSaveDialogForm.FormShow", [&] {
    ICCTypeRadioGroupClick();
    BaseICCFileSelector->UpdateLabel();
  });
}

// Only the fourth type, Input Profile, shows the base-profile choice and the .costyle box. Base
// means Input with the base box ticked; the size then comes from the base profile, and the LogC,
// gamma 1.8 and white-balance boxes are hidden. For example, Display Profile hides all of them
// and, with the default LutSize, the label reads "3DLUT Size: 33".
void TKromelICCSaveDialogForm::ICCTypeRadioGroupClick() {
  const bool Input = Types[3]->isChecked();
  const bool Base = Input && BaseOnICCProfileCheckBox->isChecked();
  LutSizeLabel->setText(Base ? TranslatedText(N_("3DLUT Size: By base profile"))
                             : TranslatedText(N_("3DLUT Size: ")) + QString::number(LutSize));
  BaseOnICCProfileCheckBox->setVisible(Input);
  BaseICCFileSelector->setVisible(Input);
  CreateCostyleCheckBox->setVisible(Input);
  const bool Scratch = Input && !Base;
  LogCDesignCheckBox->setVisible(Scratch);
  Gamma18CheckBox->setVisible(Scratch);
  ResetWhiteBalanceCheckBox->setVisible(Scratch);
  BaseICCFileSelector->setFixedHeight(24);
}

// Validates only when Input Profile and the base box are both on. It tests first for an empty path
// and then for a missing file; each case shows its own message and returns false so the dialog
// stays open. Any other combination accepts whatever the selector holds.
bool TKromelICCSaveDialogForm::OKBtnClick() {
  const std::string Base = BaseICCFileSelector->FileName();
  if (Types[3]->isChecked() && BaseOnICCProfileCheckBox->isChecked() && Base.empty()) {
    ErrorMessageProc(_("No base profile chosen: choose one, or untick \"Base on profile:\"."));
    return false;
  }
  if (Types[3]->isChecked() && BaseOnICCProfileCheckBox->isChecked() && !FileExists(Base)) {
    // The translated template's %s is replaced with the path, and MissingFileText then builds the
    // final message from the path and that text.
    std::string Text = _("Base profile %s not found");
    Text.replace(Text.find("%s"), 2, Base);
    ErrorMessageProc(MissingFileText(Base, Text));
    return false;
  }
  return true;
}

// The size label's text is assembled in code rather than through SetTranslatedText, so it must be
// rebuilt after a language change.
void TKromelICCSaveDialogForm::Retranslate() {
  TKromelWindow::Retranslate();
  ICCTypeRadioGroupClick();
}

// Every field is read whatever is visible; hidden boxes keep their last state and are still
// returned.
TIccExportOptions TKromelICCSaveDialogForm::Options() const {
  TIccExportOptions O;
  O.Type = static_cast<TIccExportType>(Checked(Types));
  O.BaseOnProfile = BaseOnICCProfileCheckBox->isChecked();
  O.BaseProfile = BaseICCFileSelector->FileName();
  O.CreateCostyle = CreateCostyleCheckBox->isChecked();
  O.Gamma18 = Gamma18CheckBox->isChecked();
  O.LogC = LogCDesignCheckBox->isChecked();
  O.ResetWhiteBalance = ResetWhiteBalanceCheckBox->isChecked();
  return O;
}

// Checking a type fires its toggled handler before the remaining boxes are set. The final call
// refreshes once more, because the handler reads the base box.
void TKromelICCSaveDialogForm::SetOptions(const TIccExportOptions& O) {
  Types[size_t(std::clamp(int32_t(O.Type), 0, 3))]->setChecked(true);
  BaseOnICCProfileCheckBox->setChecked(O.BaseOnProfile);
  BaseICCFileSelector->SetFileName(O.BaseProfile);
  CreateCostyleCheckBox->setChecked(O.CreateCostyle);
  Gamma18CheckBox->setChecked(O.Gamma18);
  LogCDesignCheckBox->setChecked(O.LogC);
  ResetWhiteBalanceCheckBox->setChecked(O.ResetWhiteBalance);
  ICCTypeRadioGroupClick();
}

// ------------------------------------------------------------------ DCP

TKromelDCPSaveDialogForm::TKromelDCPSaveDialogForm(TSessionRoot& Root, QWidget* Parent)
    : TExportOptionsForm(Root, N_("Save DCP profile as..."), {}, Parent) {
  setObjectName("KromelDCPSaveDialogForm");
  auto* Layout = FixedLayout(this);
  // The two selectors sit in a nested label/field layout inside the fixed-size column, and the
  // check boxes follow below it.
  auto* Form = new QFormLayout();
  Layout->addLayout(Form);
  auto* BaseLabel = new QLabel(this);
  SetTranslatedText(BaseLabel, N_("Base on profile:"));
  BaseDCPFileSelector = new TVelSettingsFileSelector(this);
  BaseDCPFileSelector->setObjectName("BaseDCPFileSelector");
  BaseDCPFileSelector->Mask = "DNG Camera Profiles (*.dcp)|*.dcp|All files (*.*)|*.*";
  BaseDCPFileSelector->setFixedSize(300, 24);
  Form->addRow(BaseLabel, BaseDCPFileSelector);
  auto* PresetsLabel = new QLabel(this);
  SetTranslatedText(PresetsLabel, N_("Save Lightroom curves preset to:"));
  LightroomPresetsDirectorySelector = new TVelSettingsDirectorySelector(this);
  LightroomPresetsDirectorySelector->setObjectName("LightroomPresetsDirectorySelector");
  LightroomPresetsDirectorySelector->setFixedSize(300, 24);
  Form->addRow(PresetsLabel, LightroomPresetsDirectorySelector);
  LogCDesignCheckBox = AddCheck(this, Layout, "LogCDesignCheckBox", N_("LUT designed for LogC"), false);
  ResetWhiteBalanceCheckBox =
      AddCheck(this, Layout, "ResetWhiteBalanceCheckBox", N_("Reset White Balance"), true);
  InheritLookTableCheckBox = AddCheck(this, Layout, "InheritLookTableCheckBox", N_("Inherit LookTable"), true);
  InheritToneCurveCheckBox = AddCheck(this, Layout, "InheritToneCurveCheckBox", N_("Inherit Tone Curve"), true);
  InheritHSVCheckBox = AddCheck(this, Layout, "InheritHSVCheckBox", N_("Inherit HSV"), true);
  // OK accepts directly, because this form does not validate its options.
  auto* Buttons = AddButtons(this, Layout);
  QObject::connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

TDcpExportOptions TKromelDCPSaveDialogForm::Options() const {
  TDcpExportOptions O;
  O.BaseProfile = BaseDCPFileSelector->FileName();
  O.PresetsFolder = LightroomPresetsDirectorySelector->Directory();
  O.LogC = LogCDesignCheckBox->isChecked();
  O.ResetWhiteBalance = ResetWhiteBalanceCheckBox->isChecked();
  O.InheritLookTable = InheritLookTableCheckBox->isChecked();
  O.InheritToneCurve = InheritToneCurveCheckBox->isChecked();
  O.InheritHSV = InheritHSVCheckBox->isChecked();
  return O;
}

void TKromelDCPSaveDialogForm::SetOptions(const TDcpExportOptions& O) {
  BaseDCPFileSelector->SetFileName(O.BaseProfile);
  LightroomPresetsDirectorySelector->SetDirectory(O.PresetsFolder);
  LogCDesignCheckBox->setChecked(O.LogC);
  ResetWhiteBalanceCheckBox->setChecked(O.ResetWhiteBalance);
  InheritLookTableCheckBox->setChecked(O.InheritLookTable);
  InheritToneCurveCheckBox->setChecked(O.InheritToneCurve);
  InheritHSVCheckBox->setChecked(O.InheritHSV);
}

// With a model set, the controls show its options; without one, the dialog opens as built. The
// method returns true in both cases, so opening never fails here.
bool TExportOptionsForm::ModelBegun() {
  if (FModel != nullptr) ShowOptions(*FModel);
  return true;
}

// Only an accepted dialog writes back; Cancel leaves the model's options untouched.
void TExportOptionsForm::ModelEnding(bool Accepted) {
  if (FModel != nullptr && Accepted) TakeOptions(*FModel);
}

void TKromelPNGSaveDialogForm::ShowOptions(const TExportOptionsModel& Model) { SetOptions(Model.Options.Png); }
void TKromelPNGSaveDialogForm::TakeOptions(TExportOptionsModel& Model) const { Model.Options.Png = Options(); }

// LutSize is taken before SetOptions, because SetOptions ends with ICCTypeRadioGroupClick, which
// writes LutSize into the label.
void TKromelICCSaveDialogForm::ShowOptions(const TExportOptionsModel& Model) {
  LutSize = Model.LutSize;
  SetOptions(Model.Options.Icc);
}
void TKromelICCSaveDialogForm::TakeOptions(TExportOptionsModel& Model) const { Model.Options.Icc = Options(); }

void TKromelDCPSaveDialogForm::ShowOptions(const TExportOptionsModel& Model) { SetOptions(Model.Options.Dcp); }
void TKromelDCPSaveDialogForm::TakeOptions(TExportOptionsModel& Model) const { Model.Options.Dcp = Options(); }

}  // namespace kromel
