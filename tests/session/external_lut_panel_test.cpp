/*
 * Tests the external LUT panel and the master controls beside it, on a session root that SetUp
 * builds. Each test writes LUT files on the fly: CUBE, 3DL, Hald and GPU images, ICC profiles and
 * DCP profiles. It loads them through the panel, the file dispatcher or a memory stream. It then
 * checks the session's external LUT, its stored name, the recent list, the LUT switch and the undo
 * list. A failed load must leave all of these as they were and raise exactly one message. Look and
 * MakeLook give a known transform, so a loaded LUT can be compared node by node with what was
 * written.
 */
#include "session/pages/external_lut_panel.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>

#include "colour/icc_profiles.h"
#include "controls/scroll_bar_controls.h"
#include "controls/switch_controls.h"
#include "engine/channel_mixer_unit.h"
#include "engine/external_lut.h"
#include "engine/kromel_preset.h"
#include "engine/master_unit.h"
#include "fileio/dng_camera_profile.h"
#include "fileio/lut_image_files.h"
#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "foundation/byte_stream.h"
#include "foundation/error_sink.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "lut/lut_chunks.h"
#include "lut/lut_file_3dl.h"
#include "lut/lut_file_cube.h"
#include "lut/lut_icc.h"
#include "lut/lut_images.h"
#include "session/external_lut_reader.h"
#include "session/session_profiles.h"
#include "session_test_support.h"

namespace kromel::session_test {
namespace {

// A smooth look: every channel bent differently.
void Look(float R, float G, float B, float& OR, float& OG, float& OB) {
  // Each channel gets its own curve, so a reader that swaps channels shows a difference. For
  // example, input (0.25, 0.5, 0.75) gives R 0.3, G 0.25 and B 0.5*(0.75+0.866) = 0.808.
  OR = 0.1f + 0.8f * R;
  OG = G * G;
  OB = 0.5f * (B + std::sqrt(B));
}

// Samples Look at node i/(N-1) in each channel. R varies fastest, then G, then B, which is the
// same order the Node index in the first test uses when reading a compiled LUT back.
void MakeLook(T3DLut& Lut, int32_t N) {
  ASSERT_TRUE(Lut.SetSize(N));
  for (int32_t B = 0; B < N; ++B)
    for (int32_t G = 0; G < N; ++G)
      for (int32_t R = 0; R < N; ++R) {
        // The flat index is R + N*(G + N*B). The 64-bit arithmetic keeps N*N*B from overflowing 32
        // bits.
        const int64_t I = R + int64_t(N) * (G + int64_t(N) * B);
        Look(R / float(N - 1), G / float(N - 1), B / float(N - 1), Lut.R[I], Lut.G[I], Lut.B[I]);
      }
}

// A failed ASSERT here only returns from this helper. The calling test keeps running after gtest
// has recorded the failure.
void WriteText(const std::string& FileName, const std::string& Text) {
  ASSERT_TRUE(SaveStringToFile(FileName, Text));
}

class ExternalLutPanel : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // Reports reach the message sink as in the program, so they count.
    ErrorMessageProc = &DebugShowMessage;
    // Builds the session, the presets and the panels against a settings file in the test folder.
    // S(), P(), Panel() and External() all dereference Root's members, so they need this call to
    // have run.
    BuildTestRoot(Root, File("settings.xml"));
  }
  TSessionRoot Root;
  TKromelSession& S() { return *Root.Session; }
  TSessionPresets& P() { return *Root.Presets; }
  TExternalLutPanel& Panel() { return *Root.ExternalLut; }
  // The LUT held by the current preset's external LUT unit. Tests compare it before and after a
  // load to see whether the load changed it.
  const T3DLUTWithStatistics& External() { return *S().Preset().ExternalLUT->ExternalLUT; }
  TCaptionedScrollBarControl& Bar(const char* Name) {
    return *S().Controls.Get<TCaptionedScrollBarControl>(Name);
  }
  TSwitchControl& Switch(const char* Name) { return *S().Controls.Get<TSwitchControl>(Name); }
  // Reads the current preset's undo list. The tests use this caption and UndoCount to check that
  // an action recorded exactly one step, or none.
  std::string UndoCaption() { return P().CurrentUndoList().GetUndoCaption(); }
  int32_t UndoCount() { return P().CurrentUndoList().Count(); }
  // A good CUBE file of the look.
  std::string GoodCube(const std::string& Name = "good.cube") {
    T3DLut Lut;
    MakeLook(Lut, 9);
    const std::string F = File(Name);
    EXPECT_TRUE(Save3dLutCube(Lut, F, nullptr, "test", ""));
    return F;
  }
};

