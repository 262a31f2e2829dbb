// Hostile files and exports in the window, run as the window runs a menu
// command: every failure is one box naming the user's file, a refused file
// changes nothing (the preset's bytes, the undo list, the caption), and no
// export replaces what the window has open.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>
#include <functional>
#include <string>
#include <vector>

#include "app/special_paths.h"
#include "app/main_form.h"
#include "app/main_form_commands.h"
#include "app/test_photo.h"
#include "session/session_profiles.h"
#include "foundation/error_sink.h"
#include "foundation/messages.h"
#include "platform/main_thread.h"
#include "platform/message_sink.h"
#include "session/session_reference.h"
#include "session/session_root.h"
#include "support/file_size_limit.h"
#include "support/hang_guard.h"
#include "support/test_support.h"
#include "widgets/guarded.h"

namespace kromel {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::WaitUntil;
using testing::WriteText;

std::string WithReplaced(std::string Text, const std::string& From, const std::string& To) {
  const size_t At = Text.find(From);
  EXPECT_NE(At, std::string::npos) << From;
  if (At != std::string::npos) Text.replace(At, From.size(), To);
  return Text;
}

class HostileWindow : public testing::TPhotoWindowTest {
 protected:
  HostileWindow() : TPhotoWindowTest("kromel_hostile_window") {}
  void TearDown() override { WaitUntil([] { return DrainMainThreadCalls() == 0; }); }

  // The boxes Run shows when the window runs it as a menu command, with
  // the program's message routing; Raised: the messages it raised.
  static std::vector<std::string> Command(const std::function<void()>& Run, uint64_t* Raised = nullptr) {
    WaitUntil([] { return DrainMainThreadCalls() == 0; });
    THeadlessMessageSink Recorder;
    Recorder.EchoToStderr = false;
    SetMessageSink(&Recorder);
    const TErrorMessageCallback SavedProc = ErrorMessageProc;
    InstallErrorMessageProc();
    ResetMessageState();
    SetMainThreadWakeup([] {
      QMetaObject::invokeMethod(QCoreApplication::instance(), [] { DrainMainThreadCalls(); },
                                Qt::QueuedConnection);
    });
    const uint64_t Before = MessagesShownCount();
    Guarded("Command", Run);
    WaitUntil([] { return DrainMainThreadCalls() == 0; });
    if (Raised) *Raised = MessagesShownCount() - Before;
    SetMainThreadWakeup({});
    ErrorMessageProc = SavedProc;
    SetMessageSink(nullptr);
    ResetMessageState();
    return Recorder.Messages();
  }

