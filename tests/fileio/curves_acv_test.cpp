/*
 * Loads and saves ACV curve files through LoadACVCurves and SaveACVCurves. The tests check that
 * input bytes 0..255 map to X 0..16384 and output bytes to Y 0..32767, and that a file's curves
 * fill master, red, green and blue in turn. They also check that every refused file or curve
 * leaves all four curves at Before with a single message. Load writes the bytes to in.acv and
 * loads into all four curves, and Unchanged compares each curve with Before.
 */
#include "fileio/curves_acv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curve_test_support.h"
#include "fileio_test_support.h"

namespace kromel {
namespace {

using fileio_test::DotsOf;
using fileio_test::FileIOTest;
using fileio_test::ReadBytes;
using fileio_test::SetDots;
using fileio_test::SpreadDots;
using fileio_test::TDotList;
using fileio_test::WriteBytes;

class ACVCurvesTest : public FileIOTest {
protected:
  void SetUp() override {
    FileIOTest::SetUp();
    for (TEnvelopeDots* C : {&Master, &Red, &Green, &Blue}) SetDots(*C, Before);
  }
  bool Load(const std::vector<uint8_t>& Bytes) {
    WriteBytes(File("in.acv"), Bytes);
    return LoadACVCurves(File("in.acv"), &Master, &Red, &Green, &Blue);
  }
  bool Unchanged() const {
    return DotsOf(Master) == Before && DotsOf(Red) == Before && DotsOf(Green) == Before &&
           DotsOf(Blue) == Before;
  }

