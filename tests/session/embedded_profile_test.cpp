// A picture's own profile when it is damaged: said once, naming the
// picture; the picture is sRGB, and a save that follows writes no damaged
// profile and blames nothing on the disk.
#include <gtest/gtest.h>

#include "fileio/embedded_profile_pictures.h"
#include "fileio/freeimage_io.h"
#include "fileio/image_files.h"
#include "session/picture_load.h"
#include "session_test_support.h"

namespace kromel {
namespace {

using session_test::SessionTest;

// The bytes of the profile FileName carries; empty for none.
std::vector<uint8_t> ProfileCarriedBy(const std::string& FileName) {
  TFreeImageSource Source;
  if (!Source.OpenFile(FileName)) return {};
  const TFreeBitmapPtr Bitmap = Source.Load(FileName);
  const FIICCPROFILE* P = Bitmap ? FreeImage_GetICCProfile(Bitmap.get()) : nullptr;
  if (P == nullptr || P->data == nullptr) return {};
  return {static_cast<const uint8_t*>(P->data), static_cast<const uint8_t*>(P->data) + P->size};
}

// exiftool's ICC items of FileName, one a line; empty for none.
std::string ExiftoolProfileItems(const std::string& FileName, const std::string& Out) {
  EXPECT_EQ(testing::RunProgram({"exiftool", "-s", "-ICC_Profile:all", FileName}, Out), 0);
  return testing::ReadText(Out);
}

class EmbeddedProfile : public SessionTest {};

TEST_F(EmbeddedProfile, DamagedOneIsSaidOnceAndTheSavesCarryNoProfile) {
  const std::vector<uint8_t> Whole = fileio_test::WholeProfileBytes();
  const std::string Cut = "the file is not as long as its header says (cut short or damaged)";
  const std::string Tags = "its tag table is damaged";
  const bool Exiftool = testing::ProgramAvailable("exiftool");
  const struct {
    const char* Name;
    std::vector<uint8_t> Profile;
    std::string Reason;
  } Cases[] = {{"cut.png", fileio_test::FirstHalf(Whole), Cut},
               {"cut.jpg", fileio_test::FirstHalf(Whole), Cut},
               {"tags.png", fileio_test::WithTagCount(Whole, 0x00ffffff), Tags},
               {"tags.jpg", fileio_test::WithTagCount(Whole, 0x00ffffff), Tags}};
  // A sound picture without a profile saves the way the damaged ones must.
  const std::string Plain = File("plain.png");
  ASSERT_TRUE(fileio_test::WritePictureWithProfile(Plain, {}));
  TKromelSession S{nullptr, nullptr, 17};
  S.Show();
  ASSERT_TRUE(S.LoadPicture(Plain, false, true, true));
  ASSERT_TRUE(S.SaveImage(File("plain_o.png")));
  ASSERT_TRUE(Silent());
  ASSERT_TRUE(ProfileCarriedBy(File("plain_o.png")).empty());
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Picture = File(C.Name);
    ASSERT_TRUE(fileio_test::WritePictureWithProfile(Picture, C.Profile));
    ClearMessages();
    ClearErrors();
    ASSERT_TRUE(S.LoadPicture(Picture, false, true, true));
    EXPECT_EQ(Messages(), std::vector<std::string>{"The colour profile embedded in " + Picture +
                                                   " can not be used: " + C.Reason +
                                                   ". The picture is loaded as sRGB."});
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(S.ImageProfileData.size, 0u);
    EXPECT_EQ(S.ImageProfileDescription, "sRGB");
    ClearMessages();
    for (const char* Out : {"o.png", "o.jpg", "o.tif"}) {
      SCOPED_TRACE(Out);
      ASSERT_TRUE(S.SaveImage(File(Out)));
      EXPECT_TRUE(Silent()) << (Errors().empty() ? "" : Errors()[0]);
      EXPECT_TRUE(ProfileCarriedBy(File(Out)).empty());
      if (Exiftool) EXPECT_EQ(ExiftoolProfileItems(File(Out), File("exif.txt")), "");
    }
  }
}

// Profile bytes the picture's decoder hands over but that do not open
// (as any source but a checked file could) are dropped as the message
// says: the save that follows writes, without a word about the disk.
TEST_F(EmbeddedProfile, BytesThatDoNotOpenAreDroppedAndTheSaveWrites) {
  const std::vector<uint8_t> Damaged =
      fileio_test::WithTagCount(fileio_test::WholeProfileBytes(), 0x00ffffff);
  const std::string Picture = File("p.png");
  ASSERT_TRUE(fileio_test::WritePictureWithProfile(Picture, {}));
  TKromelSession S{nullptr, nullptr, 17};
  S.Show();
  S.PictureDecoder = [&](const std::string& Name, const TPictureLoadOptions& Options,
                         TDecodedPicture& Decoded, TJobScope& Job) {
    DecodePictureFile(Name, Options, Decoded, Job);
    FreeICCProfileData(Decoded.Profile);
    CopyICCProfileData(0, uint32_t(Damaged.size()), Damaged.data(), Decoded.Profile);
  };
  ASSERT_TRUE(S.LoadPicture(Picture, false, true, true));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Failed to load ICC color profile from image: " + Picture +
                                                 ". Assigning sRGB"});
  EXPECT_EQ(S.ImageProfileData.size, 0u);
  ClearMessages();
  for (const char* Out : {"o.png", "o.jpg"}) {
    SCOPED_TRACE(Out);
    ASSERT_TRUE(S.SaveImage(File(Out)));
    EXPECT_TRUE(Silent()) << (Errors().empty() ? "" : Errors()[0]);
    EXPECT_TRUE(ProfileCarriedBy(File(Out)).empty());
  }
}

}  // namespace
}  // namespace kromel