  struct TState {
    std::string Bytes, Step, Title;
    bool operator==(const TState&) const = default;
  };
  static TState StateOf(TKromelMainForm& F) {
    return {F.Presets().PresetBytes(), F.Presets().CurrentUndoList().GetUndoCaption(),
            F.windowTitle().toStdString()};
  }
};

// No box shows a staging name or developer text.
void ExpectUserText(const std::string& Box) {
  for (const char* Hidden : {".kromel-", ".part/", ".~", "Exception in"})
    EXPECT_EQ(Box.find(Hidden), std::string::npos) << Box;
}

// Every kind of hostile preset and curve file opened as the window opens a
// file: one box; a file refused whole changes nothing, one whose bad values
// read as defaults still loads.
TEST_F(HostileWindow, EachKindOfHostileFileGivesOneBoxAndARefusedOneChangesNothing) {
  std::string Preset = ReadText((fs::path(KROMEL_FUZZ_CORPUS) / "text_preset" / "whole.lux").string());
  ASSERT_FALSE(Preset.empty());
  // A white maximum colour and the temperature in range: it loads silently.
  Preset = WithReplaced(Preset, "<MaxColor>0</MaxColor>", "<MaxColor>16777215</MaxColor>");
  Preset = WithReplaced(Preset, "<Temperature>-20.000000</Temperature>", "<Temperature>0.500000</Temperature>");
  std::string Deep;
  for (int I = 0; I < 40000; ++I) Deep += "<a>";
  for (int I = 0; I < 40000; ++I) Deep += "</a>";
  const std::string Acv = ReadText((fs::path(KROMEL_FUZZ_CORPUS) / "acv_curves" / "four.acv").string());
  const std::string Lr =
      ReadText((fs::path(KROMEL_FUZZ_CORPUS) / "lrtemplate_curves" / "look.lrtemplate").string());
  const std::string Co = ReadText((fs::path(KROMEL_FUZZ_CORPUS) / "copreset_curves" / "look.copreset").string());
  const std::string Json = "{\"RedTRC\": [0, 0.5, 1],\n \"GreenTRC\": [0, 1],\n \"BlueTRC\": [0, 0.25, 1]}\n";
  ASSERT_GT(Acv.size(), 12u);
  const struct {
    const char* File;
    std::string Text;
    bool Refused;
  } Cases[] = {
      {"deep.lux", WithReplaced(Preset, "<Tint>", Deep + "<Tint>"), true},
      {"tint.lux", WithReplaced(Preset, "<Tint>0.500000</Tint>", "<Tint>1e999</Tint>"), false},
      {"grid.lux", WithReplaced(Preset, "<pointz>0</pointz>", "<pointz>nan</pointz>"), false},
      // JSON: garbage, cut, wrong types, no number, empty.
      {"notes.json", "Notes: 1, 2, 3\n", true},
      {"cut.json", Json.substr(0, 16), true},
      {"bad.json", "{\"curves\": [1,2,", true},
      {"string.json", WithReplaced(Json, "[0, 0.5, 1]", "\"up\""), true},
      {"word.json", WithReplaced(Json, "0.5", "\"half\""), true},
      {"nan.json", WithReplaced(Json, "0.5", "NaN"), true},
      {"huge.json", WithReplaced(Json, "0.5", "1e999"), true},
      {"empty.json", "", true},
      // Photoshop curves: cut, text, empty, no curves.
      {"cut.acv", Acv.substr(0, 7), true},
      {"text.acv", "not a curve file\n", true},
      {"empty.acv", "", true},
      {"none.acv", std::string("\0\4\0\0", 4), true},
      // Lightroom: cut, a word for a number, empty.
      {"cut.lrtemplate", Lr.substr(0, Lr.find("ToneCurvePV2012 = {") + 30), true},
      {"word.lrtemplate", WithReplaced(Lr, "63,", "sixty,"), true},
      {"empty.lrtemplate", "", true},
      // Capture One: damaged, no curves, a value that is no number, empty.
      {"damaged.copreset", WithReplaced(Co, "0.5493,0.3662", "0.5493,0.3veY"), true},
      {"none.copreset", "<SL Engine=\"1200\">\n</SL>\n", true},
      {"nan.copreset", WithReplaced(Co, "0.5493,0.3662", "0.5493,nan"), true},
      {"empty.copreset", "", true},
      // RawTherapee: cut, no number, text, empty.
      {"cut.rtc", "Spline\n0.00000 0.00000\n0.25000", true},
      {"nan.rtc", "Spline\n0 0\n0.5 nan\n1 1\n", true},
      {"text.rtc", "not a curve\n", true},
      {"empty.rtc", "", true},
  };
  auto F = Open();
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    const std::string File = Dir.File(C.File);
    WriteText(File, C.Text);
    const TState Before = StateOf(*F);
    bool Loaded = true;
    uint64_t Raised = 0;
    const std::vector<std::string> Boxes = Command([&] { Loaded = F->LoadAnyFile(File); }, &Raised);
    ASSERT_EQ(Boxes.size(), 1u) << ::testing::PrintToString(Boxes);
    EXPECT_EQ(Raised, 1u);
    EXPECT_NE(Boxes[0].find(File), std::string::npos) << Boxes[0];
    ExpectUserText(Boxes[0]);
    EXPECT_EQ(Loaded, !C.Refused);
    if (C.Refused)
      EXPECT_TRUE(StateOf(*F) == Before) << StateOf(*F).Step;
    else
      F->Presets().UndoStep();
  }
  testing::CloseWithoutPrompt(*F);
}

