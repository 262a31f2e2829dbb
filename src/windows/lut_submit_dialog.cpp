/*
 * Builds the upload form over a TLutSubmitModel, either one passed in or one the dialog owns; both
 * public constructors delegate to the private one. Each time the dialog is shown, FormShow fills
 * the model from the preference author and email, the session's input-log controller, the widgets'
 * current values and the library's account level and folders. ShowModel then copies the model back
 * into the widgets. Edits go the other way: the LUT name sets the short name through the model,
 * the terms box enables OK, and TakeValues copies every widget into the model before OK accepts.
 */
#include "windows/lut_submit_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "colour/log_curves.h"
#include "controls/controller.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "session/session_root.h"

namespace kromel {

namespace {

// The length is passed explicitly, so the conversion takes exactly the string's bytes as UTF-8.
QString Q(const std::string& S) { return QString::fromUtf8(S.data(), static_cast<int>(S.size())); }
std::string S(const QString& Q) { return Q.toUtf8().toStdString(); }

}  // namespace

TLutSubmitDialog::TLutSubmitDialog(TSessionRoot& Root, QWidget* Parent) : TLutSubmitDialog(Root, nullptr, Parent) {}

TLutSubmitDialog::TLutSubmitDialog(TSessionRoot& Root, TLutSubmitModel& Submit, QWidget* Parent)
    : TLutSubmitDialog(Root, &Submit, Parent) {}

// FOwnModel is declared before Model, so it is built first, and Model can bind to it when no model
// is given.
TLutSubmitDialog::TLutSubmitDialog(TSessionRoot& Root, TLutSubmitModel* Given, QWidget* Parent)
    : TKromelWindow(Root, N_("Upload 3DLUT to Online Huevault"), {}, Parent),
      FOwnModel(Given != nullptr ? nullptr : std::make_unique<TLutSubmitModel>()),
      Model(Given != nullptr ? *Given : *FOwnModel) {
  setObjectName("KromelLutSubmitDlg");
  auto* Form = new QFormLayout();
  const auto Row = [&](const char* Caption, QWidget* W) {
    auto* L = new QLabel(this);
    SetTranslatedText(L, Caption);
    Form->addRow(L, W);
    return L;
  };
  const auto Edit = [&](const char* Name) {
    auto* E = new QLineEdit(this);
    E->setObjectName(Name);
    E->setMinimumWidth(260);
    return E;
  };
  AuthorValue = new QLabel(this);
  AuthorValue->setObjectName("LutAuthorValueLabel");
  // Author and email come from the preferences and are shown literally, never read as markup.
  AuthorValue->setTextFormat(Qt::PlainText);
  Row(N_("Author: "), AuthorValue);
  EmailValue = new QLabel(this);
  EmailValue->setObjectName("EmailValueLabel");
  EmailValue->setTextFormat(Qt::PlainText);
  Row(N_("email:"), EmailValue);
  LutNameEdit = Edit("LutNameEdit");
  LutNameEdit->setText(Q(Model.LutName));
  Row(N_("LUT Name:"), LutNameEdit);
  LutShortNameEdit = Edit("LutShortNameEdit");
  // Typed text is capped at LutShortNameLength characters; setText truncates longer model values
  // too.
  LutShortNameEdit->setMaxLength(LutShortNameLength);
  LutShortNameEdit->setText(Q(Model.ShortName));
  Row(N_("Short:"), LutShortNameEdit);
  CommentEdit = Edit("CommentEdit");
  Row(N_("Comment:"), CommentEdit);
  ManualTagsEdit = Edit("ManualTagsEdit");
  Row(N_("Tags:"), ManualTagsEdit);

  auto* Radios = new QHBoxLayout();
  const char* RadioNames[4] = {"VisibleOnlyMeRadioButton", "VisibleFriendsRadioButton",
                               "VisibleEveryOneRadioButton", "CommercialRadioButton"};
  const char* RadioTexts[4] = {N_("Only me"), N_("Friends"), N_("Everyone"), N_("Commercial")};
  for (int I = 0; I < 4; ++I) {
    // The buttons are reparented to RadioBox with the layout, so as siblings they are mutually
    // exclusive.
    Visible[I] = new QRadioButton(this);
    Visible[I]->setObjectName(RadioNames[I]);
    SetTranslatedText(Visible[I], RadioTexts[I]);
    Radios->addWidget(Visible[I]);
  }
  Radios->addStretch(1);
  // "Everyone" is selected until ShowModel sets the model's access level.
  Visible[2]->setChecked(true);
  auto* RadioBox = new QWidget(this);
  RadioBox->setLayout(Radios);
  Radios->setContentsMargins(0, 0, 0, 0);
  Row(N_("Visible To"), RadioBox);

  InputLogComboBox = new QComboBox(this);
  InputLogComboBox->setObjectName("InputLogComboBox");
  Row(N_("Input Gamma"), InputLogComboBox);
  CategoryComboBox = new QComboBox(this);
  CategoryComboBox->setObjectName("CategoryComboBox");
  // The label is kept so that ShowModel can hide it together with the combo box.
  CategoryLabel = Row(N_("Category"), CategoryComboBox);

  TermsAgreementCheckBox = new QCheckBox(this);
  TermsAgreementCheckBox->setObjectName("TermsAgreementCheckBox");
  SetTranslatedText(TermsAgreementCheckBox, N_("I agree to terms and conditions"));
  TermsConditionsLabel = new QPushButton(this);
  TermsConditionsLabel->setObjectName("TermsConditionsLabel");
  TermsConditionsLabel->setFlat(true);
  TermsConditionsLabel->setCursor(Qt::PointingHandCursor);
  // A flat button styled to look like a link in the palette's link colour.
  TermsConditionsLabel->setStyleSheet("color: palette(link); text-decoration: underline; text-align: left;");
  SetTranslatedText(TermsConditionsLabel, N_("Click here to read terms and conditions"));

  OkButton = new QPushButton(this);
  OkButton->setObjectName("OKBtn");
  SetTranslatedText(OkButton, N_("OK"));
  OkButton->setDefault(true);
  CancelButton = new QPushButton(this);
  CancelButton->setObjectName("CancelBtn");
  SetTranslatedText(CancelButton, N_("Cancel"));
  auto* Buttons = new QHBoxLayout();
  Buttons->addStretch(1);
  Buttons->addWidget(OkButton);
  Buttons->addWidget(CancelButton);

  auto* Main = new QVBoxLayout(this);
  // Never smaller than its texts, in any language.
  Main->setSizeConstraint(QLayout::SetMinimumSize);
  Main->addLayout(Form);
  Main->addWidget(TermsAgreementCheckBox);
  Main->addWidget(TermsConditionsLabel, 0, Qt::AlignLeft);
  Main->addLayout(Buttons);

  ConnectGuarded(LutNameEdit, &QLineEdit::textChanged, "TKromelLutSubmitDlg.LutNameEditChange",
                 [this](const QString& Text) {
                   // The model derives the short name from the LUT name; the edit is updated only
                   // when its text differs.
                   Model.LutNameChanged(S(Text));
                   if (LutShortNameEdit->text() != Q(Model.ShortName)) {
                     // The program's change, not the user's.
                     FFollowing = true;
                     LutShortNameEdit->setText(Q(Model.ShortName));
                     FFollowing = false;
                   }
                 });
  ConnectGuarded(LutShortNameEdit, &QLineEdit::textChanged, "TKromelLutSubmitDlg.LutShortNameEditChange",
                 [this](const QString& Text) {
                   if (!FFollowing) Model.ShortNameChanged(S(Text));
                 });
  ConnectGuarded(TermsAgreementCheckBox, &QCheckBox::toggled, "TKromelLutSubmitDlg.TermsAgreementCheckBoxClick",
                 [this](bool On) {
                   Model.TermsAgreed = On;
                   // The model decides whether OK is allowed; agreeing to the terms alone may not
                   // be enough.
                   OkButton->setEnabled(Model.OkEnabled());
                 });
  ConnectGuarded(TermsConditionsLabel, &QPushButton::clicked, "TKromelLutSubmitDlg.TermsConditionsLabelClick",
                 [this] {
                   if (OnOpenTerms) OnOpenTerms();
                 });
  QObject::connect(OkButton, &QPushButton::clicked, this, [this] {
    // The values are taken first so that the check uses what the form shows now; if the check
    // fails, the dialog stays open.
    TakeValues();
    if (Model.OkEnabled()) accept();
  });
  QObject::connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // OK starts disabled; ShowModel and the terms box enable it.
  OkButton->setEnabled(false);
}

void TLutSubmitDialog::ModelEnding(bool Accepted) {
  // Cancel leaves the model as it was.
  if (Accepted) TakeValues();
}

void TLutSubmitDialog::showEvent(QShowEvent* Event) {
  // Runs on every show, so the account and folder data are refreshed each time the dialog opens.
  TKromelWindow::showEvent(Event);
  FormShow();
}

void TLutSubmitDialog::FormShow() {
  Guard("TKromelLutSubmitDlg.FormShow", [&] {
    TSessionRoot& R = Root();
    int32_t InputLog = 0;
    // With no session, or no InputLogComboBox controller, the input log is index 0.
    if (Session() != nullptr)
      if (TController* C = Session()->Controls.Find("InputLogComboBox")) InputLog = C->GetControllerValue();
    const std::vector<std::string> LogNames(std::begin(LogProfileNames), std::end(LogProfileNames));
    Model.Author = R.Settings.Preferences.PersonalAccountAuthor;
    Model.Email = R.Settings.Preferences.PersonalAccountEmail;
    // The widgets' values go into the model before Show, so text typed before an earlier hide
    // survives the refresh.
    TakeValues();
    Model.Show(R.LutStorage.AccountLevel(), R.LutStorage.Folders(), InputLog, LogNames);
    ShowModel();
  });
}

void TLutSubmitDialog::ShowModel() {
  AuthorValue->setText(Q(Model.Author));
  EmailValue->setText(Q(Model.Email));
  // The curve list is filled only once; later shows only select the current entry.
  if (InputLogComboBox->count() == 0) {
    const QSignalBlocker B(InputLogComboBox);
    for (const std::string& Name : Model.InputCurves) InputLogComboBox->addItem(Q(Name));
  }
  InputLogComboBox->setCurrentIndex(Model.InputCurve);
  {
    const QSignalBlocker B(CategoryComboBox);
    // Categories are rebuilt on every show because they come from the library's folders.
    CategoryComboBox->clear();
    for (const std::string& Name : Model.Categories) CategoryComboBox->addItem(Q(Name));
    CategoryComboBox->setCurrentIndex(Model.Category);
  }
  CategoryComboBox->setVisible(Model.CategoryVisible());
  CategoryLabel->setVisible(Model.CategoryVisible());
  Visible[3]->setVisible(Model.CommercialVisible());
  // An out-of-range level is pinned to a button, e.g. 7 → 3 (commercial) and −1 → 0 (only me).
  Visible[std::clamp(Model.AccessLevel, 0, 3)]->setChecked(true);
  OkButton->setEnabled(Model.OkEnabled());
}

void TLutSubmitDialog::TakeValues() {
  Model.LutName = S(LutNameEdit->text());
  Model.ShortName = S(LutShortNameEdit->text());
  Model.Comment = S(CommentEdit->text());
  Model.ManualTags = S(ManualTagsEdit->text());
  // If no button is checked, AccessLevel keeps its value.
  for (int I = 0; I < 4; ++I)
    if (Visible[I]->isChecked()) Model.AccessLevel = I;
  // An empty combo (index −1) leaves InputCurve unchanged.
  if (InputLogComboBox->currentIndex() >= 0) Model.InputCurve = InputLogComboBox->currentIndex();
  // Unlike InputCurve, Category takes −1 when the combo box is empty.
  Model.Category = CategoryComboBox->currentIndex();
  Model.TermsAgreed = TermsAgreementCheckBox->isChecked();
}

}  // namespace kromel
