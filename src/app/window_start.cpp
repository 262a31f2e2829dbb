#include "app/window_start.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <cstdlib>
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "app/main_form.h"
#include "platform/translate.h"
#include "widgets/widgets_init.h"

namespace kromel {

namespace {

bool IsDebugSwitch(const std::string& Arg) {
  std::string Name = std::filesystem::path(Arg).filename().string();
  std::transform(Name.begin(), Name.end(), Name.begin(),
                 [](unsigned char C) { return char(std::toupper(C)); });
  return Name == "DEBUG" || Name == "DEBUG.TXT";
}

}  // namespace

bool WantsWindow(const std::vector<std::string>& Args) {
  for (size_t I = 1; I < Args.size(); ++I) {
    const std::string& A = Args[I];
    if (A.empty()) continue;
    if (I <= 3 && IsDebugSwitch(A)) continue;
    if (A.rfind("-psn", 0) == 0) continue;
    if (A[0] == '-') return false;
    // "/QUIT", "/?" and the other options; an absolute path names a file.
    // One that cannot be reached (a dangling link, a loop of links, a
    // folder that may not be searched) goes to the command line, which says why.
    std::error_code Unreachable;
    if (A[0] == '/' && !std::filesystem::exists(A, Unreachable)) return false;
  }
  return true;
}

bool WindowCanOpen() {
  for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* Value = std::getenv(Name);
    if (Value != nullptr && *Value != '\0') return true;
  }
  return false;
}

std::string NoDisplayText() {
  return _("The window cannot open: there is no display (DISPLAY and WAYLAND_DISPLAY are unset). "
           "With -QUIT the command line runs without a window; /? lists its options.");
}

std::vector<std::string> WindowFiles(const std::vector<std::string>& Args) {
  std::vector<std::string> Files;
  for (size_t I = 1; I < Args.size(); ++I) {
    const std::string& A = Args[I];
    if (A.empty() || (I <= 3 && IsDebugSwitch(A)) || A.rfind("-psn", 0) == 0) continue;
    Files.push_back(A);
  }
  return Files;
}

bool WindowRunsCommandLine(const std::vector<std::string>& Args) {
  for (size_t I = 1; I < Args.size(); ++I) {
    std::string A = Args[I];
    std::transform(A.begin(), A.end(), A.begin(), [](unsigned char C) { return char(std::toupper(C)); });
    if (A == "/QUIT" || A == "-QUIT") return false;
  }
  const char* X = std::getenv("DISPLAY");
  const char* Wayland = std::getenv("WAYLAND_DISPLAY");
  return (X != nullptr && *X != '\0') || (Wayland != nullptr && *Wayland != '\0');
}

void BuildWindowRoot(TSessionRoot& Root, std::shared_ptr<TSettingsFile> SettingsFile) {
  Root.SettingsFile = std::move(SettingsFile);
  Root.LoadSettings(true);
  Root.Build();
}

namespace {

// The window with Files opened, then the command line Args run in it when
// Args is not empty; the exit status.
int RunMainWindow(int Argc, char** Argv, const std::vector<std::string>& Files,
                  const std::vector<std::string>& Args) {
  QApplication App(Argc, Argv);
  QApplication::setApplicationName("Kromel");
  InstallWidgetServices();
  int Status = 0;
  {
    // The root first: the window and its views go before it.
    TSessionRoot Root;
    BuildWindowRoot(Root);
    TKromelMainForm Form(Root);
    Form.OpenFiles(Files);
    if (QScreen* S = QGuiApplication::primaryScreen()) {
      const QRect A = S->availableGeometry();
      Form.resize(std::min(1280, A.width()), std::min(800, A.height() - 40));
    }
    Form.show();
    int RunStatus = 0;
    if (!Args.empty()) QTimer::singleShot(0, &Form, [&] { RunStatus = Form.RunCommandLine(Args); });
    Status = QApplication::exec();
    if (Status == 0) Status = RunStatus;
  }
  UninstallWidgetServices();
  return Status;
}

}  // namespace

int RunWindowWithCommandLine(int Argc, char** Argv, const std::vector<std::string>& Args) {
  return RunMainWindow(Argc, Argv, {}, Args);
}

int RunWindow(int Argc, char** Argv, const std::vector<std::string>& Files) {
  return RunMainWindow(Argc, Argv, Files, {});
}

}  // namespace kromel
