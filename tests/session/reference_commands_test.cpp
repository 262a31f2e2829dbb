// The reference commands on a root without a window: what each changes,
// what it asks the window to draw, and that a failed one asks nothing.
#include <functional>
#include <string>

#include "fileio/image_save.h"
#include "session/reference_commands.h"
#include "session/session_reference.h"
#include "session/session_test_support.h"

namespace kromel::session_test {
namespace {

// Each hook counts its calls, so a case can check which window updates a command asked for.
class ReferenceCommands : public RootWithPagesTest {
 protected:
  void SetUp() override {
    RootWithPagesTest::SetUp();
    Commands.OnChanged = [this] { ++Changed; };
    Commands.OnShow = [this] { ++Shown; };
    Commands.OnCaption = [this] { ++Captions; };
  }
  // A W x H opaque picture.
  std::string WritePicture(const std::string& Name, int32_t W, int32_t H) {
    const std::string Path = File(Name);
    WriteOpaquePicture(Path, W, H);
    return Path;
  }
  // Built over the Root that the base fixture owns; the hooks are attached in SetUp.
  TReferenceCommands Commands{Root};
  int32_t Changed = 0, Shown = 0, Captions = 0;
};

TEST_F(ReferenceCommands, EachCommandAsksTheWindowForWhatItChanged) {
  const std::string Photo = WritePicture("photo.png", 40, 30);
  const std::string Ref = WritePicture("ref.png", 20, 10);
  WritePicture("ref2.png", 12, 6);
  TImage32 Clip;
  Clip.Alloc(8, 4);
  // Fills all 8 x 4 = 32 pixels with one opaque colour, so the paste has a non-empty clipboard.
  for (int32_t I = 0; I < 32; ++I) Clip.Pixels[I].Value = 0xFF203040u;
  const TImage32 NoClip;
  TKromelSession& S = *Root.Session;
  const struct {
    const char* Name;
    std::function<bool()> Run;
    bool Ok;
    int32_t Changed, Shown, Captions, Width;
  } Cases[] = {
      {"load", [&] { return Commands.Load(Ref); }, true, 1, 0, 0, 20},
      {"load a missing file", [&] { return Commands.Load(File("none.png")); }, false, 0, 0, 0, 20},
      {"the next picture", [&] { return Commands.LoadAdjacent(false); }, true, 1, 0, 0, 12},
      {"paste", [&] { return Commands.Paste(Clip); }, true, 1, 1, 1, 8},
      {"paste an empty clipboard", [&] { return Commands.Paste(NoClip); }, false, 0, 0, 0, 8},
      {"snapshot", [&] { return Commands.Snapshot(); }, true, 1, 0, 0, 40},
      {"swap", [&] { return Commands.Swap(); }, true, 1, 0, 0, 40},
  };
  // The work photo is loaded first, because snapshot and swap take their reference from it.
  ASSERT_TRUE(S.LoadPicture(Photo, false, true, true));
  // The cases run in order on shared state. A failed load keeps the width at 20. The next picture
  // is ref2 at 12. The paste gives 8 and is the only case that asks to show and recaption. The
  // snapshot copies the 40-wide photo, so swapping two 40-wide pictures keeps 40.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Changed = Shown = Captions = 0;
    ClearMessages();
    EXPECT_EQ(C.Run(), C.Ok);
    EXPECT_EQ(Changed, C.Changed);
    EXPECT_EQ(Shown, C.Shown);
    EXPECT_EQ(Captions, C.Captions);
    EXPECT_EQ(S.ReferenceImage.Width, C.Width);
  }
  Clip.Dispose();
}

// Without hooks the commands still run: nothing is drawn, nothing breaks.
TEST_F(ReferenceCommands, RunWithoutAWindow) {
  const std::string Photo = WritePicture("photo.png", 40, 30);
  const std::string Ref = WritePicture("ref.png", 20, 10);
  // No hooks are set on Bare, so the commands run with empty callbacks.
  TReferenceCommands Bare(Root);
  ASSERT_TRUE(Root.Session->LoadPicture(Photo, false, true, true));
  EXPECT_TRUE(Bare.Load(Ref));
  EXPECT_TRUE(Bare.Swap());
  // After the swap, the photo's and the reference's file names have traded places.
  EXPECT_EQ(Root.Session->ImageFileName, Ref);
  EXPECT_EQ(Root.Reference->FileName, Photo);
}

}  // namespace
}  // namespace kromel::session_test
