// "Export 3DLUT...": the save dialog's folder and type from the
// Preferences, the option dialogs of pictures, ICC and DCP profiles, and
// the files they lead to.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <QDialog>
#include <QCheckBox>
#include <QRadioButton>
#include <deque>
#include <filesystem>
#include <fstream>

#include "app/window_opener.h"
#include "app/lut_export_command.h"
#include "app/main_form.h"
#include "app/test_photo.h"
#include "engine/basic_adjustments.h"
#include "engine/kromel_preset.h"
#include "fileio/dng_camera_profile.h"
#include "fileio/file_dialogs.h"
#include "fileio/image_files.h"
#include "fileio/lut_image_files.h"
#include "platform/message_sink.h"
#include "platform/prompt.h"
#include "session/pages/ab_grid_page.h"
#include "support/test_support.h"
#include "widgets/vel_selectors.h"
#include "windows/export_dialogs.h"

namespace kromel {
namespace {

namespace fs = std::filesystem;

// The scripted file dialogs' shared record: Answers holds the file names handed back, one per
// Execute, in order; the other three vectors log each opening, so a cancelled export can still be
// checked.
struct TExportScript {
  std::deque<std::string> Answers;
  std::vector<std::string> Proposals;  // folder / name the dialog opened with
  std::vector<std::string> Titles, Masks;  // its title and the mask of the entry shown
};

class TExportFileDialog : public TFileDialog {
public:
  TExportFileDialog(TFileDialogKind Kind, TExportScript& Script) : TFileDialog(Kind), FScript(Script) {}
  // Logs the opening before looking at Answers, so the proposal, title and mask are recorded even
  // when the dialog then reports a cancel.
  bool Execute() override {
    FScript.Proposals.push_back(InitialDir + "|" + FileName);
    FScript.Titles.push_back(Title);
    const std::vector<std::string> Items = FilterItems(Filter);
    // The mask sits at the odd index of the filter's items for the 1-based FilterIndex, with zero
    // or less read as 1; FilterIndex 3 gives 2 * 2 + 1 = 5. An index past the end records an empty
    // mask.
    const size_t Mask = 2 * size_t(std::max(FilterIndex, 1) - 1) + 1;
    FScript.Masks.push_back(Mask < Items.size() ? Items[Mask] : "");
    // No queued answer: the dialog returns false, which the export command takes as the user
    // cancelling.
    if (FScript.Answers.empty()) return false;
    FileName = FScript.Answers.front();
    FScript.Answers.pop_front();
    return true;
  }

private:
  // Refers to the fixture's Script, which outlives every dialog the factory makes during a test.
  TExportScript& FScript;
};

class LutExportCommand : public testing::TPhotoWindowTest {
protected:
  LutExportCommand() : TPhotoWindowTest("kromel_lut_export_command") {}
  void SetUp() override {
    TPhotoWindowTest::SetUp();
    DefaultHeadlessSink().Clear();
    // From here on, every file dialog the program asks for is a scripted one reading this
    // fixture's Script.
    SetFileDialogFactory([this](TFileDialogKind Kind) { return std::make_unique<TExportFileDialog>(Kind, Script); });
  }
  void TearDown() override {
    // Drops the factory that captured this fixture, so no later test's dialogs reach this Script.
    SetFileDialogFactory(nullptr);
    // Prompt answers left queued by one test would otherwise answer the next test's questions.
    DefaultHeadlessPrompt().Clear();
  }
  // Exports to Name (in the test's folder); Answer fills the options
  // dialog and says OK or Cancel.
  bool Export(TKromelMainForm& F, const std::string& Name, std::function<bool(QDialog&)> Answer = {}) {
    Script.Answers.push_back(Dir.File(Name));
    // Cleared on every call, so an Answer from an earlier export cannot answer this export's
    // option dialog.
    F.Windows().RunModal = nullptr;
    // Answer receives the option dialog the export opens, and its result is the dialog's OK (true)
    // or Cancel (false).
    if (Answer) F.Windows().RunModal = [Answer = std::move(Answer)](TKromelWindow& W) { return Answer(W); };
    return F.LutExport().Run();
  }
  // W and H stay 0 when the file cannot be loaded, so a missing picture fails the size checks.
  static void Size(const std::string& File, int32_t& W, int32_t& H) {
    TImage64 I;
    W = H = 0;
    if (LoadImage64FromFile(I, File, false, 1.0f)) {
      W = I.Width;
      H = I.Height;
    }
  }
  TExportScript Script;
};

TEST_F(LutExportCommand, SaveDialogOpensWithThePreferencesFolderAndType) {
  auto F = Open();
  TPreferences& P = F->Session().Preferences();
  const std::string ImageFolder = fs::path(Photo).parent_path().string() + "/";
  const std::string Custom = Dir.File("luts");
  fs::create_directory(Custom);
  const struct {
    int32_t Format, Method;
    std::string CustomFolder, Folder, Ext;
  } Cases[] = {
      {-1, 0, "", ImageFolder, ".cube"},
      {0, 0, "", ImageFolder, ".3dl"},
      {5, 1, Custom, Custom, ".png"},
      {6, 1, Dir.File("nowhere"), ImageFolder, ".icc"},  // missing: the image's folder
      {7, 2, "", ImageFolder, ".dcp"},                   // nothing used yet
      {3, 0, "", ImageFolder, ".csp"},
  };
  for (const auto& C : Cases) {
    P.DefaultSaveFormat = C.Format;
    P.SaveToDirectoryMethod = C.Method;
    P.LutSaveDirectory = C.CustomFolder;
    Script.Proposals.clear();
    Script.Titles.clear();
    Script.Masks.clear();
    // Script.Answers is empty here, so the dialog cancels and the proposal is all that is
    // recorded.
    EXPECT_FALSE(F->LutExport().Run());  // cancelled: nothing written
    ASSERT_EQ(Script.Proposals.size(), 1u);
    // The proposal is logged as folder|name; the name is "Empty preset" followed by the extension
    // the format selects.
    EXPECT_EQ(Script.Proposals[0], C.Folder + "|Empty preset" + C.Ext) << C.Format << " " << C.Method;
    // The dialog names itself, and the type it shows is the proposed name's.
    EXPECT_EQ(Script.Titles[0], "Save 3DLUT file as...");
    // rfind at position 0 is a starts-with test: the mask shown must begin with "*" and the
    // proposed extension.
    EXPECT_EQ(Script.Masks[0].rfind("*" + C.Ext, 0), 0u) << Script.Masks[0] << " for " << C.Ext;
  }
  // A missing custom folder falls back to the image's folder and is not created.
  EXPECT_FALSE(fs::exists(Dir.File("nowhere")));
  // "Last used folder": the folder of the last export of the run.
  P.SaveToDirectoryMethod = 2;
  P.DefaultSaveFormat = 1;
  // The export writes into out/, so the folder must already exist.
  fs::create_directory(Dir.File("out"));
  ASSERT_TRUE(Export(*F, "out/first.cube"));
  Script.Proposals.clear();
  F->LutExport().Run();
  // Method 2 proposes the folder of the previous export, including its trailing slash.
  EXPECT_EQ(Script.Proposals.at(0), Dir.File("out/") + "|Empty preset.cube");
}

TEST_F(LutExportCommand, PictureOptionsReachTheWriter) {
  auto F = Open();
  // With AlwaysSave64 off the picture size follows the dialog's Size item instead of being forced
  // to 64.
  F->Session().Preferences().AlwaysSave64 = false;
  const struct {
    const char* Name;
    int Format, SizeItem;
    int32_t Width, Height;
  } Cases[] = {
      {"gpu_GPUImage.png", 0, 1, 512, 512},  // 64: 8 x 8 tiles of 64 x 64
      {"gpu25_GPUImage.png", 0, 0, 125, 125},
      {"unity.png", 1, 1, 1024, 32},
      {"unity16.png", 1, 0, 256, 16},
      {"amplify.png", 2, 0, 1024, 32},
      {"hald.png", 3, 1, 512, 512},
      {"hald.tif", 3, 0, 125, 125},
  };
  for (const auto& C : Cases) {
    ASSERT_TRUE(Export(*F, C.Name, [&](QDialog& D) {
      // dynamic_cast on a reference throws if the dialog is some other form, failing the test at
      // that case.
      auto& P = dynamic_cast<TKromelPNGSaveDialogForm&>(D);
      P.Formats[size_t(C.Format)]->click();
      P.Sizes[size_t(C.SizeItem)]->click();
      return true;
    })) << C.Name;
    int32_t W, H;
    Size(Dir.File(C.Name), W, H);
    EXPECT_EQ(W, C.Width) << C.Name;
    EXPECT_EQ(H, C.Height) << C.Name;
  }
  // The GPU picture reads back as a LUT of its size.
  T3DLut Back;
  ASSERT_TRUE(LoadLutFromImageFile(Back, Dir.File("gpu_GPUImage.png"), true));
  EXPECT_EQ(Back.Size, 64);
}

TEST_F(LutExportCommand, GpuPictureIsOfferedAReadableName) {
  auto F = Open();
  auto GPU = [](QDialog& D) {
    dynamic_cast<TKromelPNGSaveDialogForm&>(D).Formats[0]->click();
    return true;
  };
  // Yes to the rename question: the file gets the _GPUImage suffix, and the plain name is never
  // written.
  DefaultHeadlessPrompt().QueueAnswers({TPromptAnswer::Yes});
  ASSERT_TRUE(Export(*F, "look.png", GPU));
  EXPECT_TRUE(fs::exists(Dir.File("look_GPUImage.png")));
  EXPECT_FALSE(fs::exists(Dir.File("look.png")));
  // No keeps the name as typed; Cancel stops the export, so neither name appears.
  DefaultHeadlessPrompt().QueueAnswers({TPromptAnswer::No});
  ASSERT_TRUE(Export(*F, "kept.png", GPU));
  EXPECT_TRUE(fs::exists(Dir.File("kept.png")));
  DefaultHeadlessPrompt().QueueAnswers({TPromptAnswer::Cancel});
  EXPECT_FALSE(Export(*F, "none.png", GPU));
  EXPECT_FALSE(fs::exists(Dir.File("none.png")));
  EXPECT_FALSE(fs::exists(Dir.File("none_GPUImage.png")));
}

TEST_F(LutExportCommand, CancelInEachDialogWritesNothing) {
  auto F = Open();
  for (const char* Name : {"c.png", "c.tif", "c.icc", "c.icm", "c.dcp"}) {
    // Cancel in the option dialog of each kind: picture, ICC under both extensions, and DCP.
    EXPECT_FALSE(Export(*F, Name, [](QDialog&) { return false; })) << Name;
    EXPECT_TRUE(fs::is_empty(Dir.Path) || !fs::exists(Dir.File(Name))) << Name;
    EXPECT_FALSE(fs::exists(Dir.File(Name))) << Name;
  }
  // A cancel is silent: no message reaches the headless sink.
  EXPECT_TRUE(DefaultHeadlessSink().Messages().empty());
}

TEST_F(LutExportCommand, IccTypesGiveTheirProfileClass) {
  auto F = Open();
  F->Session().Preferences().AlwaysSave64 = false;
  // Each ICC type gives a device class read back through lcms; only the input type also writes a
  // .costyle file of the same stem beside the profile.
  const struct {
    const char* Name;
    int Type;
    cmsProfileClassSignature Class;
    bool Costyle;
  } Cases[] = {
      {"abstract.icc", 0, cmsSigAbstractClass, false},
      {"printer.icc", 1, cmsSigOutputClass, false},
      {"display.icm", 2, cmsSigDisplayClass, false},
      {"input.icc", 3, cmsSigInputClass, true},
  };
  for (const auto& C : Cases) {
    ASSERT_TRUE(Export(*F, C.Name, [&](QDialog& D) {
      auto& I = dynamic_cast<TKromelICCSaveDialogForm&>(D);
      I.Types[size_t(C.Type)]->click();
      return true;
    })) << C.Name;
    cmsHPROFILE H = cmsOpenProfileFromFile(Dir.File(C.Name).c_str(), "r");
    ASSERT_NE(H, nullptr) << C.Name;
    EXPECT_EQ(cmsGetDeviceClass(H), C.Class) << C.Name;
    cmsCloseProfile(H);
    const std::string Style = Dir.File(fs::path(C.Name).stem().string() + ".costyle");
    EXPECT_EQ(fs::exists(Style), C.Costyle) << C.Name;
  }
  // The input profile's base is kept in the settings; a missing one stops
  // at the dialog (its OK refuses), so nothing is written.
  EXPECT_FALSE(Export(*F, "based.icc", [&](QDialog& D) {
    auto& I = dynamic_cast<TKromelICCSaveDialogForm&>(D);
    I.Types[3]->click();
    I.BaseOnICCProfileCheckBox->setChecked(true);
    I.BaseICCFileSelector->SetFileName(Dir.File("missing.icc"));
    // The form's OK result is the dialog's answer; with the base file missing it returns false.
    return I.OKBtnClick();
  }));
  EXPECT_FALSE(fs::exists(Dir.File("based.icc")));
  // A base that is there but is no profile: one message, no file.
  {
    // Scoped so the stream is flushed and closed before the export reads the file.
    std::ofstream Junk(Dir.File("junk.icc"));
    Junk << "not a profile";
  }
  // Cleared so the count below covers this export's messages only.
  DefaultHeadlessSink().Clear();
  EXPECT_FALSE(Export(*F, "on_junk.icc", [&](QDialog& D) {
    auto& I = dynamic_cast<TKromelICCSaveDialogForm&>(D);
    I.Types[3]->click();
    I.BaseOnICCProfileCheckBox->setChecked(true);
    I.BaseICCFileSelector->SetFileName(Dir.File("junk.icc"));
    return I.OKBtnClick();
  }));
  EXPECT_FALSE(fs::exists(Dir.File("on_junk.icc")));
  EXPECT_EQ(DefaultHeadlessSink().Messages().size(), 1u);
}

TEST_F(LutExportCommand, DcpWithoutABaseSaysSoAndWritesNothing) {
  auto F = Open();
  // Accepting the DCP dialog's defaults leaves it with no base profile; the one message names the
  // "Base on profile:" field.
  EXPECT_FALSE(Export(*F, "camera.dcp", [](QDialog&) { return true; }));
  EXPECT_FALSE(fs::exists(Dir.File("camera.dcp")));
  ASSERT_EQ(DefaultHeadlessSink().Messages().size(), 1u);
  EXPECT_NE(DefaultHeadlessSink().Messages()[0].find("Base on profile:"), std::string::npos);
}

// A graded Hald picture through ffmpeg's haldclut gives what ffmpeg's lut3d
// gives through the cube of the same grade.
TEST_F(LutExportCommand, HaldPictureAgreesWithTheCubeInFfmpeg) {
  if (!testing::ProgramAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg not found";
  auto F = Open();
  // With AlwaysSave64 on, the cube is written at 64 points, the same size as the Hald picked
  // below, so both carry one grade at one resolution.
  F->Session().Preferences().AlwaysSave64 = true;  // the cube at 64, as the Hald
  // A stronger saturation on the A/B page: a grade every colour shows.
  F->SetPageSwitch(TABGridPage::Id, true);
  ASSERT_TRUE(F->Presets().Apply("Saturation", 0, [&](TKromelPreset&) {
    F->Session().Controls.Find("TransformSaturationKnob")->SetControllerValue(180);
    return true;
  }));
  ASSERT_TRUE(Export(*F, "grade.cube"));
  ASSERT_TRUE(Export(*F, "grade_hald.png", [](QDialog& D) {
    auto& P = dynamic_cast<TKromelPNGSaveDialogForm&>(D);
    P.Formats[3]->click();
    P.Sizes[1]->click();  // 64
    return true;
  }));
  // Both at 16 bits: ffmpeg's 8-bit path truncates where its 16-bit one
  // rounds, which alone differs by one.
  const std::string Log = Dir.File("ffmpeg.txt");
  // Both inputs are converted to rgb48 before haldclut, and the result is written as 16-bit PNG,
  // so neither path passes through 8 bits.
  ASSERT_EQ(testing::RunProgram({"ffmpeg", "-y", "-loglevel", "error", "-i", Photo, "-i", Dir.File("grade_hald.png"),
                                 "-filter_complex", "[0]format=rgb48[a];[1]format=rgb48[b];[a][b]haldclut",
                                 "-pix_fmt", "rgb48be", Dir.File("by_hald.png")},
                                Log),
            0)
      << testing::ReadText(Log);
  ASSERT_EQ(testing::RunProgram({"ffmpeg", "-y", "-loglevel", "error", "-i", Photo, "-vf",
                                 "format=rgb48,lut3d=file=" + Dir.File("grade.cube"), "-pix_fmt", "rgb48be",
                                 Dir.File("by_cube.png")},
                                Log),
            0)
      << testing::ReadText(Log);
  TImage64 A, B, Source;
  ASSERT_TRUE(LoadImage64FromFile(A, Dir.File("by_hald.png"), false, 1.0f));
  ASSERT_TRUE(LoadImage64FromFile(B, Dir.File("by_cube.png"), false, 1.0f));
  ASSERT_TRUE(LoadImage64FromFile(Source, Photo, false, 1.0f));
  ASSERT_EQ(A.Width, B.Width);
  ASSERT_EQ(A.Height, B.Height);
  // Worst is the largest channel difference between the two ffmpeg results; Changed counts
  // channels that moved more than 512 of 65535 from the source.
  int Worst = 0;
  int64_t Changed = 0;
  for (int32_t Y = 0; Y < A.Height; ++Y)
    for (int32_t X = 0; X < A.Width; ++X) {
      const TPixel64 &P = A.Row(Y)[X], &Q = B.Row(Y)[X], &S = Source.Row(Y)[X];
      for (const auto C : {&TPixel64::R, &TPixel64::G, &TPixel64::B}) {
        Worst = std::max(Worst, std::abs(int(P.*C) - int(Q.*C)));
        Changed += std::abs(int(P.*C) - int(S.*C)) > 512;
      }
    }
  // Within one 8-bit code value.
  EXPECT_LE(Worst, 257);
  // And the grade is in both.
  EXPECT_GT(Changed, int64_t(A.Width) * A.Height);
}

// The DCP export on a base camera profile, read by exiftool, with its two
// curve presets in the folder chosen.
TEST_F(LutExportCommand, DcpOnABaseIsReadByExiftool) {
  if (!testing::ProgramAvailable("exiftool")) GTEST_SKIP() << "exiftool not found";
  TDNGCameraProfile Base;
  Base.UniqueCameraModel = "TestCam";
  Base.ProfileName = "Base";
  // Indices 0, 4 and 8 form the diagonal at 0.75 with 0.125 elsewhere, so each row sums to 1.0.
  for (int I = 0; I < 9; ++I) Base.ForwardMatrix1.Values[I] = I % 4 == 0 ? 0.75 : 0.125;
  Base.ForwardMatrix1.IsSet = true;
  ASSERT_TRUE(Base.SaveToFile(Dir.File("base.dcp")));
  fs::create_directory(Dir.File("presets"));
  auto F = Open();
  ASSERT_TRUE(Export(*F, "Look.dcp", [&](QDialog& D) {
    auto& P = dynamic_cast<TKromelDCPSaveDialogForm&>(D);
    TDcpExportOptions O = P.Options();
    O.BaseProfile = Dir.File("base.dcp");
    O.PresetsFolder = Dir.File("presets");
    P.SetOptions(O);
    return true;
  }));
  // Kept for the next export.
  EXPECT_EQ(F->Root().Settings.Main.DCPBaseProfile, Dir.File("base.dcp"));
  // The written file name joins the base profile's camera model and the chosen name.
  const std::string Written = Dir.File("TestCam Look.dcp");
  ASSERT_TRUE(fs::exists(Written));
  const std::string Out = Dir.File("exif.txt");
  ASSERT_EQ(testing::RunProgram({"exiftool", "-s", "-ProfileName", "-UniqueCameraModel", Written}, Out), 0);
  const std::string Text = testing::ReadText(Out);
  // exiftool -s prints the short tag name padded to a column, then the value.
  EXPECT_NE(Text.find("ProfileName                     : Look"), std::string::npos) << Text;
  EXPECT_NE(Text.find("TestCam"), std::string::npos) << Text;
  // The presets folder receives both curve presets, named after the profile.
  EXPECT_TRUE(fs::exists(Dir.File("presets/Look.lrtemplate")));
  EXPECT_TRUE(fs::exists(Dir.File("presets/Look.xmp")));
}

}  // namespace
}  // namespace kromel
