// Runs the built program on every file of the fuzz corpora as a user would:
// each given as the image, the preset, the file it is, the reference image
// and the external LUT. Every run ends quickly without a signal, writes
// nothing into its folder but the LogC copy of an image, and a failed run
// says why.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/special_paths.h"
#include "support/hang_guard.h"
#include "support/test_support.h"

extern char** environ;

namespace kromel {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::TTestTempDir;

// The extensions a corpus's files take as image, preset and external LUT,
// the one they are opened by as what they are (none: null), and how many
// files one run takes. Files that may decode as pictures get a run each,
// so each is the image of its run.
struct TRoles {
  const char* Image;
  const char* Preset;
  const char* Lut;
  const char* Own;
  size_t PerRun;
};

const TRoles OtherCorpora = {".png", ".luc", ".cube", nullptr, 16};
const std::map<std::string, TRoles> Roles = {
    {"image_file", {".tif", ".luc", ".cube", nullptr, 1}},
    {"raw_file", {".dng", ".lux", ".cube", nullptr, 1}},
    {"lut_image", {".png", ".luc", ".cube", nullptr, 1}},
    {"lut_cube", {".png", ".cube", ".cube", nullptr, 16}},
    {"lut_3dl", {".tif", ".3dl", ".3dl", nullptr, 16}},
    {"lut1d", {".png", ".cube", ".cube", nullptr, 16}},
    {"cube1d", {".png", ".cube", ".cube", nullptr, 16}},
    {"icc_lut", {".jpg", ".luc", ".icc", nullptr, 16}},
    {"text_preset", {".png", ".lux", ".cube", nullptr, 16}},
    {"acv_curves", {".png", ".luc", ".cube", ".acv", 16}},
    {"lrtemplate_curves", {".png", ".lux", ".3dl", ".lrtemplate", 16}},
    {"json_curves", {".png", ".lux", ".cube", ".json", 16}},
    {"copreset_curves", {".png", ".lux", ".cube", ".copreset", 16}},
    {"rtc_curve", {".png", ".lux", ".cube", ".rtc", 16}},
    {"aco_swatches", {".png", ".luc", ".cube", ".aco", 16}},
    {"channel_mixer_preset", {".png", ".luc", ".cube", ".cha", 16}},
    {"colour_chart", {".png", ".lux", ".3dl", ".cie", 16}},
    {"dcp_profile", {".tif", ".luc", ".dcp", nullptr, 16}},
    {"dng_xml", {".png", ".lux", ".xml", nullptr, 16}},
    {"parameters_xml", {".png", ".lux", ".cube", nullptr, 16}},
};
// A run of N files is stopped after the start-up's limit and N times each
// file's: limits that only a run that hangs reaches (a sanitized run on a
// loaded machine takes tens of seconds where a quiet one takes one).
const auto TimeLimitToStart = testing::StallLimit();
const auto TimeLimitPerFile = std::chrono::seconds(30) * testing::SanitizerSlowdown();
constexpr size_t RunsAtOnce = 2;

std::vector<fs::path> FilesOf(const fs::path& Dir) {
  std::vector<fs::path> All;
  for (const auto& E : fs::directory_iterator(Dir))
    if (E.is_regular_file()) All.push_back(E.path());
  std::sort(All.begin(), All.end());
  return All;
}

// Names, sizes and times of everything below Dir.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> Listing(const fs::path& Dir) {
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> L;
  for (const auto& E : fs::recursive_directory_iterator(Dir))
    L[E.path().string()] = {E.is_regular_file() ? E.file_size() : 0, E.last_write_time()};
  return L;
}

struct TRun {
  std::string What;
  fs::path Folder;
  std::vector<std::string> Args;
  // Files the run may add to its folder: the LogC copies of its images.
  std::vector<std::string> MayWrite;
  std::chrono::steady_clock::duration Limit{};
  std::string Out;  // standard output and error
  pid_t Pid = 0;
  std::chrono::steady_clock::time_point Start;
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> Before;
  int Status = -1;  // the exit status, -1 when it did not exit
};

// A damaged file and the whole file it was, each given after the
// photograph and followed by a LUT export.
struct TDamagedFile {
  const char* Name;
  const char* File;
  std::string Text;
  std::string Twin;    // the whole file it was
  std::string Reason;  // in the message besides the file's name
};

class HostileFilesRun : public ::testing::Test {
protected:
  TTestTempDir Dir{"kromel_hostile"};
  std::vector<std::string> Env;

  void SetUp() override {
    for (char** E = environ; *E != nullptr; ++E)
      if (std::string(*E).rfind("XDG_CONFIG_HOME=", 0) != 0 && std::string(*E).rfind("HOME=", 0) != 0)
        Env.push_back(*E);
    Env.push_back("HOME=" + Dir.File("home"));
    fs::create_directories(Dir.File("home"));
  }

