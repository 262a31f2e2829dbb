/*
 * Checks that the image loaders return each picture's own values in 16 and 8 bits, from files and
 * from streams, and how they fail. ImageLoadTest builds its fixtures once per suite. ImageMagick's
 * convert writes them from raw samples given by Sample8 and Sample16, and FreeImage writes one
 * more; Expected64 recomputes the same samples as the 16-bit words a load must give. Without
 * convert the suite directory is still made, but every ImageLoadTest test is skipped.
 * FloatLoadTest and the remaining tests write their own pictures through FreeImage or the save
 * functions, so they do not depend on convert.
 */
#include "fileio/image_files.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "fileio/image_save.h"
#include "fileio_test_support.h"
#include "foundation/byte_stream.h"

namespace kromel {
namespace {

using ::testing::HasSubstr;
using namespace fileio_test;

constexpr int32_t W = 4, H = 3;

// Known samples of a W x H picture, channel C of pixel I (row-major).
uint8_t Sample8(int32_t I, int32_t C) { return uint8_t((I * 37 + C * 71 + 13) % 256); }
// Each channel of each pixel gets a value from a fixed formula, so a load that swaps rows or
// channels shows up as a mismatch; e.g. Sample8(1, 2) = (37 + 142 + 13) % 256 = 192 and
// Sample16(1, 0) = 4099 + 17 = 4116.
uint16_t Sample16(int32_t I, int32_t C) { return uint16_t((I * 4099 + C * 7919 + 17) % 65536); }

// A fixture written by ImageMagick from raw samples.
struct TMagickFixture {
  std::string Name;    // file name; its extension picks the format
  std::string Prefix;  // ImageMagick's output prefix ("PNG24:", ...)
  int Channels;        // 1 grey, 3 RGB, 4 RGBA
  int Depth;           // 8 or 16
  // Extra convert arguments, put after the raw input and before the output name.
  std::vector<std::string> Options;
};

// Built once on first call; MagickFixtures()[1] is rgba8.png, which StreamsLoadTheirWholeContent
// relies on, so keep the order when adding entries.
const std::vector<TMagickFixture>& MagickFixtures() {
  static const std::vector<TMagickFixture> F = {
      {"rgb8.png", "PNG24:", 3, 8, {}},
      {"rgba8.png", "PNG32:", 4, 8, {}},
      {"rgb16.png", "PNG48:", 3, 16, {}},
      {"rgba16.png", "PNG64:", 4, 16, {}},
      {"rgb8.tif", "TIFF:", 3, 8, {"-type", "TrueColor"}},
      {"rgb16.tif", "TIFF:", 3, 16, {"-type", "TrueColor"}},
      {"rgba16.tif", "TIFF:", 4, 16, {"-type", "TrueColorAlpha"}},
      {"rgb8.bmp", "BMP3:", 3, 8, {"-type", "TrueColor"}},
      {"grey8.png", "PNG:", 1, 8, {"-define", "png:color-type=0", "-depth", "8"}},
      {"palette.png", "PNG8:", 3, 8, {"-define", "png:bit-depth=8"}},
  };
  return F;
}

// The fixtures of every test in this file, made once.
class ImageLoadTest : public FileIOTest {
protected:
  // The directory is created before the convert check, so Fixture and TearDownTestSuite work even
  // when no fixture is written.
  static void SetUpTestSuite() {
    Suite = new kromel::testing::TTestTempDir("kromel_fileio_load");
    if (!ProgramAvailable("convert")) return;
    TMagickBatch Batch;
    for (const TMagickFixture& F : MagickFixtures()) {
      std::vector<uint8_t> Raw;
      // Raw samples are row-major with interleaved channels, and 16-bit samples are written high
      // byte first to match "-endian MSB" below; for a 16-bit RGB pixel that is 6 bytes.
      for (int32_t I = 0; I < W * H; ++I)
        for (int C = 0; C < F.Channels; ++C) {
          if (F.Depth == 8) {
            Raw.push_back(Sample8(I, C));
          } else {
            const uint16_t V = Sample16(I, C);
            Raw.push_back(uint8_t(V >> 8));
            Raw.push_back(uint8_t(V));
          }
        }
      const std::string RawFile = Suite->File(F.Name + ".raw");
      WriteBytes(RawFile, Raw);
      // The raw layout tells convert the channel count, and -size and -depth tell it how to split
      // the raw bytes, so all three must agree with how Raw was filled.
      const std::string Layout = F.Channels == 1 ? "gray:" : F.Channels == 3 ? "rgb:" : "rgba:";
      std::vector<std::string> Steps = {"-size", std::to_string(W) + "x" + std::to_string(H),
                                        "-depth", std::to_string(F.Depth), "-endian", "MSB",
                                        Layout + RawFile};
      Steps.insert(Steps.end(), F.Options.begin(), F.Options.end());
      // The prefix sets the output format and bit layout whatever the extension says, e.g.
      // "PNG48:" forces 16-bit RGB.
      Batch.Add(Steps, F.Prefix + Suite->File(F.Name));
    }
    // A flat colour JPEG, a 1-bit and a 16-bit grey PNG and a 1 x 100 PNG.
    Batch.Add({"-size", "16x16", "xc:rgb(200,100,50)", "-quality", "95"}, Suite->File("flat.jpg"));
    Batch.Add({"-size", "8x8", "pattern:checkerboard", "-depth", "1"}, "PNG:" + Suite->File("mono.png"));
    Batch.Add({"-size", "8x8", "gradient:", "-colorspace", "Gray", "-depth", "16"},
              Suite->File("grey16.png"));
    Batch.Add({"-size", "1x100", "xc:red"}, "PNG24:" + Suite->File("thin.png"));
    // The queued conversions only run here, so no fixture exists before this call returns.
    Batch.Run(Suite->File("convert.out"));
    // A 4-bit palette BMP from FreeImage (ImageMagick's palette writers are slow).
    FIBITMAP* Four = FreeImage_Allocate(4, 2, 4);
    // RGBQUAD is blue, green, red, reserved, so entry 5 is red 40, green 175, blue 80. Each 0x55
    // byte packs two 4-bit indices of 5, and 2 bytes cover the 4 pixels of a row, so every pixel
    // is entry 5.
    FreeImage_GetPalette(Four)[5] = {80, 175, 40, 0};
    for (int Y = 0; Y < 2; ++Y) std::memset(FreeImage_GetScanLine(Four, Y), 0x55, 2);
    FreeImage_Save(FIF_BMP, Four, Suite->File("four.bmp").c_str(), 0);
    FreeImage_Unload(Four);
  }
  static void TearDownTestSuite() {
    delete Suite;
    Suite = nullptr;
  }
  void SetUp() override {
    FileIOTest::SetUp();
    // Skipped per test rather than failed, because the ImageMagick fixtures cannot exist without
    // convert.
    if (!ProgramAvailable("convert")) GTEST_SKIP() << "ImageMagick's convert is not installed";
  }
  static std::string Fixture(const std::string& Name) { return Suite->File(Name); }

