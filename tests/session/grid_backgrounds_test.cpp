// The A/B and C/L backgrounds read the image on their worker: what the
// worker samples of the session's image, the same pictures as from a
// whole copy, and the image replaced while a worker reads it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "images/image_vbpp.h"
#include "platform/main_thread.h"
#include "session/pages/ab_distribution.h"
#include "session/pages/cl_distribution.h"
#include "session/session_core.h"
#include "session/session_test_support.h"

namespace kromel::session_test {
namespace {

bool SamePixels(const TImage32& A, const TImage32& B) {
  if (A.Width != B.Width || A.Height != B.Height) return false;
  for (int64_t K = 0; K < int64_t(A.Width) * A.Height; ++K)
    if (A.Pixels[K].Value != B.Pixels[K].Value) return false;
  return true;
}

// The image in the 16-bit or the 8-bit half of a TImageVBPP.
void Fill(TImageVBPP& Source, const TImage64& Picture, bool Wide) {
  Source.Realloc(Picture.Width, Picture.Height, Wide);
  if (Wide) {
    Source.Image64.Copy(Picture);
  } else {
    Picture.CopyToImage32(Source.Image32);
  }
}

// The whole image at 8 bits, as the main thread used to copy it.
void WholeCopy(const TImageVBPP& Source, TImage32& Out) {
  Out.Alloc(Source.GetWidth(), Source.GetHeight());
  Source.CopyToImage32(Out);
}

// Sampled on the worker from the image itself or taken from a whole copy
// made beforehand: the same pixels plotted and the same C/L pictures, bit
// for bit, for both depths and for sizes under and over the limit.
TEST(GridBackgrounds, ReadOnTheWorkerTheyMatchTheWholeCopy) {
  const struct {
    int32_t W, H;
    bool Wide;
    double Ratio;
  } Cases[] = {{300, 200, true, 1}, {2000, 1500, true, 1}, {2000, 1500, false, 1}, {1999, 1333, true, 2}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.W << "x" << C.H << (C.Wide ? " 16-bit" : " 8-bit") << " ratio " << C.Ratio);
    TImageVBPP Source;
    Fill(Source, PhotoLike(C.W, C.H), C.Wide);
    const TSourceReader Reader = [&Source](int64_t Max, TImage32& Out) { return SampleSourceImage(Source, Max, Out); };

    // What the densities are plotted from (the A/B plot itself dithers).
    TImage32 Whole, Copy, Sampled;
    WholeCopy(Source, Whole);
    ASSERT_TRUE(PlotSource(Whole, {}, nullptr, C.Ratio, Copy, {}));
    ASSERT_TRUE(PlotSource(TImage32(), Reader, nullptr, C.Ratio, Sampled, {}));
    EXPECT_TRUE(SamePixels(Copy, Sampled));
    EXPECT_LE(int64_t(Sampled.Width) * Sampled.Height, PlotPixels(C.Ratio));

    TCLDistributionInput CLCopied, CLWorker;
    for (TCLDistributionInput* In : {&CLCopied, &CLWorker}) {
      In->Width = int32_t(120 * C.Ratio);
      In->Height = int32_t(400 * C.Ratio);
      In->Ratio = C.Ratio;
      In->Angle = 0.4f;
    }
    WholeCopy(Source, CLCopied.Source);
    CLWorker.ReadSource = Reader;
    TCLDistributionResult A, B;
    ASSERT_TRUE(ComputeCLDistribution(CLCopied, A));
    ASSERT_TRUE(ComputeCLDistribution(CLWorker, B));
    EXPECT_TRUE(SamePixels(A.LA, B.LA));
    EXPECT_TRUE(SamePixels(A.LB, B.LB));
  }
}

// The sample keeps every Step-th pixel of the image, no more than asked,
// and an empty image gives nothing.
TEST(GridBackgrounds, TheSampleIsEveryStepthPixelWithinTheLimit) {
  TImageVBPP Source;
  const TImage64 Picture = PhotoLike(1001, 700);
  Fill(Source, Picture, true);
  TImage32 Out;
  ASSERT_TRUE(SampleSourceImage(Source, 200 * 200, Out));
  // 700700 pixels need a step of 5 to stay within 40000: 201 x 140.
  EXPECT_EQ(Out.Width, 201);
  EXPECT_EQ(Out.Height, 140);
  const TPixel64& P = Picture.Pixels[int64_t(5 * 7) * 1001 + 5 * 9];
  const TBGRAPixel32 Q = Out.Pixels[int64_t(7) * 201 + 9].BGRA;
  EXPECT_EQ(Q.R, P.R >> 8);
  EXPECT_EQ(Q.G, P.G >> 8);
  EXPECT_EQ(Q.B, P.B >> 8);
  ASSERT_TRUE(SampleSourceImage(Source, int64_t(2000) * 2000, Out));
  EXPECT_EQ(Out.Width, 1001);
  TImageVBPP Empty;
  EXPECT_FALSE(SampleSourceImage(Empty, 1000, Out));
  EXPECT_GT(PlotPixels(2), PlotPixels(1) * 3);
}

// The window replaces the session's image (a resize, a scroll) while the
// worker reads it for a background: each result is whole, nothing is read
// while it is written (the thread sanitizer build checks that).
TEST(GridBackgrounds, TheImageIsReplacedWhileTheWorkerReadsIt) {
  TKromelSession S{nullptr, nullptr, 17};
  S.ViewSourceFromWindow = true;
  const TImage64 Pictures[2] = {PhotoLike(900, 600), PhotoLike(640, 480)};
  S.SetViewSource(Pictures[0]);
  TABDistributionJob Job;
  int32_t Arrived = 0;
  bool Whole = true;
  Job.OnDone = [&](const TABDistributionResult& R) {
    ++Arrived;
    Whole = Whole && R.Upper.Width == 200 && R.Upper.Height == 180;
  };
  uint64_t Last = 0;
  for (int32_t I = 0; I < 40; ++I) {
    TABDistributionInput In;
    In.Width = 200;
    In.Height = 180;
    In.ReadSource = SessionSourceReader(S);
    Last = Job.Request(std::move(In));
    S.SetViewSource(Pictures[I % 2]);
    if (I % 8 == 0) DrainMainThreadCallsUntil([&] { return Job.Delivered() == Last; });
  }
  DrainMainThreadCallsUntil([&] { return Job.Delivered() == Last; });
  EXPECT_GE(Arrived, 1);
  EXPECT_TRUE(Whole);
  S.Close();
}

}  // namespace
}  // namespace kromel::session_test