  void Start(TRun& R) {
    R.Before = Listing(R.Folder);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addchdir_np(&Actions, R.Folder.c_str());
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 1, R.Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&Actions, 1, 2);
    std::vector<char*> Argv{const_cast<char*>(KROMEL_PROGRAM)};
    for (auto& A : R.Args) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    std::vector<char*> Envp;
    for (auto& E : Env) Envp.push_back(E.data());
    Envp.push_back(nullptr);
    R.Start = std::chrono::steady_clock::now();
    ASSERT_EQ(posix_spawn(&R.Pid, KROMEL_PROGRAM, &Actions, nullptr, Argv.data(), Envp.data()), 0);
    posix_spawn_file_actions_destroy(&Actions);
  }

  // A run in a folder Stem + N of its own, holding the photograph and File
  // written as Text: "photo.png File /LUTSIZE:17 -ACTION:EXPORTLUT:out.cube
  // -QUIT", within the limit of one file.
  TRun ExportRun(const std::string& What, const std::string& Stem, size_t N, const std::string& File,
                 const std::string& Text) {
    TRun Run;
    Run.What = What;
    Run.Folder = Dir.File(Stem + std::to_string(N));
    fs::create_directories(Run.Folder);
    fs::copy_file(fs::path(KROMEL_FUZZ_CORPUS) / "image_file" / "rgb8.png", Run.Folder / "photo.png");
    testing::WriteText((Run.Folder / File).string(), Text);
    Run.Args = {"photo.png", File, "/LUTSIZE:17", "-ACTION:EXPORTLUT:out.cube", "-QUIT"};
    Run.Limit = TimeLimitToStart + TimeLimitPerFile;
    Run.Out = Dir.File(Stem + "_out" + std::to_string(N) + ".txt");
    return Run;
  }

  // A few runs at a time, each in a folder of its own.
  void RunAll(std::vector<TRun>& Runs) {
    for (size_t First = 0; First < Runs.size(); First += RunsAtOnce) {
      const size_t End = std::min(Runs.size(), First + RunsAtOnce);
      for (size_t I = First; I < End; ++I) Start(Runs[I]);
      for (size_t I = First; I < End; ++I) Finish(Runs[I]);
    }
  }

  // Each damaged file ends its run with status 1 and one message naming the
  // file and the reason, nothing exported; its whole twin exports silently.
  // Gives each damaged run's output, for the caller's own checks.
  std::vector<std::string> ExpectRefusedWhereTwinsExport(const std::vector<TDamagedFile>& Cases,
                                                         const std::string& Stem);

  // Waits for R (killing it past the limit) and checks how it ended.
  void Finish(TRun& R) {
    if (R.Pid <= 0) return;  // not started: Start failed the test
    int Status = 0;
    bool Hung = false;
    while (waitpid(R.Pid, &Status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() - R.Start > R.Limit) {
        kill(R.Pid, SIGKILL);
        waitpid(R.Pid, &Status, 0);
        Hung = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string Text = ReadText(R.Out);
    ASSERT_FALSE(Hung) << R.What << ": still running after "
                       << std::chrono::duration_cast<std::chrono::seconds>(R.Limit).count() << " s";
    ASSERT_TRUE(WIFEXITED(Status)) << R.What << ": killed by signal " << WTERMSIG(Status) << "\n"
                                   << Text;
    const int Code = WEXITSTATUS(Status);
    R.Status = Code;
    EXPECT_TRUE(Code == 0 || Code == 1) << R.What << ": status " << Code << "\n" << Text;
    EXPECT_TRUE(Code == 0 || !Text.empty()) << R.What << ": failed without a message";
    // Sanitized builds report a fault and exit with a status instead of a signal.
    for (const char* Fault : {"Sanitizer", "runtime error:"})
      EXPECT_EQ(Text.find(Fault), std::string::npos) << R.What << "\n" << Text;
    auto After = Listing(R.Folder);
    for (const std::string& Name : R.MayWrite) After.erase((R.Folder / Name).string());
    EXPECT_EQ(After, R.Before) << R.What << ": files written\n" << Text;
    // The run keeps its settings there (the other run may be writing its
    // temporary copy) and writes nothing else.
    const fs::path Settings = fs::path(Dir.File("home")) / ".config" / "kromel" / "settings.xml";
    for (const auto& [Name, SizeTime] : Listing(Dir.File("home"))) {
      const fs::path P(Name);
      const bool SettingsFile =
          P == Settings || (P.parent_path() == Settings.parent_path() &&
                            P.filename().string().rfind(".~settings.xml.", 0) == 0);
      EXPECT_TRUE(fs::is_directory(Name) || SettingsFile) << R.What << ": wrote " << Name;
    }
  }
};

// Every file of every corpus, each under every name it is given by: as the
// image (until one loads), the preset, the file it is, the reference image
// and the external LUT.
TEST_F(HostileFilesRun, EveryFileInEveryRoleEndsQuicklyWithMessageAndNoFile) {
  const fs::path Photo = fs::path(KROMEL_FUZZ_CORPUS) / "image_file" / "rgb8.png";
  ASSERT_TRUE(fs::exists(Photo));
  std::vector<TRun> Runs;
  size_t Files = 0, Corpora = 0;
  std::vector<fs::path> Folders;
  for (const auto& E : fs::directory_iterator(KROMEL_FUZZ_CORPUS))
    if (E.is_directory()) Folders.push_back(E.path());
  std::sort(Folders.begin(), Folders.end());
  for (const fs::path& Corpus : Folders) {
    ++Corpora;
    const std::string Name = Corpus.filename().string();
    const auto It = Roles.find(Name);
    const TRoles& R = It == Roles.end() ? OtherCorpora : It->second;
    const std::vector<fs::path> All = FilesOf(Corpus);
    for (size_t First = 0; First < All.size(); First += R.PerRun) {
      TRun Run;
      Run.Folder = Dir.File("run" + std::to_string(Runs.size()));
      fs::create_directories(Run.Folder);
      fs::copy_file(Photo, Run.Folder / "photo.png");
      std::vector<std::string> Images, Presets, Own, Luts;
      for (size_t I = First; I < std::min(All.size(), First + R.PerRun); ++I, ++Files) {
        const fs::path& F = All[I];
        const std::string Stem = "hostile" + std::to_string(I - First);
        const std::string ImageExt =
            Name == "image_file" && F.has_extension() ? F.extension().string() : R.Image;
        Images.push_back(Stem + ImageExt);
        Presets.push_back(Stem + R.Preset);
        if (R.Own != nullptr) Own.push_back(Stem + R.Own);
        Luts.push_back(Stem + "_lut" + R.Lut);
        const std::string OwnName = Stem + (R.Own != nullptr ? R.Own : R.Preset);
        for (const std::string& Copy : {Images.back(), Presets.back(), Luts.back(), OwnName})
          fs::copy_file(F, Run.Folder / Copy, fs::copy_options::overwrite_existing);
        Run.MayWrite.push_back(Stem + "_LogC.tif");
        Run.What += (Run.What.empty() ? Name + "/" : ", ") + F.filename().string();
      }
      // The photograph becomes the image when none of the files did; the
      // files then come again as reference images.
      Run.Args = Images;
      Run.Args.insert(Run.Args.end(), Presets.begin(), Presets.end());
      Run.Args.insert(Run.Args.end(), Own.begin(), Own.end());
      Run.Args.push_back("photo.png");
      Run.Args.insert(Run.Args.end(), Images.begin(), Images.end());
      for (const std::string& Lut : Luts) Run.Args.push_back("-ACTION:LOADEXTLUT:" + Lut);
      Run.Args.push_back("-QUIT");
      Run.Limit = TimeLimitToStart + TimeLimitPerFile * Images.size();
      Run.Out = Dir.File("out" + std::to_string(Runs.size()) + ".txt");
      Runs.push_back(std::move(Run));
    }
  }
  RunAll(Runs);
  EXPECT_GE(Corpora, 30u);
  EXPECT_GE(Files, 500u);
}

// Paths no reader may take, given on the command line after the photograph
// as every kind of file the program reads (and as the external LUT): a loop
// of links, a file in a folder that may not be searched, a named pipe
// without a writer, a folder and a link to /dev/zero. Each run ends in the
// time limit with status 1 and one line naming the file and the reason;
// nothing is written.
TEST_F(HostileFilesRun, PathsNoReaderTakesEndTheRunWithTheReason) {
  const fs::path Photo = fs::path(KROMEL_FUZZ_CORPUS) / "image_file" / "rgb8.png";
  const fs::path Special = Dir.File("special");
  fs::create_directories(Special / "locked");
  const bool Root = geteuid() == 0;
  std::vector<TRun> Runs;
  std::vector<std::string> Reasons;
  for (const auto& K : testing::SpecialPathKinds) {
    if (Root && std::string(K.Kind) == "locked") {
      std::cout << "[ SKIPPED  ] the folder that may not be searched: root searches any folder\n";
      continue;
    }
    for (const char* Ext : testing::SpecialPathExtensions) {
      const std::string Kind = K.Kind;
      const fs::path File = testing::MakeSpecialPath(Special, Kind, Ext, [&](const fs::path& F) { fs::copy_file(Photo, F); });
      ASSERT_FALSE(File.empty());
      // As what it is, and as the external LUT where it is one.
      for (const bool AsLut : {false, true}) {
        const std::string E = Ext;
        if (AsLut && E != ".cube" && E != ".3dl" && E != ".icc") continue;
        TRun Run;
        Run.What = Kind + Ext + (AsLut ? " as the external LUT" : "");
        Run.Folder = Dir.File("special_run" + std::to_string(Runs.size()));
        fs::create_directories(Run.Folder);
        fs::copy_file(Photo, Run.Folder / "photo.png");
        Run.Args = {"photo.png", AsLut ? "-ACTION:LOADEXTLUT:" + File.string() : File.string(), "-QUIT"};
        Run.Limit = TimeLimitToStart + TimeLimitPerFile;
        Run.Out = Dir.File("special_out" + std::to_string(Runs.size()) + ".txt");
        Runs.push_back(std::move(Run));
        Reasons.push_back(K.Reason);
      }
    }
  }
  fs::permissions(Special / "locked", fs::perms::none);
  RunAll(Runs);
  fs::permissions(Special / "locked", fs::perms::owner_all);
  for (size_t I = 0; I < Runs.size(); ++I) {
    SCOPED_TRACE(Runs[I].What);
    const std::string Out = ReadText(Runs[I].Out);
    EXPECT_EQ(Runs[I].Status, 1) << Out;
    // One line, with the file's name and the reason.
    size_t Lines = 0;
    for (char C : Out) Lines += C == '\n';
    EXPECT_EQ(Lines, 1u) << Out;
    EXPECT_NE(Out.find(Reasons[I]), std::string::npos) << Out;
    EXPECT_NE(Out.find(Special.string()), std::string::npos) << Out;
  }
  EXPECT_TRUE(fs::is_fifo(Special / "pipe.lub"));
}

size_t MessagesIn(const std::string& Out);

// A home where no settings folder can be made, a file there (as root, who
// may write into any folder) or a read-only folder: the run still works,
// and says once, with the real reason, that the settings are not kept.
TEST_F(HostileFilesRun, AHomeThatTakesNoSettingsIsSaidOnceWithTheReason) {
  const bool Root = geteuid() == 0;
  const std::string Home = Dir.File("no_home");
  if (Root) {
    testing::WriteText(Home, "a file, not a folder");
  } else {
    fs::create_directories(Home);
    fs::permissions(Home, fs::perms::owner_read | fs::perms::owner_exec);
  }
  const std::vector<std::string> Kept = Env;
  for (std::string& E : Env)
    if (E.rfind("HOME=", 0) == 0) E = "HOME=" + Home;
  TRun Run;
  Run.What = "a home that takes no settings";
  Run.Folder = Dir.File("no_home_run");
  fs::create_directories(Run.Folder);
  fs::copy_file(fs::path(KROMEL_FUZZ_CORPUS) / "image_file" / "rgb8.png", Run.Folder / "photo.png");
  Run.Args = {"photo.png", "/LUTSIZE:17", "-ACTION:EXPORTLUT:out.cube", "-QUIT"};
  Run.MayWrite = {"out.cube"};
  Run.Limit = TimeLimitToStart + TimeLimitPerFile;
  Run.Out = Dir.File("no_home_out.txt");
  Start(Run);
  Finish(Run);
  Env = Kept;
  if (!Root) fs::permissions(Home, fs::perms::owner_all);
  const std::string Out = ReadText(Run.Out);
  EXPECT_EQ(Run.Status, 0) << Out;
  EXPECT_TRUE(fs::is_regular_file(Run.Folder / "out.cube"));
  EXPECT_EQ(MessagesIn(Out), 1u) << Out;
  EXPECT_NE(Out.find(Root ? "Not a directory" : "Permission denied"), std::string::npos) << Out;
  EXPECT_EQ(Out.find("No such file or directory"), std::string::npos) << Out;
}

std::string Replaced(std::string Text, const std::string& From, const std::string& To) {
  const size_t At = Text.find(From);
  EXPECT_NE(At, std::string::npos) << From;
  if (At != std::string::npos) Text.replace(At, From.size(), To);
  return Text;
}

// A CUBE text without its comment lines.
std::string LutValues(const std::string& Cube) {
  std::string Values;
  for (size_t From = 0; From < Cube.size();) {
    const size_t End = std::min(Cube.find('\n', From), Cube.size());
    if (Cube[From] != '#') Values += Cube.substr(From, End - From + 1);
    From = End + 1;
  }
  return Values;
}

size_t MessagesIn(const std::string& Out) {
  size_t N = 0;
  for (size_t At = Out.find("[message] "); At != std::string::npos; At = Out.find("[message] ", At + 1)) ++N;
  return N;
}

// Each kind of hostile file a user can be handed, given on the command line
// after the photograph, and exports onto the files opened: a crash,
// undefined behaviour, a value read silently, a false success or a
// replaced input before. A file refused whole ends the run
// with status 1 and one message; one read with defaults for its bad values
// gives one message and the LUT of its mended twin; values limited to their
// control's range load silently as their limits.
std::vector<std::string> HostileFilesRun::ExpectRefusedWhereTwinsExport(const std::vector<TDamagedFile>& Cases,
                                                                        const std::string& Stem) {
  std::vector<TRun> Runs;
  for (const auto& C : Cases)
    for (const bool Whole : {false, true}) {
      TRun Run = ExportRun(std::string(C.Name) + (Whole ? " (whole twin)" : ""), Stem, Runs.size(), C.File,
                           Whole ? C.Twin : C.Text);
      if (Whole) Run.MayWrite = {"out.cube"};
      Runs.push_back(std::move(Run));
    }
  RunAll(Runs);
  std::vector<std::string> Outs;
  size_t R = 0;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TRun& Damaged = Runs[R++];
    const TRun& Twin = Runs[R++];
    Outs.push_back(ReadText(Damaged.Out));
    const std::string& Out = Outs.back();
    // Finish found nothing written: no out.cube.
    EXPECT_EQ(Damaged.Status, 1) << Out;
    EXPECT_EQ(MessagesIn(Out), 1u) << Out;
    EXPECT_NE(Out.find(C.File), std::string::npos) << Out;
    EXPECT_NE(Out.find(C.Reason), std::string::npos) << Out;
    EXPECT_EQ(Twin.Status, 0) << ReadText(Twin.Out);
    EXPECT_EQ(MessagesIn(ReadText(Twin.Out)), 0u) << ReadText(Twin.Out);
    EXPECT_TRUE(fs::is_regular_file(Twin.Folder / "out.cube"));
  }
  return Outs;
}

