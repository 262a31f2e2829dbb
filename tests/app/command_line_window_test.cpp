// The window runs the command line: options and actions without "/QUIT"
// grade the photograph in the window, through the same actions as a
// headless run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/window_start.h"
#include "engine/kromel_preset.h"
#include "platform/main_thread.h"
#include "platform/prompt.h"
#include "support/temp_dir.h"
#include "test_photo.h"

namespace kromel {
namespace {

// Sets an environment variable for the scope, then puts it back.
class TEnvironment {
 public:
  // Records whether Name was set, and its old text, before changing it, so the destructor can put
  // back exactly what was there; a null Value unsets the variable instead of setting it empty.
  TEnvironment(const char* Name, const char* Value) : FName(Name) {
    if (const char* Was = std::getenv(Name)) FWas = Was, FHad = true;
    if (Value != nullptr)
      setenv(Name, Value, 1);
    else
      unsetenv(Name);
  }
  ~TEnvironment() {
    if (FHad)
      setenv(FName, FWas.c_str(), 1);
    else
      unsetenv(FName);
  }

 private:
  const char* FName;
  std::string FWas;
  // Tells an unset variable from one set to an empty string, which FWas alone cannot.
  bool FHad = false;
};

TEST(WindowCommandLine, TheWindowRunsOptionsAndActionsOnlyWithADisplayAndNoQuit) {
  const std::vector<std::string> Grade = {"kromel", "photo.png", "-ACTION:SETSATURATION:130"};
  std::vector<std::string> Quit = Grade;
  Quit.push_back("-QUIT");
  // WAYLAND_DISPLAY stays cleared for the whole test, so only DISPLAY decides whether a display is
  // present.
  TEnvironment Wayland("WAYLAND_DISPLAY", nullptr);
  {
    TEnvironment X("DISPLAY", ":0");
    EXPECT_TRUE(WindowRunsCommandLine(Grade));
    EXPECT_FALSE(WindowRunsCommandLine(Quit));
    // The quit option is expected to stop the window run in either spelling, slash and lower case
    // as well as dash and upper case.
    Quit.back() = "/quit";
    EXPECT_FALSE(WindowRunsCommandLine(Quit));
  }
  // Once the inner scope has put DISPLAY back, this removes it, so the same grading arguments are
  // not run in the window.
  TEnvironment NoX("DISPLAY", nullptr);
  EXPECT_FALSE(WindowRunsCommandLine(Grade));
}

TEST(WindowCommandLine, ASaturationActionGradesThePreview) {
  testing::EnsureQtApplication();
  testing::TTestTempDir Dir{"kromel_window_command_line"};
  const std::string Photo = Dir.File("photo.png");
  testing::WriteTestPhoto(Photo);
  DefaultHeadlessPrompt().Clear();
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  F->Session().UpdateImage(true, true);
  // Waits until no queued main-thread calls remain, so the after-pane holds the settled preview
  // before it is taken as the baseline.
  testing::WaitUntil([] { return DrainMainThreadCalls() == 0; });
  const TImage32& Shown = F->Preview().AfterPane();
  const std::vector<uint32_t> Plain(reinterpret_cast<const uint32_t*>(Shown.Pixels),
                                    reinterpret_cast<const uint32_t*>(Shown.Pixels) + Shown.Size);
  const float Before = F->Session().Preset().ModelSaturation->Saturation->Value;
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  EXPECT_EQ(F->RunCommandLine({"kromel", "-ACTION:SETSATURATION:130"}), 0);
  EXPECT_NE(F->Session().Preset().ModelSaturation->Saturation->Value, Before);
  // The command-line action is recorded as exactly one undo step, as an edit from the window is.
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps + 1);
  EXPECT_TRUE(testing::WaitUntil([&] {
    const TImage32& Now = F->Preview().AfterPane();
    if (Now.Size != int64_t(Plain.size())) return false;
    int64_t Changed = 0;
    for (int64_t I = 0; I < Now.Size; ++I) Changed += Now.Pixels[I].Value != Plain[size_t(I)];
    // More than a tenth of the pixels must differ, for example over 100 of 1000, so a few rounding
    // changes do not pass as grading.
    return Changed > Now.Size / 10;
  }));
  testing::SaveScreenshot(*F, "window_command_line", "saturation_130");
  // A failing action fails the run, as it does headless.
  EXPECT_EQ(F->RunCommandLine({"kromel", "-ACTION:LOADEXTLUT:" + Dir.File("missing.cube")}), 1);
  DefaultHeadlessPrompt().Clear();
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