TEST_F(ExternalLutPanel, BarsBindTheirNormalisedPositionAndUnitsMakeStrengthOfIt) {
  // Value -> bound Single (value + 200) / 400 -> strength Single x 4 - 2.
  const struct {
    int32_t Value;
    float Single, Strength;
  } Cases[] = {{100, 0.75f, 1}, {0, 0.5f, 0}, {-200, 0, -2}, {200, 1, 2}, {-100, 0.25f, -1}};
  const TKromelPreset& Preset = S().Preset();
  const std::pair<const char*, const TControlledParameterSingle*> Bars[] = {
      {"ExtLutBlendScrollBar", Preset.ExternalLUT->Blend},
      {"GrandMasterOpacityScrollBar", Preset.Master->Blend},
      {"MasterLuminanceScrollBar", Preset.Master->Luminance},
      {"MasterHueScrollBar", Preset.Master->Hue},
      {"MasterSaturationScrollBar", Preset.Master->Saturation}};
  for (const auto& [Name, Parameter] : Bars) {
    // Every bar starts at 100, which is bound value 0.75 and strength 1.
    EXPECT_EQ(Bar(Name).GetValue(), 100) << Name;
    EXPECT_EQ(Parameter->Value, 0.75f) << Name;
    for (const auto& C : Cases) {
      Bar(Name).SetValue(C.Value);
      EXPECT_FLOAT_EQ(Parameter->Value, C.Single) << Name << " " << C.Value;
      EXPECT_FLOAT_EQ(BlendOfBarValue(C.Value), C.Single);
      EXPECT_FLOAT_EQ(StrengthOfBlend(Parameter->Value), C.Strength) << Name << " " << C.Value;
      EXPECT_FLOAT_EQ(MasterFactor(Parameter->Value), C.Strength);
    }
    // Puts the bar back to its default, so the next bar and the LUT check below start from
    // strength 1.
    Bar(Name).SetValue(100);
  }

  // The external LUT unit moves each colour that far toward the LUT's.
  ASSERT_TRUE(Panel().LoadExternalLut(GoodCube()));
  const int32_t N = 17;
  // Node (4, 8, 12) of a 17-node cube sits at 4/16, 8/16 and 12/16. Its flat index is 4 + 17*(8 +
  // 17*12) = 3608.
  const int64_t Node = 4 + N * (8 + N * 12);  // (0.25, 0.5, 0.75)
  float LR, LG, LB;
  Look(0.25f, 0.5f, 0.75f, LR, LG, LB);
  for (const auto& C : Cases) {
    Bar("ExtLutBlendScrollBar").SetValue(C.Value);
    auto Lut = S().CompileLut(N, false);
    ASSERT_TRUE(Lut);
    // K runs from -2 to 2, so the colour can be pushed away from the look or past it. With K = -2,
    // G becomes 0.5 - 2*(0.25-0.5) = 1.0, which is why each expectation is clamped to 0..1.
    const float K = StrengthOfBlend(C.Single);
    // Between the LUT's nodes the look is interpolated: a loose bound.
    EXPECT_NEAR(Lut->R[Node], std::clamp(0.25f + K * (LR - 0.25f), 0.f, 1.f), 0.01f) << C.Value;
    EXPECT_NEAR(Lut->G[Node], std::clamp(0.5f + K * (LG - 0.5f), 0.f, 1.f), 0.01f) << C.Value;
    EXPECT_NEAR(Lut->B[Node], std::clamp(0.75f + K * (LB - 0.75f), 0.f, 1.f), 0.01f) << C.Value;
  }
}