TEST_F(HostileFilesRun, EachKindOfHostileFileGivesOneMessageAndChangesNothing) {
  const fs::path Photo = fs::path(KROMEL_FUZZ_CORPUS) / "image_file" / "rgb8.png";
  // The stored whole preset, with a white maximum colour and its odd
  // temperature at the default, so that it loads silently and grades.
  std::string Preset = ReadText((fs::path(KROMEL_FUZZ_CORPUS) / "text_preset" / "whole.lux").string());
  ASSERT_FALSE(Preset.empty());
  Preset = Replaced(Preset, "<MaxColor>0</MaxColor>", "<MaxColor>16777215</MaxColor>");
  Preset = Replaced(Preset, "<Temperature>-20.000000</Temperature>", "<Temperature>0.500000</Temperature>");
  std::string Deep;
  for (int I = 0; I < 40000; ++I) Deep += "<a>";
  for (int I = 0; I < 40000; ++I) Deep += "</a>";
  const std::string Wheel = "<colorwheel name=\"Gain\">\n<x>0</x>\n<y>0</y>\n<brightness>0</brightness>";
  const std::string Json = "{\"RedTRC\": [0, 0.5, 1],\n \"GreenTRC\": [0, 1],\n \"BlueTRC\": [0, 0.25, 1]}\n";
  std::string Cube = "LUT_3D_SIZE 2\n";
  for (int I = 0; I < 8; ++I)
    Cube += std::to_string(I & 1) + " " + std::to_string((I >> 1) & 1) + " " + std::to_string(I >> 2) + "\n";
  const std::string Copreset = "<?xml version=\"1.0\"?>\n<SL Engine=\"1200\">\n"
                               "\t<E K=\"GradationCurve\" V=\"0,0;1,1\" />\n"
                               "\t<E K=\"GradationCurveRed\" V=\"0,0.1;0.5,0.6;1,1\" />\n</SL>\n";
  const std::string Chart =
      "NUMBER_OF_SETS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_NAME LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n"
      "1 A1 50 1 1\n2 A2 50 1 1\n3 B1 50 1 1\n4 B2 50 1 1\nEND_DATA\n";
  const std::string OwnPreset = ReadText((fs::path(KROMEL_FUZZ_CORPUS) / "lut_cube" / "own_2_preset").string());
  ASSERT_NE(OwnPreset.find("#64BLOB"), std::string::npos);
  std::string RepeatedPreset;
  while (RepeatedPreset.size() < (4u << 20)) RepeatedPreset += OwnPreset;
  const struct {
    const char* Name;
    const char* File;
    std::string Text;
    int Status;
    size_t Messages;
    std::string Twin;  // the file whose LUT it must give; empty: refused
    std::vector<std::string> Then = {};  // what the run does after loading it
  } Cases[] = {
      {"preset nested 40,000 deep", "deep.lux", Replaced(Preset, "<Tint>", Deep + "<Tint>"), 1, 1, ""},
      // Values beyond the wheel read as its default, 0, named in one message.
      {"huge colour-wheel values", "wheel.lux",
       Replaced(Preset, Wheel,
                "<colorwheel name=\"Gain\">\n<x>2147483647</x>\n<y>99999999999999999999</y>\n"
                "<brightness>-99999999999999999999</brightness>"),
       0, 1, Preset},
      {"infinite Tint", "tint.lux", Replaced(Preset, "<Tint>0.500000</Tint>", "<Tint>1e999</Tint>"), 0, 1, Preset},
      {"grid values that are not numbers", "grid.lux",
       Replaced(Replaced(Replaced(Preset, "<pointx>-1000</pointx>", "<pointx>nan</pointx>"), "<pointz>0</pointz>",
                         "<pointz>nan</pointz>"),
                "<pointpinned>0</pointpinned>", "<pointpinned>nan</pointpinned>"),
       0, 1, Preset},
      {"text named .json", "notes.json", "Notes: 1, 2, 3\n", 1, 1, ""},
      {"JSON cut after 16 bytes", "cut.json", Json.substr(0, 16), 1, 1, ""},
      {"damaged .copreset", "damaged.copreset", Replaced(Copreset, "0.5,0.6", "0.5,0.3veY"), 1, 1, ""},
      {".copreset of no curves", "none.copreset", "<SL Engine=\"1200\">\n</SL>\n", 1, 1, ""},
      {"empty .lrtemplate", "empty.lrtemplate", "", 1, 1, ""},
      {"RawTherapee point that is no number", "nan.rtc", "Spline\n0 0\n0.5 nan\n1 1\n", 1, 1, ""},
      {"RawTherapee point far out of range", "huge.rtc", "Spline\n0 0\n1e20 0.5\n1 1\n", 1, 1, ""},
      {"RawTherapee point below any integer", "low.rtc", "Spline\n0 0\n0.5 -2147483649\n1 1\n", 1, 1, ""},
      {"RawTherapee point line of a word", "word.rtc", "Spline\n0 0\ninf 0.5\n1 1\n", 1, 1, ""},
      {"chart rows longer than the chart", "long.cie", "LGOROWLENGTH 2147483647\n" + Chart, 1, 1, ""},
      {"chart sample ID twice", "twice.cie", Replaced(Chart, "\n2 A2 ", "\n1 A2 "), 1, 1, ""},
      {"chart header quote left open", "quote.cie", "INFO \"look\n" + Chart, 1, 1, ""},
      {"CUBE whose preset block is no preset", "block.cube", OwnPreset, 1, 1, ""},
      {"CUBE with a preset repeated to 4 MB", "repeated.cube", RepeatedPreset, 1, 1, ""},
      {".acv of no curves", "none.acv", std::string("\0\4\0\0", 4), 1, 1, ""},
      // Exports onto what the run opened: refused on the error line, the
      // file as it was.
      {"LUT export onto the photograph", "look.lux", Preset, 1, 0, "", {"-ACTION:EXPORTLUT:photo.png"}},
      {"image saved onto the photograph", "look.lux", Preset, 1, 0, "", {"/SAVE:photo.png"}},
      {"LUT export onto the external LUT", "look.cube", Cube, 1, 0, "", {"-ACTION:EXPORTLUT:look.cube"}},
  };
  std::vector<TRun> Runs;
  for (const auto& C : Cases) {
    TRun Run;
    Run.What = C.Name;
    Run.Folder = Dir.File("kind" + std::to_string(Runs.size()));
    fs::create_directories(Run.Folder);
    fs::copy_file(Photo, Run.Folder / "photo.png");
    testing::WriteText((Run.Folder / C.File).string(), C.Text);
    Run.Args = {"photo.png", C.File};
    Run.Args.insert(Run.Args.end(), C.Then.begin(), C.Then.end());
    if (!C.Twin.empty()) {
      Run.Args.push_back("/LUTSIZE:17");
      Run.Args.push_back("-ACTION:EXPORTLUT:out.cube");
      Run.MayWrite.push_back("out.cube");
    }
    Run.Args.push_back("-QUIT");
    Run.Limit = TimeLimitToStart + TimeLimitPerFile;
    Run.Out = Dir.File("kind_out" + std::to_string(Runs.size()) + ".txt");
    Runs.push_back(std::move(Run));
    if (C.Twin.empty()) continue;
    TRun Twin = ExportRun(std::string(C.Name) + " (mended twin)", "twin", Runs.size(), C.File, C.Twin);
    Twin.MayWrite = {"out.cube"};
    Runs.push_back(std::move(Twin));
  }
  RunAll(Runs);
  size_t R = 0;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TRun& Run = Runs[R++];
    const std::string Out = ReadText(Run.Out);
    EXPECT_EQ(Run.Status, C.Status) << Out;
    EXPECT_EQ(MessagesIn(Out), C.Messages) << Out;
    if (!C.Then.empty()) EXPECT_NE(Out.find(" refused: "), std::string::npos) << Out;
    if (C.Twin.empty()) continue;
    const TRun& Twin = Runs[R++];
    EXPECT_EQ(Twin.Status, 0) << ReadText(Twin.Out);
    EXPECT_EQ(MessagesIn(ReadText(Twin.Out)), 0u) << ReadText(Twin.Out);
    // The LUTs' values; their comments carry the preset (a grid dot read as
    // its default there holds the grid's current default, which may differ
    // from the twin's stored value where the LUT does not).
    const std::string Lut = LutValues(ReadText((Run.Folder / "out.cube").string()));
    EXPECT_GT(Lut.size(), 17u * 17 * 17 * 6);
    EXPECT_TRUE(Lut == LutValues(ReadText((Twin.Folder / "out.cube").string())));
  }
}

