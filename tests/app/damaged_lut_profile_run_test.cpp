// Runs the built program on LUT files, camera profiles and ICC profiles
// that do not read whole, in every role each can take: the run ends with
// status 1, says once which file and why, and exports nothing. The whole
// files, and files written by other programs, still load.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "app/special_paths.h"
#include "platform/settings_store.h"
#include "support/test_support.h"

namespace kromel {
namespace {

namespace fs = std::filesystem;
using testing::ProgramAvailable;
using testing::ReadText;
using testing::RunProgram;
using testing::TTestTempDir;

const std::string Nul(1, '\0');

std::string Corpus(const std::string& Name) { return ReadText(std::string(KROMEL_FUZZ_CORPUS) + "/" + Name); }

std::string InsertedAt(const std::string& Text, size_t At, const std::string& What) {
  return Text.substr(0, At) + What + Text.substr(At);
}

size_t MessagesIn(const std::string& Out) {
  size_t N = 0;
  for (size_t At = Out.find("[message] "); At != std::string::npos; At = Out.find("[message] ", At + 1)) ++N;
  return N;
}

// The role a file is given in, and the export that follows it.
enum class TRole { Own, ExternalLut, Assign, IccBase, DcpBase };

struct TShape {
  const char* Name;
  std::string File;  // its name, with the extension its reader goes by
  std::string Bytes;
  std::vector<TRole> Roles;
  std::string Reason;  // in what the run says, besides the file's name
};

class DamagedLutProfileRun : public ::testing::Test {
 protected:
  TTestTempDir Dir{"kromel_damaged_lut"};
  testing::TScopedEnv Config{"XDG_CONFIG_HOME", Dir.File("config")};
  std::string Photo = Dir.File("photo.png");
  std::string Log = Dir.File("log.txt");

  void SetUp() override { fs::copy_file(std::string(KROMEL_FUZZ_CORPUS) + "/image_file/rgb8.png", Photo); }

  struct TJob {
    std::string What;
    std::vector<std::string> Args;
    std::string DcpBase;  // the stored DCP base profile of the run
    std::string File, Log, Out, Reason;
    bool Refused = true;
    size_t Messages = 1;
    int Status = -1;
  };
  std::vector<TJob> Jobs;

  // A run of the program with File in Role before a LUT export to Out.
  void Add(const std::string& What, const std::string& File, TRole Role, const std::string& Out,
           const std::string& Reason, bool Refused) {
    TJob J;
    J.What = What + " in role " + std::to_string(int(Role));
    J.Args = {KROMEL_PROGRAM, Photo};
    switch (Role) {
      case TRole::Own: J.Args.push_back(File); break;
      case TRole::ExternalLut: J.Args.push_back("-ACTION:LOADEXTLUT:" + File); break;
      case TRole::Assign: J.Args.push_back("-ACTION:ASSIGNPROFILE:" + File); break;
      case TRole::IccBase: J.Args.push_back("-ACTION:SETBASEPROFILE:" + File); break;
      case TRole::DcpBase: J.DcpBase = File; break;
    }
    J.Args.insert(J.Args.end(), {"/LUTSIZE:17", "-ACTION:EXPORTLUT:" + Out, "-QUIT"});
    J.File = File;
    J.Log = Dir.File("log" + std::to_string(Jobs.size()) + ".txt");
    J.Out = Out;
    J.Reason = Reason;
    J.Refused = Refused;
    J.Messages = Refused && Role != TRole::IccBase ? 1 : 0;
    Jobs.push_back(std::move(J));
  }

  static std::string OutName(TRole Role) {
    return Role == TRole::IccBase ? "out.icc" : Role == TRole::DcpBase ? "out.dcp" : "out.cube";
  }

  // Every shape in every role.
  void AddRefused(const std::vector<TShape>& Shapes) {
    for (const TShape& S : Shapes) {
      const std::string File = Dir.File(S.File);
      testing::WriteText(File, S.Bytes);
      for (const TRole Role : S.Roles) {
        const std::string Out = Dir.File("out" + std::to_string(Jobs.size()));
        fs::create_directories(Out);
        Add(S.Name, File, Role, Out + "/" + OutName(Role), S.Reason, true);
      }
    }
  }
  void AddLoaded(const std::string& File, const std::vector<TRole>& Roles) {
    for (const TRole Role : Roles)
      Add(File, File, Role, Dir.File("whole" + std::to_string(Jobs.size()) + "_" + OutName(Role)), "", false);
  }