  const TDotList Before = {{0, 100}, {5000, 9000}, {16384, 30000}};
  TEnvelopeDots Master, Red, Green, Blue;
};

TEST_F(ACVCurvesTest, ReadsBigEndianPointsOnTheCurveScales) {
  // Two curves: output/input (0,0) (128,64) (255,255), then (255,0) (0,255).
  ASSERT_TRUE(Load({0, 4, 0, 2, 0, 3, 0, 0, 0, 0, 0, 128, 0, 64, 0, 255, 0, 255,  //
                    0, 2, 0, 255, 0, 0, 0, 0, 0, 255}));
  // Input 64 gives 64*16384/255 = 4112.06 and output 128 gives 128*32767/255 = 16447.9, both taken
  // down to 4112 and 16447.
  EXPECT_EQ(DotsOf(Master), (TDotList{{0, 0}, {4112, 16447}, {16384, 32767}}));
  EXPECT_EQ(DotsOf(Red), (TDotList{{0, 32767}, {16384, 0}}));
  // Past the two curves the file announces, the curves keep their dots.
  EXPECT_EQ(DotsOf(Green), Before);
  EXPECT_EQ(DotsOf(Blue), Before);
  EXPECT_TRUE(Silent());
}

TEST_F(ACVCurvesTest, NullCurvesConsumeNoCurveOfTheFile) {
  WriteBytes(File("one.acv"), {0, 4, 0, 1, 0, 2, 0, 0, 0, 0, 0, 255, 0, 255});
  // A null slot uses up no curve of the file, so the file's single curve lands in green.
  ASSERT_TRUE(LoadACVCurves(File("one.acv"), nullptr, nullptr, &Green, nullptr));
  EXPECT_EQ(DotsOf(Green), (TDotList{{0, 0}, {16384, 32767}}));
}

TEST_F(ACVCurvesTest, WritesOutputAndInputBytesAndAnnouncesTheGivenCurves) {
  SetDots(Master, {{0, 0}, {8192, 16384}, {16384, 32767}});
  ASSERT_TRUE(SaveACVCurves(File("m.acv"), &Master, nullptr, nullptr, nullptr));
  EXPECT_EQ(ReadBytes(File("m.acv")),
            (std::vector<uint8_t>{0, 4, 0, 1, 0, 3, 0, 0, 0, 0, 0, 128, 0, 127, 0, 255, 0, 255}));

  SetDots(Blue, {{0, 32767}, {16384, 0}});
  ASSERT_TRUE(SaveACVCurves(File("all.acv"), &Master, &Red, &Green, &Blue));
  const std::vector<uint8_t> All = ReadBytes(File("all.acv"));
  ASSERT_GE(All.size(), 4u);
  // The count word holds 4 because all four curves were given.
  EXPECT_EQ(All[3], 4);
  TEnvelopeDots M, R, G, B;
  ASSERT_TRUE(LoadACVCurves(File("all.acv"), &M, &R, &G, &B));
  // The middle dot was saved as input 127 and output 128, and it reads back as 127*16384/255 =
  // 8159.6 and 16447.9, taken down; the round trip through bytes moves it off (8192,16384).
  EXPECT_EQ(DotsOf(M), (TDotList{{0, 0}, {8159, 16447}, {16384, 32767}}));
  EXPECT_EQ(DotsOf(B), (TDotList{{0, 32767}, {16384, 0}}));
  EXPECT_EQ(DotsOf(G).size(), 3u);
}

TEST_F(ACVCurvesTest, EveryInputByteSurvivesLoadAndSave) {
  // First runs 1, 18, ..., 239, and each file holds the inputs First..First+16, so across the
  // passes every input byte from 1 to 255 is used once, each with a falling output.
  for (int First = 1; First < 255; First += 17) {
    std::vector<uint8_t> Bytes = {0, 4, 0, 1, 0, 17};
    for (int I = 0; I < 17; ++I) Bytes.insert(Bytes.end(), {0, uint8_t(255 - First - I), 0, uint8_t(First + I)});
    ASSERT_TRUE(Load(Bytes));
    ASSERT_TRUE(SaveACVCurves(File("back.acv"), &Master, nullptr, nullptr, nullptr));
    EXPECT_EQ(ReadBytes(File("back.acv")), Bytes) << "from input " << First;
  }
}

TEST_F(ACVCurvesTest, SaveRefusesEveryBadCurveBeforeCreatingTheFile) {
  struct TCase {
    int Curve;  // 0 master, 1 red, 2 green, 3 blue
    int32_t Dots;
    std::string Message;
  } Cases[] = {
      {0, 20, "Can not save Curves to ACV: Master curve contains 20 points, while ACV format allows "
              "not more than 19. Please remove some points and try again"},
      {1, 20, "Can not save Curves to ACV: Red curve contains 20 points, while ACV format allows "
              "not more than 19. Please remove some points and try again"},
      {3, 1, "SaveACVCurves failed - wrong number of points"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Message);
    TEnvelopeDots* Curves[4] = {&Master, &Red, &Green, &Blue};
    SetDots(Master, SpreadDots(5));
    // Master gets five spread dots each pass, and then the case's curve gets 20 spread dots or a
    // single dot at (0,0), so case 0 puts its fault on master itself.
    if (C.Dots == 1) SetDots(*Curves[C.Curve], {{0, 0}});
    else SetDots(*Curves[C.Curve], SpreadDots(C.Dots));
    WriteBytes(File("old.acv"), {1, 2, 3});
    ClearErrors();
    // The refusal comes before the file is opened for writing, so old.acv keeps its three bytes.
    EXPECT_FALSE(SaveACVCurves(File("old.acv"), &Master, &Red, &Green, &Blue));
    EXPECT_EQ(Errors(), std::vector<std::string>{C.Message});
    EXPECT_EQ(ReadBytes(File("old.acv")), (std::vector<uint8_t>{1, 2, 3}));
    // Restores the bent curve so the next case holds only its own fault.
    SetDots(*Curves[C.Curve], Before);
  }
}

TEST_F(ACVCurvesTest, HostileFilesFailAndChangeNoCurve) {
  const std::string Empty = "LoadACVCurves failed - file " + File("in.acv") + " seems to be empty";
  const std::string Header = "LoadACVCurves failed - file " + File("in.acv") + " can't be loaded";
  const std::string Curve = "LoadACVCurves failed - curve from file " + File("in.acv") + " can't be loaded";
  const std::string Damaged = "The curve file " + File("in.acv") + " is damaged or incomplete; nothing was loaded.";
  // Three bytes are reported like an empty file, and a count of no curves gets the damage line. A
  // count of 51 or 1 points, bytes too few for the announced points, and points all on one input
  // each give the curve message.
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    std::string Message;
  } Cases[] = {
      {"empty", {}, Empty},
      {"three bytes", {0, 4, 0}, Empty},
      {"no curves", {0, 4, 0, 0}, Damaged},
      {"version 1", {0, 1, 0, 1, 0, 2, 0, 0, 0, 0, 0, 255, 0, 255}, Header},
      {"count 16", {0, 4, 0, 16, 0, 2, 0, 0, 0, 0, 0, 255, 0, 255}, Header},
      {"51 points", {0, 4, 0, 1, 0, 51, 0, 0, 0, 0, 0, 255, 0, 255}, Curve},
      {"1 point", {0, 4, 0, 1, 0, 1, 0, 0, 0, 0}, Curve},
      {"truncated points", {0, 4, 0, 1, 0, 3, 0, 0, 0, 0, 0, 255, 0, 255}, Curve},
      {"second curve missing", {0, 4, 0, 2, 0, 2, 0, 0, 0, 0, 0, 255, 0, 255}, Curve},
      {"second curve bad", {0, 4, 0, 2, 0, 2, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0}, Curve},
      {"points on one input", {0, 4, 0, 1, 0, 2, 0, 1, 0, 255, 0, 2, 0, 255}, Curve},
      {"second curve on one input",
       {0, 4, 0, 2, 0, 2, 0, 0, 0, 0, 0, 255, 0, 255, 0, 3, 0, 0, 0, 7, 0, 9, 0, 7, 0, 255, 0, 7},
       Curve},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ClearErrors();
    EXPECT_FALSE(Load(C.Bytes));
    EXPECT_EQ(Errors(), std::vector<std::string>{C.Message});
    // No curve changes, including master when its own curve was whole and a later curve failed.
    EXPECT_TRUE(Unchanged());
  }
  ClearErrors();
  EXPECT_FALSE(LoadACVCurves(File("missing.acv"), &Master, nullptr, nullptr, nullptr));
  EXPECT_EQ(Errors().size(), 1u);
}

// Mended: words beyond 0..255 (a point at -32768 among them) were taken as
// 255. The file is refused, naming the curve and the point.
TEST_F(ACVCurvesTest, WordsBeyondTheByteScaleRefuseTheFile) {
  const std::string Damaged = "The curve file " + File("in.acv") + " is damaged or incomplete; nothing was loaded.\n";
  const struct {
    std::vector<uint8_t> Bytes;
    std::string Reason;
  } Cases[] = {
      {{0, 4, 0, 1, 0, 2, 0, 0, 0, 0, 0xFF, 0xFF, 0x12, 0x34}, "Curve 1 has a point (output,input) at -1,4660, outside 0..255."},
      {{0, 4, 0, 2, 0, 2, 0, 0, 0, 0, 0, 255, 0, 255, 0, 2, 0x80, 0, 0, 0, 0, 255, 0, 255},
       "Curve 2 has a point (output,input) at -32768,0, outside 0..255."},
      {{0, 4, 0, 1, 0, 2, 0, 0, 0, 0, 0, 255, 1, 0}, "Curve 1 has a point (output,input) at 255,256, outside 0..255."},
  };
  // Words are read as signed big-endian values, so a high first byte shows as a negative number in
  // the reason.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Reason);
    ClearErrors();
    EXPECT_FALSE(Load(C.Bytes));
    EXPECT_EQ(Errors(), std::vector<std::string>{Damaged + C.Reason});
    EXPECT_TRUE(Unchanged());
  }
}

TEST_F(ACVCurvesTest, PointsOutOfOrderGiveAnAscendingCurve) {
  // Master: inputs 255, 128, 255, 0: sorted, the last point on 255 kept.
  // A curve with all its points on one input is refused (see the hostile
  // files).
  ASSERT_TRUE(Load({0, 4, 0, 1, 0, 4, 0, 10, 0, 255, 0, 128, 0, 128, 0, 255, 0, 255, 0, 0, 0, 0}));
  // Sorted, the inputs are 0, 128 and 255, and the later point on 255 wins; input 128 gives
  // 128*16384/255 = 8224.1, taken down to 8224, with output 128 at 16447.
  EXPECT_EQ(DotsOf(Master), (TDotList{{0, 0}, {8224, 16447}, {16384, 32767}}));
  EXPECT_EQ(DotsOf(Red), Before);
  // Sampled every 512 across X, the curve through these dots never rises above the top of the Y
  // scale.
  for (int32_t X = 0; X <= EnvelopeMaxX; X += 512) EXPECT_LE(Master.GetValueS(float(X)), 32767.0f);
}

}  // namespace
}  // namespace kromel
