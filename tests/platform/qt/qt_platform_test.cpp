/*
 * Tests the Qt platform layer: blocking calls from worker threads run on the main thread by the
 * event loop, the headless or modal message sink and prompt, key states taken from modifiers, the
 * timer, and conversion between raw bitmaps and QImage. The fixture installs the platform before
 * each test and uninstalls it after, so a test that uninstalls it must install it again before it
 * ends.
 */
#include "platform/qt/qt_platform.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/main_thread.h"
#include "platform/qt/qt_bitmap.h"
#include "platform/qt/qt_timer.h"
#include "platform/ui_state.h"
#include "support/qt_test_support.h"

namespace kromel {
namespace {

class QtPlatform : public ::testing::Test {
protected:
  void SetUp() override {
    testing::EnsureQtApplication();
    InstallQtPlatform();
  }
  void TearDown() override { UninstallQtPlatform(); }

  // Runs the Qt event loop until Done holds (bounded only against a hang).
  static void RunLoopUntil(const std::function<bool()>& Done) {
    QEventLoop Loop;
    QTimer Check;
    QObject::connect(&Check, &QTimer::timeout, [&] {
      if (Done()) Loop.quit();
    });
    // Done is checked every 2 ms, and the single shot after the stall limit ends a loop whose
    // condition never comes true; the loop is not entered at all when Done already holds.
    Check.start(2);
    QTimer::singleShot(testing::StallLimitMs(), &Loop, &QEventLoop::quit);
    if (!Done()) Loop.exec();
  }
};

TEST_F(QtPlatform, WorkerCallsRunOnTheMainThreadFromTheEventLoopAndTheWorkersWait) {
  constexpr int Workers = 4, CallsEach = 25;
  std::mutex Lock;
  std::vector<std::vector<int>> Seen(Workers);
  std::atomic<int> Finished{0};
  std::atomic<bool> AllOnMain{true}, SawOwnWrite{true};
  std::vector<std::thread> Threads;
  // Four workers make 25 blocking calls each; every call records its K under the lock so that each
  // worker's order can be checked.
  for (int W = 0; W < Workers; ++W)
    Threads.emplace_back([&, W] {
      for (int K = 0; K < CallsEach; ++K) {
        int Written = -1;
        RunOnMainThreadBlocking([&] {
          if (!IsMainThread()) AllOnMain = false;
          // The pause makes each call take a while, so a worker that went on before its call
          // finished would most likely find Written still at -1.
          std::this_thread::sleep_for(std::chrono::microseconds(200));
          Written = K;
          std::lock_guard<std::mutex> G(Lock);
          Seen[size_t(W)].push_back(K);
        });
        // The call has finished before the worker goes on.
        if (Written != K) SawOwnWrite = false;
      }
      ++Finished;
    });
  // Nobody drains by hand: the wakeup's queued invocations do.
  RunLoopUntil([&] { return Finished.load() == Workers; });
  // The join comes only after the loop has run, because each worker blocks until the loop runs its
  // call.
  for (auto& T : Threads) T.join();
  EXPECT_EQ(Finished.load(), Workers);
  EXPECT_TRUE(AllOnMain);
  EXPECT_TRUE(SawOwnWrite);
  for (int W = 0; W < Workers; ++W) {
    ASSERT_EQ(Seen[size_t(W)].size(), size_t(CallsEach));
    // Each worker's calls ran in the order it made them.
    for (int K = 0; K < CallsEach; ++K) EXPECT_EQ(Seen[size_t(W)][size_t(K)], K);
  }
}

TEST_F(QtPlatform, AMainThreadCallRunsAtOnceWithoutTheLoop) {
  bool Ran = false;
  // From the main thread the call runs at once, so Ran is set without any event loop running.
  RunOnMainThreadBlocking([&] {
    // Nested calls from the main thread do not wait either.
    RunOnMainThreadBlocking([&] { Ran = true; });
  });
  EXPECT_TRUE(Ran);
}

TEST_F(QtPlatform, AnExceptionOfAQueuedCallReachesTheWorker) {
  std::atomic<bool> Done{false}, Caught{false};
  std::thread T([&] {
    try {
      // The exception thrown on the main thread is rethrown in the worker, from its own blocking
      // call.
      RunOnMainThreadBlocking([] { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error&) {
      Caught = true;
    }
    Done = true;
  });
  RunLoopUntil([&] { return Done.load(); });
  T.join();
  EXPECT_TRUE(Caught);
}

TEST_F(QtPlatform, OffscreenKeepsTheRecordingSinkAndPrompt) {
  // The default options ask for no modal dialogs, so the headless sink and prompt stay installed.
  EXPECT_FALSE(DefaultQtPlatformOptions().ModalDialogs);
  EXPECT_EQ(&MessageSink(), static_cast<TMessageSink*>(&DefaultHeadlessSink()));
  EXPECT_EQ(&Prompt(), static_cast<TPrompt*>(&DefaultHeadlessPrompt()));
  // With modal dialogs asked for, the Qt sink and prompt take over and go again.
  UninstallQtPlatform();
  InstallQtPlatform(TQtPlatformOptions{true});
  EXPECT_NE(dynamic_cast<TQtMessageSink*>(&MessageSink()), nullptr);
  EXPECT_NE(dynamic_cast<TQtPrompt*>(&Prompt()), nullptr);
  UninstallQtPlatform();
  EXPECT_EQ(&MessageSink(), static_cast<TMessageSink*>(&DefaultHeadlessSink()));
  // Installs the platform again so that TearDown has a platform to uninstall.
  InstallQtPlatform();
}

TEST_F(QtPlatform, KeysAreUpWithoutModifiersAndUnknownKeysAlwaysUp) {
  // With no key held, every code reads 0, the modifiers as well as 32 and 65, and all still read 0
  // once the platform is gone.
  for (int32_t Key : {16, 17, 18, 91, 92, 32, 65}) EXPECT_EQ(GetKeyState(Key), 0) << Key;
  UninstallQtPlatform();
  EXPECT_EQ(GetKeyState(16), 0);
}

TEST_F(QtPlatform, TimerFiresOnTheLoopUntilDisabled) {
  TTimer Timer;
  EXPECT_FALSE(Timer.Enabled());
  Timer.SetInterval(5);
  int Ticks = 0;
  // Ticks arrive on the main thread; the third disables the timer, which ends the loop.
  Timer.OnTimer = [&] {
    EXPECT_TRUE(IsMainThread());
    if (++Ticks == 3) Timer.SetEnabled(false);
  };
  Timer.SetEnabled(true);
  EXPECT_TRUE(Timer.Enabled());
  RunLoopUntil([&] { return !Timer.Enabled(); });
  EXPECT_EQ(Ticks, 3);
  EXPECT_EQ(Timer.Interval(), 5);
}

TEST_F(QtPlatform, RawBitmapRowsBecomeQImagePixelsAndBack) {
  TRawBitmap B32(2, 1, pf32bit);
  // Each pixel is four bytes in the order A, R, G, B, so the first pixel has alpha 0x80.
  const uint8_t Row[8] = {0x80, 0x10, 0x20, 0x30, 0xFF, 0xFF, 0x00, 0x01};  // A, R, G, B
  std::copy_n(Row, 8, B32.ScanLine(0));
  const QImage I = QImageFromRawBitmap(B32);
  ASSERT_EQ(I.format(), QImage::Format_ARGB32);
  EXPECT_EQ(I.pixel(0, 0), qRgba(0x10, 0x20, 0x30, 0x80));
  EXPECT_EQ(I.pixel(1, 0), qRgba(0xFF, 0x00, 0x01, 0xFF));
  TRawBitmap Back;
  // Converting back gives the same eight bytes.
  RawBitmapFromQImage(I, Back);
  ASSERT_EQ(Back.Width(), 2);
  EXPECT_TRUE(std::equal(Row, Row + 8, Back.ScanLine(0)));

  TRawBitmap B24(1, 1, pf24bit);
  B24.ScanLine(0)[0] = 3, B24.ScanLine(0)[1] = 2, B24.ScanLine(0)[2] = 1;  // B, G, R
  EXPECT_EQ(QImageFromRawBitmap(B24).pixel(0, 0), qRgb(1, 2, 3));
  // An 8-bit or empty bitmap gives a null image.
  EXPECT_TRUE(QImageFromRawBitmap(TRawBitmap(1, 1, pf8bit)).isNull());
  EXPECT_TRUE(QImageFromRawBitmap(TRawBitmap()).isNull());
}

}  // namespace
}  // namespace kromel

namespace kromel {
namespace {

TEST_F(QtPlatform, ModifierKeysAnswerTheWidgetSetKeyQueries) {
  QWindow Window;
  Window.resize(50, 50);
  Window.show();
  struct TCase {
    Qt::Key Key;
    Qt::KeyboardModifier Modifier;
    std::vector<int32_t> Down;
  };
  // Command is Ctrl here and Option is Alt (which also sets bit 7).
  for (const TCase& C : {TCase{Qt::Key_Shift, Qt::ShiftModifier, {16}},
                         TCase{Qt::Key_Control, Qt::ControlModifier, {17, 91, 92}},
                         TCase{Qt::Key_Alt, Qt::AltModifier, {18}}}) {
    QTest::keyPress(&Window, C.Key, C.Modifier);
    for (int32_t Key : {16, 17, 18, 91, 92}) {
      const bool Down = std::find(C.Down.begin(), C.Down.end(), Key) != C.Down.end();
      EXPECT_EQ((GetKeyState(Key) & 0x8000) != 0, Down) << Key;
    }
    if (C.Key == Qt::Key_Alt) EXPECT_EQ(GetKeyState(18) & 0x80, 0x80);
    QTest::keyRelease(&Window, C.Key, Qt::NoModifier);
    // After the release, none of the three modifiers reads as down.
    EXPECT_EQ(GetKeyState(16) | GetKeyState(17) | GetKeyState(18), 0);
  }
}

// The key state is that of the input event being delivered, whether or not
// the window system has seen it (a queued or synthesised event, a window
// system already a key further): a handler reads the modifiers of its own
// event.
TEST_F(QtPlatform, KeyStatesFollowTheEventBeingDelivered) {
  class TProbe : public QWindow {
  public:
    int16_t Shift = 0, Ctrl = 0, Command = 0;

  protected:
    void mousePressEvent(QMouseEvent*) override {
      Shift = GetKeyState(16);
      Ctrl = GetKeyState(17);
      Command = GetKeyState(91);
    }
  };
  TProbe Probe;
  const QPointF At(5, 5);
  // The press carries Shift and Control, and the handler reads the key states while that event is
  // being delivered.
  QMouseEvent Press(QEvent::MouseButtonPress, At, At, Qt::LeftButton, Qt::LeftButton,
                    Qt::ShiftModifier | Qt::ControlModifier);
  QCoreApplication::sendEvent(&Probe, &Press);
  EXPECT_NE(Probe.Shift & 0x8000, 0);
  EXPECT_NE(Probe.Ctrl & 0x8000, 0);
  EXPECT_NE(Probe.Command & 0x8000, 0);
  QMouseEvent Release(QEvent::MouseButtonRelease, At, At, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&Probe, &Release);
  // A release with no modifiers leaves every state at 0.
  EXPECT_EQ(GetKeyState(16) | GetKeyState(17) | GetKeyState(91), 0);
}

}  // namespace
}  // namespace kromel