TEST_F(ExternalLutPanel, EachNameGoesToItsReader) {
  using R = TExternalLutReader;
  const std::pair<const char*, R> Names[] = {
      {"a.png", R::HaldImage},          {"a_gpuimage.png", R::GpuImage},
      {"A_GPUIMAGE.PNG", R::GpuImage},  {"look.GpuImage.tif", R::GpuImage},
      {"b.tiff", R::HaldImage},         {"a.3dl", R::ThreeDL},
      {"A.3DL", R::ThreeDL},            {"a.cube", R::Cube},
      {"a.CUBE", R::Cube},              {"a.lut", R::Cube},
      {"a.xml", R::Cube},               {"noext", R::Cube},
      {"a.icc", R::Icc},                {"a.ICM", R::Icc},
      {"a.dcp", R::Dcp},                {"a.krs", R::Krs},
      {"a.csp", R::Unsupported}};
  // These cases show the rules: extension matching ignores case, and a _gpuimage or .GpuImage part
  // in the name picks the GPU reader over the Hald one. .lut, .xml and a name with no extension go
  // to the CUBE reader, and .csp is Unsupported.
  for (const auto& [Name, Reader] : Names) EXPECT_EQ(ExternalLutReaderOf(Name), Reader) << Name;

  // The same GPU picture read by either reader: only the GPU one gives the
  // LUT back.
  T3DLut Look16;
  MakeLook(Look16, 16);
  const std::string Gpu = File("look_GpuImage.png");
  ASSERT_TRUE(SaveLutToImageFile(Look16, Gpu, TLutImageLayout::GPU));
  const std::string Plain = File("look.png");
  // Makes a byte-identical copy under a name without the GPU marker, so only the file name decides
  // how the picture is read.
  std::filesystem::copy_file(Gpu, Plain);
  ASSERT_TRUE(Panel().LoadLutFile(Gpu));
  EXPECT_LT(MaxLutDifference(External(), Look16), 1e-4f);
  ASSERT_TRUE(Panel().LoadLutFile(Plain));
  TImage64 Picture;
  ASSERT_TRUE(LoadImage64FromFile(Picture, Plain, false, 1.0f));
  T3DLut Hald;
  // The plain name is read as a Hald image. It must match exactly what LoadFromHaldImage makes of
  // the same pixels, and it must differ from the look by more than 0.05.
  ASSERT_TRUE(LoadFromHaldImage(Hald, Picture, false));
  EXPECT_EQ(MaxLutDifference(External(), Hald), 0.0f);
  EXPECT_GT(MaxLutDifference(External(), Look16), 0.05f);

  // A 3DL file, and CUBE text under another extension.
  T3DLut Look17;
  MakeLook(Look17, 17);
  const std::string ThreeDL = File("look.3dl");
  ASSERT_TRUE(SaveTo3DL(Look17, ThreeDL, nullptr, "test", "", "", false));
  ASSERT_TRUE(Panel().LoadLutFile(ThreeDL));
  // The 3DL round trip is allowed 1e-3, a hundred times the CUBE bound used below.
  EXPECT_LT(MaxLutDifference(External(), Look17), 1e-3f);
  const std::string Other = File("look.lut");
  ASSERT_TRUE(Save3dLutCube(Look17, Other, nullptr, "test", ""));
  ASSERT_TRUE(Panel().LoadLutFile(Other));
  EXPECT_LT(MaxLutDifference(External(), Look17), 1e-5f);
  EXPECT_EQ(External().Name, Other);
  EXPECT_EQ(UndoCaption(), "Load External LUT from look.lut");
  // gtest only evaluates the streamed front() when the expectation fails. In that case the list is
  // not empty, so front() is valid.
  EXPECT_TRUE(Messages().empty()) << Messages().front();
}

