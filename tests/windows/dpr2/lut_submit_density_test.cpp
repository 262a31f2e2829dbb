// The upload dialog at a device pixel ratio of 2.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "window_test_support.h"
#include "windows/lut_submit_dialog.h"

namespace kromel::windows_test {
namespace {

using LutSubmitDensity = WindowTest;

// An account e-mail, an author and a login with two names are set before the dialog is built.
TEST_F(LutSubmitDensity, DialogAt2x) {
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
  BuildRoot();
  Root.Settings.Preferences.PersonalAccountEmail = "user@example.com";
  Root.Settings.Preferences.PersonalAccountAuthor = "Ann Author";
  Root.LutStorage.LoggedIn("session", 1, {"Alpha", "Beta"});
  TLutSubmitDialog D(Root);
  D.show();
  // Pending events are processed before the name is typed and the screenshot taken.
  QApplication::processEvents();
  D.LutNameEdit->setText("Golden hour look 2024");
  const std::string File = testing::SaveScreenshot(D, "lut_submit", "dialog_2x");
  const QImage Shot(QString::fromStdString(File));
  // The saved screenshot is in device pixels, so it is twice the dialog's logical width.
  EXPECT_EQ(Shot.width(), 2 * D.width());
}

}  // namespace
}  // namespace kromel::windows_test
