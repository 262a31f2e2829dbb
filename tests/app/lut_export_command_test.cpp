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

#include "app/lut_export_command.h"
#include "app/main_form.h"
#include "app/test_photo.h"
#include "fileio/file_dialogs.h"
#include "fileio/image_files.h"
#include "fileio/lut_image_files.h"
#include "platform/message_sink.h"
#include "platform/prompt.h"
#include "widgets/vel_selectors.h"
#include "windows/export_dialogs.h"

namespace kromel {
namespace {

namespace fs = std::filesystem;

struct TExportScript {
  std::deque<std::string> Answers;
  std::vector<std::string> Proposals;  // folder / name the dialog opened with
};

class TExportFileDialog : public TFileDialog {
public:
  TExportFileDialog(TFileDialogKind Kind, TExportScript& Script) : TFileDialog(Kind), FScript(Script) {}
  bool Execute() override {
    FScript.Proposals.push_back(InitialDir + "|" + FileName);
    if (FScript.Answers.empty()) return false;
    FileName = FScript.Answers.front();
    FScript.Answers.pop_front();
    return true;
  }

private:
  TExportScript& FScript;
};

class LutExportCommand : public testing::TPhotoWindowTest {
protected:
  LutExportCommand() : TPhotoWindowTest("kromel_lut_export_command") {}
  void SetUp() override {
    TPhotoWindowTest::SetUp();
    DefaultHeadlessSink().Clear();
    SetFileDialogFactory([this](TFileDialogKind Kind) { return std::make_unique<TExportFileDialog>(Kind, Script); });
  }
  void TearDown() override {
    SetFileDialogFactory(nullptr);
    DefaultHeadlessPrompt().Clear();
  }
  // Exports to Name (in the test's folder); Answer fills the options
  // dialog and says OK or Cancel.
  bool Export(TKromelMainForm& F, const std::string& Name, std::function<bool(QDialog&)> Answer = {}) {
    Script.Answers.push_back(Dir.File(Name));
    F.LutExport().RunDialog = std::move(Answer);
    return F.LutExport().Run();
  }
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
    EXPECT_FALSE(F->LutExport().Run());  // cancelled: nothing written
    ASSERT_EQ(Script.Proposals.size(), 1u);
    EXPECT_EQ(Script.Proposals[0], C.Folder + "|Empty preset" + C.Ext) << C.Format << " " << C.Method;
  }
  EXPECT_FALSE(fs::exists(Dir.File("nowhere")));
  // "Last used folder": the folder of the last export of the run.
  P.SaveToDirectoryMethod = 2;
  P.DefaultSaveFormat = 1;
  fs::create_directory(Dir.File("out"));
  ASSERT_TRUE(Export(*F, "out/first.cube"));
  Script.Proposals.clear();
  F->LutExport().Run();
  EXPECT_EQ(Script.Proposals.at(0), Dir.File("out/") + "|Empty preset.cube");
}

TEST_F(LutExportCommand, PictureOptionsReachTheWriter) {
  auto F = Open();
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
  DefaultHeadlessPrompt().QueueAnswers({TPromptAnswer::Yes});
  ASSERT_TRUE(Export(*F, "look.png", GPU));
  EXPECT_TRUE(fs::exists(Dir.File("look_GPUImage.png")));
  EXPECT_FALSE(fs::exists(Dir.File("look.png")));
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
    EXPECT_FALSE(Export(*F, Name, [](QDialog&) { return false; })) << Name;
    EXPECT_TRUE(fs::is_empty(Dir.Path) || !fs::exists(Dir.File(Name))) << Name;
    EXPECT_FALSE(fs::exists(Dir.File(Name))) << Name;
  }
  EXPECT_TRUE(DefaultHeadlessSink().Messages().empty());
}

TEST_F(LutExportCommand, IccTypesGiveTheirProfileClass) {
  auto F = Open();
  F->Session().Preferences().AlwaysSave64 = false;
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
    return I.OKBtnClick();
  }));
  EXPECT_FALSE(fs::exists(Dir.File("based.icc")));
}

TEST_F(LutExportCommand, DcpWithoutABaseSaysSoAndWritesNothing) {
  auto F = Open();
  EXPECT_FALSE(Export(*F, "camera.dcp", [](QDialog&) { return true; }));
  EXPECT_FALSE(fs::exists(Dir.File("camera.dcp")));
  ASSERT_EQ(DefaultHeadlessSink().Messages().size(), 1u);
  EXPECT_NE(DefaultHeadlessSink().Messages()[0].find("Base on profile:"), std::string::npos);
}

}  // namespace
}  // namespace kromel
