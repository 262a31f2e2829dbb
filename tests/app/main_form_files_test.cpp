// The window's file commands: what "Load external 3DLUT..." loads, and one
// message box for every failure, over the hostile files of the fuzz corpora.
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "app/test_photo.h"
#include "engine/external_lut.h"
#include "engine/kromel_preset.h"
#include "foundation/error_sink.h"
#include "foundation/messages.h"
#include "platform/main_thread.h"
#include "platform/message_sink.h"
#include "platform/prompt.h"
#include "session/pages/channel_mixer_page.h"
#include "support/qt_test_support.h"
#include "widgets/guarded.h"
#include "support/test_support.h"

namespace kromel {
namespace {

namespace fs = std::filesystem;
using testing::WaitUntil;

class MainFormFiles : public testing::TPhotoWindowTest {
protected:
  MainFormFiles() : TPhotoWindowTest("kromel_form_files") {}
  void TearDown() override {
    WaitUntil([] { return DrainMainThreadCalls() == 0; });
  }
  static bool ExternalOn(TKromelMainForm& F) {
    return F.Session().Preset().ExternalLUT->ExtLUTSwitch->Value > 0;
  }
  static std::string LastStep(TKromelMainForm& F) {
    return F.Presets().CurrentUndoList().GetUndoCaption();
  }
  // Messages shown while Run runs.
  static std::vector<std::string> Boxes(const std::function<void()>& Run) {
    DefaultHeadlessSink().Clear();
    Run();
    WaitUntil([] { return DrainMainThreadCalls() == 0; });
    return DefaultHeadlessSink().Messages();
  }
};

// A grade survives a failed image load: closing still asks.
TEST_F(MainFormFiles, FailedImageLoadKeepsTheGradeAndClosingAsks) {
  auto F = Open();
  F->SetPageSwitch(TChannelMixerPage::Id, true);
  const std::string Title = F->windowTitle().toStdString();
  ASSERT_NE(Title.find('*'), std::string::npos) << Title;
  const std::string Truncated = Dir.File("truncated.jpg");
  testing::WriteTestPhoto(Dir.File("whole.jpg"));
  const std::string Whole = kromel::testing::ReadText(Dir.File("whole.jpg"));
  kromel::testing::WriteText(Truncated, Whole.substr(0, 200));
  EXPECT_EQ(Boxes([&] { EXPECT_FALSE(F->LoadAnyFile(Truncated)); }).size(), 1u);
  EXPECT_EQ(F->windowTitle().toStdString(), Title);
  DefaultHeadlessPrompt().Clear();
  DefaultHeadlessPrompt().QueueAnswers({TPromptAnswer::Cancel});
  EXPECT_FALSE(F->close());
  EXPECT_EQ(DefaultHeadlessPrompt().Questions().size(), 1u);
  DefaultHeadlessPrompt().QueueAnswers({TPromptAnswer::OK});
  EXPECT_TRUE(F->close());
}

// "Load external 3DLUT..." loads the LUT of a CUBE that carries a preset
// and reads PNG and TIFF pictures as Hald LUTs; the photograph stays.
TEST_F(MainFormFiles, LoadExternalLutLoadsTheLutWhateverTheFileCarries) {
  auto F = Open();
  for (const char* Name : {"look.cube", "look.png", "look.tif"}) {
    SCOPED_TRACE(Name);
    const std::string Lut = Dir.File(Name);
    ASSERT_TRUE(F->ExportLut(Lut));
    EXPECT_TRUE(Boxes([&] { EXPECT_TRUE(F->LoadExternalLut(Lut)); }).empty());
    EXPECT_EQ(F->Presets().ExtLutFileName, Lut);
    EXPECT_TRUE(ExternalOn(*F));
    EXPECT_EQ(LastStep(*F), "Load External LUT from " + Lut);
    EXPECT_EQ(F->Session().ImageFileName, Photo);
    EXPECT_EQ(F->Session().Image.Width, 900);
    // The label names the preset a CUBE carries, a picture carries none.
    QApplication::processEvents();
    auto* Label = F->findChild<QLabel*>("UtilityLutNameLabelBox");
    ASSERT_NE(Label, nullptr);
    const std::string Shown = Label->text().toStdString();
    if (std::string(Name) == "look.cube")
      EXPECT_NE(Shown.find(" [Preset "), std::string::npos) << Shown;
    else
      EXPECT_NE(Shown.find(" [No preset]"), std::string::npos) << Shown;
    F->Presets().UndoStep();
  }
}

// A damaged camera profile as the external LUT: one message, and the
// switch, the undo list and the loaded LUT stay as they were.
TEST_F(MainFormFiles, DamagedCameraProfileChangesNothingAndSaysSoOnce) {
  auto F = Open();
  const std::string Step = LastStep(*F);
  const std::map<std::string, std::string> Files = {
      {"empty.dcp", ""}, {"text.dcp", "this is not a camera profile\n"},
      {"truncated.dcp", std::string("IIRC\x08\x00\x00\x00\x10\x00", 10)}};
  for (const auto& [Name, Bytes] : Files) {
    SCOPED_TRACE(Name);
    const std::string Dcp = Dir.File(Name);
    kromel::testing::WriteText(Dcp, Bytes);
    EXPECT_EQ(Boxes([&] { EXPECT_FALSE(F->LoadExternalLut(Dcp)); }).size(), 1u);
    EXPECT_FALSE(ExternalOn(*F));
    EXPECT_EQ(LastStep(*F), Step);
    EXPECT_EQ(F->Presets().ExtLutFileName, "");
  }
}

// A LUT export that cannot be written says so once, in every format.
TEST_F(MainFormFiles, UnwritableLutExportsSaySoOnceInEveryFormat) {
  auto F = Open();
  // The folder cannot be made while a plain file holds its name.
  const std::string Blocked = Dir.File("blocked");
  kromel::testing::WriteText(Blocked, "x");
  for (const char* Ext : {".icc", ".cube", ".3dl", ".png", ".cms"}) {
    SCOPED_TRACE(Ext);
    const std::string Target = Blocked + "/look" + Ext;
    EXPECT_EQ(Boxes([&] { EXPECT_FALSE(F->ExportLut(Target)); }).size(), 1u);
  }
}

// A 16-colour palette picture (4 bits a pixel).
void WritePalette4Png(const std::string& File) {
  FIBITMAP* B = FreeImage_Allocate(32, 16, 4);
  ASSERT_NE(B, nullptr);
  RGBQUAD* Palette = FreeImage_GetPalette(B);
  for (int I = 0; I < 16; ++I) Palette[I] = {BYTE(I * 16), BYTE(255 - I * 16), BYTE(I * 8), 0};
  for (unsigned Y = 0; Y < 16; ++Y) {
    BYTE* Row = FreeImage_GetScanLine(B, int(Y));
    for (unsigned X = 0; X < 16; ++X) Row[X] = BYTE((Y << 4) | (X & 15));
  }
  ASSERT_TRUE(FreeImage_Save(FIF_PNG, B, File.c_str(), 0));
  FreeImage_Unload(B);
}

// A one-channel double picture, which no photograph conversion takes.
void WriteDoubleTiff(const std::string& File) {
  FIBITMAP* B = FreeImage_AllocateT(FIT_DOUBLE, 8, 8);
  ASSERT_NE(B, nullptr);
  ASSERT_TRUE(FreeImage_Save(FIF_TIFF, B, File.c_str(), 0));
  FreeImage_Unload(B);
}

// Each depth FreeImage decodes opens as the photograph it is, without a box:
// a colour of its own at a known pixel, read back from the loaded picture.
TEST_F(MainFormFiles, EveryDecodedBitDepthOpensAsItsPicture) {
  struct TCase {
    const char* Name;
    FREE_IMAGE_FORMAT Format;
    FREE_IMAGE_TYPE Type;
    unsigned Bits;
    uint16_t R, G, B;  // of the bottom-left pixel
  };
  const TCase Cases[] = {
      {"mono.png", FIF_PNG, FIT_BITMAP, 1, 65535, 0, 0},
      {"palette4.png", FIF_PNG, FIT_BITMAP, 4, 100 * 257, 200 * 257, 30 * 257},
      {"palette8.png", FIF_PNG, FIT_BITMAP, 8, 100 * 257, 200 * 257, 30 * 257},
      {"rgb565.bmp", FIF_BMP, FIT_BITMAP, 16, 0, 0, 0},
      {"grey16.png", FIF_PNG, FIT_UINT16, 16, 40000, 40000, 40000},
  };
  auto F = Open();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    FIBITMAP* B = FreeImage_AllocateT(C.Type, 8, 6, int(C.Bits));
    ASSERT_NE(B, nullptr);
    BYTE* Bottom = FreeImage_GetScanLine(B, 0);
    if (C.Type == FIT_UINT16) {
      reinterpret_cast<uint16_t*>(Bottom)[0] = 40000;
    } else if (C.Bits <= 8) {
      RGBQUAD* Palette = FreeImage_GetPalette(B);
      const unsigned Colours = 1u << C.Bits;
      for (unsigned I = 0; I < Colours; ++I) Palette[I] = {BYTE(I), BYTE(I), BYTE(I), 0};
      // The last entry is the pixel's colour (red for one bit).
      Palette[Colours - 1] = C.Bits == 1 ? RGBQUAD{0, 0, 255, 0} : RGBQUAD{30, 200, 100, 0};
      Bottom[0] = BYTE(0xFF << (8 - std::min(8u, C.Bits)));
    }
    const std::string File = Dir.File(C.Name);
    ASSERT_TRUE(FreeImage_Save(C.Format, B, File.c_str(), 0));
    FreeImage_Unload(B);
    bool Loaded = false;
    EXPECT_TRUE(Boxes([&] { Loaded = F->LoadAnyFile(File); }).empty());
    ASSERT_TRUE(Loaded);
    EXPECT_EQ(F->Session().ImageFileName, File);
    const TImage64& Image = F->Session().Image;
    ASSERT_EQ(Image.Width, 8);
    ASSERT_EQ(Image.Height, 6);
    const TPixel64 P = Image.Pixels[5 * 8];
    EXPECT_NEAR(P.R, C.R, 1);
    EXPECT_NEAR(P.G, C.G, 1);
    EXPECT_NEAR(P.B, C.B, 1);
  }
}

// Every hostile file of the fuzz corpora opened as what its corpus holds
// (and the LUTs also through "Load external 3DLUT..."): a file that fails
// gives exactly one box.
TEST_F(MainFormFiles, EveryHostileFileFailsWithExactlyOneBox) {
  const std::map<std::string, std::vector<const char*>> Corpora = {
      {"acv_curves", {".acv"}},       {"aco_swatches", {".aco"}},
      {"channel_mixer_preset", {".cha"}}, {"colour_chart", {".cie", ".txt"}},
      {"copreset_curves", {".copreset"}}, {"cube1d", {".cube"}},
      {"dcp_profile", {".dcp"}},      {"dng_xml", {".xml"}},
      {"icc_lut", {".icc"}},          {"image_file", {""}},
      {"json_curves", {".json"}},     {"json_scan", {".json"}},
      {"lrtemplate_curves", {".lrtemplate"}}, {"lut1d", {".cube", ".csp"}},
      {"lut_3dl", {".3dl"}},          {"lut_cube", {".cube"}},
      {"lut_image", {".png"}},        {"parameters_xml", {".lux"}},
      {"preset_stream", {".luc"}},    {"raw_file", {".dng"}},
      {"rtc_curve", {".rtc"}},        {"text_preset", {".lux"}},
  };
  auto F = Open();
  std::vector<std::string> Files;
  for (const auto& [Corpus, Exts] : Corpora)
    for (const auto& E : fs::directory_iterator(fs::path(KROMEL_FUZZ_CORPUS) / Corpus))
      for (const char* Ext : Exts) {
        const std::string Own = std::string(Ext).empty() && !E.path().has_extension() ? ".png" : Ext;
        const std::string Copy =
            Dir.File(Corpus + "_" + E.path().filename().string() + Own);
        fs::copy_file(E.path(), Copy, fs::copy_options::overwrite_existing);
        Files.push_back(Copy);
      }
  Files.push_back(Dir.File("palette4.png"));
  WritePalette4Png(Files.back());
  size_t Failed = 0;
  for (const std::string& File : Files) {
    SCOPED_TRACE(File);
    bool Loaded = false;
    const std::string Bytes = F->Presets().PresetBytes();
    const int32_t Steps = F->Presets().CurrentUndoList().Count();
    std::vector<std::string> Shown = Boxes([&] { Loaded = F->LoadAnyFile(File); });
    // A LUT that loads may still say once that the preset it carries could not.
    if (Loaded) {
      EXPECT_LE(Shown.size(), 1u) << ::testing::PrintToString(Shown);
    } else {
      EXPECT_EQ(Shown.size(), 1u) << ::testing::PrintToString(Shown);
      // A refused file changes nothing: the grade, its switches and the steps.
      EXPECT_TRUE(F->Presets().PresetBytes() == Bytes);
      EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps);
    }
    // No box speaks the developer's language.
    for (const std::string& Text : Shown)
      for (const char* Developer : {"Exception", "FreeBitmaptoImage64", "ColorType", "LoadImage32FromFile"})
        EXPECT_EQ(Text.find(Developer), std::string::npos) << Text;
    Failed += !Loaded;
    const std::string Ext = fs::path(File).extension().string();
    if (Ext == ".cube" || Ext == ".3dl" || Ext == ".icc" || Ext == ".dcp" || Ext == ".csp") {
      Shown = Boxes([&] { Loaded = F->LoadExternalLut(File); });
      EXPECT_EQ(Shown.size(), Loaded ? 0u : 1u) << "as external LUT "
                                                << ::testing::PrintToString(Shown);
    }
  }
  EXPECT_GT(Failed, 50u);
}

