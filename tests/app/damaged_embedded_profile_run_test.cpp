// Runs the built program on pictures whose own profile is damaged: the run
// says once which picture and why, loads it as sRGB, and the saves that
// follow write pictures without the damaged profile, blaming nothing on the
// disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "fileio/embedded_profile_pictures.h"
#include "support/test_support.h"

namespace kromel {
namespace {

using testing::ProgramAvailable;
using testing::ReadText;
using testing::RunProgram;
using testing::TTestTempDir;

// Counts each "[message] " in Out, resuming the search one character past each hit; a log without
// one gives 0.
size_t MessageLinesIn(const std::string& Out) {
  size_t N = 0;
  for (size_t At = Out.find("[message] "); At != std::string::npos; At = Out.find("[message] ", At + 1)) ++N;
  return N;
}

TEST(DamagedEmbeddedProfileRun, SaidOnceLoadedAsSRGBAndSavedWithoutIt) {
  TTestTempDir Dir{"kromel_embedded_profile"};
  // Points XDG_CONFIG_HOME into the temporary directory, so the run keeps its settings there.
  testing::TScopedEnv Config{"XDG_CONFIG_HOME", Dir.File("config")};
  // Each case damages this intact profile, either by cutting it to its first half or by giving it
  // a tag count of 0x00ffffff.
  const std::vector<uint8_t> Whole = fileio_test::WholeProfileBytes();
  const struct {
    const char* Name;
    std::vector<uint8_t> Profile;
    std::string Reason;
  } Cases[] = {{"cut.png", fileio_test::FirstHalf(Whole), "the file is not as long as its header says"},
               {"cut.jpg", fileio_test::FirstHalf(Whole), "the file is not as long as its header says"},
               {"tags.png", fileio_test::WithTagCount(Whole, 0x00ffffff), "its tag table is damaged"},
               {"tags.jpg", fileio_test::WithTagCount(Whole, 0x00ffffff), "its tag table is damaged"}};
  // Checked once for all cases; without exiftool, a save is only checked to hold bytes.
  const bool Exiftool = ProgramAvailable("exiftool");
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Picture = Dir.File(C.Name), Log = Dir.File("log.txt");
    ASSERT_TRUE(fileio_test::WritePictureWithProfile(Picture, C.Profile));
    const std::string Png = Dir.File("o.png"), Jpeg = Dir.File("o.jpg");
    // Removed first, so a save left by the previous case can not pass the check below.
    std::filesystem::remove(Png);
    std::filesystem::remove(Jpeg);
    ASSERT_EQ(RunProgram({KROMEL_PROGRAM, Picture, "/Save:" + Png, "/Save:" + Jpeg, "-QUIT"}, Log), 0)
        << ReadText(Log);
    const std::string Out = ReadText(Log);
    // Exactly one message for the load and both saves, so the damage is not said again per save.
    EXPECT_EQ(MessageLinesIn(Out), 1u) << Out;
    EXPECT_NE(Out.find("The colour profile embedded in " + Picture + " can not be used: " + C.Reason),
              std::string::npos)
        << Out;
    EXPECT_NE(Out.find("The picture is loaded as sRGB."), std::string::npos) << Out;
    EXPECT_EQ(Out.find("Failed to save"), std::string::npos) << Out;
    EXPECT_EQ(Out.find("failed to write"), std::string::npos) << Out;
    for (const std::string& Saved : {Png, Jpeg}) {
      ASSERT_FALSE(testing::ReadBytes(Saved).empty()) << Saved;
      if (!Exiftool) continue;
      const std::string Tags = Dir.File("tags.txt");
      ASSERT_EQ(RunProgram({"exiftool", "-s", "-ICC_Profile:all", Saved}, Tags), 0);
      // An empty listing of ICC_Profile tags shows the save carries no embedded profile.
      EXPECT_EQ(ReadText(Tags), "") << Saved;
    }
  }
}

}  // namespace
}  // namespace kromel
