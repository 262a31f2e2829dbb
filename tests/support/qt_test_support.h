// Qt in tests: one QApplication for the test program (offscreen under
// CTest) and the screenshot helper that leaves pictures of what a test
// built under <build folder>/screenshots/<suite>/<name>.png.
#pragma once
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

namespace kromel::testing {

// The program's QApplication, created on first use on the calling thread.
void EnsureQtApplication();

// Serves the event loop and the queue of calls onto the main thread until
// Done holds; false after 20 seconds.
bool WaitUntil(const std::function<bool()>& Done);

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

// Runs Fn on the first shown top-level window of type TWindow once the
// event loop runs, as it does inside a modal dialog's exec(). A window of
// that type made but not shown yet (a job before its exec() serves the
// events) is waited for, up to Tries times 10 ms.
template <class TWindow>
void WhenShown(std::function<void(TWindow&)> Fn, int Tries = 1000, int DelayMs = 0) {
  QTimer::singleShot(DelayMs, [Fn, Tries] {
    bool Made = false;
    for (QWidget* W : QApplication::topLevelWidgets())
      if (auto* Window = dynamic_cast<TWindow*>(W); Window != nullptr) {
        if (Window->isVisible()) {
          Fn(*Window);
          return;
        }
        Made = true;
      }
    if (Made && Tries > 1) WhenShown<TWindow>(Fn, Tries - 1, 10);
  });
}

}  // namespace kromel::testing