TEST_F(ExternalLutPanel, ABrokenFileOfEachKindChangesNothingAndSaysSoOnce) {
  const std::string Good = GoodCube();
  ASSERT_TRUE(Panel().LoadExternalLut(Good));
  // Switching off first gives a distinct last undo step and switch state. A failed load that
  // touched either one would show up in the checks below.
  Panel().SetLutSwitch(false);
  ASSERT_EQ(UndoCaption(), "Switch Ext. LUT Off");
  T3DLut Before;
  ASSERT_TRUE(Before.CopyFrom(External()));
  const int32_t Steps = UndoCount();
  // A picture of no LUT size.
  TImage64 Odd;
  ASSERT_TRUE(Odd.Alloc(10, 7));
  ASSERT_TRUE(SaveImage64ToFile8bit(Odd, File("odd_gpuimage.png"), EmptyICCProfile()));
  // The same bytes are saved under both names, so the Hald reader and the GPU reader each meet a
  // valid picture that matches no LUT size.
  std::filesystem::copy_file(File("odd_gpuimage.png"), File("odd.png"));
  const struct {
    const char* Name;
    const char* Text;  // nullptr: the file is already there
  } Cases[] = {{"bad.cube", "LUT_3D_SIZE 9\n0.1 0.2\n"},
               {"bad.lut", "not a lut at all"},
               {"bad.3dl", "0 512 1023\n1 2\n"},
               {"bad.png", "\x89PNG broken"},
               {"bad_gpuimage.png", "\x89PNG broken"},
               {"odd.png", nullptr},
               {"odd_gpuimage.png", nullptr},
               {"bad.tif", "II*\0 broken"},
               {"bad.icc", "not a profile"},
               {"bad.dcp", "IIRC broken"},
               {"bad.krs", "KRBl broken"},
               {"look.csp", "CSPLUTV100\n3D\n"},
               {"missing.cube", nullptr}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Each file is written once and then read both ways.
    if (C.Text != nullptr) WriteText(File(C.Name), C.Text);
    // Through the panel and through the file dispatcher (drops, menus).
    for (int32_t Way = 0; Way < 2; ++Way) {
      // Messages are cleared for each way, so each path is held to exactly one message of its own.
      ClearMessages();
      if (Way == 0)
        EXPECT_FALSE(Panel().LoadLutFile(File(C.Name)));
      else
        EXPECT_NE(Root.Files->LoadExternalLut(File(C.Name)), TLoadOutcome::Loaded);
      EXPECT_EQ(Messages().size(), 1u) << Way;
      EXPECT_EQ(MaxLutDifference(External(), Before), 0.0f);
      EXPECT_EQ(External().Name, Good);
      EXPECT_EQ(P().ExtLutFileName, Good);
      EXPECT_FALSE(Panel().LutSwitch());
      EXPECT_EQ(UndoCount(), Steps);
      EXPECT_EQ(UndoCaption(), "Switch Ext. LUT Off");
      // The good file is still the head of the recent list, so a failed load adds nothing there.
      EXPECT_EQ(S().RecentExternalLuts.Names.Get(0), Good);
    }
  }
}

TEST_F(ExternalLutPanel, StreamsAreParsedOrRefusedAloud) {
  T3DLut Look17;
  MakeLook(Look17, 17);
  ASSERT_TRUE(Save3dLutCube(Look17, File("s.cube"), nullptr, "test", ""));
  ASSERT_TRUE(SaveTo3DL(Look17, File("s.3dl"), nullptr, "test", "", "", false));
  for (const char* Name : {"s.cube", "s.3dl"}) {
    SCOPED_TRACE(Name);
    std::string Bytes;
    ASSERT_TRUE(LoadFileToString(File(Name), Bytes));
    // A stream has no path, so the name passed with it alone picks the reader. That name also
    // becomes the stored LUT name and appears in the undo caption.
    TMemoryStream Stream(Bytes);
    ASSERT_TRUE(Panel().LoadExternalLutFromStream(Stream, Name));
    EXPECT_LT(MaxLutDifference(External(), Look17), 1e-3f);
    EXPECT_EQ(External().Name, Name);
    EXPECT_EQ(P().ExtLutFileName, Name);
    EXPECT_TRUE(Panel().LutSwitch());
    EXPECT_EQ(UndoCaption(), std::string("Load External LUT from ") + Name);
  }
  // A camera profile can't come from a stream; a broken text says why.
  const int32_t Steps = UndoCount();
  // The DCP case is refused whatever its bytes. The CUBE case has a size but no data, and the 3DL
  // case has no numbers, so each fails in parsing.
  for (const auto& [Name, Text] : {std::pair{"p.dcp", "IIRC"}, std::pair{"b.cube", "LUT_3D_SIZE 3\n"},
                                   std::pair{"b.3dl", "garbage"}}) {
    SCOPED_TRACE(Name);
    ClearMessages();
    TMemoryStream Stream{std::string(Text)};
    EXPECT_FALSE(Panel().LoadExternalLutFromStream(Stream, Name));
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(UndoCount(), Steps);
    // The last good stream load, s.3dl, stays in place after each refusal.
    EXPECT_EQ(External().Name, "s.3dl");
  }
  ClearMessages();
  TMemoryStream Stream{std::string("x")};
  // Even a single byte under a .dcp name gets the unsupported message, which names the given name
  // as it is.
  EXPECT_FALSE(Panel().LoadExternalLutFromStream(Stream, "p.dcp"));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Unsupported LUT type: p.dcp");
}