  static kromel::testing::TTestTempDir* Suite;
};
kromel::testing::TTestTempDir* ImageLoadTest::Suite = nullptr;

// The TImage64 a fixture must load as.
std::vector<TWords> Expected64(const TMagickFixture& F) {
  // Grey fixtures repeat channel 0 in R, G and B. 8-bit samples widen by 257, e.g. 13 -> 3341 and
  // 255 -> 65535. Pictures without alpha get 65535.
  std::vector<TWords> P;
  for (int32_t I = 0; I < W * H; ++I) {
    auto At = [&](int C) -> uint16_t {
      const int Source = F.Channels == 1 ? 0 : C;
      return F.Depth == 8 ? uint16_t(Sample8(I, Source) * 257) : Sample16(I, Source);
    };
    P.push_back({At(0), At(1), At(2), F.Channels == 4 ? At(3) : uint16_t(65535)});
  }
  return P;
}

TEST_F(ImageLoadTest, EveryFormatAndDepthLoadsInto16BitsWithItsValuesAndAlpha) {
  for (const TMagickFixture& F : MagickFixtures()) {
    SCOPED_TRACE(F.Name);
    ASSERT_TRUE(FileThere(Fixture(F.Name)));
    TImage64 Image;
    ASSERT_TRUE(LoadImage64FromFile(Image, Fixture(F.Name), false, 1.0f));
    EXPECT_EQ(Image.Width, W);
    EXPECT_EQ(Image.Height, H);
    // Row 0 is the top row: the samples come back in file order.
    EXPECT_EQ(Pixels64(Image), Expected64(F));
  }
  EXPECT_TRUE(Errors().empty());
}

// What the process writes on standard error while it lives.
class TStderrCapture {
public:
  // stderr is flushed before the swap so text buffered earlier is not written into the file. After
  // dup2, descriptor 2 refers to the file, so the separate descriptor from open can be closed.
  explicit TStderrCapture(const std::string& FileName) : FFile(FileName) {
    std::fflush(stderr);
    FSaved = dup(2);
    const int Fd = open(FileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(Fd, 2);
    close(Fd);
  }
  ~TStderrCapture() { Restore(); }
  // Restoring first flushes the captured output into the file and stops capturing before the file
  // is read.
  std::string Text() {
    Restore();
    return kromel::testing::ReadText(FFile);
  }

private:
  // FSaved = -1 makes a second call do nothing, so the destructor after Text() does not restore
  // twice.
  void Restore() {
    if (FSaved < 0) return;
    std::fflush(stderr);
    dup2(FSaved, 2);
    close(FSaved);
    FSaved = -1;
  }
  std::string FFile;
  int FSaved = -1;
};

// The TIFF library's warnings and errors (about every EXIF tag, for any
// TIFF FreeImage opens; a damaged file's strips) go to the debug log, not to
// standard error: the user sees at most the loader's one message.
TEST_F(ImageLoadTest, TiffLibraryMessagesStayOffStandardError) {
  const std::vector<uint8_t> Sound = ReadBytes(Fixture("rgb16.tif"));
  ASSERT_GT(Sound.size(), 200u);
  std::vector<uint8_t> Cut(Sound.begin(), Sound.begin() + std::ptrdiff_t(Sound.size() / 2));
  std::vector<uint8_t> Scrambled = Sound;
  // Bytes 0 to 7 (the TIFF header) are left whole, and every seventh byte from 8 up to 199 is
  // flipped, so the file still opens as a TIFF but its structure is damaged.
  for (size_t I = 8; I < std::min<size_t>(Scrambled.size(), 200); I += 7) Scrambled[I] ^= 0x5A;
  WriteBytes(File("cut.tif"), Cut);
  WriteBytes(File("scrambled.tif"), Scrambled);
  const struct {
    std::string Name;
    bool Loads;
  } Cases[] = {{Fixture("rgb16.tif"), true}, {File("cut.tif"), false}, {File("scrambled.tif"), false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    ClearErrors();
    Sink.Clear();
    TImage64 Image;
    bool Loaded = false;
    std::string Printed;
    {
      TStderrCapture Capture(File("stderr.txt"));
      Loaded = LoadImage64FromFile(Image, C.Name, false, 1.0f);
      Printed = Capture.Text();
    }
    EXPECT_EQ(Printed, "");
    // Damaged files may load or fail; only the sound file must load.
    EXPECT_TRUE(Loaded || !C.Loads);
    // Errors and plain messages are counted together, so one loader message in total is allowed.
    EXPECT_LE(Errors().size() + Messages().size(), 1u) << ::testing::PrintToString(Errors());
  }
}

TEST_F(ImageLoadTest, EveryFormatLoadsInto8BitsAsBGRA) {
  for (const TMagickFixture& F : MagickFixtures()) {
    SCOPED_TRACE(F.Name);
    TImage32 Image;
    ASSERT_TRUE(LoadImage32FromFile(Image, Fixture(F.Name)));
    ASSERT_EQ(Image.Size, W * H);
    const std::vector<TWords> Want = Expected64(F);
    for (int32_t I = 0; I < Image.Size; ++I) {
      // 16-bit pictures come down to their high bytes; only 8-bit BGRA
      // keeps its alpha, the rest pass through 24 bits and get 255.
      const TBGRAPixel32 P = Image.Pixels[I].BGRA;
      EXPECT_EQ(P.R, Want[I][0] >> 8);
      EXPECT_EQ(P.G, Want[I][1] >> 8);
      EXPECT_EQ(P.B, Want[I][2] >> 8);
      // Only 8-bit RGBA fixtures keep their alpha here; every other fixture expects 255.
      EXPECT_EQ(P.A, F.Channels == 4 && F.Depth == 8 ? Want[I][3] >> 8 : 255);
    }
  }
}

TEST_F(ImageLoadTest, JpegWidensByteValuesAndDitherAddsUnder255) {
  TImage64 Plain, Dithered;
  Plain.Init();
  Dithered.Init();
  ASSERT_TRUE(LoadImage64FromFile(Plain, Fixture("flat.jpg"), false, 1.0f));
  ASSERT_TRUE(LoadImage64FromFile(Dithered, Fixture("flat.jpg"), true, 1.0f));
  ASSERT_EQ(Plain.Size, 16 * 16);
  bool SomeNoise = false;
  for (int32_t I = 0; I < Plain.Size; ++I) {
    const TPixel64 P = Plain.Pixels[I], D = Dithered.Pixels[I];
    EXPECT_EQ(P.A, 65535);
    EXPECT_EQ(D.A, 65535);
    // JPEG compression changes values a little, so the byte values only need to be within 3 of the
    // colour that was written.
    EXPECT_NEAR(P.R / 257, 200, 3);
    EXPECT_NEAR(P.G / 257, 100, 3);
    EXPECT_NEAR(P.B / 257, 50, 3);
    const uint16_t PC[3] = {P.R, P.G, P.B}, DC[3] = {D.R, D.G, D.B};
    for (int C = 0; C < 3; ++C) {
      EXPECT_EQ(PC[C] % 257, 0);
      // 65280 is 255 x 256; the only multiple of 257 at or above it is 65535, where dither has no
      // room to add.
      if (PC[C] >= 65280) {
        EXPECT_EQ(DC[C], PC[C]);
      } else {
        EXPECT_GE(DC[C], PC[C]);
        // The dither adds 0 to 254, so the value never reaches the next byte's widened value (257
        // higher).
        EXPECT_LE(DC[C] - PC[C], 254);
      }
      SomeNoise |= DC[C] != PC[C];
    }
  }
  // Without this check, a dither that added nothing would pass the bounds above.
  EXPECT_TRUE(SomeNoise);
}

// 1-bit, 4-bit palette and 16-bit grey pictures load as what they show:
// grey stays grey, the palette gives its colours, 16 bits keep their words.
TEST_F(ImageLoadTest, PaletteAndGreyDepthsLoadAsTheirPicture) {
  ClearErrors();
  TImage64 Mono, Four, Grey;
  ASSERT_TRUE(LoadImage64FromFile(Mono, Fixture("mono.png"), false, 1.0f));
  ASSERT_TRUE(LoadImage64FromFile(Four, Fixture("four.bmp"), false, 1.0f));
  ASSERT_TRUE(LoadImage64FromFile(Grey, Fixture("grey16.png"), false, 1.0f));
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  std::set<uint16_t> MonoValues;
  for (const TWords& P : Pixels64(Mono)) {
    EXPECT_TRUE(P[0] == P[1] && P[1] == P[2]);
    MonoValues.insert(P[0]);
  }
  // Black and white only (the fixture's pattern may give one of them).
  for (uint16_t V : MonoValues) EXPECT_TRUE(V == 0 || V == 65535) << V;
  ASSERT_EQ(Four.Width, 4);
  for (const TWords& P : Pixels64(Four))
    EXPECT_EQ(P, (TWords{40 * 257, 175 * 257, 80 * 257, 65535}));
  bool Fine = false;
  for (const TWords& P : Pixels64(Grey)) {
    EXPECT_TRUE(P[0] == P[1] && P[1] == P[2]);
    // Widened 8-bit values are all multiples of 257, so a single value that is not shows the
    // 16-bit low byte was kept.
    Fine |= P[0] % 257 != 0;
  }
  EXPECT_TRUE(Fine) << "16-bit grey lost its low byte";
}

// A palette PNG's transparency table (tRNS) is its alpha: both loads keep
// it, for 8-bit and for 4-bit palettes.
TEST(ImageLoadTransparency, PaletteTransparencyTableBecomesAlpha) {
  kromel::testing::TTestTempDir Dir("kromel_fileio_trns");
  const RGBQUAD Colours[3] = {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}};
  // Alpha per palette entry: 255, 0 and 128 widen to 65535, 0 and 32896.
  BYTE Table[3] = {255, 0, 128};
  for (const unsigned Bits : {8u, 4u}) {
    SCOPED_TRACE(Bits);
    const std::string Name = Dir.File("trns" + std::to_string(Bits) + ".png");
    FIBITMAP* B = FreeImage_Allocate(3, 2, int(Bits));
    ASSERT_NE(B, nullptr);
    std::copy(Colours, Colours + 3, FreeImage_GetPalette(B));
    // Pixel X of each row is palette entry X.
    for (int Y = 0; Y < 2; ++Y)
      for (unsigned X = 0; X < 3; ++X) {
        BYTE Index = BYTE(X);
        FreeImage_SetPixelIndex(B, X, unsigned(Y), &Index);
      }
    FreeImage_SetTransparencyTable(B, Table, 3);
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, B, Name.c_str(), 0));
    FreeImage_Unload(B);