  // Runs the jobs, a few at a time (those of one stored DCP base together),
  // and checks each: a refused file ends the run with status 1, one message
  // (for a base refused on the command line, one line) naming the file and
  // the reason, and nothing written; a whole one loads silently and is
  // exported.
  void RunJobs() {
    for (size_t First = 0; First < Jobs.size();) {
      size_t End = First;
      while (End < Jobs.size() && End - First < 4 && Jobs[End].DcpBase == Jobs[First].DcpBase) ++End;
      TSettingsFile F(Dir.File("config") + "/kromel/settings.xml");
      F.SetValue("Software\\Kromel\\", "DCPBaseProfile", TRegDataType::String, Jobs[First].DcpBase);
      EXPECT_TRUE(F.Save());
      std::vector<std::future<int>> Runs;
      for (size_t I = First; I < End; ++I)
        Runs.push_back(std::async(std::launch::async, [&J = Jobs[I]] { return RunProgram(J.Args, J.Log); }));
      for (size_t I = First; I < End; ++I) Jobs[I].Status = Runs[I - First].get();
      First = End;
    }
    for (const TJob& J : Jobs) {
      SCOPED_TRACE(J.What);
      const std::string Said = ReadText(J.Log);
      EXPECT_EQ(J.Status, J.Refused ? 1 : 0) << Said;
      EXPECT_EQ(MessagesIn(Said), J.Messages) << Said;
      if (J.Refused) {
        EXPECT_NE(Said.find(J.File), std::string::npos) << Said;
        EXPECT_NE(Said.find(J.Reason), std::string::npos) << Said;
        EXPECT_TRUE(fs::is_empty(fs::path(J.Out).parent_path())) << Said;
      } else {
        EXPECT_TRUE(fs::is_regular_file(J.Out)) << Said;
      }
    }
    Jobs.clear();
  }
};

// CUBE and 3DL files with a NUL byte or a second size line, opened, as the
// external LUT and as the preset a CUBE carries; their whole twins and the
// CUBE and 3DL files OpenColorIO bakes load.
TEST_F(DamagedLutProfileRun, LutTextsThatDoNotReadWholeEndTheRun) {
  std::string Cube = "LUT_3D_SIZE 2\n";
  for (int I = 0; I < 8; ++I)
    Cube += std::to_string(I & 1) + " " + std::to_string((I >> 1) & 1) + " " + std::to_string(I >> 2) + "\n";
  const std::string ThreeDL = "0 4095\n0 0 0\n0 0 4013\n0 4095 0\n0 4095 4095\n4095 0 0\n4095 0 4095\n4095 4095 0\n"
                              "4095 4095 4095\n";
  // A CUBE carrying the preset it was exported with.
  ASSERT_EQ(RunProgram({KROMEL_PROGRAM, Photo, "/LUTSIZE:17", "-ACTION:EXPORTLUT:" + Dir.File("carrier.cube"), "-QUIT"},
                       Log),
            0)
      << ReadText(Log);
  const std::string WithPreset = ReadText(Dir.File("carrier.cube"));
  ASSERT_NE(WithPreset.find("#64BLOB"), std::string::npos);
  const size_t Node = WithPreset.find("\n0.") + 3;
  const std::vector<TRole> Both = {TRole::Own, TRole::ExternalLut};
  AddRefused({
      {"CUBE with a NUL near its end", "nul.cube", InsertedAt(Cube, Cube.size() - 3, Nul), Both,
       "(a NUL byte in line 9)"},
      {"CUBE with two size lines", "sizes.cube", Cube + "LUT_3D_SIZE 2\n" + Cube.substr(14), Both,
       "(a second LUT_3D_SIZE line)"},
      {"3DL with a NUL inside 4013", "nul.3dl", InsertedAt(ThreeDL, 19, Nul), Both, "(a NUL byte in line 3)"},
      {"CUBE carrying a preset, a NUL in a node", "preset.cube", InsertedAt(WithPreset, Node, Nul), Both,
       "(a NUL byte in line"},
  });
  testing::WriteText(Dir.File("whole.cube"), Cube);
  testing::WriteText(Dir.File("whole.3dl"), ThreeDL);
  testing::WriteText(Dir.File("whole_preset.cube"), WithPreset);
  AddLoaded(Dir.File("whole.cube"), Both);
  AddLoaded(Dir.File("whole.3dl"), Both);
  AddLoaded(Dir.File("whole_preset.cube"), {TRole::Own});
  if (ProgramAvailable("ociobakelut"))
    for (const auto& [Format, Name] : {std::pair{"iridas_cube", "ocio.cube"}, std::pair{"resolve_cube", "resolve.cube"},
                                       std::pair{"flame", "flame.3dl"}, std::pair{"lustre", "lustre.3dl"}}) {
      ASSERT_EQ(RunProgram({"ociobakelut", "--lut", Dir.File("whole.cube"), "--format", Format, Dir.File(Name)},
                           Dir.File("ocio.txt")),
                0)
          << ReadText(Dir.File("ocio.txt"));
      AddLoaded(Dir.File(Name), {TRole::ExternalLut});
    }
  RunJobs();
}

// Camera profiles cut inside their look table, with a NUL inserted in a
// table or in the tag directory: refused opened, as the external LUT and
// as the base of a DCP export, with the reason. The whole one loads.
TEST_F(DamagedLutProfileRun, CameraProfilesThatDoNotReadWholeEndTheRun) {
  const std::string Full = Corpus("dcp_profile/full.dcp");
  ASSERT_EQ(Full.size(), 810u);  // its look table's data at 658..801
  const std::vector<TRole> All = {TRole::Own, TRole::ExternalLut, TRole::DcpBase};
  AddRefused({
      {"cut in its look table", "cut.dcp", Full.substr(0, 730), All,
       "Can not load camera profile " + Dir.File("cut.dcp") + ": the data of tag 50982 lie outside the file"},
      {"a NUL in its look table", "nul.dcp", InsertedAt(Full, 730, Nul), All,
       "Can not load camera profile " + Dir.File("nul.dcp") + ": the values of tag 50982"},
      {"a NUL in its tag directory", "ifd.dcp", InsertedAt(Full, 40, Nul), {TRole::ExternalLut},
       "Can not load camera profile " + Dir.File("ifd.dcp") + ": the data of tag 50722 lie outside the file"},
  });
  testing::WriteText(Dir.File("whole.dcp"), Full);
  AddLoaded(Dir.File("whole.dcp"), {TRole::Own, TRole::ExternalLut});
  RunJobs();
}

// ICC profiles with a NUL inserted, a block doubled in place, the first
// tag running past the end, a bit flipped in a tag's type: refused opened,
// as the external LUT, assigned and as the base of an ICC export, each
// with the reason. A base that is no file is said with the reason; neither
// writes a profile of another kind. The whole one and profiles of Argyll
// and OpenColorIO load.
TEST_F(DamagedLutProfileRun, IccProfilesThatDoNotReadWholeEndTheRunInEveryRole) {
  const std::string Srgb = Corpus("icc_lut/input_srgb.icc");
  ASSERT_EQ(Srgb.size(), 588u);
  std::string PastEnd = Srgb, Flipped = Srgb;
  PastEnd[132 + 8 + 2] = '\x10';             // the first tag's length
  Flipped[Srgb.find("XYZ ", 300) + 3] ^= 1;  // a tag's type signature
  const std::vector<TRole> All = {TRole::Own, TRole::ExternalLut, TRole::Assign, TRole::IccBase};
  AddRefused({
      {"a NUL inserted", "nul.icc", InsertedAt(Srgb, 294, Nul), All, "the file is longer than its header says"},
      {"a block doubled in place", "doubled.icc", InsertedAt(Srgb, 294, Srgb.substr(230, 64)), All,
       "the file is longer than its header says"},
      {"the first tag past the end", "past.icc", PastEnd, All, "its tag table is damaged"},
      {"a type signature flipped", "flipped.icc", Flipped, All, "one of its tags is damaged"},
  });
  const fs::path Special = Dir.File("special");
  fs::create_directories(Special);
  for (const char* Kind : {"missing", "pipe", "folder", "loop"}) {
    const fs::path File = std::string(Kind) == "missing" ? Special / "none.icc"
                                                         : testing::MakeSpecialPath(Special, Kind, ".icc", {});
    const std::string Out = Dir.File("out" + std::to_string(Jobs.size()));
    fs::create_directories(Out);
    Add(Kind, File.string(), TRole::IccBase, Out + "/out.icc",
        "LUT export skipped because the base profile given on the command line was refused: " + File.string(), true);
  }
  testing::WriteText(Dir.File("whole.icc"), Srgb);
  AddLoaded(Dir.File("whole.icc"), {TRole::Own, TRole::ExternalLut, TRole::Assign});
  const std::string Argyll = "/usr/share/color/argyll/ref/ClayRGB1998.icm";
  if (fs::exists(Argyll)) AddLoaded(Argyll, {TRole::Assign});
  testing::WriteText(Dir.File("look.cube"), "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n0.9 0.9 0.9\n");
  if (ProgramAvailable("ociobakelut")) {
    ASSERT_EQ(RunProgram({"ociobakelut", "--lut", Dir.File("look.cube"), "--format", "icc", "--description", "peer",
                          Dir.File("ocio.icc")},
                         Dir.File("ocio.txt")),
              0);
    AddLoaded(Dir.File("ocio.icc"), {TRole::Assign});
  }
  RunJobs();
}

}  // namespace
}  // namespace kromel