TEST_F(ExternalLutPanel, ProfilesAreSampledInTheImagesSpace) {
  TProfilePtr Input(CreateRec709Profile());
  cmsSetDeviceClass(Input.get(), cmsSigInputClass);
  const std::string Icc = File("input.icc");
  ASSERT_TRUE(SaveProfileToFile(Input.get(), Icc));
  // The image carries ProPhoto.
  S().ImageProfileData = WorkingProfileData(TWorkingProfile::ProPhotoRGB);
  ASSERT_NE(S().ImageProfileData.data, nullptr);
  // LoadInputProfile fills ImageProfileDescription from the data set just above. The space read
  // from it must be ProPhoto, or the comparison below proves nothing.
  S().LoadInputProfile();
  const TImageProfile Space = ImageColorSpaceFromDescription(S().ImageProfileDescription);
  ASSERT_EQ(Space, ipProphotoRGB);

  ASSERT_TRUE(Panel().LoadLutFile(Icc));
  T3DLut Expected, AgainstSRGB;
  const TProfilePtr Image = ImageProfileHandle(S().ImageProfileData);
  // The reference is sampled with the image's own profile and space, and the panel's LUT must
  // match it exactly. Sampled against sRGB instead, it differs by more than 0.01, which shows the
  // panel used the image's space.
  ASSERT_TRUE(ICCTo3DLUT(Icc, Expected, Image.get(), false, Space, true));
  EXPECT_EQ(MaxLutDifference(External(), Expected), 0.0f);
  TProfilePtr SRGB(cmsCreate_sRGBProfile());
  ASSERT_TRUE(ICCTo3DLUT(Icc, AgainstSRGB, SRGB.get(), false, ipSRGB, true));
  EXPECT_GT(MaxLutDifference(External(), AgainstSRGB), 0.01f);
}

TEST_F(ExternalLutPanel, CameraMatricesGoIntoTheImagesSpace) {
  const double Forward[9] = {0.6, 0.3, 0.1, 0.25, 0.7, 0.05, 0.0, 0.1, 0.8};
  const double ToSRGB[9] = {3.240454, -1.537138, -0.498531, -0.969266, 1.876011,
                            0.041556, 0.055643,  -0.204026, 1.057225};
  const double ToProPhoto[9] = {1.345943, -0.255607, -0.051112, -0.544599, 1.508167,
                                0.020535, 0,         0,         1.211813};
  // sRGB's XYZ is D65's: the profile's D50 XYZ is adapted first (Bradford).
  const double Bradford[9] = {0.9555766, -0.0230393, 0.0631636, -0.0282895, 1.0099416,
                              0.0210077, 0.0122982,  -0.0204830, 1.3299098};
  // Adapted = Bradford x Forward, the product row by row.
  double Adapted[9] = {};
  for (int32_t Row = 0; Row < 3; ++Row)
    for (int32_t Col = 0; Col < 3; ++Col)
      for (int32_t K = 0; K < 3; ++K)
        Adapted[3 * Row + Col] += Bradford[3 * Row + K] * Forward[3 * K + Col];
  // The expected results per space: for sRGB, ToSRGB x Adapted; for ProPhoto, ToProPhoto x Forward
  // with no adaptation; for Adobe RGB, Forward unchanged, as the null To marks.
  for (const auto& [Space, To, From] :
       {std::tuple{ipSRGB, ToSRGB, static_cast<const double*>(Adapted)}, std::tuple{ipProphotoRGB, ToProPhoto, Forward},
        std::tuple{ipAdobeRGB, static_cast<const double*>(nullptr), Forward}}) {
    const TChannelMixerParams M = CameraMatrixToMixer(Forward, Space);
    for (int32_t Row = 0; Row < 3; ++Row)
      for (int32_t Col = 0; Col < 3; ++Col) {
        double Want = Forward[3 * Row + Col];
        if (To != nullptr) {
          Want = 0;
          for (int32_t K = 0; K < 3; ++K) Want += To[3 * Row + K] * From[3 * K + Col];
        }
        EXPECT_NEAR(M.Matrix[3 * Row + Col], Want, 1e-9) << int(Space) << " " << Row << Col;
      }
  }
}

