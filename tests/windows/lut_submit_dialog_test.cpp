// The upload dialog in its widgets: the short name edit follows the LUT
// name, the category box and "Commercial" show from account level 1, OK
// stays off until the terms box is ticked; its pictures in three languages.
#include "windows/lut_submit_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "platform/language.h"
#include "platform/qt/qt_translate.h"
#include "window_test_support.h"

namespace kromel::windows_test {
namespace {

class LutSubmitDialog : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    BuildRoot();
    Root.Settings.Preferences.PersonalAccountEmail = "user@example.com";
    Root.Settings.Preferences.PersonalAccountAuthor = "Ann Author";
  }
};

TEST_F(LutSubmitDialog, ShortNameFollowsAndOkWaitsForTheTerms) {
  TLutSubmitDialog D(Root);
  D.show();
  QApplication::processEvents();
  EXPECT_EQ(D.windowTitle(), "Upload 3DLUT to Online Huevault");
  EXPECT_EQ(D.AuthorValue->text(), "Ann Author");
  EXPECT_EQ(D.EmailValue->text(), "user@example.com");
  EXPECT_FALSE(D.OkButton->isEnabled());
  // Typing a 20-character name fills the short name with 16.
  D.LutNameEdit->clear();
  QTest::keyClicks(D.LutNameEdit, "Golden hour look 20");
  EXPECT_EQ(D.LutShortNameEdit->text(), "Golden hour look");
  // Typing into the short name stops the following ...
  D.LutShortNameEdit->clear();
  QTest::keyClicks(D.LutShortNameEdit, "Gold");
  QTest::keyClicks(D.LutNameEdit, "X");
  EXPECT_EQ(D.LutShortNameEdit->text(), "Gold");
  // ... emptying it makes it follow again.
  D.LutShortNameEdit->clear();
  QTest::keyClicks(D.LutNameEdit, "Y");
  EXPECT_EQ(D.LutShortNameEdit->text(), "Golden hour look");
  // Level 0: no category box, no "Commercial", everyone chosen.
  EXPECT_FALSE(D.CategoryComboBox->isVisible());
  EXPECT_FALSE(D.Visible[3]->isVisible());
  EXPECT_TRUE(D.Visible[2]->isChecked());
  // Clicking OK before the terms are ticked does nothing.
  D.OkButton->click();
  EXPECT_TRUE(D.isVisible());
  QTest::mouseClick(D.TermsAgreementCheckBox, Qt::LeftButton, {}, QPoint(6, D.TermsAgreementCheckBox->height() / 2));
  EXPECT_TRUE(D.TermsAgreementCheckBox->isChecked());
  EXPECT_TRUE(D.OkButton->isEnabled());
  bool Terms = false;
  D.OnOpenTerms = [&] { Terms = true; };
  D.TermsConditionsLabel->click();
  EXPECT_TRUE(Terms);
  D.OkButton->click();
  EXPECT_EQ(D.result(), QDialog::Accepted);
  EXPECT_EQ(D.Model.ShortName, "Golden hour look");
  EXPECT_EQ(D.Model.SentAccessLevel(), 2);
  EXPECT_EQ(D.Model.Folder(), "");
}

TEST_F(LutSubmitDialog, AccountLevelShowsCategoriesAndCommercial) {
  Root.LutStorage.LoggedIn("session", 1, {"Alpha", "Beta"});
  TLutSubmitDialog D(Root);
  D.show();
  QApplication::processEvents();
  ASSERT_TRUE(D.CategoryComboBox->isVisible());
  EXPECT_TRUE(D.Visible[3]->isVisible());
  ASSERT_EQ(D.CategoryComboBox->count(), 3);
  EXPECT_EQ(D.CategoryComboBox->itemText(0), "");
  EXPECT_EQ(D.CategoryComboBox->itemText(2), "Beta");
  D.CategoryComboBox->setCurrentIndex(2);
  D.Visible[3]->setChecked(true);
  D.TakeValues();
  EXPECT_EQ(D.Model.Folder(), "Beta");
  EXPECT_EQ(D.Model.SentAccessLevel(), 3);
  // Shown again at level 0 (another login): both go.
  D.hide();
  Root.LutStorage.LoggedIn("session", 0, {});
  D.show();
  QApplication::processEvents();
  EXPECT_FALSE(D.CategoryComboBox->isVisible());
  EXPECT_FALSE(D.Visible[3]->isVisible());
  D.TakeValues();
  EXPECT_EQ(D.Model.Folder(), "");
  EXPECT_LE(D.Model.SentAccessLevel(), 2);
}

TEST_F(LutSubmitDialog, PicturesInThreeLanguages) {
  SetCatalogueFolder(KROMEL_LOCALE_DIR);
  Root.LutStorage.LoggedIn("session", 1, {"Alpha", "Beta"});
  TLutSubmitDialog D(Root);
  D.show();
  QApplication::processEvents();
  D.LutNameEdit->setText("Golden hour look 2024");
  D.CommentEdit->setText("Warm highlights, soft blacks");
  D.ManualTagsEdit->setText("warm, film");
  testing::SaveScreenshot(D, "lut_submit", "dialog");
  for (const char* Language : {"FR", "RU"}) {
    if (!SwitchApplicationLanguage(Language)) {
      SwitchApplicationLanguage("EN");
      GTEST_SKIP() << "no compiled catalogues";
    }
    EXPECT_NE(D.windowTitle(), "Upload 3DLUT to Online Huevault") << Language;
    QApplication::processEvents();
    D.adjustSize();
    // Every text fits: the radio buttons get their whole captions.
    for (QRadioButton* R : D.Visible) EXPECT_GE(R->width(), R->sizeHint().width()) << Language;
    testing::SaveScreenshot(D, "lut_submit", std::string("dialog_") + Language);
  }
  SwitchApplicationLanguage("EN");
  EXPECT_EQ(D.windowTitle(), "Upload 3DLUT to Online Huevault");
}

}  // namespace
}  // namespace kromel::windows_test
