/*
 * Checks testing::WhenShown, which runs a callback on the first dialog of a given type that is
 * shown. A dialog created after the helper's first look must still be caught. A dialog never shown
 * within the time limit must cause exactly one nonfatal failure naming its type, and a dialog of
 * that type shown afterwards is rejected instead of waiting forever.
 */
#include "support/qt_test_support.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>

namespace kromel {
namespace {

class TLateDialog : public QDialog {};
class TNeverShownDialog : public QDialog {};

TEST(WindowWaits, ADialogMadeAfterTheFirstLookStillGetsItsCall) {
  testing::EnsureQtApplication();
  bool Called = false;
  testing::WhenShown<TLateDialog>([&](TLateDialog& D) {
    Called = true;
    D.accept();
  });
  int Result = -1;
  // The first look finds nothing: the dialog is made after it, as one
  // opened when a job's work ends.
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(30, [&] {
      TLateDialog D;
      Result = D.exec();
    });
  });
  // Result stays -1 until exec() returns, so the wait ends only after the callback's accept() has
  // closed the dialog.
  ASSERT_TRUE(testing::WaitUntil([&] { return Result != -1; }));
  EXPECT_TRUE(Called);
  EXPECT_EQ(Result, QDialog::Accepted);
}

TEST(WindowWaits, AWindowNeverShownFailsTheTestByNameAndOneShownLaterIsRejected) {
  testing::EnsureQtApplication();
  ::testing::TestPartResultArray Failures;
  bool Called = false, Failed = false;
  int Result = -1;
  {
    ::testing::ScopedFakeTestPartResultReporter Reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &Failures);
    testing::WhenShown<TNeverShownDialog>([&](TNeverShownDialog&) { Called = true; },
                                          std::chrono::milliseconds(20));
    // The fake reporter catches the failure WhenShown reports after its 20 ms limit, so the wait
    // ends on that failure instead of this test failing.
    Failed = testing::WaitUntil([&] { return Failures.size() > 0; });
    // Too late: its exec() returns all the same.
    TNeverShownDialog D;
    Result = D.exec();
  }
  ASSERT_TRUE(Failed);
  ASSERT_EQ(Failures.size(), 1);
  EXPECT_TRUE(Failures.GetTestPartResult(0).nonfatally_failed());
  EXPECT_NE(std::string(Failures.GetTestPartResult(0).message()).find("TNeverShownDialog"), std::string::npos)
      << Failures.GetTestPartResult(0).message();
  EXPECT_FALSE(Called);
  EXPECT_EQ(Result, QDialog::Rejected);
}

}  // namespace
}  // namespace kromel
