// The Image menu's edits on a root without a window: the picture each
// leaves, what it asks the window to draw, and nothing at all without a
// picture.
#include <functional>
#include <string>

#include "fileio/image_save.h"
#include "session/image_commands.h"
#include "session/session_profiles.h"
#include "session/session_test_support.h"

namespace kromel::session_test {
namespace {

// Each command reports through four hooks; the fixture counts how often each one fires, so a case
// can compare the counts with what its edit should ask the window for.
class ImageCommands : public RootWithPagesTest {
 protected:
  void SetUp() override {
    RootWithPagesTest::SetUp();
    // Wired before any test body runs, so every hook call a command makes during a case lands in
    // Hooks.
    Commands.OnImageEdited = [this] { ++Hooks.Image; };
    Commands.OnReferenceEdited = [this] { ++Hooks.Reference; };
    Commands.OnUndoCaption = [this] { ++Hooks.Undo; };
    Commands.OnCaption = [this] { ++Hooks.Caption; };
  }
  // A W x H opaque picture.
  std::string WritePicture(const std::string& Name, int32_t W, int32_t H) {
    const std::string Path = File(Name);
    WriteOpaquePicture(Path, W, H);
    return Path;
  }
  // Field order is Image, Reference, Undo, Caption, and the brace lists in the cases follow it:
  // {1, 0, 1, 0} means one image redraw and one undo caption update.
  struct THooks {
    int32_t Image = 0, Reference = 0, Undo = 0, Caption = 0;
    bool operator==(const THooks&) const = default;
  };
  TImageCommands Commands{Root};
  THooks Hooks;
};

TEST_F(ImageCommands, EachEditLeavesItsPictureAndAsksForWhatChanged) {
  // The photo starts at 40 x 30 and the reference at 20 x 10, so turning the photo gives 30 x 40,
  // halving gives 20 x 15 and turning the reference leaves it 10 wide.
  const struct {
    const char* Name;
    std::function<bool(TImageCommands&)> Run;
    int32_t Width, Height, RefWidth;
    THooks Hooks;
  } Cases[] = {
      {"turn", [](TImageCommands& C) { return C.Turn(true, false); }, 30, 40, 20, {}},
      {"turn the reference", [](TImageCommands& C) { return C.Turn(false, true); }, 40, 30, 10, {0, 1, 0, 0}},
      {"flip", [](TImageCommands& C) { return C.Flip(true); }, 40, 30, 20, {1, 0, 1, 0}},
      {"halve", [](TImageCommands& C) { return C.Halve(); }, 20, 15, 20, {1, 0, 1, 0}},
      {"split", [](TImageCommands& C) { return C.SplitImage(true); }, 20, 30, 20, {1, 0, 1, 0}},
      {"crop the centre", [](TImageCommands& C) { return C.CropCenterPart(); }, 20, 15, 10, {1, 0, 1, 0}},
      {"fill the alpha channel", [](TImageCommands& C) { return C.FillAlphaChannel(); }, 40, 30, 20, {1, 0, 1, 0}},
      {"bake the LUT", [](TImageCommands& C) { return C.ProcessImageWithLut(); }, 40, 30, 20, {0, 0, 1, 1}},
      {"convert the profile",
       [](TImageCommands& C) { return C.ConvertProfile(TWorkingProfile::AdobeRGB, false); }, 40, 30, 20,
       {0, 0, 0, 1}},
  };
  const std::string Photo = WritePicture("photo.png", 40, 30);
  const std::string Ref = WritePicture("ref.png", 20, 10);
  TKromelSession& S = *Root.Session;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Reloaded on every pass so each edit starts from the same two pictures, not from what the
    // previous case left.
    ASSERT_TRUE(S.LoadPicture(Photo, false, true, true));
    ASSERT_TRUE(Root.Reference->Load(Ref));
    // Cleared after loading so only the edit's own hook calls are counted.
    Hooks = {};
    EXPECT_TRUE(C.Run(Commands));
    EXPECT_EQ(S.Image.Width, C.Width);
    EXPECT_EQ(S.Image.Height, C.Height);
    EXPECT_EQ(S.ReferenceImage.Width, C.RefWidth);
    // On failure the four counts are printed in field order.
    EXPECT_TRUE(Hooks == C.Hooks) << Hooks.Image << Hooks.Reference << Hooks.Undo << Hooks.Caption;
  }
}

TEST_F(ImageCommands, WithoutAPictureNothingRuns) {
  const std::function<bool(TImageCommands&)> Runs[] = {
      [](TImageCommands& C) { return C.Turn(true, false); },
      [](TImageCommands& C) { return C.Turn(true, true); },
      [](TImageCommands& C) { return C.Flip(false); },
      [](TImageCommands& C) { return C.Halve(); },
      [](TImageCommands& C) { return C.FillTransparentAreas(); },
      [](TImageCommands& C) { return C.SplitImage(false); },
      [](TImageCommands& C) { return C.CropCenterPart(); },
      [](TImageCommands& C) { return C.CropToAlphaSelection(false); },
      [](TImageCommands& C) { return C.CropToAlphaSelection(true); },
      [](TImageCommands& C) { return C.ProcessImageWithLut(); },
      [](TImageCommands& C) { return C.ConvertProfile(TWorkingProfile::sRGB, true); },
      [](TImageCommands& C) { return C.ConvertProfileFromFile("none.icc", false); },
  };
  // The undo count beforehand; an edit that refused must not have recorded a step.
  const int32_t Steps = Root.Presets->CurrentUndoList().Count();
  for (const auto& Run : Runs) EXPECT_FALSE(Run(Commands));
  EXPECT_TRUE(Hooks == THooks{});
  EXPECT_EQ(Root.Presets->CurrentUndoList().Count(), Steps);
  EXPECT_TRUE(Root.Session->Image.IsEmpty());
}

// The reference cropped to its opaque part; without one, one box and the
// reference as it was.
TEST_F(ImageCommands, CropToAlphaSelectionOnTheReference) {
  ASSERT_TRUE(Root.Session->LoadPicture(WritePicture("photo.png", 40, 30), false, true, true));
  ASSERT_TRUE(Root.Reference->Load(WritePicture("ref.png", 20, 10)));
  TImage64& R = Root.Session->ReferenceImage;
  // Every reference pixel made fully transparent, so there is no opaque part to crop to.
  for (int32_t I = 0; I < R.Size; ++I) R.Pixels[I].A = 0;
  ClearMessages();
  // That refusal shows exactly one message and leaves the reference 20 wide.
  EXPECT_FALSE(Commands.CropToAlphaSelection(true));
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(R.Width, 20);
  // An opaque box over rows 2 to 4 and columns 3 to 8, so the crop should give 6 x 3.
  for (int32_t Y = 2; Y < 5; ++Y)
    for (int32_t X = 3; X < 9; ++X) R.Pixels[Y * R.Width + X].A = 0xFFFF;
  EXPECT_TRUE(Commands.CropToAlphaSelection(true));
  EXPECT_EQ(R.Width, 6);
  EXPECT_EQ(R.Height, 3);
  // Only the reference hook fires, and the photo keeps its 40-pixel width.
  EXPECT_TRUE(Hooks == (THooks{0, 1, 0, 0}));
  EXPECT_EQ(Root.Session->Image.Width, 40);
}

}  // namespace
}  // namespace kromel::session_test
