// The window's LUT export and image save on a root without a window: a
// save onto an open input is refused with one box, a failed write gets one
// box naming the file, a good one none.
#include <filesystem>
#include <functional>
#include <string>

#include "fileio/image_save.h"
#include "session/export_inputs.h"
#include "session/session_test_support.h"

namespace kromel::session_test {
namespace {

class WindowExports : public RootWithPagesTest {};

TEST_F(WindowExports, RefusedFailedAndWrittenEachSayWhatHappened) {
  TImage32 Img;
  Img.Alloc(16, 12);
  for (int32_t I = 0; I < Img.Size; ++I) Img.Pixels[I].Value = 0xFF000000u | uint32_t(I * 4099);
  const std::string Photo = File("photo.png");
  ASSERT_TRUE(SaveImage32ToFile(Img, Photo));
  Img.Dispose();
  ASSERT_TRUE(Root.Session->LoadPicture(Photo, false, true, true));
  const std::string Missing = File("no/such/folder/out");
  const struct {
    const char* Name;
    std::function<bool()> Run;
    bool Ok;
    const char* Message;  // a part of the one box; null: no box
    std::string Written;
  } Cases[] = {
      {"LUT onto the photo", [&] { return ExportLutFromWindow(Root, Photo, nullptr); }, false, "refused", {}},
      {"LUT into no folder", [&] { return ExportLutFromWindow(Root, Missing + ".cube", nullptr); }, false,
       "no/such/folder/out.cube", {}},
      {"LUT written", [&] { return ExportLutFromWindow(Root, File("out.cube"), nullptr); }, true, nullptr,
       File("out.cube")},
      {"image onto the photo", [&] { return SaveImageFromWindow(Root, Photo); }, false, "refused", {}},
      {"image written", [&] { return SaveImageFromWindow(Root, File("out.tif")); }, true, nullptr, File("out.tif")},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    ClearMessages();
    EXPECT_EQ(C.Run(), C.Ok);
    if (C.Message == nullptr) {
      EXPECT_TRUE(Messages().empty());
    } else {
      ASSERT_EQ(Messages().size(), 1u);
      EXPECT_NE(Messages()[0].find(C.Message), std::string::npos) << Messages()[0];
    }
    if (!C.Written.empty()) EXPECT_GT(std::filesystem::file_size(C.Written), 0u);
  }
  EXPECT_TRUE(std::filesystem::exists(Photo));
}

}  // namespace
}  // namespace kromel::session_test
