/*
 * Tests how the session maps file names to loaders, names RAW sidecars, loads pictures (failed,
 * cancelled and decoded off the calling thread), writes LUT exports, and edits images by splitting
 * and filling. Pictures come from MakePhotoLike, a deterministic noisy gradient, so every run
 * writes the same files. Several tests replace the session's WaitForJob loop and PictureDecoder
 * hooks: the loop drains main-thread calls while the decoder runs on another thread, and the
 * decoder still calls DecodePictureFile after a wait the test controls. Results are checked
 * through the session's image, file name, recent list, modified mark, messages and view callbacks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "fileio/tiff_fixtures.h"
#include "lut/lut_file_3dl.h"
#include "lut/lut_file_cube.h"
#include "platform/main_thread.h"
#include "session/picture_load.h"
#include "session/session_images.h"
#include "session_test_support.h"
#include "support/hang_guard.h"

namespace kromel {
namespace {

using session_test::MaxLutDifference;
using session_test::SessionTest;

// Extensions match regardless of case (.Cube, .ICM). DEBUG and debug.txt are ignored even though
// .txt otherwise selects the colour chart loader, and only the last path part counts, so /a.cube/b
// is a picture.
TEST(SessionFileActions, ExtensionSelectsTheLoader) {
  const std::pair<const char*, TFileAction> Cases[] = {
      {"/a/b.xmp", TFileAction::Ignore},          {"/a/DEBUG", TFileAction::Ignore},
      {"/a/debug.txt", TFileAction::Ignore},      {"/a/b.3dl", TFileAction::LutWithPreset},
      {"/a/b.Cube", TFileAction::LutWithPreset},  {"/a/b.cms", TFileAction::LutWithPreset},
      {"/a/b.icc", TFileAction::ExternalLut},     {"/a/b.ICM", TFileAction::ExternalLut},
      {"/a/b.dcp", TFileAction::ExternalLut},     {"/a/b.xml", TFileAction::ExternalLut},
      {"/a/b.cie", TFileAction::ColorChart},      {"/a/b.txt", TFileAction::ColorChart},
      {"/a/b.lub", TFileAction::BatchPreset},     {"/a/b.cha", TFileAction::ChannelMixerPreset},
      {"/a/b.aco", TFileAction::Swatches},        {"/a/b.lux", TFileAction::PresetXML},
      {"/a/b.luc", TFileAction::PresetBinary},    {"/a/b.lrtemplate", TFileAction::LightroomCurves},
      {"/a/b.rtc", TFileAction::RawTherapeeCurve}, {"/a/b.json", TFileAction::JsonCurves},
      {"/a/b.acv", TFileAction::PhotoshopCurves}, {"/a/b.copreset", TFileAction::CaptureOneCurves},
      {"/a/b.jpg", TFileAction::Picture},         {"/a.cube/b", TFileAction::Picture},
      {"/a/b.dng", TFileAction::Picture},
  };
  for (const auto& [Name, Action] : Cases) EXPECT_EQ(FileActionFor(Name), Action) << Name;
}

TEST(SessionFileActions, LogCSidecarName) {
  // The sidecar sits beside the source, with _LogC.tif in place of the extension; trailing spaces
  // are trimmed and a doubled slash is collapsed.
  EXPECT_EQ(LogCSidecarName("/p/photo.dng"), "/p/photo_LogC.tif");
  EXPECT_EQ(LogCSidecarName("/p/photo.tiff  "), "/p/photo_LogC.tif");
  EXPECT_EQ(LogCSidecarName("/p//q/photo.exr"), "/p/q/photo_LogC.tif");
}

// A photograph-like picture: smooth light and colour with fine texture.
TImage32 MakePhotoLike(int32_t W, int32_t H) {
  TImage32 Img;
  Img.Alloc(W, H);
  // A fixed seed and a linear congruential step make the noise repeat exactly from run to run.
  uint32_t Seed = 12345;
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      Seed = Seed * 1664525u + 1013904223u;
      // Bits 24 to 27 give 0..15, shifted to -7.5..7.5 of noise on an 8-bit scale; for example, 15
      // gives +7.5.
      const double N = ((Seed >> 24) & 15) - 7.5;
      const double U = static_cast<double>(X) / W, V = static_cast<double>(Y) / H;
      // Each channel is a base level in 0..1 scaled to 255 with the noise added, then clamped to
      // 0..255 before the cast.
      auto Ch = [&](double Base) {
        return static_cast<uint8_t>(std::clamp(Base * 255 + N, 0.0, 255.0));
      };
      TBGRAPixel32& P = Img.Pixels[static_cast<int64_t>(Y) * W + X].BGRA;
      P.R = Ch(0.15 + 0.8 * U * (0.6 + 0.4 * std::sin(V * 7)));
      P.G = Ch(0.1 + 0.7 * V * (0.5 + 0.5 * std::cos(U * 5)));
      P.B = Ch(0.05 + 0.6 * (1 - U) * (1 - V) + 0.2 * std::sin(U * V * 20));
      P.A = 255;
    }
  return Img;
}

class SessionImagesTest : public SessionTest {
 protected:
  std::string WritePicture(const std::string& Name, int32_t W, int32_t H) {
    TImage32 Img = MakePhotoLike(W, H);
    const std::string Path = File(Name);
    EXPECT_TRUE(SaveImage32ToFile(Img, Path));
    return Path;
  }
};

TEST_F(SessionImagesTest, FailedLoadsKeepThePreviousImageAndName) {
  TKromelSession S{nullptr, nullptr, 33};
  S.Show();
  const std::string Good = WritePicture("good.png", 40, 30);
  // One good load comes first, so each failure can be checked against the name, size and recent
  // list it leaves in place.
  ASSERT_TRUE(S.LoadPicture(Good, false, true, true));
  EXPECT_EQ(S.ImageFileName, Good);
  EXPECT_EQ(S.Image.Width, 40);
  EXPECT_EQ(S.SourceImage().GetWidth(), 40);
  const std::string Corrupt = File("corrupt.png");
  kromel::testing::WriteText(Corrupt, std::string(600, 'x'));
  const std::string Thin = WritePicture("thin.png", 1, 100);
  // A missing file, 600 bytes of text, and a picture 1 pixel wide all fail; the recent list keeps
  // its one entry, and each failure leaves a message.
  for (const std::string& Bad : {File("missing.png"), Corrupt, Thin}) {
    SCOPED_TRACE(Bad);
    ClearMessages();
    EXPECT_FALSE(S.LoadPicture(Bad, false, true, true));
    EXPECT_EQ(S.ImageFileName, Good);
    EXPECT_EQ(S.Image.Width, 40);
    EXPECT_EQ(S.Image.Height, 30);
    EXPECT_EQ(S.RecentImages.Names.GetCount(), 1);
    EXPECT_FALSE(Messages().empty());
  }
  ClearMessages();
  // The thin picture's failure gives exactly one message, the one about the RGB colour space.
  S.LoadPicture(Thin, false, true, true);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "No image loaded from " + Thin +
                               ". Please check that your image is in RGB color space. CMYK and "
                               "LAB modes are not supported");
  ClearMessages();
  // A missing file gets its own "not found" text.
  S.LoadPicture(File("missing.png"), false, true, true);
  EXPECT_EQ(Messages()[0], "File " + File("missing.png") + " not found");
}

// A graded preset stays marked as modified across image loads, good or
// failed, so closing still asks; a failed load marks nothing for redrawing.
TEST_F(SessionImagesTest, ImageLoadsKeepThePresetModifiedMark) {
  TKromelSession S{nullptr, nullptr, 33};
  S.Show();
  const std::string Good = WritePicture("good.png", 40, 30);
  const std::string Truncated = File("truncated.jpg");
  ASSERT_TRUE(SaveImage32ToFile(MakePhotoLike(64, 48), Truncated));
  // Cutting the JPEG to a third of its size leaves a file that exists but does not decode fully.
  std::filesystem::resize_file(Truncated, std::filesystem::file_size(Truncated) / 3);
  ASSERT_TRUE(S.LoadPicture(Good, false, true, true));
  // Setting the modified mark by hand stands in for a grade; a good load must keep the mark.
  S.PresetUnmodified = false;
  ASSERT_TRUE(S.LoadPicture(WritePicture("other.png", 20, 10), false, true, true));
  EXPECT_FALSE(S.PresetUnmodified);
  for (const std::string& Bad : {File("missing.png"), Truncated}) {
    SCOPED_TRACE(Bad);
    // The dirty flags are cleared before each failed load, so any flag set afterwards comes from
    // that load.
    S.Dirty = {};
    EXPECT_FALSE(S.LoadPicture(Bad, true, true, true));
    EXPECT_FALSE(S.PresetUnmodified);
    EXPECT_FALSE(S.Dirty.ABDistributionDirty || S.Dirty.SignalPathDirty);
  }
  // The load neither clears nor sets the mark: an unmodified preset stays unmodified.
  S.PresetUnmodified = true;
  S.LoadPicture(Good, false, true, true);
  EXPECT_TRUE(S.PresetUnmodified);
}

// With a waiting loop (the window's), the picture decodes on another
// thread while the loop keeps turning, and is taken on the calling thread.
TEST_F(SessionImagesTest, LoadDecodesOffTheCallingThreadWhileTheLoopTurns) {
  TKromelSession S{nullptr, nullptr, 33};
  S.Show();
  const std::string Good = WritePicture("good.png", 40, 30);
  std::atomic<int> Turns{0};
  std::atomic<bool> LoopSeenDuringDecode{false};
  std::thread::id DecodedOn;
  // The replacement loop counts its turns and drains queued main-thread calls until the job
  // reports done.
  S.WaitForJob = [&](const std::function<bool()>& Done) {
    while (!Done()) {
      ++Turns;
      DrainMainThreadCalls();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  // The decoder records its thread and holds the decode until the loop has turned at least five
  // times, then decodes normally.
  S.PictureDecoder = [&](const std::string& Name, const TPictureLoadOptions& Options,
                         TDecodedPicture& Picture, TJobScope& Job) {
    DecodedOn = std::this_thread::get_id();
    testing::WaitWhileMoving([&] { return Turns.load() >= 5; }, [&] { return int64_t(Turns.load()); });
    LoopSeenDuringDecode = Turns.load() >= 5;
    DecodePictureFile(Name, Options, Picture, Job);
  };
  ASSERT_TRUE(S.LoadPicture(Good, false, true, true));
  // The picture was decoded off the calling thread while the loop turned, yet the result is taken
  // into the session as usual.
  EXPECT_NE(DecodedOn, std::this_thread::get_id());
  EXPECT_TRUE(LoopSeenDuringDecode.load());
  EXPECT_EQ(S.ImageFileName, Good);
  EXPECT_EQ(S.Image.Width, 40);
  EXPECT_EQ(S.SourceImage().GetWidth(), 40);
  EXPECT_EQ(S.RecentImages.Names.GetCount(), 1);
}

// A load cancelled from its progress, or overtaken by the window closing,
// leaves the picture, its name, the recent list, the modified mark and the
// views as they were, and says nothing.
TEST_F(SessionImagesTest, CancelledLoadLeavesTheSessionAsItWas) {
  // Counts every view callback that the load could raise; a cancelled load must raise none.
  struct TCountingView : TSessionView {
    int Events = 0;
    void SourceImageChanged() override { ++Events; }
    void UpdateCaption() override { ++Events; }
    void RawSettingsApplied() override { ++Events; }
  };
  struct TCase {
    const char* Name;
    std::function<void(TKromelSession&, TJobProgress&)> Cancel;
  };
  const TCase Cases[] = {
      {"Cancel pressed", [](TKromelSession&, TJobProgress& P) { P.Cancel(); }},
      {"window closed", [](TKromelSession& S, TJobProgress&) { S.Close(); }},
  };
  const std::string Good = WritePicture("good.png", 40, 30);
  const std::string Other = WritePicture("other.png", 24, 16);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TKromelSession S{nullptr, nullptr, 33};
    S.Show();
    ASSERT_TRUE(S.LoadPicture(Good, false, true, true));
    // The snapshot reads each pixel as one uint64_t, Size values in all, so the comparison below
    // is bit for bit.
    const std::vector<uint64_t> Before(reinterpret_cast<uint64_t*>(S.Image.Pixels),
                                       reinterpret_cast<uint64_t*>(S.Image.Pixels) + S.Image.Size);
    S.PresetUnmodified = false;
    TJobProgress Progress;
    // Progress is local to the loop body, so the session's pointer to it is cleared at the end of
    // each case.
    S.Progress = &Progress;
    // The decoder holds until the wait has cancelled, so the cancel always
    // lands while the job runs, however slow the machine.
    std::atomic<bool> Cancelled{false};
    // The loop cancels once, on its first turn, then keeps draining main-thread calls until the
    // job finishes.
    S.WaitForJob = [&](const std::function<bool()>& Done) {
      while (!Done()) {
        if (!Cancelled) {
          C.Cancel(S, Progress);
          Cancelled = true;
        }
        DrainMainThreadCalls();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
    S.PictureDecoder = [&](const std::string& Name, const TPictureLoadOptions& Options,
                           TDecodedPicture& Picture, TJobScope& Job) {
      // The decode waits until the cancel has happened, so the cancel always lands while the job
      // runs.
      testing::WaitWhileMoving([&] { return Cancelled.load(); });
      DecodePictureFile(Name, Options, Picture, Job);
    };
    TCountingView View;
    S.Subscribe(&View);
    ClearMessages();
    EXPECT_FALSE(S.LoadPicture(Other, false, true, true));
    // Drains any calls posted by the finished job before the view count is checked.
    DrainMainThreadCalls();
    EXPECT_TRUE(Cancelled.load());
    EXPECT_EQ(S.ImageFileName, Good);
    ASSERT_EQ(S.Image.Width, 40);
    EXPECT_EQ(S.Image.Height, 30);
    EXPECT_TRUE(std::equal(Before.begin(), Before.end(), reinterpret_cast<uint64_t*>(S.Image.Pixels)));
    EXPECT_EQ(S.RecentImages.Names.GetCount(), 1);
    EXPECT_FALSE(S.PresetUnmodified);
    EXPECT_EQ(View.Events, 0);
    EXPECT_TRUE(Messages().empty());
    // The view is unsubscribed before it goes out of scope.
    S.Unsubscribe(&View);
    S.Progress = nullptr;
  }
}

TEST_F(SessionImagesTest, RawSidecarWrittenOnceNeverOverwritten) {
  TKromelSession S{nullptr, nullptr, 33};
  S.Show();
  const std::string Dng = File("photo.dng");
  kromel::testing::WriteBytes(Dng, fileio_test::MakeTestDng(fileio_test::TDngFixture{}));
  // Loading a DNG writes photo_LogC.tif beside it and makes that file the image name, while the
  // DNG is kept as the original name.
  ASSERT_TRUE(S.LoadPicture(Dng, false, true, true));
  const std::string Tif = File("photo_LogC.tif");
  EXPECT_EQ(S.ImageFileName, Tif);
  EXPECT_EQ(S.OriginalImageFileName, Dng);
  ASSERT_TRUE(std::filesystem::exists(Tif));
  // Mark the file: a second load must leave it as it is, and warn.
  kromel::testing::WriteText(Tif, "kept");
  ClearMessages();
  ASSERT_TRUE(S.LoadPicture(Dng, false, true, true));
  EXPECT_EQ(kromel::testing::ReadText(Tif), "kept");
  ASSERT_EQ(Messages().size(), 1u) << ::testing::PrintToString(Messages());
  EXPECT_EQ(Messages()[0].rfind("Warning: " + Tif + " already exists.", 0), 0u);
  ClearMessages();
  // With the third argument false, the same load gives no warning.
  ASSERT_TRUE(S.LoadPicture(Dng, false, false, true));
  EXPECT_TRUE(Messages().empty());
}

// The node values of a Cinespace file (the lines after "N N N").
bool ReadCinespace(const std::string& FileName, T3DLut& Lut) {
  std::ifstream In(FileName);
  std::string Line;
  int32_t N = 0;
  // Skips header lines until one holds exactly three equal integers of at least 2; for example, "2
  // 2 2" gives N = 2.
  while (std::getline(In, Line)) {
    std::istringstream L(Line);
    int32_t A = 0, B = 0, C = 0;
    std::string Rest;
    if ((L >> A >> B >> C) && !(L >> Rest) && A == B && B == C && A >= 2) {
      N = A;
      break;
    }
  }
  if (N == 0 || !Lut.SetSize(N)) return false;
  // N cubed node triples follow, 8 for N = 2, and a short file makes the read fail.
  const int64_t Count = static_cast<int64_t>(N) * N * N;
  for (int64_t I = 0; I < Count; ++I)
    if (!(In >> Lut.R[I] >> Lut.G[I] >> Lut.B[I])) return false;
  return true;
}

TEST_F(SessionImagesTest, ExportedLutsReadBackEqualToTheCompiledLut) {
  TKromelSession S{nullptr, nullptr, 33};
  S.Show();
  session_test::MakeNonTrivial(S);
  auto Compiled = S.CompileLut(S.GetExportLutSize(), false);
  ASSERT_TRUE(Compiled);
  // The compiled LUT has 64 levels, the size that the exported files must reproduce.
  ASSERT_EQ(Compiled->Size, 64);
  struct TCase {
    const char* Name;
    float Tolerance;
  };
  // The .3dl tolerance is half of a 1/4095 step plus float noise; .cube and .csp must match to
  // within 1e-6.
  for (const TCase& C : {TCase{"x.cube", 1e-6f}, TCase{"x.3dl", 0.5f / 4095 + 1e-6f},
                         TCase{"x.csp", 1e-6f}}) {
    SCOPED_TRACE(C.Name);
    const std::string Path = File(C.Name);
    ASSERT_TRUE(S.SaveLut(Path));
    T3DLut Back;
    TPresetLines Preset;
    // C.Name + 1 skips the leading 'x', leaving the extension with its dot.
    const std::string Ext = C.Name + 1;
    const bool Read = Ext == ".cube"  ? LoadFromCube(&Back, Path, true, &Preset)
                      : Ext == ".3dl" ? LoadFrom3DL(&Back, Path, true, &Preset)
                                      : ReadCinespace(Path, Back);
    ASSERT_TRUE(Read);
    EXPECT_LT(MaxLutDifference(Back, *Compiled), C.Tolerance);
    // The .cube and .3dl files also carry the preset's lines; the Cinespace reader here reads
    // none.
    if (Ext != ".csp") EXPECT_TRUE(Preset && !Preset->empty());  // the preset travels along
  }
}

TEST_F(SessionImagesTest, FfmpegWithTheExportedCubeMatchesTheSavedImage) {
  // The test is skipped where ffmpeg is not installed.
  if (!kromel::testing::ProgramAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  TKromelSession S{nullptr, nullptr, 33};
  S.Show();
  const std::string Photo = WritePicture("photo.png", 160, 120);
  ASSERT_TRUE(S.LoadPicture(Photo, false, true, true));
  session_test::MakeNonTrivial(S);
  const std::string Cube = File("look.cube");
  ASSERT_TRUE(S.SaveLut(Cube));
  TImage64 Ours;
  ASSERT_TRUE(S.ProcessFullImage(Ours));
  const std::string Theirs = File("theirs.png");
  // At 16 bits, so ffmpeg's truncation to whole codes stays below 1/257.
  ASSERT_EQ(kromel::testing::RunProgram({"ffmpeg", "-v", "error", "-y", "-i", Photo, "-vf",
                                         "format=rgb48le,lut3d=file=" + Cube, "-pix_fmt",
                                         "rgb48be", Theirs},
                                        "/dev/null", false),
            0);
  TImage64 Back;
  ASSERT_TRUE(LoadImage64FromFile(Back, Theirs, false, 1.0f));
  ASSERT_EQ(Back.Width, Ours.Width);
  ASSERT_EQ(Back.Height, Ours.Height);
  int32_t MaxDiff = 0;
  for (int64_t I = 0; I < Ours.Size; ++I) {
    const TPixel64& P = Ours.Pixels[I];
    const TPixel64& Q = Back.Pixels[I];
    // Rounds a 16-bit value to 8 bits: 65535 gives 255, 129 gives 1 and 128 gives 0.
    auto To8 = [](uint16_t V) { return (V + 128) / 257; };
    MaxDiff = std::max({MaxDiff, std::abs(To8(P.R) - To8(Q.R)), std::abs(To8(P.G) - To8(Q.G)),
                        std::abs(To8(P.B) - To8(Q.B))});
  }
  // Every pixel must agree to within one 8-bit level.
  EXPECT_LE(MaxDiff, 1);
  // Prints the input and both outputs for at most five pixels that differ by more than 257 in
  // 16-bit, to show where the two results part.
  for (int64_t I = 0, Shown = 0; I < Ours.Size && Shown < 5; ++I) {
    const TPixel64 &P = Ours.Pixels[I], &Q = Back.Pixels[I], &In = S.Image.Pixels[I];
    if (std::abs(P.R - Q.R) > 257 || std::abs(P.G - Q.G) > 257 || std::abs(P.B - Q.B) > 257) {
      ++Shown;
      ADD_FAILURE() << In.R << " " << In.G << " " << In.B << " -> " << P.R << " " << P.G << " "
                    << P.B << " vs " << Q.R << " " << Q.G << " " << Q.B;
    }
  }
}

TEST_F(SessionImagesTest, SplitAtOddWidthAndFillTransparentWithWhite) {
  TKromelSession S{nullptr, nullptr, 33};
  S.Show();
  ASSERT_TRUE(S.LoadPicture(WritePicture("p.png", 101, 20), false, true, true));
  TImage64 Before;
  Before.Copy(S.Image);
  // Splitting 101 columns gives the image the left 50 and the reference the right 51, whose first
  // column is column 50 of the original.
  S.SplitImage(true);
  EXPECT_EQ(S.Image.Width, 50);
  EXPECT_EQ(S.ReferenceImage.Width, 51);
  for (int32_t Y = 0; Y < 20; ++Y) {
    const TPixel64 &A = S.ReferenceImage.Row(Y)[0], &B = Before.Row(Y)[50];
    EXPECT_TRUE(A.R == B.R && A.G == B.G && A.B == B.B);
  }
  // Alpha around the threshold: only pixels below 32768 turn white.
  const uint16_t Alphas[] = {0, 1, 32767, 32768, 40000, 65535};
  // Alpha cycles through six values across the split image, while the colour is fixed at 100, 200,
  // 300.
  for (int64_t I = 0; I < S.Image.Size; ++I) {
    S.Image.Pixels[I] = {100, 200, 300, Alphas[I % 6]};
  }
  // Only the colour changes; alpha stays as it was set.
  S.FillTransparentWithWhite();
  for (int64_t I = 0; I < S.Image.Size; ++I) {
    const TPixel64& P = S.Image.Pixels[I];
    EXPECT_EQ(P.A, Alphas[I % 6]);
    const bool White = Alphas[I % 6] < 32768;
    EXPECT_EQ(P.R, White ? 65535 : 100);
    EXPECT_EQ(P.G, White ? 65535 : 200);
    EXPECT_EQ(P.B, White ? 65535 : 300);
  }
}

}  // namespace
}  // namespace kromel