// Stops the test process when a case outlives Seconds: a reader waiting
// on a pipe would otherwise hold the test for good.
class TWatchdog {
 public:
  explicit TWatchdog(int Seconds) : FThread([this, Seconds] {
      std::unique_lock<std::mutex> Lock(FLock);
      if (!FDone.wait_for(Lock, std::chrono::seconds(Seconds), [this] { return FStop; })) {
        std::fprintf(stderr, "still running after %d s: %s\n", Seconds, FCase.c_str());
        std::abort();
      }
    }) {}
  ~TWatchdog() {
    {
      const std::lock_guard<std::mutex> Guard(FLock);
      FStop = true;
    }
    FDone.notify_one();
    FThread.join();
  }
  void Case(const std::string& Name) {
    const std::lock_guard<std::mutex> Guard(FLock);
    FCase = Name;
  }

 private:
  std::mutex FLock;
  std::condition_variable FDone;
  bool FStop = false;
  std::string FCase;
  std::thread FThread;
};

// Paths no reader may take, opened as the window opens a file of every
// kind: a loop of links, a file in a folder that may not be searched (not
// as root, who searches any folder), a named pipe without a writer, a
// folder and a link to /dev/zero. Each gives one box naming the file and
// the reason, at once, and changes nothing.
TEST_F(HostileWindow, PathsNoReaderTakesGiveOneBoxWithTheReason) {
  const fs::path Special = Dir.File("special");
  fs::create_directories(Special / "locked");
  const bool Root = geteuid() == 0;
  auto F = Open();
  const TWatchdog Watchdog(int(std::chrono::duration_cast<std::chrono::seconds>(testing::StallLimit()).count()));
  for (const auto& K : testing::SpecialPathKinds) {
    const std::string Kind = K.Kind;
    if (Root && Kind == "locked") {
      std::cout << "[ SKIPPED  ] the folder that may not be searched: root searches any folder\n";
      continue;
    }
    for (const char* Ext : testing::SpecialPathExtensions) {
      const fs::path File = testing::MakeSpecialPath(Special, Kind, Ext, [&](const fs::path& F) {
        WriteText(F.string(), "unseen: the folder may not be searched\n");
        fs::permissions(Special / "locked", fs::perms::none);
      });
      ASSERT_FALSE(File.empty());
      SCOPED_TRACE(File.string());
      const_cast<TWatchdog&>(Watchdog).Case(File.string());
      const TState Before = StateOf(*F);
      bool Loaded = true;
      uint64_t Raised = 0;
      const std::vector<std::string> Boxes =
          Command([&] { Loaded = F->LoadAnyFile(File.string()); }, &Raised);
      if (Kind == "locked") fs::permissions(Special / "locked", fs::perms::owner_all);
      EXPECT_FALSE(Loaded);
      ASSERT_EQ(Boxes.size(), 1u) << ::testing::PrintToString(Boxes);
      EXPECT_EQ(Raised, 1u);
      EXPECT_NE(Boxes[0].find(File.string()), std::string::npos) << Boxes[0];
      EXPECT_NE(Boxes[0].find(K.Reason), std::string::npos) << Boxes[0];
      EXPECT_TRUE(StateOf(*F) == Before) << StateOf(*F).Step;
      EXPECT_EQ(F->Session().ImageFileName, Photo);
    }
  }
  testing::CloseWithoutPrompt(*F);
}

