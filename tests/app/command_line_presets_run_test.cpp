// Runs the built program with presets, curve files and stored settings that
// used to give a false success or change nothing: each run now does what it
// says, or says why not and fails; no input file is ever changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/kromel_preset.h"
#include "fileio/curves_acv.h"
#include "fileio/curves_capture_one.h"
#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "foundation/files.h"
#include "lut/lut_file_cube.h"
#include "platform/settings_store.h"
#include "support/test_support.h"

namespace kromel {
namespace {

namespace fs = std::filesystem;
using testing::ProgramAvailable;
using testing::ReadBytes;
using testing::ReadText;
using testing::RunProgram;
using testing::TTestTempDir;

class CommandLinePresets : public ::testing::Test {
protected:
  TTestTempDir Dir{"kromel_presets"};
  testing::TScopedEnv Config{"XDG_CONFIG_HOME", Dir.File("config")};
  std::string Photo = Dir.File("photo.png");
  std::string Log = Dir.File("log.txt");
  // The preset as the window saves it, and its text.
  std::string Look = Dir.File("look.lux");
  std::string LookText;
  // The bytes of every file a run was given.
  std::map<std::string, std::vector<uint8_t>> Inputs;

  void SetUp() override {
    TImage64 Img;
    ASSERT_TRUE(Img.Alloc(32, 24));
    for (int32_t Y = 0; Y < 24; Y++)
      for (int32_t X = 0; X < 32; X++) {
        TPixel64& P = Img.Pixels[Y * 32 + X];
        P.R = uint16_t(2000 * X);
        P.G = uint16_t(2700 * Y);
        P.B = uint16_t(1200 * (X + Y));
        P.A = 65535;
      }
    ASSERT_TRUE(SaveImage64ToFile8bit(Img, Photo, EmptyICCProfile()));
    TKromelPreset Preset;
    Preset.LogDecoder->MaxColor->SetValue(MaxColorWhite);
    Preset.Basic->Exposure->SetValue(0.7f);
    Preset.Basic->Tint->SetValue(0.25f);
    ASSERT_TRUE(SavePresetToFile(Preset, Look));
    LookText = ReadText(Look);
  }

  // Look with From replaced by To, as Name.
  std::string Variant(const std::string& Name, const std::string& From, const std::string& To) {
    std::string Text = LookText;
    const size_t At = Text.find(From);
    EXPECT_NE(At, std::string::npos) << From;
    if (At != std::string::npos) Text.replace(At, From.size(), To);
    const std::string File = Dir.File(Name);
    testing::WriteText(File, Text);
    return File;
  }

