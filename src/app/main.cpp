#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/window_start.h"
#include "session/headless_session.h"

int main(int argc, char** argv) {
  kromel::RunStartupSteps(argc, argv);
  const std::vector<std::string> Args(argv, argv + argc);
  int Status = 0;
  if (kromel::WantsWindow(Args) && !kromel::WindowCanOpen()) {
    // Qt would abort without a display.
    std::fprintf(stderr, "%s\n", kromel::NoDisplayText().c_str());
    Status = 1;
  } else if (kromel::WantsWindow(Args)) {
    // The window, with the files named on the command line loaded.
    Status = kromel::RunWindow(argc, argv, kromel::WindowFiles(Args));
  } else if (kromel::WindowRunsCommandLine(Args)) {
    // Options and actions without "/QUIT": the window runs them.
    Status = kromel::RunWindowWithCommandLine(argc, argv, Args);
  } else {
    kromel::THeadlessSession Session;
    Status = Session.Run(Args);
  }
  kromel::RunShutdownSteps();
  return Status;
}