// Export 3DLUT and Save image as onto what the window has open (the
// photograph, the external LUT, the assigned profile, the reference image)
// are refused with one box naming the input; the file stays as it was.
TEST_F(HostileWindow, ExportsOntoOpenInputsAreRefusedNamingTheInput) {
  auto F = Open();
  const std::string Lut = Dir.File("look.png");
  ASSERT_TRUE(F->ExportLut(Lut));
  ASSERT_TRUE(F->LoadExternalLut(Lut));
  const std::string Profile = Dir.File("pro.icc");
  {
    FIICCPROFILE P = WorkingProfileData(TWorkingProfile::ProPhotoRGB);
    ASSERT_NE(P.data, nullptr);
    const auto* Bytes = static_cast<const uint8_t*>(P.data);
    testing::WriteBytes(Profile, std::vector<uint8_t>(Bytes, Bytes + P.size));
    FreeICCProfileData(P);
  }
  ASSERT_TRUE(F->Commands().ConvertProfileFromFile(Profile, true));
  const std::string Reference = Dir.File("reference.png");
  testing::WriteTestPhoto(Reference, {.Cool = true});
  ASSERT_TRUE(F->Root().Reference->Load(Reference));
  WaitUntil([] { return DrainMainThreadCalls() == 0; });
  const struct {
    const char* What;
    std::string File;
    bool Image;  // Save image as, else Export 3DLUT
    std::string Says;
  } Cases[] = {
      {"LUT onto the photograph", Photo, false, "LUT export refused: " + Photo + " is the loaded image"},
      {"image onto the photograph", Photo, true, "Saving the image refused: " + Photo + " is the loaded image"},
      {"LUT onto the external LUT", Lut, false, "LUT export refused: " + Lut + " is the loaded external LUT"},
      {"image onto the external LUT", Lut, true,
       "Saving the image refused: " + Lut + " is the loaded external LUT"},
      {"LUT onto the assigned profile", Profile, false,
       "LUT export refused: " + Profile + " is the loaded assigned profile"},
      {"image onto the reference", Reference, true,
       "Saving the image refused: " + Reference + " is the loaded reference image"},
      {"LUT onto the photograph by another path", Dir.File("./photo.png"), false,
       " is the loaded image"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    const std::string Bytes = ReadText(C.File);
    const fs::file_time_type Time = fs::last_write_time(C.File);
    bool Written = true;
    const std::vector<std::string> Boxes =
        Command([&] { Written = C.Image ? F->SaveImageAs(C.File) : F->ExportLut(C.File); });
    EXPECT_FALSE(Written);
    ASSERT_EQ(Boxes.size(), 1u) << ::testing::PrintToString(Boxes);
    EXPECT_NE(Boxes[0].find(C.Says), std::string::npos) << Boxes[0];
    EXPECT_TRUE(ReadText(C.File) == Bytes);
    EXPECT_EQ(fs::last_write_time(C.File), Time);
  }
  // Another name still exports and saves.
  EXPECT_TRUE(Command([&] { EXPECT_TRUE(F->ExportLut(Dir.File("other.png"))); }).empty());
  EXPECT_TRUE(Command([&] { EXPECT_TRUE(F->SaveImageAs(Dir.File("other.tif"))); }).empty());
  testing::CloseWithoutPrompt(*F);
}

using kromel::testing::TFileSizeLimit;

// An export that fails while writing (the disk full) says so in one box
// naming the user's file and the system's reason, never the hidden
// temporary it wrote to, and leaves no file behind.
TEST_F(HostileWindow, AnExportFailingOnAFullDiskGivesOneBoxNamingTheUsersFile) {
  auto F = Open();
  for (const char* Name : {"look.cube", "look.3dl", "look.csp", "look.cms", "look.png", "look.icc", "photo.tif"}) {
    SCOPED_TRACE(Name);
    const std::string Target = Dir.File(Name);
    const bool Image = std::string(Name) == "photo.tif";
    std::vector<std::string> Boxes;
    uint64_t Raised = 0;
    {
      const TFileSizeLimit Full(2000);
      Boxes = Command([&] { EXPECT_FALSE(Image ? F->SaveImageAs(Target) : F->ExportLut(Target)); }, &Raised);
    }
    ASSERT_EQ(Boxes.size(), 1u) << ::testing::PrintToString(Boxes);
    EXPECT_EQ(Raised, 1u);
    EXPECT_NE(Boxes[0].find(Target), std::string::npos) << Boxes[0];
    // The limit stands for the full disk: the write fails as too large.
    EXPECT_NE(Boxes[0].find(": File too large"), std::string::npos) << Boxes[0];
    ExpectUserText(Boxes[0]);
    EXPECT_FALSE(fs::exists(Target));
  }
  for (const auto& E : fs::directory_iterator(Dir.Path))
    EXPECT_NE(E.path().filename().string()[0], '.') << E.path();
  testing::CloseWithoutPrompt(*F);
}

// Exports and saves into a folder that takes no file give one box naming
// the user's file and "Permission denied"; the folder stays empty.
TEST_F(HostileWindow, ExportsIntoAReadOnlyFolderGiveOneBoxWithTheReason) {
  if (geteuid() == 0) GTEST_SKIP() << "a folder without write permission: root may write into it";
  auto F = Open();
  const fs::path Folder = Dir.File("read-only");
  fs::create_directories(Folder);
  fs::permissions(Folder, fs::perms::owner_read | fs::perms::owner_exec);
  for (const char* Name : {"look.cube", "look.3dl", "look.png", "look.icc", "photo.tif", "look.lux", "look.luc"}) {
    SCOPED_TRACE(Name);
    const std::string Target = (Folder / Name).string();
    const std::string Ext = fs::path(Name).extension().string();
    uint64_t Raised = 0;
    const std::vector<std::string> Boxes = Command(
        [&] {
          EXPECT_FALSE(Ext == ".tif"                      ? F->SaveImageAs(Target)
                       : (Ext == ".lux" || Ext == ".luc") ? F->SavePresetAs(Target)
                                                          : F->ExportLut(Target));
        },
        &Raised);
    ASSERT_EQ(Boxes.size(), 1u) << ::testing::PrintToString(Boxes);
    EXPECT_EQ(Raised, 1u);
    EXPECT_NE(Boxes[0].find(Target), std::string::npos) << Boxes[0];
    EXPECT_NE(Boxes[0].find("Permission denied"), std::string::npos) << Boxes[0];
    ExpectUserText(Boxes[0]);
  }
  fs::permissions(Folder, fs::perms::owner_all);
  EXPECT_TRUE(fs::is_empty(Folder));
  testing::CloseWithoutPrompt(*F);
}

// A CUBE whose embedded preset is damaged, and a palette of colours it
// cannot read, each give one box.
TEST_F(HostileWindow, ALutWithADamagedPresetAndAPaletteOfUnreadableColoursGiveOneBoxEach) {
  auto F = Open();
  const std::string Cube = Dir.File("look.cube");
  ASSERT_TRUE(F->ExportLut(Cube));
  std::string Text = ReadText(Cube);
  const size_t Blob = Text.find("#64BLOB");
  ASSERT_NE(Blob, std::string::npos);
  Text.replace(Text.find('\n', Blob) - 12, 12, "!!!!!!!!!!!!");
  const std::string Damaged = Dir.File("damaged.cube");
  WriteText(Damaged, Text);
  // Four CMYK colours and one RGB.
  std::vector<uint8_t> Aco = {0, 1, 0, 5};
  for (int I = 0; I < 5; ++I) {
    const std::vector<uint8_t> Colour = {0, uint8_t(I == 4 ? 0 : 2), 0x80, 0, 0x40, 0, 0x20, 0, 0, 0};
    Aco.insert(Aco.end(), Colour.begin(), Colour.end());
  }
  const std::string Palette = Dir.File("cmyk.aco");
  testing::WriteBytes(Palette, Aco);
  for (const std::string& File : {Damaged, Palette}) {
    SCOPED_TRACE(File);
    uint64_t Raised = 0;
    const std::vector<std::string> Boxes = Command([&] { F->LoadAnyFile(File); }, &Raised);
    ASSERT_EQ(Boxes.size(), 1u) << ::testing::PrintToString(Boxes);
    EXPECT_EQ(Raised, 1u);
    ExpectUserText(Boxes[0]);
  }
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
