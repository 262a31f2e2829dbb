// Pictures whose strips or tiles do not hold the rows they declare, and
// pictures decoded with reports of damaged data: TIFF, PNG and OpenEXR are
// refused by every loader with the file's name and the reason, a JPEG loads
// and is said once; sound files of every shape, as peers write them, load
// without a word.
#include <cstring>
#include <map>

#include "damaged_pictures.h"
#include "fileio/freeimage_io.h"
#include "fileio/image_file_checks.h"
#include "fileio/image_files.h"
#include "fileio/lut_image_files.h"
#include "fileio_test_support.h"
#include "foundation/byte_stream.h"

namespace kromel {
namespace {

using namespace fileio_test;

// Wraps the byte vector in a TReadAt callback so TiffDataComplete reads it as it would a file;
// Rows is the output TiffDataComplete fills, and the test below compares it with the declared
// height when the check fails.
bool TiffComplete(const std::vector<uint8_t>& Bytes, int64_t& Rows) {
  const TReadAt Read = [&](int64_t Pos, void* Buffer, int64_t Count) {
    // A read that starts before the file or runs past its end reports failure instead of copying,
    // so a strip offset beyond the bytes makes the check fail rather than read out of bounds.
    if (Pos < 0 || Count < 0 || Pos + Count > int64_t(Bytes.size())) return false;
    std::memcpy(Buffer, Bytes.data() + Pos, size_t(Count));
    return true;
  };
  return TiffDataComplete(Read, int64_t(Bytes.size()), Rows);
}

// A little-endian 8-bit grey TIFF, W wide, of Strips strips of data of
// Rows rows (the last the rows left of DataRows), declaring Height rows and
// listing Listed strips; Cut bytes taken off the last strip's count.
std::vector<uint8_t> GreyStrips(uint32_t W, uint32_t Height, uint32_t Rows, uint32_t DataRows,
                                uint32_t Listed, uint32_t Cut = 0, uint16_t Compression = 1) {
  std::vector<uint32_t> Offsets, Counts;
  // Rounds up. For example, DataRows 10 in strips of Rows 4 gives 3 strips.
  const uint32_t Strips = (DataRows + Rows - 1) / Rows;
  // The 8-byte header, the 2-byte entry count, 9 entries of 12 bytes and the 4-byte next-IFD link
  // come to 122 bytes. The offset and count arrays follow at 4 bytes each per listed strip, so
  // with Listed 3 the data begins at 146. The arrays are written even for one strip, so data then
  // begins at 130.
  const uint32_t IfdEntries = 9, DataAt = 8 + 2 + 12 * IfdEntries + 4 + 8 * Listed;
  for (uint32_t S = 0, At = DataAt; S < Listed; ++S) {
    // Byte size of strip S: a full Rows of W bytes each, or the rows left over for the last real
    // strip. For W 8, Rows 4, DataRows 10 this gives 32, 32 and 16. Strips listed beyond those
    // needed get 0 bytes, and the ternary keeps DataRows - S * Rows from being evaluated there.
    const uint32_t N = S < Strips ? std::min(Rows, DataRows - S * Rows) * W : 0;
    Offsets.push_back(At);
    // Only the declared count of the last listed strip shrinks by Cut.
    Counts.push_back(N - (S + 1 == Listed ? Cut : 0));
    // The offsets still advance by the full size, so each later strip's offset stays on its real
    // data even when its count was cut.
    At += N;
  }
  // Little-endian byte order, the TIFF magic 42 and the first IFD at offset 8.
  std::vector<uint8_t> Out = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const auto Put = [&Out](uint32_t V, int Bytes) {
    for (int I = 0; I < Bytes; ++I) Out.push_back(uint8_t(V >> (8 * I)));
  };
  Put(IfdEntries, 2);
  // Equals DataAt less the arrays: the offset array starts right after the next-IFD link, and the
  // count array follows it.
  const uint32_t ArraysAt = 8 + 2 + 12 * IfdEntries + 4;
  const auto Entry = [&](uint16_t Tag, uint16_t Type, uint32_t Count, uint32_t Value) {
    Put(Tag, 2);
    Put(Type, 2);
    Put(Count, 4);
    Put(Value, 4);
  };
  // The tags are width, height, bits per sample, compression, photometric, strip offsets, samples
  // per pixel, rows per strip and strip byte counts, in ascending order. Type 4 is a LONG and type
  // 3 a SHORT; a SHORT's value lands in the field's low two bytes because the file is
  // little-endian.
  Entry(256, 4, 1, W);
  Entry(257, 4, 1, Height);
  Entry(258, 3, 1, 8);
  Entry(259, 3, 1, Compression);
  Entry(262, 3, 1, 1);
  // A single strip's offset fits inside the entry; several strips point at the offset array
  // instead.
  Entry(273, 4, Listed, Listed == 1 ? Offsets[0] : ArraysAt);
  Entry(277, 3, 1, 1);
  Entry(278, 4, 1, Rows);
  Entry(279, 4, Listed, Listed == 1 ? Counts[0] : ArraysAt + 4 * Listed);
  // A next-IFD offset of 0 ends the chain after one IFD.
  Put(0, 4);
  // For a single strip the arrays are still written, as zeros, so that the data starts at the
  // DataAt computed above.
  for (uint32_t V : Offsets) Put(Listed == 1 ? 0 : V, 4);
  for (uint32_t V : Counts) Put(Listed == 1 ? 0 : V, 4);
  // The pixel bytes always hold all DataRows rows, whatever Height declares or Cut removes from
  // the counts.
  for (uint32_t I = 0; I < DataRows * W; ++I) Out.push_back(uint8_t(I * 7));
  return Out;
}

TEST(TiffChecks, StripsMustHoldTheRowsTheHeaderDeclares) {
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
    bool Complete;
  } Cases[] = {
      {"one strip of all rows", GreyStrips(8, 6, 6, 6, 1), true},
      {"rows per strip above the height", GreyStrips(8, 6, 1000, 6, 1), true},
      {"strips of 4 rows, the last of 2", GreyStrips(8, 10, 4, 10, 3), true},
      {"more strips listed than needed", GreyStrips(8, 8, 4, 8, 3), true},
      {"65535 rows declared for one strip of 4", GreyStrips(8, 65535, 4, 4, 1), false},
      {"one strip too few listed", GreyStrips(8, 10, 4, 10, 2), false},
      {"last strip a byte short", GreyStrips(8, 10, 4, 10, 3, 1), false},
      {"one strip declaring more rows than the file holds", GreyStrips(8, 65535, 65535, 6, 1), false},
      {"compressed strips taken as listed", GreyStrips(8, 10, 4, 10, 3, 5, 5), true},
      {"compressed, too few listed", GreyStrips(8, 65535, 4, 10, 3, 0, 5), false},
  };
  // The compressed cases, with compression 5, show that a cut byte count passes when the strip is
  // compressed. Yet 65535 declared rows over three strips of 4 is still refused.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    int64_t Rows = 0;
    EXPECT_EQ(TiffComplete(C.Bytes, Rows), C.Complete);
    // Bytes 30 and 31 are the value field of the second IFD entry (tag 257), so the reported Rows
    // must be the declared height. For example, that is 10 or 65535.
    if (!C.Complete) EXPECT_EQ(Rows, C.Bytes[30] | C.Bytes[31] << 8);
  }
  // A strip that starts past the end.
  std::vector<uint8_t> Past = GreyStrips(8, 6, 6, 6, 1);
  // Entry 5 is tag 273, and byte 8 of an entry starts its value. Setting the low byte to 0xF0
  // moves the single strip from offset 130 to 240, past the file's 178 bytes.
  Past[8 + 2 + 12 * 5 + 8] = 0xF0;
  int64_t Rows = 0;
  EXPECT_FALSE(TiffComplete(Past, Rows));
}