// Damaged curve and chart files that read silently before, each given
// after the photograph and followed by a LUT export: the run ends with
// status 1, one message naming the file and the line or the reason, and
// nothing exported. Each one's whole twin exports silently.
TEST_F(HostileFilesRun, DamagedCurveAndChartFilesEndTheRunAndExportNothing) {
  const std::string Nul(1, '\0');
  const std::string Template =
      "s = {\n\tid = \"1\",\n\tvalue = {\n\t\tsettings = {\n\t\t\tProcessVersion = \"6.7\",\n"
      "\t\t\tToneCurvePV2012 = {\n\t\t\t\t0,\n\t\t\t\t0,\n\t\t\t\t128,\n\t\t\t\t100,\n\t\t\t\t255,\n"
      "\t\t\t\t255,\n\t\t\t},\n\t\t\tToneCurvePV2012Red = {\n\t\t\t\t0,\n\t\t\t\t20,\n\t\t\t\t255,\n"
      "\t\t\t\t255,\n\t\t\t},\n\t\t},\n\t},\n\tversion = 0,\n}\n";
  const std::string CopresetCRLF = "<?xml version=\"1.0\"?>\r\n<SL Engine=\"1200\">\r\n"
                                   "\t<E K=\"GradationCurve\" V=\"0,0;0.5,0.6;1,1\" />\r\n"
                                   "\t<E K=\"GradationCurveBlue\" V=\"0,0;1,0.9\" />\r\n"
                                   "\t<E K=\"GradationCurveGreen\" V=\"0,0;1,1\" />\r\n"
                                   "\t<E K=\"GradationCurveRed\" V=\"0,0.1;1,1\" />\r\n</SL>\r\n";
  const std::string Json = "{\"RedTRC\": [0, 0.5, 1],\n \"GreenTRC\": [0, 1],\n \"BlueTRC\": [0, 0.25, 1]}\n";
  const std::string Rtc = "Spline\n0.00000 0.00000\n0.50000 0.60000\n1.00000 1.00000\n";
  std::string Named = "NUMBER_OF_SETS 24\nLGOROWLENGTH 6\nBEGIN_DATA_FORMAT\n"
                      "SampleID SAMPLE_NAME RGB_R RGB_G RGB_B LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n";
  std::string Unnamed = "NUMBER_OF_SETS 24\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n";
  for (int I = 0; I < 24; ++I) {
    const std::string Lab = std::to_string(20 + 3 * I) + " 1 2";
    Named += std::to_string(I + 1) + " " + char('A' + I / 6) + std::to_string(I % 6 + 1) + " 0.00 0.00 0.00 " + Lab + "\n";
    Unnamed += std::to_string(I + 1) + " " + Lab + "\n";
  }
  Named += "END_DATA\n";
  Unnamed += "END_DATA\n";
  const std::string Acv("\0\4\0\1\0\2\0\0\0\0\0\377\0\377", 14);
  const std::string NamedFormat = "BEGIN_DATA_FORMAT\nSampleID SAMPLE_NAME RGB_R RGB_G RGB_B LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n";
  const std::vector<TDamagedFile> Cases = {
      // Mended: values beyond the format's scale were limited to it, broken
      // shapes read as the nearest whole one; each without a word.
      {".json value of 1.9", "value.json", Replaced(Json, "0.25", "1.9"), Json, "BlueTRC holds 1.9, outside 0..1."},
      {".json with a broken key", "key.json", Replaced(Json, "\"GreenTRC\"", "\"GreenTRC"), Json,
       "Line 2 is not valid JSON."},
      {".copreset point of one coordinate", "one.copreset", Replaced(CopresetCRLF, "0.5,0.6", "0.5"), CopresetCRLF,
       "GradationCurve holds a point of one coordinate: 0.5"},
      {".copreset point at y 1.9", "high.copreset", Replaced(CopresetCRLF, "0.5,0.6", "0.5,1.9"), CopresetCRLF,
       "GradationCurve holds 1.9, outside 0..1."},
      {".lrtemplate value of 300", "high.lrtemplate", Replaced(Template, "\t100,", "\t300,"), Template,
       "Line 10 holds 300, outside 0..255."},
      {".acv point at -32768", "low.acv", Replaced(Acv, std::string("\0\377\0\377", 4), std::string("\200\0\0\377", 4)),
       Acv, "Curve 1 has a point (output,input) at -32768,255, outside 0..255."},
      {".rtc point line of three numbers", "three.rtc", Replaced(Rtc, "0.50000 0.60000", "0.50000 0.60000 0.7"), Rtc,
       "Line 3 is not a point: 0.50000 0.60000 0.7"},
      {".rtc curve kind misspelt", "kind.rtc", Replaced(Rtc, "Spline", "Spilne"), Rtc,
       "Line 1 names no curve kind this program reads: Spilne"},
      // Mended: a row of 9 of 8 fields was taken, a second format block
      // ignored, and a chart of 2147483647 sets or cut in its data said only
      // "Parsing error #3".
      {"chart row of 9 of 8 fields", "nine.cie", Replaced(Named, "3 A3 0.00 0.00 0.00 26 1 2", "3 A3 0.00 0.00 0.00 26 1 2 9"),
       Named, "line 9 has 9 of the 8 fields: 3 A3 0.00 0.00 0.00 26 1 2 9"},
      {"chart row of 9 of 8 fields named .txt", "nine.txt",
       Replaced(Named, "3 A3 0.00 0.00 0.00 26 1 2", "3 A3 0.00 0.00 0.00 26 1 2 9"), Named,
       "line 9 has 9 of the 8 fields: 3 A3 0.00 0.00 0.00 26 1 2 9"},
      {"chart with a second format block", "format.cie", Replaced(Named, NamedFormat, NamedFormat + NamedFormat), Named,
       "a second BEGIN_DATA_FORMAT in line 6"},
      {"chart of 2147483647 sets", "sets.cie", Replaced(Named, "NUMBER_OF_SETS 24", "NUMBER_OF_SETS 2147483647"), Named,
       "the data from line 7 holds 24 lines, fewer than the 2147483647 sets of NUMBER_OF_SETS"},
      {"chart cut in its data", "cut.cie", Named.substr(0, Named.find("13 C1")), Named,
       "the data from line 7 holds 12 lines, fewer than the 24 sets of NUMBER_OF_SETS"},
      {".lrtemplate with a mangled key, a comma lost and no closing brace", "look.lrtemplate",
       Replaced(Replaced(Replaced(Template, "PV2012Red", "PV2212Red"), "\t128,", "\t128"), "\t},\n\tversion = 0,\n}\n",
                "\t},\n\tversion = 0,\n=\n"),
       Template, "damaged or incomplete"},
      {".copreset with a NUL after a CRLF", "look.copreset",
       Replaced(CopresetCRLF, "\r\n\t<E K=\"GradationCurveGreen\"", "\r\n" + Nul + "\t<E K=\"GradationCurveGreen\""),
       CopresetCRLF, "damaged or incomplete"},
      {".json with a NUL", "look.json", Replaced(Json, "\n \"BlueTRC\"", "\n" + Nul + " \"BlueTRC\""), Json,
       "damaged or incomplete"},
      {".rtc point above 1", "look.rtc", Replaced(Rtc, "0.50000 0.60000", "0.25000 1.9"), Rtc,
       "Line 3 is a point outside 0..1: 0.25000 1.9"},
      {".rtc point below 0", "low.rtc", Replaced(Rtc, "0.50000 0.60000", "-0.5 0.5"), Rtc,
       "Line 3 is a point outside 0..1: -0.5 0.5"},
      {"chart row of 5 of 8 fields", "fields.cie", Replaced(Named, "3 A3 0.00 0.00 0.00 26 1 2", "3 A3 0.00 0.00 0.00"),
       Named, "line 9 has 5 of the 8 fields: 3 A3 0.00 0.00 0.00"},
      {"chart row length the names contradict", "rows.cie", Replaced(Named, "LGOROWLENGTH 6", "LGOROWLENGTH 7"), Named,
       "LGOROWLENGTH 7 does not match the patch names"},
      {"unnamed chart row length beyond it", "long.cie", "LGOROWLENGTH 2147483647\n" + Unnamed, Unnamed,
       "LGOROWLENGTH 2147483647 is longer than the 24 sets"},
  };
  ExpectRefusedWhereTwinsExport(Cases, "damaged");
}