  // Runs the program; every file argument must be unchanged afterwards.
  int Kromel(std::vector<std::string> Args) {
    for (const std::string& A : Args)
      if (fs::is_regular_file(A)) Inputs[A] = ReadBytes(A);
    Args.insert(Args.begin(), KROMEL_PROGRAM);
    const int Status = RunProgram(Args, Log);
    for (const auto& [Name, Bytes] : Inputs) EXPECT_EQ(ReadBytes(Name), Bytes) << Name << " changed";
    return Status;
  }
  std::string Output() const { return ReadText(Log); }
  bool Exists(const std::string& Name) const { return fs::exists(Dir.File(Name)); }
  std::string Cube(const std::string& Name) const { return ReadText(Dir.File(Name)); }
  // The nodes of a CUBE file (the preset the file carries left aside).
  std::vector<float> Nodes(const std::string& Name) const {
    T3DLut Lut;
    std::vector<float> V;
    if (LoadFromCube(&Lut, Dir.File(Name), false))
      for (int32_t K = 0; K < Lut.Count; ++K) V.insert(V.end(), {Lut.R[K], Lut.G[K], Lut.B[K]});
    return V;
  }
};

// Mended: "nan", "inf", "abc" or nothing as a value read as the control's
// minimum (Tint -1000, a strong cast) with exit 0 and no word. The run
// reads the default, as if the file said so, and names file, line, value.
TEST_F(CommandLinePresets, ValueThatIsNotANumberReadsTheDefaultAndIsNamed) {
  const std::string Default = Variant("default.lux", "<Tint>0.250000<", "<Tint>0.500000<");
  ASSERT_EQ(Kromel({Photo, Default, "/LUTSIZE:17", "-ACTION:EXPORTLUT:" + Dir.File("default.cube"), "-QUIT"}), 0)
      << Output();
  const std::string Want = Cube("default.cube");
  ASSERT_NE(Want, "");
  for (const char* Value : {"nan", "NaN", "inf", "abc", ""}) {
    SCOPED_TRACE(Value);
    const std::string Bad = Variant("bad.lux", "<Tint>0.250000<", std::string("<Tint>") + Value + "<");
    fs::remove(Dir.File("bad.cube"));
    ASSERT_EQ(Kromel({Photo, Bad, "/LUTSIZE:17", "-ACTION:EXPORTLUT:" + Dir.File("bad.cube"), "-QUIT"}), 0)
        << Output();
    EXPECT_TRUE(Cube("bad.cube") == Want) << "the value did not read as the default";
    EXPECT_NE(Output().find(Bad), std::string::npos) << Output();
    EXPECT_NE(Output().find("Tint in section Basic is \"" + std::string(Value) + "\""), std::string::npos)
        << Output();
  }
}

// Mended: with "</Tint>" removed (xmllint refuses the file) the preset
// loaded silently with Tint at -1000 and the rest applied. The file is
// refused whole with the line xmllint names, nothing is exported, exit 1.
TEST_F(CommandLinePresets, PresetThatIsNotWellFormedIsRefused) {
  const std::string Bad = Variant("unclosed.lux", "0.250000</Tint>", "0.250000");
  EXPECT_EQ(Kromel({Photo, Bad, "-ACTION:EXPORTLUT:" + Dir.File("x.cube"), "/Save:" + Dir.File("x.png"), "-QUIT"}),
            1);
  const std::string Out = Output();
  const size_t BasicEnd = LookText.find("</tab>", LookText.find("<Tint>"));
  const int Line = 1 + int(std::count(LookText.begin(), LookText.begin() + std::ptrdiff_t(BasicEnd), '\n'));
  EXPECT_NE(Out.find("the preset file " + Bad + " is damaged at line " + std::to_string(Line) + " "),
            std::string::npos)
      << Out;
  EXPECT_NE(Out.find("LUT export skipped"), std::string::npos) << Out;
  EXPECT_FALSE(Exists("x.cube"));
  EXPECT_FALSE(Exists("x.png"));
  if (!ProgramAvailable("xmllint")) GTEST_SKIP() << "xmllint not installed";
  EXPECT_NE(RunProgram({"xmllint", "--noout", Bad}, Dir.File("lint.txt")), 0);
  EXPECT_NE(ReadText(Dir.File("lint.txt")).find(":" + std::to_string(Line) + ": parser error"), std::string::npos)
      << ReadText(Dir.File("lint.txt"));
}

// Mended: a preset whose maximum colour is black exported an all-black LUT
// and saved a black image with exit 0 and no message. Each such output is
// refused with the reason, and the run fails.
TEST_F(CommandLinePresets, BlackMaximumColourFailsTheRun) {
  const std::string Black = Variant("black.lux", "<MaxColor>16777215<", "<MaxColor>0<");
  const struct {
    std::vector<std::string> Args;
    const char* Output;
  } Cases[] = {
      {{Photo, Black, "-ACTION:EXPORTLUT:" + Dir.File("b.cube")}, "b.cube"},
      {{Photo, Black, "/Save:" + Dir.File("b.png")}, "b.png"},
      {{Photo, Black, "-ACTION:PROCESSIMAGEWITHLUT", "/Save:" + Dir.File("p.png")}, nullptr},
  };
  for (const auto& C : Cases) {
    std::vector<std::string> Args = C.Args;
    Args.push_back("-QUIT");
    SCOPED_TRACE(Args[2]);
    EXPECT_EQ(Kromel(Args), 1);
    EXPECT_NE(Output().find("maximum colour (MaxColor) is black"), std::string::npos) << Output();
    if (C.Output != nullptr) {
      EXPECT_FALSE(Exists(C.Output));
    }
  }
  // The same preset with a white maximum colour exports.
  EXPECT_EQ(Kromel({Photo, Look, "-ACTION:EXPORTLUT:" + Dir.File("w.cube"), "-QUIT"}), 0) << Output();
  EXPECT_EQ(Output(), "");
}

// Mended: a stored working LUT size beyond the size list gave a 3-point LUT
// ("Size 3 is unusable") with exit 0. The stored item is kept in the list.
TEST_F(CommandLinePresets, StoredLutSizeOutsideItsItemsIsClamped) {
  TSettingsFile F(Dir.File("config") + "/kromel/settings.xml");
  F.SetValue("Software\\Kromel\\", "AlwaysSave64", TRegDataType::Boolean, "false");
  F.SetValue("Software\\Kromel\\", "SettingsVersion", TRegDataType::Integer, "51");
  F.SetValue("Software\\Kromel\\", "LUTSize", TRegDataType::Integer, "-3");
  ASSERT_TRUE(F.Save());
  ASSERT_EQ(Kromel({Photo, "-ACTION:EXPORTLUT:" + Dir.File("s.cube"), "-QUIT"}), 0) << Output();
  EXPECT_EQ(Output().find("unusable"), std::string::npos) << Output();
  EXPECT_NE(Cube("s.cube").find("LUT_3D_SIZE 8\r\n"), std::string::npos);
}

// Mended: Photoshop and Capture One curve files loaded from the command
// line left the curves switched off: the exported LUT was the plain one.
TEST_F(CommandLinePresets, CurveFilesChangeTheLut) {
  TEnvelopeDots Master, Red, Green, Blue, Luminance;
  for (TEnvelopeDots* C : {&Master, &Red, &Green, &Blue, &Luminance}) C->SetDefault(cdtDiagonal);
  Master.AddDot(6000, 12000, 100);
  Red.AddDot(9000, 4000, 100);
  ASSERT_TRUE(SaveACVCurves(Dir.File("c.acv"), &Master, &Red, &Green, &Blue));
  ASSERT_TRUE(SaveCaptureOneCurves(Dir.File("c.copreset"), &Master, &Red, &Green, &Blue, &Luminance));
  ASSERT_EQ(Kromel({Photo, "/LUTSIZE:17", "-ACTION:EXPORTLUT:" + Dir.File("plain.cube"), "-QUIT"}), 0);
  for (const char* Curves : {"c.acv", "c.copreset"}) {
    SCOPED_TRACE(Curves);
    const std::string Out = std::string(Curves) + ".cube";
    ASSERT_EQ(Kromel({Photo, Dir.File(Curves), "/LUTSIZE:17", "-ACTION:EXPORTLUT:" + Dir.File(Out), "-QUIT"}), 0)
        << Output();
    ASSERT_EQ(Nodes(Out).size(), Nodes("plain.cube").size());
    EXPECT_NE(Nodes(Out), Nodes("plain.cube")) << "the curves changed nothing";
  }
}

}  // namespace
}  // namespace kromel
