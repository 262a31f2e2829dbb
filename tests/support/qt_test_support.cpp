#include "support/qt_test_support.h"

#include "platform/main_thread.h"

#include <QApplication>
#include <QMouseEvent>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <filesystem>

namespace kromel::testing {

// Only a guard against a hang: a sanitized build on a loaded machine may
// take many times longer to load and render a photograph.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::chrono::seconds WaitLimit(180);
#else
constexpr std::chrono::seconds WaitLimit(20);
#endif

bool WaitUntil(const std::function<bool()>& Done) {
  const auto End = std::chrono::steady_clock::now() + WaitLimit;
  while (!Done()) {
    if (std::chrono::steady_clock::now() > End) return false;
    QCoreApplication::processEvents();
    DrainMainThreadCalls();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool ActivateAndWait(QWidget& W) {
  W.window()->activateWindow();
  return WaitUntil([&W] { return QApplication::activeWindow() == W.window(); });
}

void EnsureQtApplication() {
  if (QApplication::instance() != nullptr) return;
  // Tests run offscreen unless the caller chose a platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int Argc = 1;
  static char Name[] = "kromel-test";
  static char* Argv[] = {Name, nullptr};
  static QApplication* App = new QApplication(Argc, Argv);
  (void)App;
}

// Pixel by pixel on this thread: Qt's own conversion of larger images runs
// on its worker pool, which ThreadSanitizer cannot follow.
QImage ToRGB32(const QImage& Source) {
  if (Source.format() == QImage::Format_RGB32) return Source;
  QImage Out(Source.size(), QImage::Format_RGB32);
  for (int Y = 0; Y < Source.height(); ++Y) {
    auto* Row = reinterpret_cast<QRgb*>(Out.scanLine(Y));
    for (int X = 0; X < Source.width(); ++X) Row[X] = Source.pixel(X, Y) | 0xFF000000u;
  }
  return Out;
}

QImage GrabWidget(QWidget& Widget) { return ToRGB32(Widget.grab().toImage()); }

std::string SaveScreenshotImage(const QImage& Image, const std::string& Suite,
                                const std::string& Name) {
  const std::filesystem::path Folder = std::filesystem::path(KROMEL_SCREENSHOT_DIR) / Suite;
  std::error_code Error;
  std::filesystem::create_directories(Folder, Error);
  const std::filesystem::path File = Folder / (Name + ".png");
  if (Error || !ToRGB32(Image).save(QString::fromStdString(File.string()), "PNG")) return {};
  return File.string();
}

std::string SaveScreenshot(QWidget& Widget, const std::string& Suite, const std::string& Name) {
  return SaveScreenshotImage(GrabWidget(Widget), Suite, Name);
}

void SendMouse(QWidget& W, QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Buttons,
               Qt::KeyboardModifiers Mods) {
  QMouseEvent E(Type, QPointF(At), W.mapToGlobal(QPointF(At)), Button, Buttons, Mods);
  QApplication::sendEvent(&W, &E);
}

void Click(QWidget& W, QPoint At, Qt::KeyboardModifiers Mods) {
  SendMouse(W, QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton, Mods);
  SendMouse(W, QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton, Mods);
}

}  // namespace kromel::testing

// What the sanitizers must not report in the Qt tests: Qt's raster painting
// and image conversion split larger images over Qt's own worker pool,
// synchronised inside Qt where ThreadSanitizer cannot see it; and the font
// configuration Qt loads stays for the life of the process.
extern "C" const char* __tsan_default_suppressions() { return "race:libQt6Gui.so\n"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