TEST_F(ExternalLutPanel, ACameraProfilesMatrixGoesOnTheMixer) {
  TDNGCameraProfile Profile;
  Profile.UniqueCameraModel = "Cam";
  Profile.ProfileName = "Look";
  const double Forward[9] = {0.6, 0.3, 0.1, 0.25, 0.7, 0.05, 0.0, 0.1, 0.8};
  // Only ForwardMatrix1 is set, and IsSet marks the tag as present in the saved file.
  for (int32_t I = 0; I < 9; ++I) Profile.ForwardMatrix1.Values[I] = Forward[I];
  Profile.ForwardMatrix1.IsSet = true;
  const std::string Dcp = File("look.dcp");
  ASSERT_TRUE(Profile.SaveToFile(Dcp));
  ASSERT_TRUE(Panel().LoadLutFile(Dcp));
  EXPECT_FALSE(External().IsEmpty());
  // Loading a DCP sets the LUT position to 3 and turns on button 0 of PagesRadioGroup. The undo
  // step below must take both back.
  EXPECT_EQ(S().Preset().ExternalLUTPosition->Value, 3);
  EXPECT_TRUE(S().Controls.FindGroup("PagesRadioGroup")->GetButtonSwitchState(0));
  TChannelMixerParams Mixer;
  ChannelMixerSetDefault(Mixer);
  S().Preset().ChannelMixer->GetMatrix(Mixer);
  // The mixer must hold the camera matrix converted to sRGB, to within 0.01.
  const TChannelMixerParams Want = CameraMatrixToMixer(Forward, ipSRGB);
  for (int32_t I = 0; I < 9; ++I) EXPECT_NEAR(Mixer.Matrix[I], Want.Matrix[I], 0.01) << I;
  EXPECT_EQ(UndoCaption(), "Load External LUT from look.dcp");
  // One step: undo takes the mixer and the position back too.
  ASSERT_TRUE(P().UndoStep());
  EXPECT_EQ(S().Preset().ExternalLUTPosition->Value, 0);
  EXPECT_FALSE(S().Controls.FindGroup("PagesRadioGroup")->GetButtonSwitchState(0));
}

