/*
 * Exercises the session's file handling end to end: pictures, RAW and EXR files, ICC profiles, and
 * curve, LUT and mixer presets are loaded through TKromelSession and the TSessionFiles dispatcher,
 * and the tests then check pixels, knob values, messages and undo history. Most tests call Show()
 * on a session before loading. Where a TSessionPresets is involved, its InitDefaultPreset() runs
 * before a TSessionFiles or a load recorder uses it. Files are written into the fixture's folder
 * through File(), and messages, popups and headless prompt answers are collected so each test can
 * check what the user would have been told.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "controls/switch_controls.h"
#include "engine/channel_mixer_preset.h"
#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "fileio/tiff_fixtures.h"
#include "lut/lut_apply.h"
#include "platform/prompt.h"
#include "session/session_files.h"
#include "session/session_profiles.h"
#include "session_test_support.h"
#include "support/preset_edit.h"

namespace kromel {
namespace {

using session_test::SessionTest;

// Records each popup notification instead of showing it, so a test can check which popups a folder
// walk raised and in what order.
class TPopupView : public TSessionView {
 public:
  void ShowPopupNotification(const std::string& Text) override { Popups.push_back(Text); }
  std::vector<std::string> Popups;
};

class SessionFilesTest : public SessionTest {
 protected:
  // A picture with a gradient, so a profile conversion changes its values.
  std::string WritePicture(const std::string& Name, int32_t W = 40, int32_t H = 30) {
    TImage32 Img;
    Img.Alloc(W, H);
    // Values wrap through uint8_t, so the three channels cycle at different rates; for example,
    // pixel 40 gets R = 280 mod 256 = 24, G = 160 and B = 200 - 40 = 160.
    for (int64_t I = 0; I < Img.Size; ++I) {
      auto& P = Img.Pixels[I].BGRA;
      P.R = uint8_t(I * 7);
      P.G = uint8_t(I * 3 + 40);
      P.B = uint8_t(200 - I % 150);
      P.A = 255;
    }
    const std::string Path = File(Name);
    // EXPECT rather than ASSERT, because the helper returns a value; a failed save still returns
    // the path, and the later load then fails.
    EXPECT_TRUE(SaveImage32ToFile(Img, Path));
    return Path;
  }
  std::string WriteProfile(const std::string& Name, TWorkingProfile Which) {
    // The bytes come from the built-in working profile data and must be released with
    // FreeICCProfileData once they are copied out.
    FIICCPROFILE P = WorkingProfileData(Which);
    const std::string Path = File(Name);
    kromel::testing::WriteBytes(
        Path, std::vector<uint8_t>(static_cast<uint8_t*>(P.data),
                                   static_cast<uint8_t*>(P.data) + P.size));
    FreeICCProfileData(P);
    return Path;
  }
  // Compares only R, G and B; alpha is not compared.
  static bool SamePixels(const TImage64& A, const TImage64& B) {
    if (A.Width != B.Width || A.Height != B.Height) return false;
    for (int64_t I = 0; I < A.Size; ++I)
      if (A.Pixels[I].R != B.Pixels[I].R || A.Pixels[I].G != B.Pixels[I].G ||
          A.Pixels[I].B != B.Pixels[I].B)
        return false;
    return true;
  }
};

// When a description names two spaces, as in "ProPhoto Adobe RGB", the ProPhoto match wins for
// both gamma and space. Adobe RGB is expected to report gamma 2.4, the same as sRGB.
TEST(SessionProfiles, GammaAndColourSpaceFromDescription) {
  const struct {
    const char* Description;
    float Gamma;
    TImageProfile Space;
  } Cases[] = {
      {"sRGB", 2.4f, ipSRGB},
      {"ITU Rec. 709", 2.2f, ipRec709},
      {"ProPhoto RGB", 1.8f, ipProphotoRGB},
      {"Rec709 Linear", 1.0f, ipLinear},
      {"Adobe RGB (1998)", 2.4f, ipAdobeRGB},
      {"ProPhoto Adobe RGB", 1.8f, ipProphotoRGB},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(ImageGammaFromDescription(C.Description), C.Gamma) << C.Description;
    EXPECT_EQ(ImageColorSpaceFromDescription(C.Description), C.Space) << C.Description;
  }
}

TEST_F(SessionFilesTest, WhiteBalanceFromGainsSetsTheKnobs) {
  TKromelSession S{nullptr, nullptr, 33};
  TController* Temperature = S.Controls.Find("TransformWhiteBalanceKnob");
  TController* Tint = S.Controls.Find("TransformTintKnob");
  ASSERT_TRUE(Temperature && Tint);
  // Each balance goes through EditPreset, so the gains are written into the preset that the edit
  // hands over.
  const auto Balance = [&](bool Inverse, float B) {
    testing::EditPreset(S, [&](TKromelPreset& P) { S.SetWhiteBalanceFromRGB(P, Inverse, true, 1, 1, B, -1); });
  };
  Balance(false, 1);
  EXPECT_NEAR(Temperature->GetControllerValueS(), 0.5f, 1e-3f);
  EXPECT_NEAR(Tint->GetControllerValueS(), 0.5f, 1e-3f);
  // A blue gain of 4 moves the temperature by 1/4.6 ≈ 0.217, to about 0.717.
  Balance(false, 4);
  EXPECT_NEAR(Temperature->GetControllerValueS(), 1 / 4.6f + 0.5f, 1e-3f);
  // The inverse gains turn the knob the other way.
  Balance(true, 4);
  // The inverse gains move it by the same amount the other way, to about 0.283.
  EXPECT_NEAR(Temperature->GetControllerValueS(), 0.5f - 1 / 4.6f, 1e-3f);
  // A preset no edit handed over is not written.
  TKromelPreset Other;
  const float Before = Temperature->GetControllerValueS();
  {
    // The callback ignores the preset that Apply hands it and writes Other instead; the knob must
    // stay at Before, so only the handed-over preset reaches the controls.
    TSessionPresets Presets(S);
    Presets.Apply("Other", 0, [&](TKromelPreset&) {
      S.SetWhiteBalanceFromRGB(Other, false, true, 1, 1, 4, -1);
      return true;
    });
  }
  EXPECT_EQ(Temperature->GetControllerValueS(), Before);
}

TEST_F(SessionFilesTest, AssignKeepsPixelsConvertChangesThemFailuresChangeNothing) {
  TKromelSession S{nullptr, nullptr, 33};
  S.Show();
  ASSERT_TRUE(S.LoadPicture(WritePicture("p.png"), false, true, true));
  // After a plain PNG load, the description reads sRGB.
  EXPECT_EQ(S.ImageProfileDescription, "sRGB");
  TImage64 Before;
  Before.Copy(S.Image);
  // Assigns the ProPhoto profile rather than converting to it: the pixels must stay equal while
  // the stored profile and the gamma switch to ProPhoto's 1.8.
  ASSERT_TRUE(S.AssignProfileFromFile(WriteProfile("pro.icc", TWorkingProfile::ProPhotoRGB), true));
  EXPECT_TRUE(SamePixels(S.Image, Before));
  EXPECT_NE(S.ImageProfileData.data, nullptr);
  EXPECT_EQ(S.ImageGamma, 1.8f) << S.ImageProfileDescription;
  // Kept to show that the failed assigns below leave the stored profile untouched.
  const uint32_t ProPhotoSize = S.ImageProfileData.size;

  // Missing and unreadable profiles leave pixels and profile alone.
  const std::string Bad = File("bad.icc");
  // 300 bytes of 'x' make a file that exists but is no ICC profile, so it tests the read failure
  // rather than the not-found path.
  kromel::testing::WriteText(Bad, std::string(300, 'x'));
  ClearMessages();
  EXPECT_FALSE(S.AssignProfileFromFile(File("missing.icc"), false));
  ASSERT_FALSE(Messages().empty());
  // Only the missing file's message is checked, by its exact text.
  EXPECT_EQ(Messages()[0], "File not found: " + File("missing.icc"));
  EXPECT_FALSE(S.AssignProfileFromFile(Bad, false));
  EXPECT_TRUE(SamePixels(S.Image, Before));
  EXPECT_EQ(S.ImageProfileData.size, ProPhotoSize);

  // Converting ProPhoto -> sRGB changes the values, of the reference too.
  S.ReferenceImage.Copy(Before);
  ASSERT_TRUE(S.SetWorkingProfile(TWorkingProfile::sRGB, false));
  EXPECT_FALSE(SamePixels(S.Image, Before));
  EXPECT_TRUE(SamePixels(S.Image, S.ReferenceImage));
  // Converting to sRGB also moves the gamma from 1.8 to 2.4.
  EXPECT_EQ(S.ImageGamma, 2.4f);
}

TEST_F(SessionFilesTest, DispatcherRunsEachLoaderOrSaysItCannot) {
  TKromelSession S{nullptr, nullptr, 33};
  S.Show();
  TSessionPresets Presets(S);
  // The default preset must exist before TSessionFiles loads anything into it.
  Presets.InitDefaultPreset();
  TSessionFiles Files(S, Presets);
  // A channel mixer preset that swaps red and green.
  TChannelMixerParams Swap;
  // A row-major 3x3 matrix: the red output takes the green input, the green output takes red, and
  // blue stays.
  const double M[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
  std::copy(M, M + 9, Swap.Matrix);
  // The .cha bytes come from the same encoder that the loader decodes, so the test checks a round
  // trip rather than a fixed file.
  const TChaRecord Record = ChannelMixerToChaRecord(Swap);
  const std::string Cha = File("swap.cha");
  kromel::testing::WriteBytes(Cha, std::vector<uint8_t>(Record.begin(), Record.end()));
  const std::string Aco = File("s.aco");
  // The content of the .aco does not matter, because no swatches loader is set.
  kromel::testing::WriteText(Aco, "x");
  const std::string Lut = File("plain.cube");
  // A 2x2x2 cube holding only LUT_3D_SIZE and its eight identity nodes, with no preset lines, so
  // the dispatcher cannot treat it as a LUT with a preset.
  kromel::testing::WriteText(Lut, "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
  const std::string Photo = WritePicture("photo.png");

  ClearMessages();
  // An .xmp file is ignored outright and leaves no message, as the empty check after the .cha load
  // shows.
  EXPECT_EQ(Files.LoadAnyFile(File("a.xmp"), true, true), TLoadOutcome::Ignored);
  EXPECT_EQ(Files.LoadAnyFile(Cha, true, true), TLoadOutcome::Loaded);
  TChannelMixerParams Got;
  ([&](const TKromelPreset& P) {
    P.ChannelMixer->GetMatrix(Got);
    return true;
  })(S.Preset());
  // Entry 1 is row 0, column 1; the tolerance of 0.02 leaves room for any difference in the .cha
  // round trip.
  EXPECT_NEAR(Got.Matrix[1], 1.0, 0.02);
  EXPECT_NEAR(Got.Matrix[0], 0.0, 0.02);
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
  // Without the panels' loaders the files are refused with a message.
  for (const std::string& Name : {Aco, Lut}) {
    ClearMessages();
    EXPECT_EQ(Files.LoadAnyFile(Name, true, true), TLoadOutcome::Unsupported) << Name;
    EXPECT_EQ(Messages().size(), 1u) << Name;
  }
  // With one, the LUT without a preset goes to the external LUT.
  std::string ExternalGot;
  // Setting only the external LUT loader is enough for a cube without preset lines.
  Files.Loaders.ExternalLut = [&](const std::string& F) {
    ExternalGot = F;
    return true;
  };
  // Trailing spaces in the name are trimmed before dispatch, so the loader receives Lut exactly.
  EXPECT_EQ(Files.LoadAnyFile(Lut + "  ", true, true), TLoadOutcome::Loaded);
  EXPECT_EQ(ExternalGot, Lut);
  EXPECT_EQ(Files.LoadAnyFile(Photo, true, true), TLoadOutcome::Loaded);
  EXPECT_EQ(S.ImageFileName, Photo);
  // A missing picture reports Failed, which is distinct from Unsupported, and keeps the previous
  // file name.
  EXPECT_EQ(Files.LoadAnyFile(File("missing.png"), true, true), TLoadOutcome::Failed);
  EXPECT_EQ(S.ImageFileName, Photo);
}

TEST_F(SessionFilesTest, NextAndPreviousImageInTheFolder) {
  TPopupView View;
  TKromelSession S(&View, nullptr, 33);
  S.Show();
  // C.TIF has an upper-case name and extension; d.txt is not an image and has to be skipped by the
  // folder walk.
  const std::string A = WritePicture("a.png"), B = WritePicture("b.jpg"), C = WritePicture("C.TIF");
  kromel::testing::WriteText(File("d.txt"), "not an image");
  // With no picture loaded there is no folder to walk, and no popup is raised.
  EXPECT_FALSE(S.LoadAdjacentImage(false));  // nothing loaded: nothing happens
  EXPECT_TRUE(View.Popups.empty());
  ASSERT_TRUE(S.LoadPicture(B, false, true, true));
  // Starting at b.jpg, the first next gives C.TIF and a second next finds nothing, because d.txt
  // is skipped. Previous then reaches b.jpg and a.png, and a third previous finds nothing. The
  // expected order puts C.TIF after b.jpg, so names are not sorted by raw bytes, where upper case
  // would come first.
  const struct {
    bool Previous;
    bool Loaded;
    std::string After;
  } Steps[] = {{false, true, C}, {false, false, C}, {true, true, B}, {true, true, A},
               {true, false, A}};
  for (const auto& Step : Steps) {
    EXPECT_EQ(S.LoadAdjacentImage(Step.Previous), Step.Loaded);
    EXPECT_EQ(S.ImageFileName, Step.After);
  }
  // Only the two failed steps raise popups, in the order they happened.
  EXPECT_EQ(View.Popups, (std::vector<std::string>{"No next image found in the folder",
                                                   "No previous image found in the folder"}));
}

TEST_F(SessionFilesTest, FileInformationAndCropCentre) {
  TKromelSession S{nullptr, nullptr, 33};
  S.Show();
  ASSERT_TRUE(S.LoadPicture(WritePicture("p.png", 101, 60), false, true, true));
  const std::string Info = S.FileInformationText();
  // rfind(..., 0) == 0 checks that the text starts with the given header.
  EXPECT_EQ(Info.rfind("Image Width: 101\nImage Height: 60\nUnique levels: " +
                           std::to_string(S.Image.CountDistinctLevels()) + "\n--- MAIN (",
                       0),
            0u)
      << Info;
  EXPECT_NE(Info.find("--- EXIF ("), std::string::npos);
  TImage64 Before;
  Before.Copy(S.Image);
  S.ReferenceImage.Copy(S.Image);
  // The centre half of a 101x60 picture is 50x30, starting at column (101-50)/2 = 25 and row
  // (60-30)/2 = 15; the reference is cropped the same way.
  S.CropCenterPart();
  EXPECT_EQ(S.Image.Width, 50);  // 25 .. 75
  EXPECT_EQ(S.Image.Height, 30);
  EXPECT_EQ(S.ReferenceImage.Width, 50);
  EXPECT_EQ(S.Image.Row(0)[0].R, Before.Row(15)[25].R);
  EXPECT_EQ(S.Image.Row(0)[0].G, Before.Row(15)[25].G);
}

TEST_F(SessionFilesTest, RawLoadSetsLogDecodingMixerAndProfile) {
  TSessionSettings Settings;
  TPreferences& Prefs = Settings.Preferences;
  Prefs.LibRawColor = 4;  // "RAW - AdobeRGB": raw colour, Adobe RGB profile
  TKromelSession S(nullptr, &Settings);
  S.Show();
  const std::string Dng = File("photo.dng");
  // MakeTestDng builds a small DNG from the default fixture.
  kromel::testing::WriteBytes(Dng, fileio_test::MakeTestDng(fileio_test::TDngFixture{}));
  ASSERT_TRUE(S.LoadPicture(Dng, false, true, true));
  ([&](const TKromelPreset& P) {
    EXPECT_EQ(P.LogDecoder->InputLog->Value, 1);
    EXPECT_NE(P.LogDecoder->MaxColor->Value, 0);
    return true;
  })(S.Preset());
  TRadioGroupControl* Pages = S.Controls.FindGroup("PagesRadioGroup");
  ASSERT_NE(Pages, nullptr);
  // After the RAW load, the first button of PagesRadioGroup is switched on.
  EXPECT_TRUE(Pages->GetButtonSwitchState(0));
  EXPECT_EQ(S.ImageGamma, 2.4f);
  EXPECT_NE(S.ImageProfileDescription.find("Adobe"), std::string::npos)
      << S.ImageProfileDescription;
  // The LogC copy carries the assigned profile.
  TKromelSession Other{nullptr, nullptr, 33};
  Other.Show();
  ASSERT_TRUE(Other.LoadPicture(File("photo_LogC.tif"), false, true, true));
  EXPECT_EQ(Other.ImageProfileDescription, S.ImageProfileDescription);
}

}  // namespace
}  // namespace kromel

namespace kromel {
namespace {

TEST_F(SessionFilesTest, BakingTheLutResetsThePresetAndKeepsTheLook) {
  TSessionSettings Settings;
  TPreferences& Prefs = Settings.Preferences;
  Prefs.ExportLutSize = 17;  // the bake uses 64 levels whatever the export size
  TKromelSession S(nullptr, &Settings);
  S.Show();
  TSessionPresets Presets(S);
  Presets.InitDefaultPreset();
  ASSERT_TRUE(S.LoadPicture(WritePicture("p.png"), false, true, true));
  session_test::MakeNonTrivial(S);
  // Expected applies the 64-level compiled LUT to a copy of the image; the bake must produce the
  // same pixels.
  auto Lut = S.CompileLut(64, false);
  ASSERT_TRUE(Lut);
  TImage64 Expected;
  Expected.Copy(S.Image);
  ProcessImage64(*Lut, S.Image, Expected, S.Preferences().SaveAlphaChannel);
  Presets.AddUndoStep("Grade");
  // Counted after the "Grade" step is added, so the check shows that the bake adds exactly one
  // step of its own.
  const int32_t Steps = Presets.CurrentUndoList().Count();
  ASSERT_TRUE(Presets.ProcessImageWithLutAndReset());
  EXPECT_TRUE(SamePixels(S.Image, Expected));
  EXPECT_EQ(Presets.CurrentUndoList().Count(), Steps + 1);
  EXPECT_EQ(Presets.CurrentUndoList().GetUndoCaption(), "Start new preset");
  // After the reset, the session's LUT must match a fresh session's default LUT to within 1e-6,
  // compared at 17 levels.
  auto After = S.CompileLut(17, false);
  ASSERT_TRUE(After);
  TKromelSession Fresh{nullptr, nullptr, 33};
  auto Default = Fresh.CompileLut(17, false);
  ASSERT_TRUE(Default);
  EXPECT_LT(session_test::MaxLutDifference(*After, *Default), 1e-6f);
}

}  // namespace
}  // namespace kromel

namespace kromel {
namespace {

TEST_F(SessionFilesTest, NonRawImageWithLogDecodingAsksToTurnItOff) {
  // The headless prompt is shared, so it is cleared before and after the test to keep queued
  // answers and asked questions out of other tests.
  THeadlessPrompt& Prompt = DefaultHeadlessPrompt();
  Prompt.Clear();
  TKromelSession S{nullptr, nullptr, 33};
  S.Show();
  const std::string Png = WritePicture("p.png");
  // SetLog writes through EditPreset so the value lands in the preset; Log reads the current
  // preset's InputLog value.
  auto SetLog = [&](int32_t Value) {
    testing::EditPreset(S, [&](TKromelPreset& P) { P.LogDecoder->InputLog->SetValue(Value); });
  };
  auto Log = [&] {
    return ([](const TKromelPreset& P) { return P.LogDecoder->InputLog->Value; })(S.Preset());
  };
  // Off: no question. On: "No" keeps it; "Yes" with the box ticked turns it
  // off and the question is not asked again.
  ASSERT_TRUE(S.LoadPicture(Png, false, true, true));
  EXPECT_TRUE(Prompt.CheckBoxQuestions().empty());
  SetLog(1);
  // Two answers are queued: the second load takes No with the box unticked, and the third takes
  // Yes with the box ticked.
  Prompt.QueueCheckBoxAnswers({{TPromptAnswer::No, false}, {TPromptAnswer::Yes, true}});
  ASSERT_TRUE(S.LoadPicture(Png, false, true, true));
  EXPECT_EQ(Log(), 1);
  ASSERT_TRUE(S.LoadPicture(Png, false, true, true));
  EXPECT_EQ(Log(), 0);
  // The ticked box turns the warning preference off, so the fourth load below asks nothing and LOG
  // stays at 1.
  EXPECT_FALSE(S.Preferences().WarnAboutLogLoading);
  SetLog(1);
  ASSERT_TRUE(S.LoadPicture(Png, false, true, true));
  EXPECT_EQ(Log(), 1);
  const auto Asked = Prompt.CheckBoxQuestions();
  // Two questions in all: the load with LOG off and the load after the warning was turned off ask
  // none.
  ASSERT_EQ(Asked.size(), 2u);
  EXPECT_EQ(Asked[0].Text.rfind("You have LOG decoding enabled and you're loading a non-RAW", 0),
            0u);
  Prompt.Clear();
}

}  // namespace
}  // namespace kromel

namespace kromel {
namespace {

TEST_F(SessionFilesTest, RawWhiteBalanceFollowsThePreference) {
  const std::string Dng = File("wb.dng");
  kromel::testing::WriteBytes(Dng, fileio_test::MakeTestDng(fileio_test::TDngFixture{}));
  // Runs once for each preference value, each time with its own settings and session.
  for (const bool FromRaw : {true, false}) {
    SCOPED_TRACE(FromRaw);
    TSessionSettings Settings;
    TPreferences& Prefs = Settings.Preferences;
    Prefs.LoadWhiteBalanceFromRaw = FromRaw;
    TKromelSession S(nullptr, &Settings);
    S.Show();
    ASSERT_TRUE(S.LoadPicture(Dng, false, false, true));
    TController* Temperature = S.Controls.Find("TransformWhiteBalanceKnob");
    TController* Exposure = S.Controls.Find("TransformExposureKnob");
    ASSERT_TRUE(Temperature && Exposure);
    if (FromRaw) {
      // When read from the raw data, the temperature moves more than 0.01 off centre, its second
      // default becomes that value, and exposure is set near 0.395.
      EXPECT_GT(std::fabs(Temperature->GetControllerValueS() - 0.5f), 0.01f);
      EXPECT_EQ(Temperature->DefaultValue2, Temperature->GetControllerValue());
      EXPECT_NEAR(Exposure->GetControllerValueS(), 0.395f, 1e-3f);
    } else {
      // Without the preference, both knobs stay exactly centred.
      EXPECT_EQ(Temperature->GetControllerValueS(), 0.5f);
      EXPECT_EQ(Exposure->GetControllerValueS(), 0.5f);
    }
    // The camera's tags reach the file information.
    EXPECT_NE(S.FileInformationText().find("TestCam"), std::string::npos)
        << S.FileInformationText();
  }
}

}  // namespace
}  // namespace kromel

namespace kromel::session_test {
namespace {

// Curves exported as Lightroom, Camera Raw, Capture One, RawTherapee and
// Photoshop files load back as they were (the loaders' colour encoding
// is undone by the writers').
TEST_F(SessionFilesTest, ExportedCurvesLoadBackUnchanged) {
  TKromelSession S{nullptr, nullptr, 33};
  S.Show();
  TSessionPresets Presets(S);
  Presets.InitDefaultPreset();
  TSessionFiles Files(S, Presets);
  auto Master = [&]() -> const TEnvelopeDots& { return S.Preset().RGBCurves->Master->Curve; };
  // One dot taking 4000 to 9000 bends the master curve far from the diagonal, by more than 1000 at
  // x = 4000, so a lost curve is easy to see.
  testing::EditPreset(Presets, [](TKromelPreset& P) {
    TEnvelopeDots& M = P.RGBCurves->Master->Curve;
    M.AddDot(4000, 9000, 100);
    M.CalcSpline();
  });
  const float Before = Master().GetValueS(4000);
  ASSERT_GT(std::fabs(Before - 4000), 1000.0f);
  // Each format is saved, the curve is reset to the diagonal, and the file is loaded back; the
  // value at 4000 must come back to within 120.
  for (const char* Name : {"c.lrtemplate", "c.acv", "c.rtc", "c.copreset"}) {
    SCOPED_TRACE(Name);
    ASSERT_TRUE(S.SaveLut(File(Name)));
    testing::EditPreset(Presets, [](TKromelPreset& P) {
      TEnvelopeDots& M = P.RGBCurves->Master->Curve;
      M.ResetDiagonal(2);
      M.CalcSpline();
    });
    ASSERT_EQ(Files.LoadAnyFile(File(Name), false, false), TLoadOutcome::Loaded);
    EXPECT_NEAR(Master().GetValueS(4000), Before, 120.0f);
  }
  ASSERT_TRUE(S.SaveLut(File("c.xmp")));  // read by no loader; written whole
  EXPECT_NE(kromel::testing::ReadText(File("c.xmp")).find("ToneCurvePV2012"), std::string::npos);
}

// Mended: Photoshop, Capture One and Lightroom curves loaded with the master
// and RGB switches and the curves page off, so the LUT did not change. Each
// curve file turns on what it holds.
TEST_F(SessionFilesTest, CurveFilesTurnTheirCurvesOn) {
  // The expected master, RGB and curves-page switches after loading each file; the RawTherapee
  // curve turns on the master and the page but not RGB.
  const struct {
    const char* Name;
    int32_t Master, RGB, Page;
  } Cases[] = {{"c.acv", 1, 1, 1}, {"c.copreset", 1, 1, 1}, {"c.rtc", 1, 0, 1}, {"c.lrtemplate", 1, 1, 1}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A fresh session for each case, so switches turned on by one file cannot carry into the next.
    TKromelSession S{nullptr, nullptr, 17};
    S.Show();
    TSessionPresets Presets(S);
    Presets.InitDefaultPreset();
    TSessionFiles Files(S, Presets);
    testing::EditPreset(Presets, [](TKromelPreset& P) {
      // The dots are added while all three switches stay off, so the saved file holds curves while
      // the switches read 0.
      P.RGBCurves->Master->Curve.AddDot(4000, 9000, 100);
      P.RGBCurves->Red->Curve.AddDot(8000, 3000, 100);
    });
    // This reference is taken before the load and read after it, so the test relies on the load
    // writing into the same curve adjustments.
    const TRGBCurvesAdjustments& Curves = *S.Preset().RGBCurves;
    ASSERT_TRUE(S.SaveLut(File(C.Name)));
    ASSERT_EQ(Curves.MasterEnabled->Value + Curves.RGBEnabled->Value + S.Preset().CurvesEnabled->Value, 0);
    ASSERT_EQ(Files.LoadAnyFile(File(C.Name), false, false), TLoadOutcome::Loaded);
    EXPECT_EQ(Curves.MasterEnabled->Value, C.Master);
    EXPECT_EQ(Curves.RGBEnabled->Value, C.RGB);
    EXPECT_EQ(S.Preset().CurvesEnabled->Value, C.Page);
  }
}

}  // namespace
}  // namespace kromel::session_test

namespace kromel {
namespace {

// An 8 x 8 EXR of rising values.
void WriteExr(const std::string& Exr) {
  // RGBF rows hold 3 floats per pixel, 24 per 8-pixel row; the values run as (Y*24+I)/96, from 0
  // up to 191/96 ≈ 1.99, so part of the image lies above 1.
  FIBITMAP* B = FreeImage_AllocateT(FIT_RGBF, 8, 8);
  // ASSERT can be used here because the helper returns void; callers wrap it in
  // ASSERT_NO_FATAL_FAILURE.
  ASSERT_NE(B, nullptr);
  for (unsigned Y = 0; Y < 8; ++Y) {
    auto* Line = reinterpret_cast<float*>(FreeImage_GetScanLine(B, int(Y)));
    for (unsigned I = 0; I < 24; ++I) Line[I] = float(Y * 24 + I) / 96.0f;
  }
  ASSERT_TRUE(FreeImage_Save(FIF_EXR, B, Exr.c_str(), 0));
  FreeImage_Unload(B);
}

// A RAW or EXR load's settings are a step of their own: a gesture given up
// afterwards keeps them, undo takes them back and redo brings them again.
TEST_F(SessionFilesTest, LoadSettingsAreAStepThatCancelAndRevertKeep) {
  const std::string Dng = File("keep.dng");
  kromel::testing::WriteBytes(Dng, fileio_test::MakeTestDng(fileio_test::TDngFixture{}));
  const std::string Exr = File("keep.exr");
  ASSERT_NO_FATAL_FAILURE(WriteExr(Exr));
  struct TCase {
    std::string Name, File, Step;
  };
  // OpenEXRinSRGB is off for both cases, so the EXR load applies LogC decoding; each case names
  // the undo caption that its load must add.
  const TCase Cases[] = {{"RAW", Dng, "Apply RAW settings"}, {"EXR, not in sRGB", Exr, "Apply LogC decoding"}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSessionSettings Settings;
    Settings.Preferences.OpenEXRinSRGB = false;
    TKromelSession S(nullptr, &Settings);
    S.Show();
    TSessionPresets P(S);
    P.InitDefaultPreset();
    // The presets become the load recorder, so the load's settings go into their undo list.
    S.SetLoadRecorder(&P);
    // Before and Loaded are serialised preset bytes and are compared exactly below.
    const std::string Before = P.PresetBytes();
    const int32_t Steps = P.CurrentUndoList().Count();
    const auto Log = [&] { return S.Preset().LogDecoder->InputLog->Value; };
    ASSERT_TRUE(S.LoadPicture(C.File, false, false, true));
    const std::string Loaded = P.PresetBytes();
    ASSERT_NE(Loaded, Before);
    EXPECT_EQ(Log(), 1);
    EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 1);
    EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), C.Step);
    // A drag given up, and a dialog's revert to the current state.
    {
      // A drag that changes exposure and is then cancelled must return to the loaded settings, not
      // to Before.
      auto Drag = P.BeginDrag(0);
      ASSERT_TRUE(Drag.Step([](TKromelPreset& Q) {
        Q.Basic->Exposure->SetValue(0.9f);
        return true;
      }));
      Drag.Cancel();
    }
    EXPECT_EQ(P.PresetBytes(), Loaded);
    // Revert returns false and changes nothing, since the load's settings are already a recorded
    // step.
    EXPECT_FALSE(P.RevertToCurrentState());
    EXPECT_EQ(P.PresetBytes(), Loaded);
    // Undo removes exactly the load's step, bringing the bytes back to Before and LOG back to 0;
    // redo restores them.
    ASSERT_TRUE(P.UndoStep());
    EXPECT_EQ(P.PresetBytes(), Before);
    EXPECT_EQ(Log(), 0);
    ASSERT_TRUE(P.RedoStep());
    EXPECT_EQ(P.PresetBytes(), Loaded);
  }
}

// The root's presets record a load's settings, also when other presets
// over its session were made after them (as the tests' helpers make them);
// a Cancel then keeps the decoding. A session without a recorder, or whose
// recorder is gone, takes them into its grade and records them nowhere.
TEST_F(SessionFilesTest, LoadSettingsLandInTheRootsHistoryWhateverPresetsCameLater) {
  const std::string Exr = File("later.exr");
  ASSERT_NO_FATAL_FAILURE(WriteExr(Exr));
  {
    TSessionRoot Root;
    // Settings are read from a file in the test folder, and OpenEXRinSRGB is switched off before
    // Build so the EXR load decodes LogC.
    Root.SettingsFile = std::make_shared<TSettingsFile>(File("settings.xml"));
    Root.LoadSettings(false);
    Root.Settings.Preferences.OpenEXRinSRGB = false;
    Root.Build(nullptr, nullptr, 17);
    TKromelSession& S = *Root.Session;
    S.Show();
    TSessionPresets& Own = *Root.Presets;
    const int32_t Steps = Own.CurrentUndoList().Count();
    // Later is made after the root's own presets and must not receive the load's step.
    TSessionPresets Later(S);
    Later.InitDefaultPreset();
    const int32_t LaterSteps = Later.CurrentUndoList().Count();
    ASSERT_TRUE(S.LoadPicture(Exr, false, false, true));
    EXPECT_EQ(S.Preset().LogDecoder->InputLog->Value, 1);
    EXPECT_EQ(Own.CurrentUndoList().Count(), Steps + 1);
    EXPECT_EQ(Own.CurrentUndoList().GetUndoCaption(), "Apply LogC decoding");
    EXPECT_EQ(Later.CurrentUndoList().Count(), LaterSteps);
    EXPECT_FALSE(Own.RevertToCurrentState());
    EXPECT_EQ(S.Preset().LogDecoder->InputLog->Value, 1);
    Root.Close();
  }
  for (const bool HadRecorder : {false, true}) {
    SCOPED_TRACE(HadRecorder);
    TSessionSettings Settings;
    Settings.Preferences.OpenEXRinSRGB = false;
    TKromelSession S(nullptr, &Settings);
    S.Show();
    // Gone is destroyed at the end of the if block, so the recorder it set must read as null
    // afterwards.
    if (HadRecorder) {
      TSessionPresets Gone(S);
      S.SetLoadRecorder(&Gone);
    }
    EXPECT_EQ(S.LoadRecorder(), nullptr);
    // Without a recorder, the load still applies the decoding to the preset.
    ASSERT_TRUE(S.LoadPicture(Exr, false, false, true));
    EXPECT_EQ(S.Preset().LogDecoder->InputLog->Value, 1);
  }
}

// "Yes" to turning LOG decoding off after a non-RAW load is a step too.
TEST_F(SessionFilesTest, TurningLogDecodingOffIsAStep) {
  THeadlessPrompt& Prompt = DefaultHeadlessPrompt();
  Prompt.Clear();
  TKromelSession S{nullptr, nullptr, 33};
  S.Show();
  TSessionPresets P(S);
  P.InitDefaultPreset();
  // With the presets as recorder, the Yes answer below goes into their undo list.
  S.SetLoadRecorder(&P);
  testing::EditPreset(P, [](TKromelPreset& Q) { Q.LogDecoder->InputLog->SetValue(1); });
  const std::string On = P.PresetBytes();
  // Yes with the box unticked turns LOG off as a step captioned "Turn off LOG decoding".
  Prompt.QueueCheckBoxAnswers({{TPromptAnswer::Yes, false}});
  ASSERT_TRUE(S.LoadPicture(WritePicture("p.png"), false, true, true));
  EXPECT_EQ(S.Preset().LogDecoder->InputLog->Value, 0);
  EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), "Turn off LOG decoding");
  // Revert keeps LOG off, and undo brings back the exact bytes from before the load.
  EXPECT_FALSE(P.RevertToCurrentState());
  EXPECT_EQ(S.Preset().LogDecoder->InputLog->Value, 0);
  ASSERT_TRUE(P.UndoStep());
  EXPECT_EQ(P.PresetBytes(), On);
  Prompt.Clear();
}

}  // namespace
}  // namespace kromel