    TImage64 Wide;
    ASSERT_TRUE(LoadImage64FromFile(Wide, Name, false, 1.0f));
    TImage32 Narrow;
    ASSERT_TRUE(LoadImage32FromFile(Narrow, Name));
    ASSERT_EQ(Wide.Size, 6);
    ASSERT_EQ(Narrow.Size, 6);
    for (int32_t I = 0; I < 6; ++I) {
      // The picture is 3 pixels wide, so I % 3 is both the column and the palette entry.
      const RGBQUAD& C = Colours[I % 3];
      EXPECT_EQ(Words(Wide.Pixels[I]),
                (TWords{uint16_t(C.rgbRed * 257), uint16_t(C.rgbGreen * 257), uint16_t(C.rgbBlue * 257),
                        uint16_t(Table[I % 3] * 257)}))
          << I;
      const TBGRAPixel32 P = Narrow.Pixels[I].BGRA;
      EXPECT_EQ((std::array<int, 4>{P.R, P.G, P.B, P.A}),
                (std::array<int, 4>{C.rgbRed, C.rgbGreen, C.rgbBlue, Table[I % 3]}))
          << I;
    }
  }
}

TEST_F(ImageLoadTest, OnePixelWideImageIsAFailedLoad) {
  TImage64 Image64;
  TImage32 Image32;
  // The sentinels have width 3, so the width checks below show that a failed load leaves the
  // target untouched.
  MakeSentinel64(Image64);
  MakeSentinel32(Image32);
  EXPECT_FALSE(LoadImage64FromFile(Image64, Fixture("thin.png"), false, 1.0f));
  EXPECT_FALSE(LoadImage32FromFile(Image32, Fixture("thin.png")));
  EXPECT_EQ(Image64.Width, 3);
  EXPECT_EQ(Image32.Width, 3);
  // One error is expected per load, and the first one names the file.
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_EQ(Errors()[0], "Failed to load image: " + Fixture("thin.png"));
}

TEST_F(ImageLoadTest, StreamsLoadTheirWholeContent) {
  const std::vector<uint8_t> Png = ReadBytes(Fixture("rgba8.png"));
  TMemoryStream Stream(std::string_view(reinterpret_cast<const char*>(Png.data()), Png.size()));
  // The stream starts at its end, so this test passes only if the loader reads the content from
  // the start.
  Stream.SetPosition(Stream.Size());
  TImage32 Image32;
  ASSERT_TRUE(LoadImage32FromStream(Image32, Stream, true));
  // Pixel 5: Sample8(5, 0) = 198 and Sample8(5, 3) = (185 + 213 + 13) % 256 = 155.
  EXPECT_EQ(Image32.Pixels[5].BGRA.R, Sample8(5, 0));
  EXPECT_EQ(Image32.Pixels[5].BGRA.A, Sample8(5, 3));
  TImage64 Image64;
  ASSERT_TRUE(LoadImage64FromStream(Stream, Image64, "rgba8.png", false, 1.0f));
  EXPECT_EQ(Pixels64(Image64), Expected64(MagickFixtures()[1]));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ImageLoadTest, ShortAndUnreadableStreams) {
  TImage32 Image;
  MakeSentinel32(Image);
  // Under 200 bytes: refused without a word.
  TMemoryStream Short(std::string(199, 'x'));
  EXPECT_FALSE(LoadImage32FromStream(Image, Short, true));
  EXPECT_TRUE(Errors().empty());
  TMemoryStream Garbage(std::string(300, 'x'));
  // With false the failed load adds no error; the same call with true below reports one.
  EXPECT_FALSE(LoadImage32FromStream(Image, Garbage, false));
  EXPECT_TRUE(Errors().empty());
  EXPECT_FALSE(LoadImage32FromStream(Image, Garbage, true));
  EXPECT_EQ(Errors(), std::vector<std::string>{"Failed to load image from stream"});
  // Value 5 comes from the sentinel, so none of the three failed loads wrote pixels.
  EXPECT_EQ(Image.Pixels[4].Value, 5u);
}

// ---- float pictures written by FreeImage itself -----------------------------

class FloatLoadTest : public FileIOTest {
protected:
  // A 2 x 2 float picture: top row (2.0, 0.5, -0.5 | 0.25, 1.5, 0.0), bottom
  // row (NaN, 1.0, 0.125 | 0.0, 0.0, 16.0); alpha 1, 0.5, 0, 2.
  std::string Write(FREE_IMAGE_TYPE Type, FREE_IMAGE_FORMAT Format, const std::string& Name) {
    FIBITMAP* B = MakeBitmap(Type);
    const std::string Path = File(Name);
    EXPECT_TRUE(FreeImage_Save(Format, B, Path.c_str(), 0));
    FreeImage_Unload(B);
    return Path;
  }
  static FIBITMAP* MakeBitmap(FREE_IMAGE_TYPE Type) {
    const float RGB[2][2][3] = {{{2.0f, 0.5f, -0.5f}, {0.25f, 1.5f, 0.0f}},
                                {{NAN, 1.0f, 0.125f}, {0.0f, 0.0f, 16.0f}}};
    const float A[2][2] = {{1.0f, 0.5f}, {0.0f, 2.0f}};
    FIBITMAP* B = FreeImage_AllocateT(Type, 2, 2);
    for (int Y = 0; Y < 2; ++Y) {
      float* Line = reinterpret_cast<float*>(FreeImage_GetScanLine(B, 1 - Y));
      const int N = Type == FIT_RGBAF ? 4 : 3;
      for (int X = 0; X < 2; ++X) {
        for (int C = 0; C < 3; ++C) Line[X * N + C] = RGB[Y][X][C];
        if (N == 4) Line[X * N + 3] = A[Y][X];
      }
    }
    return B;
  }
};

// Further worked values: 0.5 / 16 x 65535 = 2047.97 -> 2048, 0.125 / 16 x 65535 = 511.98 -> 512,
// and alpha 0.5 -> 32767.5 -> 32768, so values round to nearest.
TEST_F(FloatLoadTest, FloatScaleAppliesToRGBAAndRGBPictures) {
  struct TCase {
    FREE_IMAGE_TYPE Type;
    FREE_IMAGE_FORMAT Format;
    std::string Name;
  };
  const TCase Cases[] = {{FIT_RGBAF, FIF_EXR, "rgba.exr"},
                         {FIT_RGBF, FIF_EXR, "rgb.exr"},
                         {FIT_RGBF, FIF_TIFF, "rgbf.tif"}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Path = Write(C.Type, C.Format, C.Name);
    TImage64 Image;
    ASSERT_TRUE(LoadImage64FromFile(Image, Path, false, 1.0f / 16));
    ASSERT_EQ(Image.Size, 4);
    const bool Alpha = C.Type == FIT_RGBAF;
    // 2.0 / 16 x 65535 = 8191.875 -> 8192; negatives and NaN give 0;
    // 16 / 16 = 1 -> 65535; alpha is not scaled and clamps at 1.
    const std::vector<TWords> Want = {
        {8192, 2048, 0, 65535},
        {1024, 6144, 0, uint16_t(Alpha ? 32768 : 65535)},
        {0, 4096, 512, uint16_t(Alpha ? 0 : 65535)},
        {0, 0, 65535, 65535}};
    EXPECT_EQ(Pixels64(Image), Want);
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(FloatLoadTest, ConversionLeavesTheCallersBitmapAlone) {
  FIBITMAP* B = MakeBitmap(FIT_RGBAF);
  TImage64 Image;
  // Converting twice must give the same result. If the first call scaled B in place, the second
  // would see 1.0 x 0.5, and R would be 32768 instead of 65535.
  ASSERT_TRUE(ConvertFreeBitmapToImage64(B, Image, false, 0.5f));
  ASSERT_TRUE(ConvertFreeBitmapToImage64(B, Image, false, 0.5f));
  EXPECT_EQ(Image.Pixels[0].R, 65535);  // 2.0 x 0.5, once
  EXPECT_EQ(Image.Pixels[1].G, 49151);  // 1.5 x 0.5 x 65535 = 49151.25
  FreeImage_Unload(B);
}

TEST_F(FloatLoadTest, ScaleFloatFreeBitmapScalesColourNotAlpha) {
  FIBITMAP* B = MakeBitmap(FIT_RGBAF);
  ScaleFloatFreeBitmap(B, 0.25f);
  const FIRGBAF* Top = reinterpret_cast<const FIRGBAF*>(FreeImage_GetScanLine(B, 1));
  EXPECT_EQ(Top[0].red, 0.5f);
  EXPECT_EQ(Top[0].blue, -0.125f);
  EXPECT_EQ(Top[1].alpha, 0.5f);
  FreeImage_Unload(B);
  // Other bitmaps are not touched.
  FIBITMAP* Words = FreeImage_AllocateT(FIT_RGB16, 2, 2);
  // A 16-bit RGB word is set so the check below can see whether ScaleFloatFreeBitmap changed it.
  reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(Words, 0))[0].red = 1000;
  ScaleFloatFreeBitmap(Words, 0.25f);
  EXPECT_EQ(reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(Words, 0))[0].red, 1000);
  FreeImage_Unload(Words);
}

TEST_F(FloatLoadTest, TypesWithoutAConversionFailIn16And8Bits) {
  // A one-channel double picture: 64 bits per pixel, but not RGBA16.
  FIBITMAP* B = FreeImage_AllocateT(FIT_DOUBLE, 4, 4);
  const std::string Path = File("double.tif");
  ASSERT_TRUE(FreeImage_Save(FIF_TIFF, B, Path.c_str(), 0));
  FreeImage_Unload(B);
  TImage64 Image64;
  TImage32 Image32;
  MakeSentinel64(Image64);
  MakeSentinel32(Image32);
  EXPECT_FALSE(LoadImage64FromFile(Image64, Path, false, 1.0f));
  ASSERT_FALSE(Errors().empty());
  EXPECT_THAT(Errors().back(), HasSubstr("Unsupported Image Bit Depth - 64"));
  ClearErrors();
  EXPECT_FALSE(LoadImage32FromFile(Image32, Path));
  ASSERT_FALSE(Errors().empty());
  EXPECT_EQ(Errors().back(), "LoadImage32FromFile Unsupported Image Bit Depth - 64");
  // Both targets keep their sentinel pixels after the failed loads.
  EXPECT_EQ(Image64.Pixels[0].R, 1);
  EXPECT_EQ(Image32.Pixels[0].Value, 1u);
}

TEST(ImageFileNames, FreeImageExtensions) {
  // Extensions match in any letter case and only at the end of the name: BMP and raw camera files
  // are not in the set, a bare "tif" has no extension, and "x.tiff/y" ends in a path part with no
  // dot.
  const std::map<std::string, bool> Cases = {
      {"a.jpg", true},   {"a.JPEG", true},  {"dir/b.Png", true}, {"c.psd", true},
      {"d.ico", true},   {"e.exr", true},   {"f.gif", true},     {"g.tga", true},
      {"h.tif", true},   {"i.TIFF", true},  {"j.bmp", false},    {"k.cr2", false},
      {"tif", false},    {"a.tif.txt", false}, {"x.tiff/y", false}};
  for (const auto& [Name, Want] : Cases) EXPECT_EQ(IsFreeImageFileExtension(Name), Want) << Name;
}

}  // namespace
}  // namespace kromel

