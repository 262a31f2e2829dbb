// The progress dialog of long jobs: shown only for a job that lasts, fed
// from a worker thread without touching a widget there, and Cancel seen by
// the job.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "windows/progress_dialog.h"
#include "window_test_support.h"

namespace kromel::windows_test {
namespace {

using namespace std::chrono_literals;
using testing::WaitUntil;

// A job on a thread of its own that steps until it is cancelled or has
// made Steps steps; cancelled and joined at the latest when it goes.
class TWorkerJob {
 public:
  TWorkerJob(TJobProgress& Progress, const char* Label, int Steps, std::chrono::milliseconds Pause)
      : FProgress(Progress), FThread([=, this] {
          TJobScope Job(&FProgress, Label);
          for (int I = 0; I <= Steps && !Job.Cancelled(); ++I) {
            Job.Step(double(I) / Steps);
            std::this_thread::sleep_for(Pause);
          }
          SawCancel = Job.Cancelled();
          Job.Succeed(!SawCancel);
          Done = true;
        }) {}
  ~TWorkerJob() {
    FProgress.Cancel();
    FThread.join();
  }
  std::atomic<bool> Done{false};
  std::atomic<bool> SawCancel{false};

 private:
  TJobProgress& FProgress;
  std::thread FThread;
};

using ProgressDialog = WindowTest;

TEST_F(ProgressDialog, AWorkerJobShowsAfterTheDelayAndSeesCancel) {
  QWidget Window;
  TProgressDialog D(&Window, 50ms);
  {
    TWorkerJob Job(D, "Compiling LUT", 2000, 1ms);
    ASSERT_TRUE(WaitUntil([&] { return D.isVisible(); }));
    EXPECT_FALSE(D.isModal());
    EXPECT_EQ(D.LabelText()->text(), "Compiling LUT");
    ASSERT_TRUE(WaitUntil([&] { return D.Bar()->value() >= 250; }));
    testing::SaveScreenshot(D, "progress_dialog", "worker_job");
    QTest::mouseClick(D.CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(D.CancelButton()->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return Job.Done.load(); }));
    EXPECT_TRUE(Job.SawCancel);
    EXPECT_LT(D.Bar()->value(), D.Bar()->maximum());
  }
  EXPECT_TRUE(WaitUntil([&] { return !D.isVisible(); }));
  EXPECT_EQ(D.TimesShown(), 1);

  // The next job starts uncancelled, with Cancel to press again.
  TWorkerJob Next(D, "Loading", 5000, 1ms);
  ASSERT_TRUE(WaitUntil([&] { return D.isVisible(); }));
  EXPECT_FALSE(D.Cancelled());
  EXPECT_TRUE(D.CancelButton()->isEnabled());
  EXPECT_EQ(D.LabelText()->text(), "Loading");
}

// The dialog shows once the job has lasted the delay on the dialog's clock,
// not before, and a job that ends sooner shows nothing.
TEST_F(ProgressDialog, AJobShowsOnlyOnceItHasLastedTheDelay) {
  QWidget Window;
  TManualClock Clock;
  TProgressDialog D(&Window, 50ms, Clock);
  {
    TWorkerJob Job(D, "Loading", 10, 1ms);
    ASSERT_TRUE(WaitUntil([&] { return Job.Done.load(); }));
  }
  ServeEventsUntil([] { return true; });
  EXPECT_EQ(D.TimesShown(), 0);
  EXPECT_FALSE(D.isVisible());

  // A job that steps until cancelled; the bar follows each served step.
  TWorkerJob Long(D, "Compiling LUT", 20000, 1ms);
  ASSERT_TRUE(WaitUntil([&] { return D.LabelText()->text() == "Compiling LUT"; }));
  const auto SyncedAfterNow = [&] {
    const int Before = D.Bar()->value();
    return WaitUntil([&] { return D.Bar()->value() > Before; });
  };
  Clock.Advance(49ms);
  ASSERT_TRUE(SyncedAfterNow());
  EXPECT_FALSE(D.isVisible());
  Clock.Advance(1ms);
  ASSERT_TRUE(WaitUntil([&] { return D.isVisible(); }));
  EXPECT_EQ(D.TimesShown(), 1);
}

// When the dialog goes, the window it covered has the keys again, as no
// window manager may be there to hand them back.
TEST_F(ProgressDialog, TheWindowBelowIsActiveAgainWhenTheDialogGoes) {
  QWidget Window;
  Window.resize(200, 100);
  Window.show();
  Window.activateWindow();
  ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &Window; }));
  TManualClock Clock;
  TProgressDialog D(&Window, 50ms, Clock);
  {
    TWorkerJob Job(D, "Loading", 20000, 1ms);
    ASSERT_TRUE(WaitUntil([&] { return D.LabelText()->text() == "Loading"; }));
    Clock.Advance(50ms);
    ASSERT_TRUE(WaitUntil([&] { return D.isVisible(); }));
    D.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &D; }));
  }
  ASSERT_TRUE(WaitUntil([&] { return !D.isVisible(); }));
  EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &Window; }));
}

// A job on the main thread: its steps show the dialog modal and let it take
// the click; a job inside it keeps the dialog until the outer one ends.
TEST_F(ProgressDialog, AMainThreadJobIsCancelledFromItsOwnSteps) {
  QWidget Window;
  TProgressDialog D(&Window, 30ms);
  bool WasModal = false;
  QTimer Presser;
  QObject::connect(&Presser, &QTimer::timeout, &D, [&] {
    if (!D.isVisible() || !D.CancelButton()->isEnabled()) return;
    WasModal = D.windowModality() == Qt::ApplicationModal;
    QTest::mouseClick(D.CancelButton(), Qt::LeftButton);
  });
  Presser.start(5);
  bool SawCancel = false;
  {
    TJobScope Outer(&D, "Exporting LUT");
    {
      TJobScope Inner(&D, "Compiling LUT");
      testing::WaitWhileMoving([&] { return Inner.Cancelled(); }, {}, [&] { Inner.Step(0.5); });
      SawCancel = Inner.Cancelled();
    }
    EXPECT_TRUE(D.isVisible());
    EXPECT_TRUE(Outer.Cancelled());
  }
  EXPECT_TRUE(SawCancel);
  EXPECT_TRUE(WasModal);
  EXPECT_FALSE(D.isVisible());
}

// The caller that waited for a worker job goes on with the dialog already
// closed, however late the job's end was posted.
TEST_F(ProgressDialog, TheWaitForAWorkerJobEndsWithTheDialogClosed) {
  QWidget Window;
  TProgressDialog D(&Window, 10ms);
  std::atomic<bool> Shown{false};
  std::thread Worker([&] {
    TJobScope Job(&D, "Exporting LUT");
    while (!Shown.load()) {
      Job.Step(0.5);
      std::this_thread::sleep_for(1ms);
    }
    Job.Succeed(true);
  });
  const bool Visible = WaitUntil([&] { return D.isVisible(); });
  Shown = true;
  Worker.join();
  ASSERT_TRUE(Visible);
  ServeEventsUntil([] { return true; });
  EXPECT_FALSE(D.isVisible());
}

}  // namespace
}  // namespace kromel::windows_test
