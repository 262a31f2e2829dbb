// The batch processing window from the main window: Ctrl+B, a dropped
// list run to the end, paused and aborted, and a ".lub" opened through the
// file dispatcher.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/batch_shots.h"
#include "app/main_form_commands.h"
#include "session/session_files.h"
#include "support/test_support.h"

namespace kromel {
namespace {

// Open() and Dir come from the shared photo-window base; this fixture only supplies the name
// passed to that base.
class BatchWindowTest : public testing::TPhotoWindowTest {
 protected:
  BatchWindowTest() : TPhotoWindowTest("kromel_batch_window") {}
};

TEST_F(BatchWindowTest, DropRunPauseAbortAndPicturesInThreeLanguages) {
  // Only the French catalogue is looked for; its absence is taken to mean no catalogue was
  // compiled, and the scenario's pictures need all three languages.
  if (!std::filesystem::exists(std::string(KROMEL_LOCALE_DIR) + "/fr/LC_MESSAGES/kromel.mo"))
    GTEST_SKIP() << "no compiled catalogues (msgfmt missing)";
  auto F = Open();
  // "1x" ends every screenshot name, which keeps these pictures apart from those of the ratio-2
  // run.
  testing::RunBatchWindowScenario(*F, Dir, "1x");
}

TEST_F(BatchWindowTest, ALubOpenedLoadsItsOptionsIntoTheWindow) {
  auto F = Open();
  // The preset is saved to disk first, so the file dispatcher has a real ".lub" to open; both
  // folders are created beforehand.
  TBatchOptions O;
  O.ProcessFolder = true;
  O.Folder = Dir.File("in");
  O.SaveTo = 2;
  O.DestinationFolder = Dir.File("out");
  O.TargetFormat = 2;
  O.AttachToFilename = 1;
  O.PrefixPostfix = "Graded_";
  O.ProcessByLUT = false;
  std::filesystem::create_directories(O.Folder);
  std::filesystem::create_directories(O.DestinationFolder);
  ASSERT_TRUE(SaveBatchPreset(O, Dir.File("night.lub")));
  bool Shown = false;
  testing::WhenShown<TBatchWindow>([&](TBatchWindow& W) {
    Shown = true;
    TBatchOptions Seen = W.Options();
    // These two fields are copied from O, so the equality below covers only the other fields.
    Seen.SubfoldersToPrefixes = O.SubfoldersToPrefixes;
    Seen.Resize = O.Resize;
    EXPECT_EQ(Seen, O);
    EXPECT_TRUE(W.DestinationSelector->isVisible());
    EXPECT_FALSE(W.SubfolderEdit->isVisible());
    // With ProcessFolder set, the file list is expected to be disabled and Run enabled even though
    // no files were dropped.
    EXPECT_FALSE(W.FilesList->isEnabled());
    EXPECT_TRUE(W.RunButton->isEnabled());
    // Saved again, the same bytes.
    ASSERT_TRUE(W.SaveBatchPreset(Dir.File("again.lub")));
    // A byte-for-byte match shows that the window's own save reproduces exactly what it loaded.
    EXPECT_EQ(testing::ReadBytes(Dir.File("again.lub")), testing::ReadBytes(Dir.File("night.lub")));
    W.CloseButton->click();
  });
  // WhenShown's callback sets Shown, so Shown being true after this call shows that opening the
  // file through the generic dispatcher brought up the batch window.
  EXPECT_EQ(F->Files().OpenFile(Dir.File("night.lub")), TLoadOutcome::Loaded);
  EXPECT_TRUE(Shown);
}

}  // namespace
}  // namespace kromel