namespace kromel {
namespace {

// A picture large enough to widen in bands of rows: every row comes back
// with its own values, top row first.
TEST(ImageLoadBands, LargePictureWidensEveryRowInPlace) {
  const kromel::testing::TTestTempDir Dir("kromel_fileio_bands");
  // The 1801 rows are an odd count, and the row term I / BW % 251 differs from one row to the
  // next, so a row that ends up in the wrong place fails the comparison.
  const int32_t BW = 2400, BH = 1801;
  TImage32 Source;
  ASSERT_TRUE(Source.Alloc(BW, BH));
  for (int32_t I = 0; I < BW * BH; ++I)
    Source.Pixels[I].Value = 0xFF000000u | uint32_t(I / BW % 251) << 16 | uint32_t(I % 253) << 8 |
                             uint32_t((I * 7) % 256);
  const std::string File = Dir.File("large.tif");
  ASSERT_TRUE(SaveImage32ToFile(Source, File));
  TImage64 Image;
  ASSERT_TRUE(LoadImage64FromFile(Image, File, false, 1.0f));
  ASSERT_EQ(Image.Width, BW);
  ASSERT_EQ(Image.Height, BH);
  for (int32_t I = 0; I < BW * BH; ++I) {
    const uint32_t V = Source.Pixels[I].Value;
    const TPixel64& P = Image.Pixels[I];
    // Each 8-bit channel must come back widened by 257, e.g. 200 -> 51400.
    ASSERT_EQ(P.R, uint16_t((V >> 16 & 255) * 257)) << I;
    ASSERT_EQ(P.G, uint16_t((V >> 8 & 255) * 257)) << I;
    ASSERT_EQ(P.B, uint16_t((V & 255) * 257)) << I;
  }
}

}  // namespace
}  // namespace kromel