// Mended: a .lux holding a section twice loaded the first one, a .luc of a
// newer version read as the current one, both without a word; a damaged
// .luc said only its reader's report ("Exception in ..."), a 3-byte one
// that it "is empty", another file "Error: not a Kromel preset.", none
// naming the file; a .lux grid of 2147483647 columns gave two messages, the
// first a dump of its XML. Each, given after the photograph and followed by
// a LUT export, ends the run with status 1 and one message naming the file
// and the reason, and exports nothing; its whole twin exports silently.
TEST_F(HostileFilesRun, DamagedPresetsEndTheRunWithOneMessageAndExportNothing) {
  // The stored whole preset made to load silently and grade (as above).
  std::string Lux = ReadText((fs::path(KROMEL_FUZZ_CORPUS) / "text_preset" / "whole.lux").string());
  Lux = Replaced(Lux, "<MaxColor>0</MaxColor>", "<MaxColor>16777215</MaxColor>");
  Lux = Replaced(Lux, "<Temperature>-20.000000</Temperature>", "<Temperature>0.500000</Temperature>");
  const std::string Luc = ReadText((fs::path(KROMEL_FUZZ_CORPUS) / "preset_stream" / "current.luc").string());
  ASSERT_FALSE(Lux.empty());
  ASSERT_GT(Luc.size(), 16u);
  std::string Newer = Luc;
  Newer.replace(8, 4, std::string("\377\377\377\177", 4));
  std::string Grid = Luc;
  Grid.replace(Grid.find("DGRD") + 4, 4, std::string("\377\377\377\377", 4));
  const std::vector<TDamagedFile> Cases = {
      {".lux holding Basic twice", "twice.lux",
       Replaced(Lux, "<tab section=\"Basic\">", "<tab section=\"Basic\">\n<Exposure>0.900000</Exposure>\n</tab>\n<tab section=\"Basic\">"),
       Lux, "holds the section Basic twice (again at line "},
      {".lux grid of 2147483647 columns", "grid.lux",
       Replaced(Lux, "<grid name=\"Highlights\" colcount=\"9\"", "<grid name=\"Highlights\" colcount=\"2147483647\""), Lux,
       "is damaged; nothing was loaded.\nError parsing Grid from XML: <grid name=\"Highlights\" colcount=\"2147483647\""},
      {".luc of version 2147483647", "newer.luc", Newer, Luc, "its version 2147483647 is newer than this program reads"},
      {".luc of 3 bytes", "short.luc", Luc.substr(0, 3), Luc, "its 3 bytes are too few for a preset."},
      {"text named .luc", "text.luc", "Notes on a look\n", Luc, "is not a Kromel preset."},
      {".luc with a damaged grid", "grid.luc", Grid, Luc, "it is damaged; nothing was loaded."},
      {".luc cut in its LUT", "cut.luc", Luc.substr(0, Luc.find("3DLB") + 60), Luc, "it is damaged; nothing was loaded."},
  };
  const std::vector<std::string> Outs = ExpectRefusedWhereTwinsExport(Cases, "preset");
  for (const std::string& Out : Outs) {
    // No report of the reader's own, and no dump of the text.
    EXPECT_EQ(Out.find("Exception in"), std::string::npos) << Out;
    EXPECT_EQ(Out.find("<point"), std::string::npos) << Out;
  }
}

}  // namespace
}  // namespace kromel