class DamagedPicturesTest : public FileIOTest {
protected:
  // Each loader, in turn, on Path: whether each loaded, the messages after
  // each load.
  std::vector<std::pair<bool, std::vector<std::string>>> LoadEveryWay(const std::string& Path) {
    std::vector<std::pair<bool, std::vector<std::string>>> Results;
    // Each record takes the messages of one load only, because the list is cleared right after it
    // is copied.
    const auto Record = [&](bool Loaded) {
      Results.emplace_back(Loaded, Errors());
      ClearErrors();
    };
    // Clears messages left from before, which would otherwise land in the first record.
    ClearErrors();
    TImage64 Image64;
    TImage32 Image32;
    MakeSentinel64(Image64);
    MakeSentinel32(Image32);
    // The records come in a fixed order: 0 for the 64-bit file load, 1 for the 32-bit load, 2 for
    // the profile-converting load and 3 for the stream load. The caller skips index 1 for OpenEXR.
    Record(LoadImage64FromFile(Image64, Path, true, 1.0f));
    Record(LoadImage32FromFile(Image32, Path));
    // The profile passed to the converting load is freed right after that call.
    FIICCPROFILE Profile = EmptyICCProfile();
    Record(LoadImage64FromFileConvertToProfile(Image64, Path, Profile, 1.0f));
    FreeICCProfileData(Profile);
    const std::vector<uint8_t> Bytes = ReadBytes(Path);
    // The stream holds the file's bytes, while Path is still passed so that a refusal can name the
    // file.
    TMemoryStream Stream(std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
    Record(LoadImage64FromStream(Stream, Image64, Path, false, 1.0f));
    // Both images were reused across the four loads and are disposed once at the end.
    Image64.Dispose();
    Image32.Dispose();
    return Results;
  }
};

TEST_F(DamagedPicturesTest, DamagedPicturesAreRefusedWithTheReasonOrLoadAndAreSaid) {
  const std::string Rows = "the picture's strips or tiles do not hold the 65535 rows its header declares";
  const std::string Damaged = "the picture's data is damaged";
  // An empty reason marks the picture that loads, with the damage reported, rather than one that
  // is refused.
  const std::map<std::string, std::string> Reasons = {{"tiff_rows_beyond_strip.tif", Rows},
                                                      {"exr_nul_in_pixels.exr", Damaged},
                                                      {"png_nul_in_idat.png", Damaged},
                                                      {"jpeg_nul_in_scan.jpg", ""}};
  const std::vector<TDamagedPicture> All = DamagedPictures();
  // The sizes must match so that every damaged picture has a reason; Reasons.at would throw for a
  // name missing from the map.
  ASSERT_EQ(All.size(), Reasons.size());
  for (const TDamagedPicture& P : All) {
    SCOPED_TRACE(P.Name);
    ASSERT_FALSE(P.Whole.empty());
    const std::string Whole = File(std::string("whole_") + P.Name), Path = File(P.Name);
    WriteBytes(Whole, P.Whole);
    WriteBytes(Path, P.Damaged);
    // The undamaged copy must load through every loader with no message, so any refusal below
    // comes from the damage.
    const auto Wholes = LoadEveryWay(Whole);
    for (size_t I = 0; I < Wholes.size(); ++I) {
      // The 8-bit loader takes no float pictures.
      if (I == 1 && std::string(P.Name).find(".exr") != std::string::npos) continue;
      EXPECT_TRUE(Wholes[I].first);
      // The streamed message is evaluated only when the assertion fails, which happens exactly
      // when the list is non-empty, so indexing element 0 is in range.
      EXPECT_TRUE(Wholes[I].second.empty()) << Wholes[I].second[0];
    }
    const std::string Reason = Reasons.at(P.Name);
    for (const auto& [Loaded, Said] : LoadEveryWay(Path)) {
      // A JPEG loads and is said once; the others are refused, once, with why.
      EXPECT_EQ(Loaded, Reason.empty());
      EXPECT_EQ(Said, std::vector<std::string>{Reason.empty() ? DamagedPictureText(Path)
                                                               : "Failed to load image: " + Path + ": " + Reason});
    }
    // As a Hald LUT picture: refused with the same message, the LUT kept.
    if (Reason.empty()) continue;
    // The LUT is given a size and a name first, so the test can show that the refused load left it
    // as it was.
    T3DLut Lut;
    Lut.SetSize(2);
    Lut.Name = "kept";
    ClearErrors();
    EXPECT_FALSE(LoadLutFromImageFile(Lut, Path, true));
    EXPECT_EQ(Lut.Name, "kept");
    EXPECT_EQ(Errors(), std::vector<std::string>{"Failed to load image: " + Path + ": " + Reason});
  }
}

// A tiled TIFF listing fewer tiles than its size needs.
TEST_F(DamagedPicturesTest, TiledTiffMissingTilesIsRefused) {
  if (!ProgramAvailable("convert")) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const std::string Tiled = File("tiled.tif");
  TMagickBatch Batch;
  // A 100x70 picture in 32x32 tiles needs 4 columns and 3 rows of tiles, 12 in all.
  Batch.Add({"-size", "100x70", "-seed", "3", "plasma:", "-depth", "16", "-compress", "zip", "-define",
             "tiff:tile-geometry=32x32"},
            Tiled);
  Batch.Run(File("convert.out"));
  std::vector<uint8_t> Bytes = ReadBytes(Tiled);
  ASSERT_FALSE(Bytes.empty());
  int64_t Rows = 0;
  // The untouched file must pass first, so the refusal later is due only to the lowered counts.
  ASSERT_TRUE(TiffComplete(Bytes, Rows));
  // The counts of TileOffsets and TileByteCounts lowered by one.
  const uint32_t Ifd = Bytes[4] | Bytes[5] << 8 | Bytes[6] << 16 | uint32_t(Bytes[7]) << 24;
  const uint16_t Entries = uint16_t(Bytes[Ifd] | Bytes[Ifd + 1] << 8);
  int Lowered = 0;
  for (uint32_t E = Ifd + 2; E < Ifd + 2 + 12u * Entries; E += 12) {
    const uint16_t Tag = uint16_t(Bytes[E] | Bytes[E + 1] << 8);
    // Tags 324 and 325 are TileOffsets and TileByteCounts.
    if (Tag == 324 || Tag == 325) {
      // Lowers the low byte of the 4-byte count at entry offset 4. For example, 12 tiles become 11
      // without wrapping.
      --Bytes[E + 4];
      ++Lowered;
    }
  }
  // Exactly one entry for each of the two tags must have been changed.
  ASSERT_EQ(Lowered, 2);
  const std::string Path = File("tiles_missing.tif");
  WriteBytes(Path, Bytes);
  EXPECT_FALSE(TiffComplete(Bytes, Rows));
  for (const auto& [Loaded, Said] : LoadEveryWay(Path)) {
    EXPECT_FALSE(Loaded);
    // The reason names 70, the picture's declared height.
    EXPECT_EQ(Said, std::vector<std::string>{"Failed to load image: " + Path +
                                             ": the picture's strips or tiles do not hold the 70 rows its "
                                             "header declares"});
  }
}

// TIFFs of every layout, JPEG, PNG and OpenEXR as ImageMagick and ffmpeg
// write them load silently at their size.
TEST_F(DamagedPicturesTest, SoundPeerPicturesLoadWithoutAWord) {
  std::vector<std::string> Files;
  if (ProgramAvailable("convert")) {
    const std::string Source = File("source.png");
    TMagickBatch Batch;
    // The source PNG's step is added before the steps that read it.
    Batch.Add({"-size", "100x70", "-seed", "5", "plasma:"}, "PNG24:" + Source);
    const std::vector<std::pair<std::vector<std::string>, std::string>> Magick = {
        {{"-depth", "16", "-compress", "none"}, "one_strip16.tif"},
        {{"-depth", "16", "-define", "tiff:rows-per-strip=7"}, "strips_of_7.tif"},
        {{"-depth", "16", "-define", "tiff:rows-per-strip=1000"}, "rows_per_strip_1000.tif"},
        {{"-compress", "lzw", "-define", "tiff:rows-per-strip=9"}, "lzw_strips.tif"},
        {{"-depth", "16", "-compress", "zip", "-define", "tiff:tile-geometry=32x32"}, "tiled_zip.tif"},
        {{"-define", "tiff:tile-geometry=48x16"}, "tiled_none.tif"},
        {{"-interlace", "plane", "-define", "tiff:rows-per-strip=16"}, "planar.tif"},
        {{"-depth", "32", "-define", "quantum:format=floating-point"}, "float.tif"},
        {{"-define", "tiff:rows-per-strip=11"}, "TIFF64:big.tif"},
        {{"-interlace", "plane"}, "progressive.jpg"},
        {{}, "baseline.jpg"},
        {{"-depth", "16"}, "png48.png"},
    };
    for (const auto& [Options, Name] : Magick) {
      std::vector<std::string> Steps = {Source};
      Steps.insert(Steps.end(), Options.begin(), Options.end());
      // A "TIFF64:" prefix stays on the output given to convert, while the 7-character prefix is
      // dropped from the path that is checked later.
      const std::string Out = Name.rfind("TIFF64:", 0) == 0 ? "TIFF64:" + File(Name.substr(7)) : File(Name);
      Batch.Add(Steps, Out);
      Files.push_back(File(Name.rfind("TIFF64:", 0) == 0 ? Name.substr(7) : Name));
    }
    Batch.Run(File("convert.out"));
  }
  if (ProgramAvailable("ffmpeg")) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> Ffmpeg = {
        {{"-pix_fmt", "rgb48le", "-compression_algo", "raw"}, "ffmpeg_raw.tif"},
        {{"-pix_fmt", "rgb24", "-compression_algo", "deflate"}, "ffmpeg_deflate.tif"},
        {{"-pix_fmt", "rgb24", "-compression_algo", "packbits"}, "ffmpeg_packbits.tif"},
        {{"-pix_fmt", "rgb48be"}, "ffmpeg.png"},
        {{"-pix_fmt", "yuvj444p"}, "ffmpeg.jpg"},
        {{"-pix_fmt", "gbrpf32le", "-compression", "none"}, "ffmpeg_none.exr"},
        {{"-pix_fmt", "gbrpf32le", "-compression", "rle"}, "ffmpeg_rle.exr"},
        {{"-pix_fmt", "gbrapf32le", "-compression", "zip1"}, "ffmpeg_zip1.exr"},
        {{"-pix_fmt", "gbrpf32le", "-compression", "zip16", "-format", "half"}, "ffmpeg_zip16.exr"},
    };
    // One run writes them all, each output after its options.
    std::vector<std::string> Args = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=100x70"};
    for (const auto& [Options, Name] : Ffmpeg) {
      // Each output gets its own "-frames:v 1" because ffmpeg applies options to the output that
      // follows them.
      Args.insert(Args.end(), {"-frames:v", "1"});
      Args.insert(Args.end(), Options.begin(), Options.end());
      Args.push_back(File(Name));
      Files.push_back(File(Name));
    }
    RunProgram(Args, File("ffmpeg.out"));
  }
  // Skips only when neither program is present; one missing program still leaves the other's files
  // to check.
  if (Files.empty()) GTEST_SKIP() << "neither ImageMagick's convert nor ffmpeg is installed";
  for (const std::string& Path : Files) {
    SCOPED_TRACE(Path);
    ASSERT_TRUE(FileThere(Path));
    ClearErrors();
    TImage64 Image;
    Image.Init();
    EXPECT_TRUE(LoadImage64FromFile(Image, Path, false, 1.0f));
    EXPECT_EQ(Image.Width, 100);
    EXPECT_EQ(Image.Height, 70);
    // As above, Errors()[0] is read only when the list is non-empty and the assertion fails.
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
    Image.Dispose();
  }
}

}  // namespace
}  // namespace kromel
