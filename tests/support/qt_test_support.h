// Qt in tests: one QApplication for the test program (offscreen under
// CTest) and the screenshot helper that leaves pictures of what a test
// built under <build folder>/screenshots/<suite>/<name>.png.
#pragma once
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "support/hang_guard.h"

namespace kromel::testing {

// The program's QApplication, created on first use on the calling thread.
void EnsureQtApplication();

// Serves the event loop and the queue of calls onto the main thread until
// Done holds; false only once the work stalls (Progress, when given, stands
// still) for StallLimit().
bool WaitUntil(const std::function<bool()>& Done, const TProgressProbe& Progress = {});

// Makes W's window the active one and waits until Qt says it is (the
// offscreen platform's own wait reports a shown window as active).
bool ActivateAndWait(QWidget& W);

// The widget rendered offscreen (its paint path, children included).
QImage GrabWidget(QWidget& Widget);

// Renders Widget and writes the picture; returns the file written, empty
// when it could not be written.
std::string SaveScreenshot(QWidget& Widget, const std::string& Suite, const std::string& Name);
// Writes an image the same way.
std::string SaveScreenshotImage(const QImage& Image, const std::string& Suite,
                                const std::string& Name);

// A mouse event sent straight to W at At (W's coordinates).
void SendMouse(QWidget& W, QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Buttons,
               Qt::KeyboardModifiers Mods = Qt::NoModifier);
// A left press and release at At.
void Click(QWidget& W, QPoint At, Qt::KeyboardModifiers Mods = Qt::NoModifier);

// The type's name as the code spells it.
std::string DemangledName(const char* Name);

template <class TWindow>
struct TWindowLook {
  std::function<void(TWindow&)> Fn;
  const ::testing::TestInfo* Test = nullptr;
  std::chrono::steady_clock::time_point Deadline;
  bool GaveUp = false;
};

template <class TWindow>
void LookForWindow(const std::shared_ptr<TWindowLook<TWindow>>& Look, int DelayMs) {
  QTimer::singleShot(DelayMs, [Look] {
    // The test that asked has ended: what Fn refers to is gone.
    if (::testing::UnitTest::GetInstance()->current_test_info() != Look->Test) return;
    for (QWidget* W : QApplication::topLevelWidgets())
      if (auto* Window = dynamic_cast<TWindow*>(W); Window != nullptr && Window->isVisible()) {
        if (!Look->GaveUp) {
          Look->Fn(*Window);
          return;
        }
        if (auto* Dialog = qobject_cast<QDialog*>(W))
          Dialog->reject();
        else
          W->close();
      }
    if (!Look->GaveUp && std::chrono::steady_clock::now() > Look->Deadline) {
      Look->GaveUp = true;
      ADD_FAILURE() << "no window of type " << DemangledName(typeid(TWindow).name()) << " was shown";
    }
    LookForWindow(Look, 10);
  });
}

// Runs Fn once on the first shown top-level window of type TWindow, looking
// every 10 ms while the event loop runs (as it does inside a modal
// dialog's exec()), so a window made after a job's work is found too. When
// none shows within Limit the test fails naming the type, and a window of
// that type shown later in the test is closed (a dialog rejected, so its
// exec() returns). The looking ends with the test that asked.
template <class TWindow>
void WhenShown(std::function<void(TWindow&)> Fn, std::chrono::steady_clock::duration Limit = StallLimit()) {
  auto Look = std::make_shared<TWindowLook<TWindow>>();
  Look->Fn = std::move(Fn);
  Look->Test = ::testing::UnitTest::GetInstance()->current_test_info();
  Look->Deadline = std::chrono::steady_clock::now() + Limit;
  LookForWindow(Look, 0);
}

}  // namespace kromel::testing
