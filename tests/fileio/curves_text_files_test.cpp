#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "colour/log_gamma.h"
#include "curve_test_support.h"
#include "fileio/curves_capture_one.h"
#include "fileio/curves_cube1d.h"
#include "fileio/curves_json.h"
#include "fileio/curves_lightroom.h"
#include "fileio/curves_rawtherapee.h"
#include "fileio_test_support.h"
#include "foundation/number_format.h"

namespace kromel {
namespace {

using fileio_test::DotsOf;
using fileio_test::FileIOTest;
using fileio_test::SetDots;
using fileio_test::SpreadDots;
using fileio_test::TDotList;
using kromel::testing::ReadText;
using kromel::testing::WriteText;

class CurveTextFilesTest : public FileIOTest {
protected:
  void SetUp() override {
    FileIOTest::SetUp();
    for (TEnvelopeDots* C : {&Master, &Red, &Green, &Blue, &Luma}) SetDots(*C, Before);
  }
  const TDotList Before = {{0, 100}, {5000, 9000}, {9000, 20000}, {16384, 30000}};
  TEnvelopeDots Master, Red, Green, Blue, Luma;
};

TEST_F(CurveTextFilesTest, CaptureOneWritesFourDecimalPairsAndTheBracedUUID) {
  SetDots(Master, {{0, 0}, {4096, 8192}, {16384, 32767}});
  ASSERT_TRUE(SaveCaptureOneCurves(File("My.copreset.copreset"), &Master, &Red, &Green, &Blue, &Luma));
  const std::string T = ReadText(File("My.copreset.copreset"));
  EXPECT_EQ(T.substr(0, T.find("\t<E K=\"GradationCurveBlue\"")),
            "<?xml version=\"1.0\"?>\n<SL Engine=\"1200\">\n"
            "\t<E K=\"GradationCurve\" V=\"0.0000,0.0000;0.2500,0.2500;1.0000,1.0000\" />\n");
  EXPECT_NE(T.find("\t<E K=\"Name\" V=\"My\" />\n\t<E K=\"StyleSource\" V=\"Curve\" />\n"), std::string::npos);
  EXPECT_NE(T.find("\t<E K=\"GradationCurveY\" V=\"0.0000,0.0031;"), std::string::npos);
  const size_t U = T.find("\t<E K=\"UUID\" V=\"{");
  ASSERT_NE(U, std::string::npos);
  EXPECT_EQ(T.substr(U + 16 + 37), "}\" />\n</SL>\n");
  // Read back: the coloured keys do not match the master's line.
  TEnvelopeDots M, R, G, B, Y;
  ASSERT_TRUE(LoadCaptureOneCurves(File("My.copreset.copreset"), &M, &R, &G, &B, &Y));
  EXPECT_EQ(DotsOf(M), (TDotList{{0, 0}, {4096, 8192}, {16384, 32767}}));
  EXPECT_EQ(DotsOf(B), DotsOf(Y));
  EXPECT_TRUE(Silent());
}

TEST_F(CurveTextFilesTest, CaptureOneParsesPairsAndRefusesBadValues) {
  const std::string Failed = "Failed to parse Capture One curve preset";
  const std::string Error2 = "Failed to parse Capture One curve preset, error 2";
  std::string Many;
  for (int I = 0; I <= 200; ++I) Many += (I ? ";" : "") + std::to_string(I / 200.0) + ",0.5";
  struct TCase {
    const char* Name;
    std::string Value;
    TDotList Dots;  // empty: refused
    std::string Message;
  } Cases[] = {
      {"three pairs", "0,0;0.5,0.6;1,1", {{0, 0}, {8192, 19660}, {16384, 32767}}, ""},
      {"trailing ;", "0,0;0.5,0.6;1,1;", {{0, 0}, {8192, 19660}, {16384, 32767}}, ""},
      {"empty items", ";0,0;;1,1", {{0, 0}, {16384, 32767}}, ""},
      {"one number per item", "0.25;0.75", {{4096, 8192}, {12288, 24575}}, ""},
      {"out of range", "-1,-1;2,5;0.5,1e30", {{0, 0}, {8192, 32767}, {16384, 32767}}, ""},
      {"one pair", "0.5,0.5", {}, Error2},
      {"one pair and ;", "0.5,0.5;", {}, Error2},
      {"empty", "", {}, Failed},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ClearErrors();
    SetDots(Master, Before);
    const bool Ok = ParseCaptureOneCurve("\t<E K=\"GradationCurve\" V=\"" + C.Value + "\" />", Master);
    EXPECT_EQ(Ok, !C.Dots.empty());
    EXPECT_EQ(DotsOf(Master), C.Dots.empty() ? Before : C.Dots);
    EXPECT_EQ(Errors(), C.Message.empty() ? std::vector<std::string>{} : std::vector<std::string>{C.Message});
  }
  ClearErrors();
  ASSERT_TRUE(ParseCaptureOneCurve(" V=\"" + Many + "\"", Master));
  EXPECT_EQ(Master.NumDots, EnvelopeMaxDots);
  EXPECT_EQ(Master.Dot(0).X, 0);
  EXPECT_EQ(Master.Dot(EnvelopeMaxDots - 1).X, 16384);
}

TEST_F(CurveTextFilesTest, CaptureOneMissingLineLeavesOnlyThatCurve) {
  WriteText(File("p.copreset"),
            "<SL>\n\t<E K=\"GradationCurve\" V=\"0,0;1,1\" />\n\t<E K=\"GradationCurveRed\" V=\"0,1;1,0\" />\n"
            "\t<E K=\"GradationCurveGreen\" V=\"0,0;1,0.5\" />\n\t<E K=\"GradationCurveBlue\" V=\"0,0.5;1,1\" />\n</SL>\n");
  ASSERT_TRUE(LoadCaptureOneCurves(File("p.copreset"), &Master, &Red, &Green, &Blue, &Luma));
  EXPECT_EQ(DotsOf(Master), (TDotList{{0, 0}, {16384, 32767}}));
  EXPECT_EQ(DotsOf(Red), (TDotList{{0, 32767}, {16384, 0}}));
  EXPECT_EQ(DotsOf(Luma), Before);
  EXPECT_EQ(Errors(), std::vector<std::string>{"The curve preset " + File("p.copreset") +
                                               " does not hold every curve; these are kept as they are: "
                                               "luminance"});
  ClearErrors();
  EXPECT_FALSE(LoadCaptureOneCurves(File("missing.copreset"), &Master, &Red, &Green, &Blue, nullptr));
  EXPECT_EQ(Errors(), std::vector<std::string>{"Failed to load " + File("missing.copreset")});
}

// A style that holds only the master curve loads without a failure text:
// nothing is said when the curves it leaves are straight, and a warning
// naming the file lists those kept bent.
TEST_F(CurveTextFilesTest, CaptureOneMasterOnlyStyleLoadsAndSaysOnlyWhatItKeeps) {
  WriteText(File("m.copreset"),
            "<?xml version=\"1.0\"?>\n<SL Engine=\"1200\">\n"
            "\t<E K=\"GradationCurve\" V=\"0.0000,0.0000;0.5000,0.6000;1.0000,1.0000\" />\n"
            "\t<E K=\"Name\" V=\"m\" />\n</SL>\n");
  const TDotList Straight = {{0, 0}, {16384, 32767}};
  const struct {
    const char* Name;
    bool RedBent, BlueBent;
    std::vector<std::string> Said;
  } Cases[] = {{"straight channels", false, false, {}},
               {"red bent", true, false,
                {"The curve preset " + File("m.copreset") + " does not hold every curve; these are kept as they are: red"}},
               {"red and blue bent", true, true,
                {"The curve preset " + File("m.copreset") +
                 " does not hold every curve; these are kept as they are: red, blue"}}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    SetDots(Master, Before);
    SetDots(Red, C.RedBent ? Before : Straight);
    SetDots(Green, Straight);
    SetDots(Blue, C.BlueBent ? Before : Straight);
    ClearErrors();
    ASSERT_TRUE(LoadCaptureOneCurves(File("m.copreset"), &Master, &Red, &Green, &Blue, nullptr));
    EXPECT_EQ(DotsOf(Master), (TDotList{{0, 0}, {8192, 19660}, {16384, 32767}}));
    EXPECT_EQ(DotsOf(Red), C.RedBent ? Before : Straight);
    EXPECT_EQ(Errors(), C.Said);
    EXPECT_TRUE(Sink.Messages().empty());
  }
}

TEST_F(CurveTextFilesTest, RawTherapeeWritesOverTheSameScaleItReads) {
  SetDots(Master, {{0, 0}, {8192, 16384}, {16384, 32767}});
  ASSERT_TRUE(SaveRTCCurve(File("c.rtc"), Master));
  EXPECT_EQ(ReadText(File("c.rtc")), "Spline\n0.00000 0.00000\n0.50000 0.50002\n1.00000 1.00000\n");
  ASSERT_TRUE(LoadRTCCurve(File("c.rtc"), Red));
  EXPECT_EQ(DotsOf(Red), DotsOf(Master));
}

TEST_F(CurveTextFilesTest, RawTherapeeLoadReplacesTheDotsWithTheFilesOwn) {
  WriteText(File("r.rtc"), "Spline\n0 0\n0.5 0.6\n1 1\n.5 .5\n0.4995 0.1\n# 1 1\n");
  ASSERT_TRUE(LoadRTCCurve(File("r.rtc"), Master));
  // .5 .5 lands on 0.5, and 0.4995 lies within 100 below it and replaces it.
  EXPECT_EQ(DotsOf(Master), (TDotList{{0, 0}, {8184, 3277}, {16384, 32767}}));
  // Too few points, or a point line cut short or holding no number.
  for (const char* Text : {"Spline\n", "Spline\n0.5 0.5\n", "Spline\n2 2\n3 3\n", "Spline\n0 0\n0.5 nan\n1 1\n",
                           "Spline\n0 0\n0.5\n1 1\n", "Spline\n0 0\n0.5 0.6x\n1 1\n", "Spline\n0 0\n1 1e999\n"}) {
    SCOPED_TRACE(Text);
    WriteText(File("bad.rtc"), Text);
    ClearErrors();
    EXPECT_FALSE(LoadRTCCurve(File("bad.rtc"), Red));
    EXPECT_EQ(DotsOf(Red), Before);
    EXPECT_EQ(Errors().size(), 1u);
  }
}

TEST_F(CurveTextFilesTest, RawTherapeeRefusesPointLinesThatAreNoPair) {
  const std::string Damaged = "The curve file " + File("bad.rtc") + " is damaged or incomplete; nothing was loaded.";
  struct TCase {
    std::string Text;
    std::string Detail;  // after the damage line; empty: none
  } Cases[] = {
      {"Spline\n0 0\n1e20 0.5\n1 1\n", "Line 3 is not a point: 1e20 0.5"},
      {"Spline\n0 0\n0.5 1.7e308\n1 1\n", "Line 3 is not a point: 0.5 1.7e308"},
      {"Spline\n0 0\n99999999999999999999 0.5\n1 1\n", "Line 3 is not a point: 99999999999999999999 0.5"},
      {"Spline\n0 0\n-2147483649 0.5\n1 1\n", "Line 3 is not a point: -2147483649 0.5"},
      {"Spline\n0 0\ninf 0.5\n1 1\n", "Line 3 is not a point: inf 0.5"},
      {"Spline\n0 0\r\nNaN 0.5\r\n1 1\r\n", "Line 3 is not a point: NaN 0.5"},
      {"Spline\n0 0\nx0.5 0.5\n1 1\n", "Line 3 is not a point: x0.5 0.5"},
      {"Spline\n0 0\n\n  0.5 -0x1\n1 1\n", "Line 4 is not a point: 0.5 -0x1"},
      {"Spline\n0 0\nSpline\n1 1\n", "Line 3 is not a point: Spline"},
      {"0 0\n0.5 0.5\n1 1 \n2.5 0\n", "Line 4 is not a point: 2.5 0"},
      {std::string("Spline\n0 0\n1 1\0\n0.5 9\n", 22), ""},
      // Mended: a line led by "." was no point and dropped; a point within
      // the numbers' span but outside 0..1 was skipped; both without a word.
      {"Spline\n0 0\n.5 x\n1 1\n", "Line 3 is not a point: .5 x"},
      {"Spline\n0 0\n0.25000 1.9\n1 1\n", "Line 3 is a point outside 0..1: 0.25000 1.9"},
      {"Spline\n0 0\n1.2 0.5\n1 1\n", "Line 3 is a point outside 0..1: 1.2 0.5"},
      {"Spline\n0 0\n1 -1\n1 1\n", "Line 3 is a point outside 0..1: 1 -1"},
      {"Spline\n-0.5 0.5\n0 0\n1 1\n", "Line 2 is a point outside 0..1: -0.5 0.5"},
      {"-0.01 0\n0 0\n1 1\n", "Line 1 is a point outside 0..1: -0.01 0"},
      {"Spline\n0 0\n0.5 1.00001\n1 1\n", "Line 3 is a point outside 0..1: 0.5 1.00001"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    WriteText(File("bad.rtc"), C.Text);
    ClearErrors();
    EXPECT_FALSE(LoadRTCCurve(File("bad.rtc"), Red));
    EXPECT_EQ(DotsOf(Red), Before);
    EXPECT_EQ(Errors(), std::vector<std::string>{C.Detail.empty() ? Damaged : Damaged + "\n" + C.Detail});
  }
  // A point line may lead with a sign or with "." (".5" is a number as
  // anywhere else), the first line too.
  WriteText(File("r.rtc"), "+0 0\n.5 1.00000\n-0 .25\n1 1\n");
  ClearErrors();
  ASSERT_TRUE(LoadRTCCurve(File("r.rtc"), Red));
  EXPECT_EQ(DotsOf(Red), (TDotList{{0, 8192}, {8192, 32767}, {16384, 32767}}));
  EXPECT_TRUE(Silent());
}

TEST_F(CurveTextFilesTest, RawTherapeeReadFailureNamesItsOwnFormatAndTheReason) {
  const std::string Fifo = File("fifo.rtc");
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
  const struct {
    std::string Name;
    std::string Reason;
  } Cases[] = {{File("missing.rtc"), "No such file or directory"}, {Fifo, "Not a regular file"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    ClearErrors();
    EXPECT_FALSE(LoadRTCCurve(C.Name, Red));
    EXPECT_EQ(DotsOf(Red), Before);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Failed to read RawTherapee curve from " + C.Name + ": " + C.Reason});
  }
}

TEST_F(CurveTextFilesTest, JSONReadsEveryValueOfEachArray) {
  WriteText(File("t.json"), "{\"BlueTRC\": [0, 1],\n \"RedTRC\": [0,\r\n 0.5, 1],\"GreenTRC\":[0,0.25,0.5,1]}");
  const std::string Trace = "MyJSONCurve.txt";
  const bool TraceBefore = access(Trace.c_str(), F_OK) == 0;
  ASSERT_TRUE(LoadJSONCurves(File("t.json"), Red, Green, Blue));
  ASSERT_EQ(Red.NumDots, 65);
  for (int32_t I = 0; I < 65; ++I) EXPECT_EQ(Red.Dot(I).X, I * 256);
  // Three values at 0, 1/2 and 1: the middle one at i = 128, the last at
  // 256, and just before the middle the line up to it (0.484375, ProPhoto
  // encoded), not the first value held.
  EXPECT_EQ(Red.Dot(32).Y, 22295);
  EXPECT_EQ(Red.Dot(64).Y, 32767);
  EXPECT_EQ(Red.Dot(31).Y, 21905);
  EXPECT_EQ(Blue.Dot(64).Y, 32767);
  EXPECT_EQ(Green.Dot(64).Y, 32767);
  EXPECT_EQ(access(Trace.c_str(), F_OK) == 0, TraceBefore);  // no trace file written
  EXPECT_TRUE(Silent());
}

TEST_F(CurveTextFilesTest, JSONArraysOfFewerThanTwoValuesChangeNothing) {
  for (const char* Array : {"0.5", "", "  \n"}) {
    SCOPED_TRACE(Array);
    ClearErrors();
    EXPECT_FALSE(JSONParseCurve(Array, Master));
    EXPECT_EQ(DotsOf(Master), Before);
    EXPECT_EQ(Errors().size(), 1u);
  }
  // Values outside 0..1 are limited before the encoding.
  ASSERT_TRUE(JSONParseCurve("-3, nan, 7", Master));
  EXPECT_EQ(Master.Dot(0).Y, 0);
  EXPECT_EQ(Master.Dot(64).Y, 32767);
  ClearErrors();
  EXPECT_FALSE(LoadJSONCurves(File("missing.json"), Red, Green, Blue));
  EXPECT_EQ(Errors(), std::vector<std::string>{"Failed to read JSON Curves from " + File("missing.json")});
}

// An array of any length spreads its values evenly over 0..1 and the curve
// runs straight between them (in linear light): a line given by two, a few
// or many values reads back as that line at every dot, a bend as its two
// straight pieces; a single value gives no curve.
TEST_F(CurveTextFilesTest, JSONCurveRunsStraightBetweenItsValues) {
  const auto Line = [](double X) { return 0.1 + 0.8 * X; };
  const auto Square = [](double X) { return X * X; };
  // Three values: up to 1 at the middle, down to 0.25 at the end.
  const auto Bend = [](double X) { return X <= 0.5 ? 2 * X : 1 - 1.5 * (X - 0.5); };
  const struct {
    const char* Name;
    int32_t Count;
    std::function<double(double)> F;
  } Cases[] = {
      {"two values", 2, Line},     {"three values", 3, Line},  {"five values", 5, Line},
      {"a bend of three", 3, Bend}, {"one per dot", 65, Square}, {"one per point", 257, Square},
      {"more than points", 1000, Square},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string Array;
    for (int32_t J = 0; J < C.Count; ++J)
      Array += (J > 0 ? ", " : "") + FloatToStrD5(float(C.F(double(J) / (C.Count - 1))));
    ClearErrors();
    ASSERT_TRUE(JSONParseCurve(Array, Master));
    ASSERT_EQ(Master.NumDots, 65);
    int32_t Worst = 0;
    for (int32_t I = 0; I < 65; ++I) {
      // Between two given values the line through them; the values are
      // written with five decimals, and a square is a line at 1000 values
      // only to 1e-6.
      const double X = double(I) / 64;
      const double At = X * (C.Count - 1);
      const int32_t K = std::min(int32_t(At), C.Count - 2);
      const double A = C.F(double(K) / (C.Count - 1)), B = C.F(double(K + 1) / (C.Count - 1));
      const double Want = A + (B - A) * (At - K);
      const int32_t Y = std::min(32767, int32_t(std::nearbyint(LinearToGammaProPhoto(float(Want)) * 32768)));
      EXPECT_EQ(Master.Dot(I).X, I * 256);
      Worst = std::max(Worst, std::abs(Master.Dot(I).Y - Y));
    }
    EXPECT_LE(Worst, 2);
    EXPECT_TRUE(Silent());
  }
  // One value is no curve: nothing changes, one message.
  SetDots(Master, Before);
  ClearErrors();
  EXPECT_FALSE(JSONParseCurve("0.4", Master));
  EXPECT_EQ(DotsOf(Master), Before);
  EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(CurveTextFilesTest, CubeOfTheMasterCurveDecodesEachEntry) {
  SetDots(Master, {{0, 0}, {16384, 32767}});
  const std::string T = CurveCube1DText(Master, ipSRGB);
  EXPECT_EQ(T.substr(0, 62), "LUT_1D_SIZE 256\nDOMAIN_MIN 0.0 0.0 0.0\nDOMAIN_MAX 1.0 1.0 1.0\n");
  std::vector<std::string> Lines;
  for (size_t P = 0, E; (E = T.find('\n', P)) != std::string::npos; P = E + 1) Lines.push_back(T.substr(P, E - P));
  ASSERT_EQ(Lines.size(), 259u);
  const std::string V = FloatToStrD5(GammaToLinearByProfile(ipSRGB, Master.GetValueS(128.0f / 255.0f * 16384.0f) / 32767.0f));
  EXPECT_EQ(Lines[3 + 128], V + " " + V + " " + V);
  EXPECT_EQ(Lines[3 + 128], "0.21586 0.21586 0.21586");
  EXPECT_EQ(Lines[3 + 255], "1.00000 1.00000 1.00000");
}

TEST_F(CurveTextFilesTest, FfmpegAppliesTheCubeAsTheCurve) {
  if (!fileio_test::ProgramAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  SetDots(Master, {{0, 2000}, {6000, 24000}, {16384, 30000}});
  ASSERT_TRUE(SaveCurveAs1DCube(File("curve.cube"), Master, ipRec709));
  // One grey ramp row of all 256 levels, raw RGB.
  std::vector<uint8_t> Ramp;
  for (int I = 0; I < 256; ++I) Ramp.insert(Ramp.end(), {uint8_t(I), uint8_t(I), uint8_t(I)});
  fileio_test::WriteBytes(File("in.rgb"), Ramp);
  ASSERT_EQ(fileio_test::RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
                                     "-s", "256x1", "-i", File("in.rgb"), "-vf",
                                     "lut1d=file=" + File("curve.cube"), "-f", "rawvideo", "-pix_fmt",
                                     "rgb24", File("out.rgb")},
                                    File("ffmpeg.log")),
            0)
      << ReadText(File("ffmpeg.log"));
  const std::vector<uint8_t> Out = fileio_test::ReadBytes(File("out.rgb"));
  ASSERT_EQ(Out.size(), Ramp.size());
  int Changed = 0;
  for (int I = 0; I < 256; ++I) {
    const float Y = Master.GetValueS(float(I) / 255.0f * 16384.0f) / 32767.0f;
    const float Want = GammaToLinearByProfile(ipRec709, Y) * 255.0f;
    for (int C = 0; C < 3; ++C) EXPECT_NEAR(Out[size_t(3 * I + C)], Want, 1.0f) << "level " << I;
    if (std::abs(Out[size_t(3 * I)] - I) > 8) ++Changed;
  }
  EXPECT_GT(Changed, 100);  // the curve is far from the identity
}


// Mended: a text file named ".json", or a JSON file cut after 16 bytes,
// gave black curves with no word; damaged ".copreset" files gave a box per
// curve and loaded the rest; an empty ".lrtemplate" loaded. A curve file
// that does not read whole changes no curve and gives one message.
TEST_F(CurveTextFilesTest, CurveFilesThatDoNotReadWholeChangeNothingWithOneMessage) {
  const std::string Json = "{\"RedTRC\": [0, 0.5, 1],\n \"GreenTRC\": [0, 1],\n \"BlueTRC\": [0, 0.25, 1]}\n";
  const std::string Copreset = "<?xml version=\"1.0\"?>\n<SL Engine=\"1200\">\n"
                               "\t<E K=\"GradationCurve\" V=\"0,0;1,1\" />\n"
                               "\t<E K=\"GradationCurveBlue\" V=\"0,0;0.5,0.4;1,1\" />\n"
                               "\t<E K=\"GradationCurveGreen\" V=\"0,0;1,1\" />\n"
                               "\t<E K=\"GradationCurveRed\" V=\"0,0.1;1,1\" />\n</SL>\n";
  const std::string Template = "s = {\n\tvalue = {\n\t\tsettings = {\n\t\t\tToneCurvePV2012 = {\n"
                               "\t\t\t\t0,\n\t\t\t\t0,\n\t\t\t\t128,\n\t\t\t\t100,\n\t\t\t\t255,\n"
                               "\t\t\t\t255,\n\t\t\t},\n\t\t},\n\t},\n}\n";
  const auto Replaced = [](std::string T, const std::string& From, const std::string& To) {
    T.replace(T.find(From), From.size(), To);
    return T;
  };
  struct TCase {
    const char* Name;
    const char* Ext;
    std::string Text;
  };
  const TCase Cases[] = {
      {"text named .json", ".json", "Notes: 1, 2, 3 and more, 0.5\n"},
      {"JSON cut after 16 bytes", ".json", Json.substr(0, 16)},
      {"JSON cut before its end", ".json", Json.substr(0, Json.size() - 3)},
      {"JSON without BlueTRC", ".json", Replaced(Json, "BlueTRC", "BlueCurve")},
      {"JSON value not a number", ".json", Replaced(Json, "0.25", "x")},
      {"JSON value not finite", ".json", Replaced(Json, "0.25", "nan")},
      {"JSON array of one value", ".json", Replaced(Json, "[0, 1]", "[1]")},
      {"empty JSON", ".json", ""},
      {"copreset cut", ".copreset", Copreset.substr(0, Copreset.size() / 2)},
      {"copreset damaged value", ".copreset", Replaced(Copreset, "0.5,0.4", "0.5,0.3veY")},
      {"copreset value of one pair", ".copreset", Replaced(Copreset, "0,0.1;1,1", "0,0.1")},
      {"copreset without curves", ".copreset", "<SL Engine=\"1200\">\n</SL>\n"},
      {"text named .copreset", ".copreset", "hello\n"},
      {"empty lrtemplate", ".lrtemplate", ""},
      {"lrtemplate without curves", ".lrtemplate", "s = {\n\ttitle = \"x\",\n}\n"},
      {"lrtemplate cut in a table", ".lrtemplate", Template.substr(0, Template.find("255"))},
      {"lrtemplate word in a table", ".lrtemplate", Replaced(Template, "128,", "half,")},
  };
  std::vector<TCase> All(std::begin(Cases), std::end(Cases));
  // Mended: "-inf", "1e999", "-2147483649" and "99999999999999999999" in a
  // template table read as their leading digits (saturated), a huge finite
  // value in .json or .copreset as the end of the scale, and the grade
  // changed without a word. Every value that is not a finite number within
  // a span of its scale refuses the file.
  for (const char* Bad : {"1e999", "-1e999", "-inf", "inf", "nan", "0x10", "abc", "-2147483649",
                          "99999999999999999999", "1.7e308", "1e300", "511", "-256", "12abc", "1,5"}) {
    All.push_back({"template", ".lrtemplate", Replaced(Template, "128,", std::string(Bad) + ",")});
    All.push_back({"template Y", ".lrtemplate", Replaced(Template, "100,", std::string(Bad) + ",")});
  }
  for (const char* Bad : {"1e999", "-1e999", "-inf", "nan", "0x10", "abc", "-2147483649",
                          "99999999999999999999", "1.7e308", "1e30", "2.01", "-1.01"}) {
    All.push_back({"json", ".json", Replaced(Json, "0.25", Bad)});
    All.push_back({"copreset X", ".copreset", Replaced(Copreset, "0.5,0.4", std::string(Bad) + ",0.4")});
    All.push_back({"copreset Y", ".copreset", Replaced(Copreset, "0.5,0.4", std::string("0.5,") + Bad)});
  }
  // Mended: a mangled key ("GradationCurveRXd", a quote lost) left that
  // curve unread and loaded the others as a file without it.
  All.push_back({"copreset key mangled", ".copreset", Replaced(Copreset, "GradationCurveRed", "GradationCurveRXd")});
  All.push_back({"copreset quote lost", ".copreset", Replaced(Copreset, "GradationCurveRed\"", "GradationCurveRed")});
  All.push_back({"copreset value unclosed", ".copreset", Replaced(Copreset, "0,0.1;1,1\"", "0,0.1;1,1")});
  All.push_back({"copreset element unclosed", ".copreset", Replaced(Copreset, "0,0.1;1,1\" />", "0,0.1;1,1\"")});
  // Mended: a NUL byte cut the lines after it off, the JSON reader looked
  // past it and a .copreset loaded the curves before it (its CRLF lines
  // after it taken as missing curves); a template with a mangled key, a
  // comma or a brace lost loaded the rest. Each is refused whole.
  const std::string Nul(1, '\0');
  std::string CopresetCRLF;
  for (char C : Copreset) CopresetCRLF += C == '\n' ? std::string("\r\n") : std::string(1, C);
  const std::string TemplateRed = Replaced(Template, "\t\t\t},\n\t\t},",
                                           "\t\t\t},\n\t\t\tToneCurvePV2012Red = {\n\t\t\t\t0,\n\t\t\t\t10,\n"
                                           "\t\t\t\t255,\n\t\t\t\t255,\n\t\t\t},\n\t\t},");
  All.push_back({"copreset NUL after a CRLF", ".copreset",
                 Replaced(CopresetCRLF, "\r\n\t<E K=\"GradationCurveGreen\"", "\r\n" + Nul + "\t<E K=\"GradationCurveGreen\"")});
  All.push_back({"JSON NUL", ".json", Replaced(Json, "\n \"GreenTRC\"", "\n" + Nul + " \"GreenTRC\"")});
  All.push_back({"JSON NUL at its end", ".json", Json + Nul});
  All.push_back({"lrtemplate NUL", ".lrtemplate", Replaced(TemplateRed, "\t\t},\n\t},", "\t\t},\n" + Nul + "\t},")});
  All.push_back({"lrtemplate key mangled", ".lrtemplate", Replaced(TemplateRed, "PV2012Red", "PV2212Red")});
  All.push_back({"lrtemplate key mangled in case", ".lrtemplate", Replaced(TemplateRed, "PV2012Red", "pv2012REDx")});
  All.push_back({"lrtemplate comma lost in a table", ".lrtemplate", Replaced(Template, "128,", "128")});
  All.push_back({"lrtemplate comma lost after a table", ".lrtemplate", Replaced(TemplateRed, "\t\t\t},\n\t\t\tTone", "\t\t\t}\n\t\t\tTone")});
  All.push_back({"lrtemplate last brace turned into =", ".lrtemplate", Replaced(TemplateRed, "\t},\n}\n", "\t},\n=\n")});
  All.push_back({"lrtemplate last brace lost", ".lrtemplate", Replaced(TemplateRed, "\t},\n}\n", "\t},\n")});
  All.push_back({"lrtemplate string left open", ".lrtemplate", "s = {\n\ttitle = \"x,\n" + TemplateRed.substr(6)});
  All.push_back({"lrtemplate all three", ".lrtemplate",
                 Replaced(Replaced(Replaced(TemplateRed, "PV2012Red", "PV2212Red"), "128,", "128"), "\t},\n}\n",
                          "\t},\n=\n")});
  for (const auto& C : All) {
    SCOPED_TRACE(C.Name + std::string(": ") + C.Text);
    const std::string Name = File(std::string("c") + C.Ext);
    WriteText(Name, C.Text);
    ClearErrors();
    bool Ok = true;
    if (std::string(C.Ext) == ".json")
      Ok = LoadJSONCurves(Name, Red, Green, Blue);
    else if (std::string(C.Ext) == ".copreset")
      Ok = LoadCaptureOneCurves(Name, &Master, &Red, &Green, &Blue, nullptr);
    else
      Ok = LoadLRTemplateCurves(Name, &Master, &Red, &Green, &Blue);
    EXPECT_FALSE(Ok);
    for (TEnvelopeDots* Curve : {&Master, &Red, &Green, &Blue}) EXPECT_EQ(DotsOf(*Curve), Before);
    // One message: the damage line, and where it can the reason below it.
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].substr(0, Errors()[0].find('\n')),
              "The curve file " + Name + " is damaged or incomplete; nothing was loaded.");
  }
  // The whole files load, silently, with the spellings other programs
  // write: "1.0", "-0", a leading "+", an exponent, values a little beyond
  // the scale (limited to it), the tables' last value without its comma.
  for (const auto& [Ext, Text] : {std::pair<std::string, std::string>{".json", Json}, {".copreset", Copreset},
                                  {".lrtemplate", Template},
                                  {".json", Replaced(Replaced(Json, "0.25", "+2.5E-1"), "[0, 1]", "[-0, 1.0000001]")},
                                  {".copreset", Replaced(Replaced(Copreset, "0.5,0.4", "+0.5,4e-1"), "0,0.1", "-0,1.0")},
                                  {".lrtemplate", Replaced(Replaced(Template, "128,", "+128.0,"), "\t\t\t\t255,\n\t\t\t}",
                                                           "\t\t\t\t2.55e2\n\t\t\t}")},
                                  {".lrtemplate", Replaced(Replaced(Template, "\t0,", "\t-0,"), "100,", "255,")},
                                  {".lrtemplate", TemplateRed},
                                  {".copreset", CopresetCRLF},
                                  // What Lightroom writes besides: a title
                                  // through ZSTR, comments, other keys.
                                  {".lrtemplate",
                                   Replaced(Replaced(TemplateRed, "s = {\n",
                                                     "-- a preset\ns = {\n\ttitle = ZSTR \"$$$/Look=Look \\\"1\\\"\",\n"
                                                     "\t[\"odd key\"] = 'x', --[[ a\nnote ]]\n"),
                                            "\t\t\tToneCurvePV2012 = {",
                                            "\t\t\tToneCurveName2012 = \"Custom\";\n\t\t\tExposure2012 = -0.35,\n"
                                            "\t\t\tToneCurve = { 0, 0, 255, 255 },\n\t\t\tToneCurvePV2012 = {")}}) {
    SCOPED_TRACE(Ext);
    const std::string Name = File("whole" + Ext);
    WriteText(Name, Text);
    ClearErrors();
    SetDots(Red, Before);
    SetDots(Master, Before);
    if (Ext == ".json")
      EXPECT_TRUE(LoadJSONCurves(Name, Red, Green, Blue));
    else if (Ext == ".copreset")
      EXPECT_TRUE(LoadCaptureOneCurves(Name, &Master, &Red, &Green, &Blue, nullptr));
    else
      EXPECT_TRUE(LoadLRTemplateCurves(Name, &Master, &Red, &Green, &Blue));
    EXPECT_NE(Ext == ".lrtemplate" ? DotsOf(Master) : DotsOf(Red), Before);
    EXPECT_TRUE(Errors().empty());
  }
}

// Mended: values beyond their format's scale were limited to it without a
// word (.json 1.9, .copreset y 1.9, .lrtemplate 300), a .copreset point of
// one coordinate read as a point on the diagonal, a .json with a broken key
// read as if whole, an .rtc point line of three numbers lost the third, and
// a misspelt curve kind read as a spline. Each is refused with one message
// naming the file and the reason; the files as other programs write them
// (every kind RawTherapee writes for a point curve, a BOM, a float writer's
// 1.0000001) load.
TEST_F(CurveTextFilesTest, ValuesBeyondTheScaleAndBrokenShapesAreRefusedWithTheReason) {
  const std::string Json = "{\"RedTRC\": [0, 0.5, 1],\n \"GreenTRC\": [0, 1],\n \"BlueTRC\": [0, 0.25, 1]}\n";
  const std::string Copreset = "<?xml version=\"1.0\"?>\n<SL Engine=\"1200\">\n"
                               "\t<E K=\"GradationCurve\" V=\"0,0;1,1\" />\n"
                               "\t<E K=\"GradationCurveRed\" V=\"0,0.1;0.5,0.6;1,1\" />\n</SL>\n";
  const std::string Template = "s = {\n\tvalue = {\n\t\tsettings = {\n\t\t\tToneCurvePV2012 = {\n"
                               "\t\t\t\t0,\n\t\t\t\t0,\n\t\t\t\t128,\n\t\t\t\t100,\n\t\t\t\t255,\n"
                               "\t\t\t\t255,\n\t\t\t},\n\t\t},\n\t},\n}\n";
  const std::string Rtc = "Spline\n0 0\n0.5 0.6\n1 1\n";
  const auto Replaced = [](std::string T, const std::string& From, const std::string& To) {
    T.replace(T.find(From), From.size(), To);
    return T;
  };
  struct TCase {
    const char* Ext;
    std::string Text;
    std::string Reason;  // below the damage line; empty: the file loads
  };
  const TCase Cases[] = {
      {".json", Replaced(Json, "0.25", "1.9"), "BlueTRC holds 1.9, outside 0..1."},
      {".json", Replaced(Json, "0.5", "-0.2"), "RedTRC holds -0.2, outside 0..1."},
      {".json", Replaced(Json, "\"GreenTRC\"", "\"GreenTRC"), "Line 2 is not valid JSON."},
      {".json", Replaced(Json, "\"GreenTRC\":", "\"GreenTRC\" \"x\":"), "Line 2 is not valid JSON."},
      {".json", Replaced(Json, "{", "{\"Bro\"ken\": 1, "), "Line 1 is not valid JSON."},
      {".json", Replaced(Json, "[0, 1]", "[0, 1,]"), "Line 2 is not valid JSON."},
      {".json", Replaced(Json, "}\n", ", \"RedTRC\": [0, 1]}\n"), "It holds the array RedTRC more than once."},
      {".json", Replaced(Json, "\"BlueTRC\"", "\"BlueTRC \""), "It holds no array BlueTRC."},
      {".copreset", Replaced(Copreset, "0.5,0.6", "0.5"), "GradationCurveRed holds a point of one coordinate: 0.5"},
      {".copreset", Replaced(Copreset, "0.5,0.6", "0.5,1.9"), "GradationCurveRed holds 1.9, outside 0..1."},
      {".copreset", Replaced(Copreset, "0.5,0.6", "0.5,0.6,0.7"), "GradationCurveRed holds 0.6,0.7, which is not a number."},
      {".lrtemplate", Replaced(Template, "100,", "300,"), "Line 8 holds 300, outside 0..255."},
      {".lrtemplate", Replaced(Template, "128,", "-1,"), "Line 7 holds -1, outside 0..255."},
      {".lrtemplate", Replaced(Template, "100,", "260,"), "Line 8 holds 260, outside 0..255."},
      {".rtc", Replaced(Rtc, "0.5 0.6", "0.5 0.6 0.7"), "Line 3 is not a point: 0.5 0.6 0.7"},
      {".rtc", Replaced(Rtc, "Spline", "Spilne"), "Line 1 names no curve kind this program reads: Spilne"},
      {".rtc", Replaced(Rtc, "Spline", "Parametric"), "Line 1 names no curve kind this program reads: Parametric"},
      // Whole files of other writers.
      {".json", Replaced(Json, "[0, 1]", "[0, 1.0000001]"), ""},
      {".json", "{\"name\": \"a \\\"b\\\" \\u00e9\", \"RedTRC\" : [0,1], \"GreenTRC\":[0, 1e0],\n"
                "\"BlueTRC\": [ 0 , 1 ], \"meta\": {\"v\": [1, true, null, -2.5e-3]}}", ""},
      {".copreset", Replaced(Copreset, "0.5,0.6", "0.5,1.0000001"), ""},
      {".rtc", Replaced(Rtc, "Spline", "CatmullRom"), ""},
      {".rtc", Replaced(Rtc, "Spline", "ControlPoints"), ""},
      {".rtc", "\xEF\xBB\xBF" + Rtc, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    const std::string Name = File(std::string("c") + C.Ext);
    WriteText(Name, C.Text);
    ClearErrors();
    for (TEnvelopeDots* Curve : {&Master, &Red, &Green, &Blue}) SetDots(*Curve, Before);
    bool Ok = false;
    const std::string Ext = C.Ext;
    if (Ext == ".json")
      Ok = LoadJSONCurves(Name, Red, Green, Blue);
    else if (Ext == ".copreset")
      Ok = LoadCaptureOneCurves(Name, &Master, &Red, nullptr, nullptr, nullptr);
    else if (Ext == ".lrtemplate")
      Ok = LoadLRTemplateCurves(Name, &Master, &Red, &Green, &Blue);
    else
      Ok = LoadRTCCurve(Name, Red);
    EXPECT_EQ(Ok, C.Reason.empty());
    if (C.Reason.empty()) {
      EXPECT_TRUE(Silent());
      EXPECT_NE(Ext == ".lrtemplate" ? DotsOf(Master) : DotsOf(Red), Before);
      continue;
    }
    for (TEnvelopeDots* Curve : {&Master, &Red, &Green, &Blue}) EXPECT_EQ(DotsOf(*Curve), Before);
    EXPECT_EQ(Errors(), std::vector<std::string>{"The curve file " + Name +
                                                 " is damaged or incomplete; nothing was loaded.\n" + C.Reason});
  }
}

}  // namespace
}  // namespace kromel