namespace kromel {
namespace {

// The pictures of fuzz/corpus/image_file whose strips do not hold their
// rows or whose data is damaged, each as the image, the reference image
// and the Hald LUT picture, followed by a LUT export. A TIFF, OpenEXR or
// PNG ends the run with status 1 and one message naming the file and why,
// nothing exported; a JPEG, which viewers show, loads, is said once, and
// the run goes on (status 0, the export written), as for other warnings.
TEST_F(HostileFilesRun, DamagedPicturesEndTheRunWithTheReasonOrAreSaid) {
  const fs::path Corpus = fs::path(KROMEL_FUZZ_CORPUS) / "image_file";
  const std::string Rows = "the picture's strips or tiles do not hold the 65535 rows its header declares";
  const std::string Damaged = "the picture's data is damaged";
  const struct {
    const char* File;
    std::string Reason;  // empty: loads and is said
  } Cases[] = {{"tiff_rows_beyond_strip.tif", Rows},
               {"exr_nul_in_pixels.exr", Damaged},
               {"png_nul_in_idat.png", Damaged},
               {"jpeg_nul_in_scan.jpg", ""}};
  const char* const Roles[] = {"image", "reference image", "Hald LUT picture"};
  std::vector<TRun> Runs;
  std::vector<std::string> Names, Reasons;
  for (const auto& C : Cases)
    for (const std::string Role : Roles) {
      if (C.Reason.empty() && Role == "Hald LUT picture") continue;  // no Hald LUT either way
      // Hald LUT pictures are read by the name's extension.
      const std::string Name = Role == "Hald LUT picture" ? std::string("hald_") + C.File + ".png" : C.File;
      TRun Run = ExportRun(std::string(C.File) + " as the " + Role, "damaged_picture", Runs.size(), Name,
                           ReadText((Corpus / C.File).string()));
      if (Role == "image") Run.Args.erase(Run.Args.begin());
      if (Role == "Hald LUT picture") Run.Args[1] = "-ACTION:LOADEXTLUT:" + Name;
      if (C.Reason.empty()) Run.MayWrite = {"out.cube"};
      Runs.push_back(std::move(Run));
      Names.push_back(Name);
      Reasons.push_back(C.Reason);
    }
  RunAll(Runs);
  for (size_t I = 0; I < Runs.size(); ++I) {
    SCOPED_TRACE(Runs[I].What);
    const std::string Out = ReadText(Runs[I].Out);
    EXPECT_EQ(MessagesIn(Out), 1u) << Out;
    EXPECT_NE(Out.find(Names[I]), std::string::npos) << Out;
    if (Reasons[I].empty()) {
      EXPECT_EQ(Runs[I].Status, 0) << Out;
      EXPECT_NE(Out.find("is damaged: it is loaded, but it may show wrongly."), std::string::npos) << Out;
      EXPECT_TRUE(fs::is_regular_file(Runs[I].Folder / "out.cube"));
    } else {
      // Finish found nothing written: no out.cube.
      EXPECT_EQ(Runs[I].Status, 1) << Out;
      EXPECT_NE(Out.find(Names[I] + ": " + Reasons[I]), std::string::npos) << Out;
    }
  }
}

}  // namespace
}  // namespace kromel
