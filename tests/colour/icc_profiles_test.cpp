#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "colour/cms_handles.h"
#include "colour/icc_profiles.h"
#include "colour/log_gamma.h"
#include "foundation/error_sink.h"
#include "foundation/files.h"
#include "platform/process_runner.h"
#include "support/temp_dir.h"
#include "support/test_support.h"

namespace kromel {
namespace {

// Every error text reported while a test runs, in order; SetUp clears it so earlier tests leave
// nothing behind.
std::vector<std::string> Recorded;
void Record(const std::string& Text) { Recorded.push_back(Text); }

class IccProfiles : public ::testing::Test {
 protected:
  void SetUp() override {
    Recorded.clear();
    // The previous callback is kept so that TearDown can put it back once the test ends.
    Saved = ErrorMessageProc;
    ErrorMessageProc = Record;
  }
  void TearDown() override { ErrorMessageProc = Saved; }
  TErrorMessageCallback Saved = nullptr;
  testing::TTestTempDir Dir{"kromel_icc"};
};

// Reads a big-endian 32-bit value, the byte order of every ICC field; At + 3 must lie inside B, as
// no bound is checked.
uint32_t BE32(const std::vector<uint8_t>& B, std::size_t At) {
  return (uint32_t(B[At]) << 24) | (uint32_t(B[At + 1]) << 16) | (uint32_t(B[At + 2]) << 8) |
         B[At + 3];
}
uint32_t BE16(const std::vector<uint8_t>& B, std::size_t At) {
  return (uint32_t(B[At]) << 8) | B[At + 1];
}
// The four-byte signature at At as text, for comparing tag, type and header signatures such as
// "mft2".
std::string Chars(const std::vector<uint8_t>& B, std::size_t At) {
  return std::string(reinterpret_cast<const char*>(B.data() + At), 4);
}

// Runs a program with its standard output sent to /dev/null; its exit code.
int RunQuietly(const std::string& Program, const std::vector<std::string>& Args) {
  // Pending test output is flushed first so it reaches the real stdout rather than /dev/null once
  // descriptor 1 is swapped.
  fflush(stdout);
  // Standard output points at /dev/null only while the child is started, since the child takes
  // descriptor 1 as it stands then; the saved copy restores it for the test's own output.
  const int Saved = dup(STDOUT_FILENO);
  const int Null = open("/dev/null", O_WRONLY);
  dup2(Null, STDOUT_FILENO);
  close(Null);
  TProcessOptions Options;
  Options.StderrToStdout = true;
  const pid_t Pid = StartProcess(Program, Args, Options);
  dup2(Saved, STDOUT_FILENO);
  close(Saved);
  // A failed start gives -1, which no caller accepts as success; otherwise the child's exit code.
  return Pid < 0 ? -1 : WaitForProcess(Pid);
}

// One built-in RGB space: its constructor, the exact description it must carry, and the white and
// primaries it is defined with before adaptation to the D50 PCS.
struct TNamedSpace {
  cmsHPROFILE (*Create)();
  const char* Description;
  double Wx, Wy;  // white (x, y); 0 when given as a temperature
  // Correlated colour temperature in kelvin for whites given that way; 0 means Wx and Wy hold the
  // white.
  double Temp;
  double P[6];  // red, green, blue (x, y)
};

// Descriptions are compared exactly. XYZ Linear's primaries are the axes themselves: red (1, 0),
// green (0, 1), blue (0, 0).
const TNamedSpace Spaces[] = {
    {CreateAdobeRGBProfile, "AdobeRGB (1998)", 0, 0, 6504, {0.64, 0.33, 0.21, 0.71, 0.15, 0.06}},
    {CreateProPhotoRGBProfile, "ProPhoto RGB", 0.3457, 0.3585, 0,
     {0.7347, 0.2653, 0.1596, 0.8404, 0.0366, 0.0001}},
    {CreateProPhotoRGBLinearProfile, "ProPhoto RGB Linear", 0.3457, 0.3585, 0,
     {0.7347, 0.2653, 0.1596, 0.8404, 0.0366, 0.0001}},
    {CreateXYZLinearProfile, "XYZ Linear", 0.3457, 0.3585, 0, {1.0, 0.0, 0.0, 1.0, 0.0, 0.0}},
    {CreateMelissaRGBProfile, "Melissa RGB", 0.3457, 0.3585, 0,
     {0.7347, 0.2653, 0.1596, 0.8404, 0.0366, 0.0001}},
    {CreateSRGBLinearProfile, "SRGB Linear", 0.3127, 0.329, 0, {0.64, 0.33, 0.3, 0.6, 0.15, 0.06}},
    {CreateRec709Profile, "Rec 709 (HDTV)", 0.3127, 0.329, 0, {0.64, 0.33, 0.3, 0.6, 0.15, 0.06}},
    {CreateRec601Profile, "Rec 601-5", 0.3127, 0.329, 0, {0.63, 0.34, 0.31, 0.595, 0.155, 0.07}},
    {CreateDCIP3Profile, "DCI-P3", 0.314, 0.351, 0, {0.68, 0.32, 0.265, 0.69, 0.15, 0.06}},
    {CreateACESLinearProfile, "ACES Linear", 0, 0, 6000, {0.7347, 0.2653, 0.0, 1.0, 0.0001, -0.077}},
    {CreateACESccAP1Profile, "ACEScc AP1", 0, 0, 6000, {0.713, 0.293, 0.165, 0.83, 0.128, 0.044}},
    {CreateACEScctAP1Profile, "ACEScct AP1", 0, 0, 6000, {0.713, 0.293, 0.165, 0.83, 0.128, 0.044}},
};

// The primary (x, y) under the space's white as seen through the D50 PCS.
cmsCIExyY AdaptedToD50(double x, double y, const cmsCIEXYZ& White) {
  // Chromaticity alone: (x, y, 1 - x - y) also serves primaries with y <= 0.
  const cmsCIEXYZ XYZ{x, y, 1 - x - y};
  cmsCIEXYZ Adapted;
  // Maps the colour from the space's white to D50, the white the profile's colorants are stored
  // under; converting back to xyY gives what GetProfilePrimaries should report.
  cmsAdaptToIlluminant(&Adapted, &White, cmsD50_XYZ(), &XYZ);
  cmsCIExyY Out;
  cmsXYZ2xyY(&Out, &Adapted);
  return Out;
}

// L* of the first row of a transicc CGATS output.
double FirstLightness(const std::string& Text) {
  // The 11 characters of "BEGIN_DATA\n" are skipped. BEGIN_DATA_FORMAT does not match, because an
  // underscore follows BEGIN_DATA there.
  const std::size_t P = Text.find("BEGIN_DATA\n");
  if (P == std::string::npos) return -1;
  double Id = 0, L = -1;
  // The first row holds the sample id, then L*; unless both parse the result is -1, which fails
  // any lightness check.
  if (std::sscanf(Text.c_str() + P + 11, "%lf %lf", &Id, &L) != 2) return -1;
  return L;
}

// The first input sample is white, so after transicc converts through each saved file its L* must
// be 100 within 0.01; the second sample only has to convert.
TEST_F(IccProfiles, NamedSpacesAreValidForOtherTools) {
  const std::string Input = Dir.File("in.txt");
  ASSERT_TRUE(SaveStringToFile(Input,
                               "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\n"
                               "SAMPLE_ID RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS 2\n"
                               "BEGIN_DATA\n1 255 255 255\n2 128 64 32\nEND_DATA\n"));
  int Index = 0;
  for (const TNamedSpace& S : Spaces) {
    SCOPED_TRACE(S.Description);
    cmsHPROFILE P = S.Create();
    ASSERT_NE(P, nullptr);
    std::string Text;
    GetProfileDescription(Text, P);
    EXPECT_EQ(Text, S.Description);
    const cmsMLU* Copyright = static_cast<const cmsMLU*>(cmsReadTag(P, cmsSigCopyrightTag));
    ASSERT_NE(Copyright, nullptr);
    char Buffer[64] = {};
    cmsMLUgetASCII(Copyright, "en", "US", Buffer, sizeof Buffer);
    EXPECT_STREQ(Buffer, "No copyright, use freely");

    // Index++ numbers the files in table order, so space0.icc is the AdobeRGB profile cut short at
    // the end of the test.
    const std::string File = Dir.File("space" + std::to_string(Index++) + ".icc");
    ASSERT_TRUE(SaveProfileToFile(P, File));
    cmsCloseProfile(P);
    // A zero exit from iccdump at verbosity 3 is required as proof that the saved file parses.
    EXPECT_EQ(RunQuietly("iccdump", {"-v", "3", File}), 0);
    const std::string Output = File + ".txt";
    EXPECT_EQ(RunQuietly("transicc", {"-i" + File, "-o*Lab", Input, Output}), 0);
    std::string Lab;
    ASSERT_TRUE(LoadFileToString(Output, Lab));
    EXPECT_NEAR(FirstLightness(Lab), 100.0, 0.01);

    // Primaries read back from the file.
    cmsHPROFILE Loaded = LoadProfileFromFile(File);
    ASSERT_NE(Loaded, nullptr);
    cmsCIExyY White{S.Wx, S.Wy, 1.0};
    if (S.Temp > 0) cmsWhitePointFromTemp(&White, S.Temp);
    // For temperature whites cmsWhitePointFromTemp fills x and y; Y is then set to 1 so that
    // WhiteXYZ is the white at unit luminance whichever way it was given.
    White.Y = 1.0;
    cmsCIEXYZ WhiteXYZ;
    cmsxyY2XYZ(&WhiteXYZ, &White);
    cmsCIExyYTRIPLE Read;
    // Under relative colorimetric intent the primaries come back in D50 terms, hence the
    // AdaptedToD50 expectation.
    ASSERT_TRUE(GetProfilePrimaries(Loaded, Read, INTENT_RELATIVE_COLORIMETRIC));
    const cmsCIExyY* Got[3] = {&Read.Red, &Read.Green, &Read.Blue};
    for (int i = 0; i < 3; ++i) {
      const cmsCIExyY E = AdaptedToD50(S.P[2 * i], S.P[2 * i + 1], WhiteXYZ);
      EXPECT_NEAR(Got[i]->x, E.x, 2e-3) << "primary " << i;
      EXPECT_NEAR(Got[i]->y, E.y, 2e-3) << "primary " << i;
    }
    cmsCIExyY ReadWhite;
    ASSERT_TRUE(GetProfileWhitePoint(Loaded, ReadWhite, INTENT_RELATIVE_COLORIMETRIC));
    // Whatever its own white, each space must report the D50 white under this intent.
    EXPECT_NEAR(ReadWhite.x, 0.3457, 1e-3);
    EXPECT_NEAR(ReadWhite.y, 0.3585, 1e-3);
    cmsCloseProfile(Loaded);
  }
  // None of the twelve spaces may have reported an error along the way.
  EXPECT_TRUE(Recorded.empty());

  // The tools do refuse a damaged profile.
  std::string Bytes;
  ASSERT_TRUE(LoadFileToString(Dir.File("space0.icc"), Bytes));
  const std::string Cut = Dir.File("cut.icc");
  // The first 100 bytes stop inside the 128-byte header, so both tools must exit with a failure
  // code.
  ASSERT_TRUE(SaveStringToFile(Cut, Bytes.substr(0, 100)));
  EXPECT_NE(RunQuietly("iccdump", {"-v", "3", Cut}), 0);
  EXPECT_NE(RunQuietly("transicc", {"-i" + Cut, "-o*Lab", Input, Cut + ".txt"}), 0);
}

// The Y of the grey (V, V, V) after conversion to XYZ under relative colorimetric intent, where
// the profile's white maps to Y 1, so it reads the profile's tone curve at V. cmsFLAGS_NOOPTIMIZE
// keeps Little CMS from replacing the pipeline with a precalculated one.
double LuminanceOf(cmsHPROFILE P, double V) {
  cmsHPROFILE XYZ = cmsCreateXYZProfile();
  cmsHTRANSFORM T = cmsCreateTransform(P, TYPE_RGB_DBL, XYZ, TYPE_XYZ_DBL,
                                       INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
  cmsCloseProfile(XYZ);
  const double In[3] = {V, V, V};
  cmsCIEXYZ Out{};
  cmsDoTransform(T, In, &Out, 1);
  cmsDeleteTransform(T);
  return Out.Y;
}

TEST_F(IccProfiles, ToneCurvesOfTheSpaces) {
  cmsHPROFILE Linear = CreateProPhotoRGBLinearProfile();
  cmsHPROFILE Gamma = CreateProPhotoRGBProfile();
  cmsCIExyY W1, W2;
  ASSERT_TRUE(GetProfileWhitePoint(Linear, W1, INTENT_ABSOLUTE_COLORIMETRIC));
  ASSERT_TRUE(GetProfileWhitePoint(Gamma, W2, INTENT_ABSOLUTE_COLORIMETRIC));
  EXPECT_NEAR(W1.x, W2.x, 1e-9);
  EXPECT_NEAR(W1.y, W2.y, 1e-9);
  EXPECT_NEAR(W1.Y, W2.Y, 1e-9);
  // 0.5 through the 1.8 power curve gives about 0.287.
  EXPECT_NEAR(LuminanceOf(Gamma, 0.5), std::pow(0.5, 1.8), 1e-3);
  cmsCloseProfile(Linear);
  cmsCloseProfile(Gamma);

  cmsHPROFILE Rec601 = CreateRec601Profile();
  cmsHPROFILE Rec709 = CreateRec709Profile();
  // Rec 601-5 is expected to be linear here: 0.5 stays 0.5.
  EXPECT_NEAR(LuminanceOf(Rec601, 0.5), 0.5, 1e-3);
  // The Rec 709 inverse above its toe: ((0.5 + 0.099) / 1.099)^(1 / 0.45), about 0.2597.
  EXPECT_NEAR(LuminanceOf(Rec709, 0.5), std::pow(0.599 / 1.099, 1 / 0.45), 1e-3);
  cmsCloseProfile(Rec601);
  cmsCloseProfile(Rec709);

  struct TCurveCase {
    cmsToneCurve* (*Build)();
    float (*Expected)(float);
  };
  // Each builder is checked against the plain formula at points on both sides of the sRGB and Rec
  // 709 toe boundaries, ends included.
  const TCurveCase Curves[] = {
      {BuildSRGBToneCurve,
       [](float X) { return X < 0.04045f ? X / 12.92f : std::pow((X + 0.055f) / 1.055f, 2.4f); }},
      {BuildRec709ToneCurve,
       [](float X) { return X < 0.081f ? X / 4.5f : std::pow((X + 0.099f) / 1.099f, 1 / 0.45f); }},
      {BuildGamma22ToneCurve, [](float X) { return std::pow(X, 2.2f); }},
      {BuildGamma18ToneCurve, [](float X) { return std::pow(X, 1.8f); }},
  };
  for (const TCurveCase& C : Curves) {
    cmsToneCurve* T = C.Build();
    ASSERT_NE(T, nullptr);
    for (float X : {0.0f, 0.02f, 0.2f, 0.5f, 0.9f, 1.0f})
      EXPECT_NEAR(cmsEvalToneCurveFloat(T, X), C.Expected(X), 1e-4) << X;
    cmsFreeToneCurve(T);
  }

  cmsToneCurve* Cc = BuildACESccToneCurve();
  ASSERT_NE(Cc, nullptr);
  // ACEScc code 0 decodes to a small positive linear value, so the curve must match ACESccToLinear
  // there rather than give 0.
  EXPECT_NEAR(cmsEvalToneCurveFloat(Cc, 0.0f), ACESccToLinear(0.0f), 1e-6);
  EXPECT_NEAR(cmsEvalToneCurveFloat(Cc, 0.3f), ACESccToLinear(0.3f), 1e-3);
  EXPECT_FLOAT_EQ(cmsEvalToneCurveFloat(Cc, 0.8f), 1.0f);  // past linear 1.0: flat
  cmsFreeToneCurve(Cc);
  cmsToneCurve* Cct = BuildACEScctToneCurve();
  ASSERT_NE(Cct, nullptr);
  EXPECT_NEAR(cmsEvalToneCurveFloat(Cct, 0.0f), ACEScctToLinear(0.0f), 1e-6);
  // ACEScct code 1.0 lies beyond linear 1.0 as well, so it also reads 1.
  EXPECT_FLOAT_EQ(cmsEvalToneCurveFloat(Cct, 1.0f), 1.0f);
  cmsFreeToneCurve(Cct);
}

// A placeholder profile has no description, so GetProfileDescription must overwrite "stale" with
// the empty string instead of leaving the old text.
TEST_F(IccProfiles, TextsAndDescriptions) {
  cmsHPROFILE P = cmsCreateProfilePlaceholder(nullptr);
  std::string Text = "stale";
  GetProfileDescription(Text, P);
  EXPECT_EQ(Text, "");
  SetProfileDescription(P, "Only a description");
  GetProfileDescription(Text, P);
  EXPECT_EQ(Text, "Only a description");
  EXPECT_EQ(cmsReadTag(P, cmsSigCopyrightTag), nullptr);
  // SetProfileTexts accepts an over-long text and stores it cut to 127 characters; a null profile
  // makes it return false.
  EXPECT_TRUE(SetProfileTexts(P, std::string(200, 'x')));
  GetProfileDescription(Text, P);
  EXPECT_EQ(Text, std::string(127, 'x'));
  cmsCloseProfile(P);
  EXPECT_FALSE(SetProfileTexts(nullptr, "x"));
}

TEST_F(IccProfiles, ProcessTColor) {
  // With no transform the packed colour comes back unchanged.
  EXPECT_EQ(cmsProcessTColor(0xAB123456u, nullptr), 0xAB123456u);
  cmsHPROFILE SRGB = cmsCreate_sRGBProfile();
  cmsHPROFILE Linear = CreateSRGBLinearProfile();
  cmsHTRANSFORM T = cmsCreateTransform(SRGB, TYPE_ARGB_8, Linear, TYPE_ARGB_8,
                                       INTENT_RELATIVE_COLORIMETRIC, 0);
  ASSERT_NE(T, nullptr);
  const uint32_t Out = cmsProcessTColor(0x00804020u, T);  // red 0x20, green 0x40, blue 0x80
  // Each channel should become its sRGB value decoded to linear and rescaled to 0..255. For 0x80:
  // 128 / 255 ≈ 0.502 decodes to about 0.2159, or 55.05. 1.5 allows for 8-bit rounding.
  auto Expect = [](int V) { return 255.0 * GammaSRGBToLinear(V / 255.0f); };
  EXPECT_NEAR(double(Out & 0xFF), Expect(0x20), 1.5);
  EXPECT_NEAR(double((Out >> 8) & 0xFF), Expect(0x40), 1.5);
  EXPECT_NEAR(double((Out >> 16) & 0xFF), Expect(0x80), 1.5);
  // The high byte, 0 on input, must come back 0.
  EXPECT_EQ(Out >> 24, 0u);
  cmsDeleteTransform(T);
  cmsCloseProfile(SRGB);
  cmsCloseProfile(Linear);
}

TEST_F(IccProfiles, LoadingUntrustedFiles) {
  const std::string Missing = Dir.File("missing.icc");
  // A missing file is the only failure in this test that reports a message, and the message names
  // the path.
  EXPECT_EQ(LoadProfileFromFile(Missing), nullptr);
  ASSERT_EQ(Recorded.size(), 1u);
  EXPECT_EQ(Recorded[0], "Can not open profile - file not found: " + Missing);
  Recorded.clear();

  cmsHPROFILE SRGB = cmsCreate_sRGBProfile();
  const std::string Good = Dir.File("good.icc");
  ASSERT_TRUE(SaveProfileToFile(SRGB, Good));
  cmsCloseProfile(SRGB);
  std::string Bytes;
  ASSERT_TRUE(LoadFileToString(Good, Bytes));

  // Garbage, a bare header, and a header claiming more tags than there are.
  std::string ManyTags = Bytes.substr(0, 132);
  // Bytes 128..131 hold the tag count; 0x7f7f7f7f claims far more 12-byte entries than exist in a
  // file that ends right after the count.
  ManyTags[128] = ManyTags[129] = ManyTags[130] = ManyTags[131] = '\x7f';
  // Three hundred bytes of one repeated value, 131 bytes that cut the tag count short by one byte,
  // the huge count, and the first half of a real profile.
  const std::string Bad[] = {std::string(300, '\x5a'), Bytes.substr(0, 131), ManyTags,
                             Bytes.substr(0, Bytes.size() / 2)};
  int Index = 0;
  for (const std::string& B : Bad) {
    const std::string File = Dir.File("bad" + std::to_string(Index++) + ".icc");
    ASSERT_TRUE(SaveStringToFile(File, B));
    cmsHPROFILE P = LoadProfileFromFile(File);
    if (P != nullptr) {
      // Little CMS may open a cut profile; its tags must then read safely.
      cmsReadTag(P, cmsSigProfileDescriptionTag);
      cmsCloseProfile(P);
    }
  }
  // Whatever Little CMS makes of the cut ones, the repeated bytes and the header without a whole
  // tag count must be refused.
  EXPECT_EQ(LoadProfileFromFile(Dir.File("bad0.icc")), nullptr);
  EXPECT_EQ(LoadProfileFromFile(Dir.File("bad1.icc")), nullptr);
  // The 131-byte prefix is refused from memory too, and a null buffer is refused whatever length
  // is given.
  EXPECT_EQ(OpenProfileFromBytes(Bytes.data(), 131), nullptr);
  EXPECT_EQ(OpenProfileFromBytes(nullptr, 1000), nullptr);
  // Refusing damaged content reports nothing, unlike the missing file above.
  EXPECT_TRUE(Recorded.empty());

  cmsHPROFILE Loaded = LoadProfileFromFile(Good);
  ASSERT_NE(Loaded, nullptr);
  EXPECT_EQ(cmsGetColorSpace(Loaded), cmsSigRgbData);
  cmsCloseProfile(Loaded);
}

// One check says whether bytes are a whole profile: each damaged shape is
// refused with its reason; our own profiles, a private tag and profiles
// written by peers (Argyll's reference profiles, Little CMS's linkicc,
// OpenColorIO's ociobakelut) read whole.
TEST_F(IccProfiles, WholeProfilesAndTheReasonsOthersAreNot) {
  TProfilePtr SRGB(cmsCreate_sRGBProfile());
  // A private tag whose raw body has the 'text' type; the whole-profile check must accept tags it
  // does not know.
  ASSERT_TRUE(cmsWriteRawTag(SRGB.get(), cmsTagSignature(0x7A7A7A7A), "text\0\0\0\0abc\0", 12));  // 'zzzz'
  const std::string Good = Dir.File("good.icc");
  ASSERT_TRUE(SaveProfileToFile(SRGB.get(), Good));
  std::string Whole;
  ASSERT_TRUE(LoadFileToString(Good, Whole));
  const std::vector<uint8_t> B(Whole.begin(), Whole.end());
  // The tag count follows the 128-byte header, and the 12-byte entries (signature, offset, size)
  // start at byte 132; every case below addresses those fields.
  const uint32_t Tags = BE32(B, 128);
  // The table entry of Sig.
  const auto Entry = [&](const char* Sig) {
    // On a miss the failure is recorded and the first entry's position is returned, so the rest of
    // the test still runs.
    for (uint32_t I = 0; I < Tags; ++I)
      if (Chars(B, 132 + 12 * I) == Sig) return std::size_t(132 + 12 * I);
    ADD_FAILURE() << Sig;
    return std::size_t(132);
  };
  // Takes Bytes by value and returns the copy with V written big-endian at At, leaving Whole
  // untouched.
  const auto Put32 = [](std::string Bytes, std::size_t At, uint32_t V) {
    for (int K = 0; K < 4; ++K) Bytes[At + K] = static_cast<char>(V >> (24 - 8 * K));
    return Bytes;
  };
  const std::size_t Red = Entry("rXYZ");
  // Offset of the red colorant's data; its first four bytes are the type signature, so + 3 is that
  // signature's last byte.
  const uint32_t RedAt = BE32(B, Red + 4);
  std::string Flipped = Whole;
  Flipped[RedAt + 3] ^= 0x01;  // 'XYZ ' -> 'XYZ!'
  std::string FirstFlipped = Whole;
  // Byte 137 is the second byte of the first offset, so flipping 0x40 there moves the offset by
  // 0x40 << 16 = 4194304, well beyond this file.
  FirstFlipped[132 + 4 + 1] ^= 0x40;  // the first tag's offset, one bit
  // Mid is where the longer-than-header cases insert either one NUL or the 64 bytes just before
  // Mid.
  const std::size_t Mid = Whole.size() / 2;
  // Each case pairs bytes with the exact refusal text; the empty string means the bytes form a
  // whole profile. A count of 0x01000000 asks for 16777216 entries of 12 bytes. A first length
  // equal to the file size, or a first offset 4 bytes before the end, runs that tag past the end,
  // and that refusal quotes the first entry's signature.
  const struct {
    const char* Name;
    std::string Bytes;
    std::string Why;
  } Cases[] = {
      {"whole, with a private tag", Whole, ""},
      {"not a profile", std::string(300, 'Z'), "not an ICC profile, or a damaged one"},
      {"cut short", Whole.substr(0, Whole.size() - 20), "the file is not as long as its header says (cut short or damaged)"},
      {"a NUL inserted", Whole.substr(0, Mid) + '\0' + Whole.substr(Mid),
       "the file is longer than its header says (damaged, or bytes added to it)"},
      {"a block doubled in place", Whole.substr(0, Mid) + Whole.substr(Mid - 64, 64) + Whole.substr(Mid),
       "the file is longer than its header says (damaged, or bytes added to it)"},
      {"tag count beyond the file", Put32(Whole, 128, 0x01000000), "its tag table is damaged"},
      {"first tag's length past the end", Put32(Whole, 132 + 8, uint32_t(Whole.size())),
       "its tag table is damaged ('" + Chars(B, 132) + "')"},
      {"first tag's offset past the end", Put32(Whole, 132 + 4, uint32_t(Whole.size()) - 4),
       "its tag table is damaged ('" + Chars(B, 132) + "')"},
      {"a bit of the first offset flipped", FirstFlipped, "its tag table is damaged ('" + Chars(B, 132) + "')"},
      {"a bit of a type signature flipped", Flipped, "one of its tags is damaged ('rXYZ')"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(ProfileWholeRefusal(C.Bytes.data(), C.Bytes.size()), C.Why);
  }
  // Peers' profiles.
  std::vector<std::string> Peers;
  std::error_code Ec;
  // The error_code overload makes a missing reference directory yield no files instead of
  // throwing.
  for (const auto& E : std::filesystem::directory_iterator("/usr/share/color/argyll/ref", Ec))
    if (E.path().extension() == ".icm") Peers.push_back(E.path().string());
  // linkicc writes a device link from its built-in sRGB to Lab; the file is added only on a zero
  // exit.
  if (testing::ProgramAvailable("linkicc") &&
      RunQuietly("linkicc", {"-o", Dir.File("link.icc"), "*sRGB", "*Lab"}) == 0)
    Peers.push_back(Dir.File("link.icc"));
  // A 2x2x2 cube LUT whose white corner maps to 0.9, so ociobakelut has a table that is not the
  // identity to bake.
  ASSERT_TRUE(SaveStringToFile(Dir.File("look.cube"), "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n0.9 0.9 0.9\n"));
  if (testing::ProgramAvailable("ociobakelut") &&
      RunQuietly("ociobakelut", {"--lut", Dir.File("look.cube"), "--format", "icc", "--description", "peer",
                                 Dir.File("ocio.icc")}) == 0)
    Peers.push_back(Dir.File("ocio.icc"));
  // At least two peers are required only when both tools are installed; otherwise any count, even
  // none, passes.
  EXPECT_GE(Peers.size(), testing::ProgramAvailable("ociobakelut") && testing::ProgramAvailable("linkicc") ? 2u : 0u);
  for (const std::string& F : Peers) {
    std::string Bytes;
    ASSERT_TRUE(LoadFileToString(F, Bytes)) << F;
    // Every peer's file must read whole, giving an empty refusal text.
    EXPECT_EQ(ProfileWholeRefusal(Bytes.data(), Bytes.size()), "") << F;
  }
}

TEST_F(IccProfiles, Lut16TagBytes) {
  // NewICCMFTData(2, 33) builds 2-entry input and output tables and a 33-point grid for 3 inputs
  // and 3 outputs. That is a 52-byte header, 12 bytes of input tables, 33^3 * 3 * 2 = 215622 CLUT
  // bytes and 12 bytes of output tables, 215698 in all.
  std::vector<uint8_t> Tag = NewICCMFTData(2, 33);
  ASSERT_EQ(Tag.size(), 215698u);
  // CheckTagSize accepts the exact length and refuses one byte less.
  EXPECT_TRUE(ICCMFTData::CheckTagSize(Tag.data(), 215698));
  EXPECT_FALSE(ICCMFTData::CheckTagSize(Tag.data(), 215697));
  EXPECT_EQ(ICCMFTData::GetTagSize(Tag.data()), 215698);
  EXPECT_EQ(Chars(Tag, 0), "mft2");
  EXPECT_EQ(BE32(Tag, 4), 0u);
  EXPECT_EQ(Tag[8], 3);
  EXPECT_EQ(Tag[9], 3);
  EXPECT_EQ(Tag[10], 33);
  EXPECT_EQ(Tag[11], 0);
  // Nine s15Fixed16 matrix entries; indexes 0, 4 and 8 form the diagonal and hold 0x10000 (1.0),
  // so the matrix is the identity.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(BE32(Tag, 12 + 4 * i), i % 4 == 0 ? 0x10000u : 0u);
  // Offsets 48 and 50 hold the input and output table entry counts.
  EXPECT_EQ(BE16(Tag, 48), 2u);
  EXPECT_EQ(BE16(Tag, 50), 2u);
  // Each input table is the two-point ramp 0, 65535.
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(BE16(Tag, 52 + 4 * c), 0u);
    EXPECT_EQ(BE16(Tag, 54 + 4 * c), 65535u);
  }
  // CLUT: first input slowest; entry (i, j, k) = (i, j, k) * 65535 / 32.
  const std::size_t Clut = 64;
  EXPECT_EQ(ICCMFTData::GetCLUT(Tag.data()), Tag.data() + Clut);
  for (const auto& [i, j, k] : {std::tuple{0, 0, 0}, std::tuple{0, 0, 1}, std::tuple{1, 2, 3},
                                std::tuple{32, 31, 5}, std::tuple{32, 32, 32}}) {
    // For example, entry (1, 2, 3) sits at 64 + 6 * ((1 * 33 + 2) * 33 + 3) = 7012 and holds 2047,
    // 4095 and 6143, which are 65535, 131070 and 196605 divided by 32 in integers.
    const std::size_t At = Clut + 6 * std::size_t((i * 33 + j) * 33 + k);
    EXPECT_EQ(BE16(Tag, At), uint32_t(i * 65535 / 32));
    EXPECT_EQ(BE16(Tag, At + 2), uint32_t(j * 65535 / 32));
    EXPECT_EQ(BE16(Tag, At + 4), uint32_t(k * 65535 / 32));
  }
  // 35937 = 33^3 grid points of 6 bytes each come before the output tables.
  const std::size_t Outputs = Clut + 6 * 35937;
  EXPECT_EQ(ICCMFTData::GetOutputTables(Tag.data()), Tag.data() + Outputs);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(BE16(Tag, Outputs + 4 * c), 0u);
    EXPECT_EQ(BE16(Tag, Outputs + 4 * c + 2), 65535u);
  }
  // The tag ends right after the output tables, with no padding.
  EXPECT_EQ(Outputs + 12, Tag.size());

  const std::vector<uint8_t> Original = Tag;
  // SwapCLUT reverses the two bytes of each 16-bit CLUT value in place, so entry (0, 0, 1)'s third
  // value 2047 (0x07FF) trades its bytes while the 64 bytes before the CLUT stay put; a second
  // swap restores the tag.
  ICCMFTData::SwapCLUT(Tag.data());
  EXPECT_EQ(Tag[Clut + 6 * 1 + 4], Original[Clut + 6 * 1 + 5]);
  EXPECT_EQ(std::memcmp(Tag.data(), Original.data(), Clut), 0);
  ICCMFTData::SwapCLUT(Tag.data());
  EXPECT_EQ(Tag, Original);

  const std::vector<uint8_t> Wide = NewICCMFTData(256, 2);
  // With 256 input entries only the input tables grow: 52 + 3 * 256 * 2 + 2^3 * 6 + 12 = 1648.
  ASSERT_EQ(Wide.size(), std::size_t(6 * 8 + 6 * 256 + 64));
  // Offset 52 + 2 * (256 + i) is entry i of the second input table, a ramp of 257 * i that reaches
  // 65535 at 255.
  for (int i : {0, 1, 100, 255}) EXPECT_EQ(BE16(Wide, 52 + 2 * (256 + i)), uint32_t(257 * i));

  // ClearCLUT empties exactly the CLUT whatever In is.
  std::vector<uint8_t> Cleared = Wide;
  ICCMFTData::ClearCLUT(Cleared.data());
  // Here the CLUT starts after the input tables at 52 + 6 * 256 = 1588 and spans 48 bytes; every
  // other byte must match Wide.
  const std::size_t WideClut = 52 + 6 * 256;
  for (std::size_t i = 0; i < Cleared.size(); ++i) {
    const bool InClut = i >= WideClut && i < WideClut + 48;
    EXPECT_EQ(Cleared[i], InClut ? 0 : Wide[i]) << i;
  }

  // One-entry tables, zero-entry tables, a one-point grid and a 256-point grid are each refused
  // with an empty result and exactly one reported message.
  for (const auto& [In, N] : {std::pair{1, 33}, std::pair{0, 2}, std::pair{2, 1}, std::pair{2, 256}}) {
    Recorded.clear();
    EXPECT_TRUE(NewICCMFTData(In, N).empty()) << In << " " << N;
    EXPECT_EQ(Recorded, std::vector<std::string>{"Exception in ICCMFTData.Initialize"});
  }
}

// The abstract profile: the fixed header, then "desc", "wtpt", "cprt" and
// the identity "A2B0" lut16.
TEST_F(IccProfiles, AbstractLabProfileBytes) {
  const std::vector<uint8_t> P = CreateAbstractLabProfile(33);
  const std::vector<uint8_t> Tag = NewICCMFTData(2, 33);
  ASSERT_EQ(Tag.size(), 215698u);
  // The header and tag table take 128 + 4 + 4 * 12 = 180 bytes, and each tag is padded to a
  // multiple of 4: desc's 110 bytes take 112, cprt's 33 take 36 and the 215698-byte lut16 takes
  // 215700, as the offsets in Tags below show.
  ASSERT_EQ(P.size(), 180u + 112 + 20 + 36 + 215700);
  // Bytes 0..3 give the whole profile's length.
  EXPECT_EQ(BE32(P, 0), P.size());
  EXPECT_EQ(Chars(P, 4), "ADBE");
  EXPECT_EQ(BE32(P, 8), 0x02100000u);
  EXPECT_EQ(Chars(P, 12), "abst");
  EXPECT_EQ(Chars(P, 16), "Lab ");
  EXPECT_EQ(Chars(P, 20), "Lab ");
  // Bytes 24..35 hold the creation date and time; only plausible bounds are checked, and the
  // seconds must be 0.
  EXPECT_GE(BE16(P, 24), 2024u);
  EXPECT_GE(BE16(P, 26), 1u);
  EXPECT_LE(BE16(P, 26), 12u);
  EXPECT_EQ(BE16(P, 34), 0u);  // seconds
  EXPECT_EQ(Chars(P, 36), "acsp");
  EXPECT_EQ(Chars(P, 40), "APPL");
  EXPECT_EQ(BE32(P, 44), 0u);
  EXPECT_EQ(Chars(P, 48), "KRML");
  for (std::size_t i = 52; i < 68; ++i) EXPECT_EQ(P[i], 0) << i;
  // The PCS illuminant in s15Fixed16: 0xF6D6 / 65536 ≈ 0.9642 and 0xD32D / 65536 ≈ 0.8249, the
  // same white read from wtpt below.
  EXPECT_EQ(BE32(P, 68), 0x0000F6D6u);
  EXPECT_EQ(BE32(P, 72), 0x00010000u);
  EXPECT_EQ(BE32(P, 76), 0x0000D32Du);
  EXPECT_EQ(Chars(P, 80), "KRML");
  for (std::size_t i = 84; i < 128; ++i) EXPECT_EQ(P[i], 0) << i;
  // Everything from byte 84 up to the tag count must be zero; then come four tags.
  EXPECT_EQ(BE32(P, 128), 4u);
  const struct {
    const char* Sig;
    uint32_t At, Size;
  } Tags[] = {{"desc", 180, 110}, {"wtpt", 292, 20}, {"cprt", 312, 33}, {"A2B0", 348, 215698}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(Tags[i].Sig);
    EXPECT_EQ(Chars(P, 132 + 12 * i), Tags[i].Sig);
    EXPECT_EQ(BE32(P, 136 + 12 * i), Tags[i].At);
    EXPECT_EQ(BE32(P, 140 + 12 * i), Tags[i].Size);
  }
  // The A2B0 body is byte for byte the standalone NewICCMFTData(2, 33) tag.
  EXPECT_TRUE(std::equal(Tag.begin(), Tag.end(), P.begin() + 348));

  // Little CMS reads it as an abstract Lab profile with its texts and white.
  cmsHPROFILE H = OpenProfileFromBytes(P.data(), P.size());
  // Reading the bytes through Little CMS must give class abstract, Lab as both colour space and
  // PCS, and texts that decode.
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(cmsGetDeviceClass(H), cmsSigAbstractClass);
  EXPECT_EQ(cmsGetColorSpace(H), cmsSigLabData);
  EXPECT_EQ(cmsGetPCS(H), cmsSigLabData);
  EXPECT_TRUE(cmsIsTag(H, cmsSigAToB0Tag));
  std::string Text;
  GetProfileDescription(Text, H);
  EXPECT_EQ(Text, "Kromel abstract Lab");
  const cmsMLU* Copyright = static_cast<const cmsMLU*>(cmsReadTag(H, cmsSigCopyrightTag));
  ASSERT_NE(Copyright, nullptr);
  char Buffer[64] = {};
  cmsMLUgetASCII(Copyright, "en", "US", Buffer, sizeof Buffer);
  EXPECT_STREQ(Buffer, "No copyright, use freely");
  const cmsCIEXYZ* White = static_cast<const cmsCIEXYZ*>(cmsReadTag(H, cmsSigMediaWhitePointTag));
  ASSERT_NE(White, nullptr);
  EXPECT_NEAR(White->X, 0.9642, 1e-4);
  EXPECT_NEAR(White->Z, 0.8249, 1e-4);
  cmsCloseProfile(H);
  // 256 grid points are refused here as in NewICCMFTData, giving an empty profile.
  EXPECT_TRUE(CreateAbstractLabProfile(256).empty());
}

// Argyll's iccdump lists the three tags an abstract profile needs.
TEST_F(IccProfiles, AbstractLabProfileReadByIccdump) {
  if (!testing::ProgramAvailable("iccdump")) GTEST_SKIP() << "iccdump not found";
  // A 5-point grid keeps the file small. The dump is searched for each tag signature, both texts,
  // and the white's X as iccdump prints it.
  const std::vector<uint8_t> P = CreateAbstractLabProfile(5);
  const std::string File = Dir.File("abstract.icc");
  ASSERT_TRUE(SaveBufferToFile(File, P.data(), int64_t(P.size())));
  const std::string Out = Dir.File("abstract.txt");
  ASSERT_EQ(testing::RunProgram({"iccdump", "-v", "3", File}, Out), 0);
  std::string Dump;
  ASSERT_TRUE(LoadFileToString(Out, Dump));
  for (const char* Expected : {"'desc'", "'wtpt'", "'cprt'", "'A2B0'", "Kromel abstract Lab",
                               "No copyright, use freely", "0.96420288"})
    EXPECT_NE(Dump.find(Expected), std::string::npos) << Expected << "\n" << Dump;
}

}  // namespace
}  // namespace kromel