// Failing commands in a row, run as the window runs them (a dropped file,
// a menu command, each guarded): each box holds its own command's text only.
TEST_F(MainFormFiles, FailedCommandsInARowGiveABoxEachWithItsOwnText) {
  auto F = Open();
  WaitUntil([] { return DrainMainThreadCalls() == 0; });
  THeadlessMessageSink Recorder;
  Recorder.EchoToStderr = false;
  SetMessageSink(&Recorder);
  const TErrorMessageCallback SavedProc = ErrorMessageProc;
  InstallErrorMessageProc();
  ResetMessageState();
  // As in the program: a worker's message reaches the main thread through
  // the event loop while a job runs.
  SetMainThreadWakeup([] {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { DrainMainThreadCalls(); },
                              Qt::QueuedConnection);
  });
  const std::string Png = Dir.File("double.tif");
  WriteDoubleTiff(Png);
  kromel::testing::WriteText(Dir.File("blocked"), "x");
  const std::string Cube = Dir.File("blocked") + "/look.cube";
  // What a dropped file and a menu item run.
  const auto Drop = [&](const std::string& File) { Guarded("FormDropFiles", [&] { F->LoadAnyFile(File); }); };
  Drop(Png);
  Guarded("Export 3DLUT...", [&] { F->ExportLut(Cube); });
  Drop(Png);
  WaitUntil([] { return DrainMainThreadCalls() == 0; });
  const std::vector<std::string> Shown = Recorder.Messages();
  SetMainThreadWakeup({});
  ErrorMessageProc = SavedProc;
  SetMessageSink(nullptr);
  ResetMessageState();
  ASSERT_EQ(Shown.size(), 3u) << ::testing::PrintToString(Shown);
  EXPECT_NE(Shown[0].find("Convert FreeBitmaptoImage64: Unsupported Image Bit Depth - 64"), std::string::npos)
      << Shown[0];
  EXPECT_NE(Shown[1].find(Cube), std::string::npos) << Shown[1];
  EXPECT_EQ(Shown[1].find("FreeBitmaptoImage64"), std::string::npos) << Shown[1];
  EXPECT_EQ(Shown[2], Shown[0]);
  EXPECT_EQ(F->Session().ImageFileName, Photo);
}

}  // namespace
}  // namespace kromel