TEST_F(ExternalLutPanel, CameraProfilesFormTheirMatrixOrAreRefused) {
  // sRGB to XYZ adapted to D50, as camera profiles hold it.
  const double SRGBD50[9] = {0.4360747, 0.3850649, 0.1430804, 0.2225045, 0.7168786,
                             0.0606169, 0.0139322, 0.0971045, 0.7141733};
  // The first two rows are equal, so the determinant is exactly 0.
  const double Singular[9] = {0.4, 0.4, 0.2, 0.4, 0.4, 0.2, 0.1, 0.1, 0.8};
  // Two rows 0.0005 apart: a determinant of 0.00015, an inverse in thousands.
  const double NearlySingular[9] = {0.4, 0.4, 0.2, 0.4, 0.4005, 0.2, 0.1, 0.1, 0.8};
  const struct {
    const char* Name;
    const double* Forward;  // none: the tag is missing
    bool Loads;
  } Cases[] = {{"none.dcp", nullptr, false},
               {"singular.dcp", Singular, false},
               {"nearly singular.dcp", NearlySingular, false},
               {"srgb.dcp", SRGBD50, true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDNGCameraProfile Profile;
    Profile.UniqueCameraModel = "Cam";
    Profile.ProfileName = C.Name;
    if (C.Forward != nullptr) {
      for (int32_t I = 0; I < 9; ++I) Profile.ForwardMatrix1.Values[I] = C.Forward[I];
      Profile.ForwardMatrix1.IsSet = true;
    }
    const std::string Dcp = File(C.Name);
    ASSERT_TRUE(Profile.SaveToFile(Dcp));
    // Each case starts from the default preset. Before is then a fixed baseline, and a refused
    // profile must leave the preset's bytes identical to it.
    P().ResetToDefaultPreset(false);
    const std::string Before = P().PresetBytes();
    const int32_t Steps = P().CurrentUndoList().Count();
    ClearMessages();
    EXPECT_EQ(Panel().LoadLutFile(Dcp), C.Loads);
    if (!C.Loads) {
      EXPECT_EQ(Messages().size(), 1u);
      EXPECT_EQ(P().PresetBytes(), Before);
      EXPECT_EQ(P().CurrentUndoList().Count(), Steps);
      continue;
    }
    EXPECT_TRUE(Messages().empty());
    TChannelMixerParams Mixer;
    ChannelMixerSetDefault(Mixer);
    S().Preset().ChannelMixer->GetMatrix(Mixer);
    // A profile holding sRGB's own D50 matrix turns the mixer into the identity. Indices 0, 4 and
    // 8 (I % 4 == 0) are its diagonal.
    for (int32_t I = 0; I < 9; ++I) EXPECT_NEAR(Mixer.Matrix[I], I % 4 == 0 ? 1 : 0, 0.005) << I;
  }
}

TEST_F(ExternalLutPanel, BrowsingStepsThroughTheFolder) {
  // No LUT has been loaded yet, so there is no folder to browse. Next fails and leaves the popup
  // empty.
  EXPECT_FALSE(Panel().Browse(TExternalLutPanel::TBrowse::Next));
  EXPECT_EQ(P().PopupText, "");
  std::filesystem::create_directory(File("luts"));
  const std::string A = GoodCube("luts/a.cube"), B = GoodCube("luts/b.cube"),
                    C = GoodCube("luts/c.cube");
  // notes.txt comes after c.cube in the folder, so the failing Next from c shows that non-LUT
  // files are skipped.
  WriteText(File("luts/notes.txt"), "not a LUT");
  ASSERT_TRUE(Panel().LoadExternalLut(B));
  // The dialog folder is the loaded file's folder, with a trailing separator.
  EXPECT_EQ(Panel().DialogFolder(), File("luts/"));
  ASSERT_TRUE(Panel().Browse(TExternalLutPanel::TBrowse::Next));
  EXPECT_EQ(External().Name, C);
  EXPECT_EQ(UndoCaption(), "Load External LUT from " + C);
  EXPECT_FALSE(Panel().Browse(TExternalLutPanel::TBrowse::Next));
  EXPECT_EQ(P().PopupText, "No LUT found after the current Ext. LUT");
  ASSERT_TRUE(Panel().Browse(TExternalLutPanel::TBrowse::Previous));
  ASSERT_TRUE(Panel().Browse(TExternalLutPanel::TBrowse::Previous));
  EXPECT_EQ(External().Name, A);
  EXPECT_FALSE(Panel().Browse(TExternalLutPanel::TBrowse::Previous));
  EXPECT_EQ(P().PopupText, "No LUT found prior to current Ext. LUT");
  ASSERT_TRUE(Panel().Browse(TExternalLutPanel::TBrowse::Random));
  // From a, Random must land on b or c, never on a again.
  EXPECT_NE(External().Name, A);
  // The recent list holds every LUT read, the newest first.
  EXPECT_EQ(Panel().RecentLuts().Names.Get(0), External().Name);

  // A folder whose only LUT is the current one.
  std::filesystem::create_directory(File("one"));
  ASSERT_TRUE(Panel().LoadExternalLut(GoodCube("one/only.cube")));
  // Random fails in a folder whose only LUT is the current one, and the popup says so without
  // raising a message.
  EXPECT_FALSE(Panel().Browse(TExternalLutPanel::TBrowse::Random));
  EXPECT_EQ(P().PopupText, "No LUT found in the current Ext. LUT folder");
  EXPECT_TRUE(Messages().empty());
}

// Random never says a folder holding other LUTs has none, however often
// its draws meet the current LUT (one in 16 for each press here).
TEST_F(ExternalLutPanel, RandomBrowsingAlwaysFindsTheOtherLut) {
  std::filesystem::create_directory(File("pair"));
  const std::string A = GoodCube("pair/a.cube"), B = GoodCube("pair/b.cube");
  ASSERT_TRUE(Panel().LoadExternalLut(A));
  // With two LUTs in the folder, every press must land on the one that is not current.
  for (int32_t Press = 0; Press < 100; ++Press) {
    const std::string Before = External().Name;
    ASSERT_TRUE(Panel().Browse(TExternalLutPanel::TBrowse::Random)) << Press << " " << P().PopupText;
    EXPECT_EQ(External().Name, Before == A ? B : A);
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ExternalLutPanel, SwitchPositionAndResetAreStepsOfTheirOwn) {
  ASSERT_TRUE(Panel().LoadExternalLut(GoodCube()));
  EXPECT_TRUE(Panel().LutSwitch());
  // The bound controls as the user clicks them.
  Switch("ExternalLUTGlyphSwitch").SetState(false);
  EXPECT_EQ(UndoCaption(), "Switch Ext. LUT Off");
  Switch("ExternalLUTGlyphSwitch").SetState(true);
  EXPECT_EQ(UndoCaption(), "Switch Ext. LUT On");
  // Mode position 3 sets ExternalLUTPosition to 3, the same value a DCP load sets.
  Switch("UtilityLUTModeComboBox").SetSelectorPosition(3);
  EXPECT_EQ(S().Preset().ExternalLUTPosition->Value, 3);
  EXPECT_EQ(UndoCaption(), "Switch External LUT Mode");
  // The bar's caption feeds the undo caption. OnChangeEnd closes the drag and records one step
  // with the final value.
  Bar("ExtLutBlendScrollBar").Caption = "LUT Blend";
  Bar("ExtLutBlendScrollBar").SetValue(50);
  Bar("ExtLutBlendScrollBar").OnChangeEnd(nullptr);
  EXPECT_EQ(UndoCaption(), "Change LUT Blend to 50");

  // Reset empties the LUT and its name as one undoable step, and undoing it brings the LUT back.
  Panel().ResetExternalLut();
  EXPECT_TRUE(External().IsEmpty());
  EXPECT_EQ(External().Name, "");
  EXPECT_EQ(UndoCaption(), "Reset External LUT");
  ASSERT_TRUE(P().UndoStep());
  EXPECT_FALSE(External().IsEmpty());
}

TEST_F(ExternalLutPanel, MasterControlsSwitchTheMasterOn) {
  const TMasterAdjustments& M = *S().Preset().Master;
  ASSERT_EQ(M.MasterSwitch->Value, 0);
  // A bar moved by the user.
  Bar("MasterHueScrollBar").SetValue(40);
  EXPECT_EQ(M.MasterSwitch->Value, 1);
  // A mode, a model, smoothing: each one step, the master on.
  const std::pair<const char*, const char*> Clicks[] = {
      {"LutModeComboBox", "Switch Grand Master mode"},
      {"MasterColorModelComboBox", "Switch Grand Master mode"},
      {"MasterSmoothGlyphSwitch", "Switch Master Smoothing"}};
  for (const auto& [Name, Step] : Clicks) {
    // Each click starts with the master switched off, so turning it back on can be seen. Switching
    // off is itself a step captioned "Switch Mask".
    Switch("MasterGlyphSwitch").SetState(false);
    EXPECT_EQ(UndoCaption(), "Switch Mask");
    TSwitchControl& C = Switch(Name);
    // Selectors are set to position 2, which is why both modes read 2 below. Plain switches are
    // turned on.
    if (C.Kind == skSelector)
      C.SetSelectorPosition(2);
    else
      C.SetState(true);
    EXPECT_EQ(M.MasterSwitch->Value, 1) << Name;
    EXPECT_EQ(UndoCaption(), Step) << Name;
  }
  EXPECT_EQ(M.BlendingMode->Value, 2);
  EXPECT_EQ(M.ColorModel->Value, 2);

  // Command-click on the master switch: bars back to 100, the external LUT off.
  ASSERT_TRUE(Panel().LoadExternalLut(GoodCube()));
  Bar("GrandMasterOpacityScrollBar").SetValue(-30);
  // KeyState is swapped for a stub that reports Ctrl held. It is cleared right after, so nothing
  // later sees the modifier.
  Panel().KeyState = [] { return TModifiers(modCtrl); };
  Switch("MasterGlyphSwitch").SetState(false);
  Panel().KeyState = nullptr;
  for (const char* Name : {"GrandMasterOpacityScrollBar", "MasterLuminanceScrollBar",
                           "MasterHueScrollBar", "MasterSaturationScrollBar"})
    EXPECT_EQ(Bar(Name).GetValue(), 100) << Name;
  // 0.75 is the bound value of bar position 100.
  EXPECT_EQ(M.Hue->Value, 0.75f);
  EXPECT_FALSE(Panel().LutSwitch());
  EXPECT_EQ(UndoCaption(), "Switch Mask");

  // Reset: full strength, "Normal".
  Bar("MasterSaturationScrollBar").SetValue(0);
  const int32_t Steps = UndoCount();
  Panel().ResetMaster();
  // Reset adds exactly one step and brings saturation back to 0.75 and the blending mode to 0.
  EXPECT_EQ(UndoCount(), Steps + 1);
  EXPECT_EQ(UndoCaption(), "Reset Master adjustments");
  EXPECT_EQ(M.Saturation->Value, 0.75f);
  EXPECT_EQ(M.BlendingMode->Value, 0);
}

}  // namespace
}  // namespace kromel::session_test
