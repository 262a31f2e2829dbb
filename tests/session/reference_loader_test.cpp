// One reference loader for the command line and the window: the same
// pixels either way, and one message for each file that cannot be read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fileio/image_save.h"
#include "session/headless_session.h"
#include "session/session_reference.h"
#include "session_test_support.h"

namespace kromel {
namespace {

using session_test::SessionTest;

class ReferenceLoader : public SessionTest {
 protected:
  // A W x H picture; Alpha below 255 makes it see-through.
  std::string WritePicture(const std::string& Name, int32_t W, int32_t H, uint8_t Alpha) {
    TImage32 Img;
    Img.Alloc(W, H);
    for (int32_t I = 0; I < W * H; ++I)
      Img.Pixels[I].Value = uint32_t(Alpha) << 24 | uint32_t(I * 7 % 256) << 16 |
                            uint32_t(I * 13 % 256) << 8 | uint32_t(I * 29 % 256);
    const std::string Path = File(Name);
    EXPECT_TRUE(SaveImage32ToFile(Img, Path));
    return Path;
  }
  static std::vector<uint64_t> Pixels(const TImage64& I) {
    std::vector<uint64_t> V;
    for (int32_t K = 0; K < I.Size; ++K)
      V.push_back(uint64_t(I.Pixels[K].R) << 48 | uint64_t(I.Pixels[K].G) << 32 |
                  uint64_t(I.Pixels[K].B) << 16 | I.Pixels[K].A);
    return V;
  }
};

// The command line's second picture is the window's reference: its file
// name, opaque pixels in the work image's profile.
TEST_F(ReferenceLoader, CommandLineAndWindowLoadTheReferenceAlike) {
  const std::string Photo = WritePicture("photo.png", 40, 30, 255);
  const std::string Ref = WritePicture("ref.png", 20, 10, 128);
  THeadlessSession H;
  H.SettingsFile = std::make_shared<TSettingsFile>(File("settings.xml"));
  ASSERT_EQ(H.Run({"kromel", Photo, Ref, "-QUIT"}), 0);
  EXPECT_EQ(H.Root.Reference->FileName, Ref);

  TKromelSession S{nullptr, nullptr, 33};
  S.Show();
  TSessionReference Window(S);
  ASSERT_TRUE(S.LoadPicture(Photo, false, true, true));
  ASSERT_TRUE(Window.Load(Ref));
  ASSERT_EQ(S.ReferenceImage.Width, 20);
  // The reader dithers the 8-bit codes: alike within one code.
  const TImage64& C = H.Session->ReferenceImage;
  ASSERT_EQ(C.Size, S.ReferenceImage.Size);
  for (int32_t K = 0; K < C.Size; ++K) {
    const auto& A = C.Pixels[K];
    const auto& B = S.ReferenceImage.Pixels[K];
    ASSERT_LE(std::abs(int(A.R) - int(B.R)) + std::abs(int(A.G) - int(B.G)) +
                  std::abs(int(A.B) - int(B.B)),
              3 * 256)
        << K;
    ASSERT_EQ(A.A, 65535) << K;
  }
}

// Each file that cannot be read as a picture gives one message and leaves
// the reference as it was.
TEST_F(ReferenceLoader, UnreadableReferenceIsReportedOnce) {
  const std::string Photo = WritePicture("photo.png", 40, 30, 255);
  const std::string Good = WritePicture("good.png", 20, 10, 255);
  const std::string Text = File("text.png"), Empty = File("empty.png"), Cut = File("cut.png");
  kromel::testing::WriteText(Text, "not a picture at all, only words");
  kromel::testing::WriteText(Empty, "");
  std::vector<uint8_t> Bytes = kromel::testing::ReadBytes(Good);
  Bytes.resize(Bytes.size() / 3);
  kromel::testing::WriteText(Cut, std::string(Bytes.begin(), Bytes.end()));
  TKromelSession S{nullptr, nullptr, 33};
  S.Show();
  TSessionReference Reference(S);
  ASSERT_TRUE(S.LoadPicture(Photo, false, true, true));
  ASSERT_TRUE(Reference.Load(Good));
  const std::vector<uint64_t> Before = Pixels(S.ReferenceImage);
  for (const std::string& Bad : {Text, Empty, Cut}) {
    SCOPED_TRACE(Bad);
    ClearMessages();
    ClearErrors();
    EXPECT_FALSE(Reference.Load(Bad));
    EXPECT_EQ(Messages().size() + Errors().size(), 1u);
    EXPECT_EQ(Reference.FileName, Good);
    EXPECT_EQ(Pixels(S.ReferenceImage), Before);
  }
}

}  // namespace
}  // namespace kromel
