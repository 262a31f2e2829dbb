// Whether the command line asks for the window, and running it.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace kromel {

class TSessionRoot;
class TSettingsFile;

// The root a main window is built over: the settings read from
// SettingsFile (the user's when null) with the view state, then the
// session, presets and files built. The root must outlive the window.
void BuildWindowRoot(TSessionRoot& Root, std::shared_ptr<TSettingsFile> SettingsFile = nullptr);

// True when the arguments name only files (an image, a preset, a LUT) or
// switches of the start-up (DEBUG): the program then opens its window with
// them. Any option or action runs the command line without a window.
bool WantsWindow(const std::vector<std::string>& Args);

// True when the window has somewhere to show: a display (DISPLAY or
// WAYLAND_DISPLAY) or a Qt platform named in QT_QPA_PLATFORM.
bool WindowCanOpen();
// What the program says, and exits with 1, when the window is asked for
// and cannot open.
std::string NoDisplayText();

// The files among the arguments (the debug switch and "-psn" left out).
std::vector<std::string> WindowFiles(const std::vector<std::string>& Args);

// Opens the main window with Files loaded and runs the event loop; the
// program's exit status.
int RunWindow(int Argc, char** Argv, const std::vector<std::string>& Files);

// Options or actions without "/QUIT" on a machine with a display: the
// window runs them (headless runs are for "/QUIT" or no display).
bool WindowRunsCommandLine(const std::vector<std::string>& Args);
// Opens the main window and runs the command line Args in it once it is
// shown; the program's exit status when the window closes.
int RunWindowWithCommandLine(int Argc, char** Argv, const std::vector<std::string>& Args);

}  // namespace kromel
