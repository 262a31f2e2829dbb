// ICC profile records and loading a picture into another picture's profile.
#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "embedded_profile_pictures.h"
#include "fileio/freeimage_io.h"
#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "fileio/png_profile.h"
#include "fileio_test_support.h"

namespace kromel {
namespace {

using namespace fileio_test;

std::vector<uint8_t> ProfileBytes(cmsHPROFILE P) {
  FIICCPROFILE R = CmsProfileToMemory(P);
  cmsCloseProfile(P);
  std::vector<uint8_t> B(static_cast<uint8_t*>(R.data), static_cast<uint8_t*>(R.data) + R.size);
  FreeICCProfileData(R);
  return B;
}


FIICCPROFILE RecordOf(std::vector<uint8_t>& Bytes) {
  return FIICCPROFILE{0, uint32_t(Bytes.size()), Bytes.data()};
}

// 4 x 3 words, opaque and not.
void MakePicture(TImage64& I) {
  I.Init();
  I.Alloc(4, 3);
  for (int32_t K = 0; K < I.Size; ++K)
    I.Pixels[K] = {uint16_t(K * 5000 + 1000), uint16_t(60000 - K * 4000), uint16_t(K * 2500),
                   uint16_t(K % 2 ? 65535 : 30000)};
}

TEST(ICCProfileRecords, FreeAndCopy) {
  FIICCPROFILE A{5, 3, std::malloc(3)};
  std::memcpy(A.data, "abc", 3);
  FIICCPROFILE B = EmptyICCProfile();
  CopyICCProfileData(A, B);
  ASSERT_NE(B.data, nullptr);
  EXPECT_NE(B.data, A.data);
  EXPECT_EQ(B.flags, 5);
  EXPECT_EQ(B.size, 3u);
  EXPECT_EQ(std::memcmp(B.data, "abc", 3), 0);
  // Copying a record onto itself keeps its bytes.
  CopyICCProfileData(B, B);
  ASSERT_NE(B.data, nullptr);
  EXPECT_EQ(std::memcmp(B.data, "abc", 3), 0);
  // A source without data empties the target's data but copies the size.
  CopyICCProfileData(7, 9, nullptr, B);
  EXPECT_EQ(B.data, nullptr);
  EXPECT_EQ(B.size, 9u);
  EXPECT_EQ(B.flags, 7);
  // Freeing keeps the flags, zeroes the size; an empty record stays so.
  FreeICCProfileData(A);
  EXPECT_EQ(A.data, nullptr);
  EXPECT_EQ(A.size, 0u);
  EXPECT_EQ(A.flags, 5);
  FreeICCProfileData(A);
  EXPECT_EQ(A.data, nullptr);
}

class ConvertToProfileTest : public FileIOTest {
protected:
  void SetUp() override {
    FileIOTest::SetUp();
    SRGB = ProfileBytes(cmsCreate_sRGBProfile());
    Wide = ProfileBytes(WideRgbProfile());
    MakePicture(Picture);
  }
  void TearDown() override {
    Picture.Dispose();
    FileIOTest::TearDown();
  }
  // The picture saved as a 48-bit TIFF tagged with Profile (none when empty).
  std::string Saved(const std::string& Name, std::vector<uint8_t> Profile) {
    const std::string Path = File(Name);
    FIICCPROFILE Record = Profile.empty() ? EmptyICCProfile() : RecordOf(Profile);
    EXPECT_TRUE(SaveImage64ToFile(Picture, Path, Record));
    return Path;
  }
  std::vector<uint8_t> SRGB, Wide;
  TImage64 Picture;
};

TEST_F(ConvertToProfileTest, EmptyTargetReceivesTheEmbeddedProfile) {
  const std::string Path = Saved("wide.tif", Wide);
  FIICCPROFILE Target = EmptyICCProfile();
  TImage64 Image;
  ASSERT_TRUE(LoadImage64FromFileConvertToProfile(Image, Path, Target, 1.0f));
  ASSERT_NE(Target.data, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(Target.data),
                                 static_cast<uint8_t*>(Target.data) + Target.size),
            Wide);
  // Pixels as they were (the file is opaque 48-bit).
  EXPECT_EQ(Image.Pixels[2].R, Picture.Pixels[2].R);
  EXPECT_EQ(Image.Pixels[2].A, 65535);
  FreeICCProfileData(Target);
  EXPECT_TRUE(Errors().empty());
}

// The profile comes back from each format the pictures are saved in, PNG's
// iCCP chunk included; a damaged chunk is no profile and the picture loads.
TEST_F(ConvertToProfileTest, EachFormatGivesItsEmbeddedProfileBack) {
  const auto Loaded = [](const std::string& Path) {
    FIICCPROFILE Target = EmptyICCProfile();
    TImage64 Image;
    EXPECT_TRUE(LoadImage64FromFileConvertToProfile(Image, Path, Target, 1.0f)) << Path;
    std::vector<uint8_t> Bytes(static_cast<uint8_t*>(Target.data), static_cast<uint8_t*>(Target.data) + Target.size);
    FreeICCProfileData(Target);
    return Bytes;
  };
  const FIICCPROFILE Record = RecordOf(Wide);
  for (const char* Name : {"wide16.png", "wide16.tif"}) {
    ASSERT_TRUE(SaveImage64ToFile(Picture, File(Name), Record));
    EXPECT_EQ(Loaded(File(Name)), Wide) << Name;
  }
  for (const char* Name : {"wide8.png", "wide8.jpg", "wide8.tif"}) {
    ASSERT_TRUE(SaveImage64ToFile8bit(Picture, File(Name), Record));
    EXPECT_EQ(Loaded(File(Name)), Wide) << Name;
  }

  std::vector<uint8_t> Bytes = kromel::testing::ReadBytes(File("wide8.png"));
  const std::string Tag = "iCCP";
  const size_t Chunk = size_t(std::search(Bytes.begin(), Bytes.end(), Tag.begin(), Tag.end()) - Bytes.begin());
  ASSERT_LT(Chunk, Bytes.size());
  const auto Read = [&Bytes](int64_t Pos, void* Buffer, int64_t Count) {
    if (Pos < 0 || Count < 0 || Pos + Count > int64_t(Bytes.size())) return false;
    std::memcpy(Buffer, Bytes.data() + Pos, size_t(Count));
    return true;
  };
  EXPECT_EQ(PngEmbeddedProfile(Read, int64_t(Bytes.size())), Wide);
  // Cut inside the chunk, a changed byte of the stream (the CRC no longer
  // holds) and no PNG at all.
  EXPECT_TRUE(PngEmbeddedProfile(Read, int64_t(Chunk) + 100).empty());
  Bytes[Chunk + 40] ^= 0x55;
  EXPECT_TRUE(PngEmbeddedProfile(Read, int64_t(Bytes.size())).empty());
  kromel::testing::WriteBytes(File("damaged.png"), Bytes);
  EXPECT_TRUE(Loaded(File("damaged.png")).empty());
  Bytes[0] = 'x';
  EXPECT_TRUE(PngEmbeddedProfile(Read, int64_t(Bytes.size())).empty());
}

// A picture's embedded profile is held to the whole-profile check in each
// format: a cut one, or one whose tag count runs past its end, is dropped
// with the reason, and the picture still loads; a whole one is kept.
TEST_F(ConvertToProfileTest, DamagedEmbeddedProfileIsDroppedWithItsReason) {
  const std::vector<uint8_t> Whole = WholeProfileBytes();
  ASSERT_GT(Whole.size(), 300u);
  const std::string Cut = "the file is not as long as its header says (cut short or damaged)";
  const std::string Tags = "its tag table is damaged";
  struct TCase {
    std::string Name;
    std::vector<uint8_t> Profile;
    std::string Reason;  // empty: kept
  };
  std::vector<TCase> Cases;
  for (const char* Ext : {".png", ".jpg", ".tif"}) {
    Cases.push_back({std::string("whole") + Ext, Whole, ""});
    Cases.push_back({std::string("cut") + Ext, FirstHalf(Whole), Cut});
    Cases.push_back({std::string("tags") + Ext, WithTagCount(Whole, 0x00ffffff), Tags});
  }
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ASSERT_TRUE(WritePictureWithProfile(File(C.Name), C.Profile));
    TFreeImageSource Source;
    ASSERT_TRUE(Source.OpenFile(File(C.Name)));
    const TFreeBitmapPtr Bitmap = Source.Load(File(C.Name));
    ASSERT_TRUE(Bitmap);
    EXPECT_EQ(Source.ProfileRefusal(), C.Reason);
    const FIICCPROFILE* Kept = FreeImage_GetICCProfile(Bitmap.get());
    ASSERT_NE(Kept, nullptr);
    const auto* From = static_cast<const uint8_t*>(Kept->data);
    EXPECT_EQ(std::vector<uint8_t>(From, From + (From != nullptr ? Kept->size : 0)),
              C.Reason.empty() ? C.Profile : std::vector<uint8_t>{});
    // The picture's own load hands nothing damaged back either.
    FIICCPROFILE Target = EmptyICCProfile();
    TImage64 Image;
    ASSERT_TRUE(LoadImage64FromFileConvertToProfile(Image, File(C.Name), Target, 1.0f));
    EXPECT_EQ(Target.size, C.Reason.empty() ? Whole.size() : 0u);
    FreeICCProfileData(Target);
    Image.Dispose();
  }
  // An iCCP chunk whose CRC does not hold is said as such.
  ASSERT_TRUE(WritePictureWithProfile(File("crc.png"), Whole));
  std::vector<uint8_t> Bytes = kromel::testing::ReadBytes(File("crc.png"));
  const std::vector<uint8_t> Chunk = IccpChunk(Whole);
  const size_t At = size_t(std::search(Bytes.begin(), Bytes.end(), Chunk.begin(), Chunk.end()) - Bytes.begin());
  ASSERT_LT(At, Bytes.size());
  Bytes[At + Chunk.size() - 1] ^= 0x01;
  kromel::testing::WriteBytes(File("crc.png"), Bytes);
  TFreeImageSource Source;
  ASSERT_TRUE(Source.OpenFile(File("crc.png")));
  ASSERT_TRUE(Source.Load(File("crc.png")));
  EXPECT_EQ(Source.ProfileRefusal(), "its iCCP chunk is damaged");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ConvertToProfileTest, TaggedPictureIsConvertedIntoTheTarget) {
  const std::string Path = Saved("wide.tif", Wide);
  FIICCPROFILE Target = RecordOf(SRGB);
  TImage64 Image;
  ASSERT_TRUE(LoadImage64FromFileConvertToProfile(Image, Path, Target, 1.0f));
  EXPECT_EQ(Target.data, SRGB.data());
  EXPECT_EQ(Target.size, SRGB.size());
  // What Little CMS makes of the saved words, relative colorimetric.
  cmsHPROFILE In = cmsOpenProfileFromMem(Wide.data(), Wide.size());
  cmsHPROFILE Out = cmsOpenProfileFromMem(SRGB.data(), SRGB.size());
  cmsHTRANSFORM T = cmsCreateTransform(In, TYPE_RGB_16, Out, TYPE_RGB_16,
                                       INTENT_RELATIVE_COLORIMETRIC, 0);
  ASSERT_NE(T, nullptr);
  ASSERT_EQ(Image.Size, Picture.Size);
  bool Changed = false;
  for (int32_t K = 0; K < Image.Size; ++K) {
    const uint16_t Source[3] = {Picture.Pixels[K].R, Picture.Pixels[K].G, Picture.Pixels[K].B};
    uint16_t Want[3];
    cmsDoTransform(T, Source, Want, 1);
    EXPECT_EQ(Words(Image.Pixels[K]), (TWords{Want[0], Want[1], Want[2], 65535}));
    Changed |= Want[0] != Source[0];
  }
  EXPECT_TRUE(Changed);
  cmsDeleteTransform(T);
  cmsCloseProfile(In);
  cmsCloseProfile(Out);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ConvertToProfileTest, UntaggedOrSameProfilePicturesAreTakenAsTheyAre) {
  struct TCase {
    std::string Name;
    std::vector<uint8_t> Embedded;
  };
  cmsToneCurve* Linear = cmsBuildGamma(nullptr, 1.0);
  const std::vector<uint8_t> Grey = ProfileBytes(cmsCreateGrayProfile(cmsD50_xyY(), Linear));
  cmsFreeToneCurve(Linear);
  for (const TCase& C : {TCase{"untagged.tif", {}}, TCase{"same.tif", SRGB},
                         TCase{"grey.tif", Grey}}) {
    SCOPED_TRACE(C.Name);
    const std::string Path = Saved(C.Name, C.Embedded);
    FIICCPROFILE Target = RecordOf(SRGB);
    TImage64 Image;
    ASSERT_TRUE(LoadImage64FromFileConvertToProfile(Image, Path, Target, 1.0f));
    EXPECT_EQ(Target.data, SRGB.data());
    ASSERT_EQ(Image.Size, Picture.Size);
    for (int32_t K = 0; K < Image.Size; ++K) {
      TPixel64 Want = Picture.Pixels[K];
      Want.A = 65535;
      EXPECT_EQ(Words(Image.Pixels[K]), Words(Want));
    }
    EXPECT_TRUE(Errors().empty());
  }
}

// An embedded profile Little CMS cannot open counts as none: the pixels load
// as they are and no junk comes back as the picture's profile.
TEST_F(ConvertToProfileTest, CorruptEmbeddedProfileCountsAsNone) {
  std::vector<uint8_t> Broken(300, 0x5A);
  const std::string Path = Saved("broken.tif", Broken);
  FIICCPROFILE Target = RecordOf(SRGB);
  TImage64 Image;
  MakeSentinel64(Image);
  ASSERT_TRUE(LoadImage64FromFileConvertToProfile(Image, Path, Target, 1.0f));
  EXPECT_EQ(Target.data, SRGB.data());
  ASSERT_EQ(Image.Size, Picture.Size);
  EXPECT_EQ(Image.Pixels[2].R, Picture.Pixels[2].R);
  EXPECT_TRUE(Errors().empty());
  FIICCPROFILE Empty = EmptyICCProfile();
  ASSERT_TRUE(LoadImage64FromFileConvertToProfile(Image, Path, Empty, 1.0f));
  EXPECT_EQ(Empty.data, nullptr);
  EXPECT_EQ(Empty.size, 0);
  EXPECT_EQ(Image.Pixels[2].G, Picture.Pixels[2].G);
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace kromel
