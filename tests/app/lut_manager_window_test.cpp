// The LUT manager from the main window: F3 ticks and shows it, again
// unticks and hides it, closing it unticks the item; a folder dropped on
// the main window opens in it; a newly opened photograph is what its
// thumbnails show; its online library glyph comes with the hidden keys and
// reaches the program's library client.
#include <gtest/gtest.h>

#include <QAction>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "app/main_form_shell.h"
#include "app/online_menu.h"
#include "app/window_opener.h"
#include "app/main_form.h"
#include "app/main_form_commands.h"
#include "app/test_photo.h"
#include "engine/external_lut.h"
#include "engine/kromel_preset.h"
#include "platform/main_thread.h"
#include "platform/message_sink.h"
#include "support/qt_test_support.h"
#include "windows/lut_manager_window.h"

namespace kromel {
namespace {

using testing::WaitUntil;

// A cube of 5 points: red lowered, blue raised.
void WriteBlueCube(const std::string& File) {
  std::ofstream F(File);
  F << "LUT_3D_SIZE 5\n";
  for (int B = 0; B < 5; ++B)
    for (int G = 0; G < 5; ++G)
      for (int R = 0; R < 5; ++R) F << R * 0.15 << " " << G * 0.25 << " " << 0.3 + B * 0.175 << "\n";
}

class MainFormLutManager : public testing::TPhotoWindowTest {
 protected:
  MainFormLutManager() : TPhotoWindowTest("kromel_form_lut_manager") {}
  void SetUp() override {
    TPhotoWindowTest::SetUp();
    setenv("XDG_DATA_HOME", Dir.File("data").c_str(), 1);
    Folder = Dir.File("looks/");
    std::filesystem::create_directories(Folder);
    WriteBlueCube(Folder + "blue.cube");
    WriteBlueCube(Folder + "blue 2.cube");
  }
  void TearDown() override { WaitUntil([] { return DrainMainThreadCalls() == 0; }); }
  static bool Rendered(TLutManagerWindow& W) {
    if (W.Model.RescanPending || W.Model.Thumbs.empty()) return false;
    for (const TLutThumb& T : W.Model.Thumbs)
      if (T.Visible && !T.Rendered) return false;
    return W.Model.RenderingCount() == 0;
  }
  std::string Folder;
};

TEST_F(MainFormLutManager, F3ShowsAndHidesAndClosingUnticks) {
  auto F = Open();
  auto* Item = F->findChild<QAction*>("MenuLookmanager");
  ASSERT_NE(Item, nullptr);
  EXPECT_TRUE(Item->isCheckable());
  EXPECT_EQ(Item->shortcut(), QKeySequence("F3"));
  Item->trigger();
  TLutManagerWindow* W = dynamic_cast<TLutManagerWindow*>(F->Windows().Made("LookManager"));
  ASSERT_NE(W, nullptr);
  EXPECT_TRUE(W->isVisible());
  EXPECT_TRUE(Item->isChecked());
  // The photograph's shape: 900 x 600 at 300.
  EXPECT_EQ(W->Model.ThumbWidth, 300);
  EXPECT_EQ(W->Model.ThumbHeight, 200);
  Item->trigger();
  EXPECT_FALSE(W->isVisible());
  EXPECT_FALSE(Item->isChecked());
  Item->trigger();
  ASSERT_TRUE(W->isVisible());
  W->close();
  EXPECT_FALSE(W->isVisible());
  EXPECT_FALSE(Item->isChecked());
  // Closing keeps the window; F3 brings the same one back.
  Item->trigger();
  EXPECT_EQ(dynamic_cast<TLutManagerWindow*>(F->Windows().Made("LookManager")), W);
  EXPECT_TRUE(W->isVisible());
}

TEST_F(MainFormLutManager, ADroppedFolderOpensInTheManagerAndAClickGradesThePhotograph) {
  auto F = Open();
  QMimeData Data;
  Data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Dir.File("looks")))});
  QDropEvent Drop(QPointF(20, 20), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  // Straight to the window: the application routes drops through a drag
  // under way, and there is none here.
  static_cast<QObject*>(F.get())->event(&Drop);
  TLutManagerWindow* W = dynamic_cast<TLutManagerWindow*>(F->Windows().Made("LookManager"));
  ASSERT_NE(W, nullptr);
  EXPECT_TRUE(W->isVisible());
  EXPECT_TRUE(F->findChild<QAction*>("MenuLookmanager")->isChecked());
  ASSERT_TRUE(WaitUntil([&] { return Rendered(*W); }));
  EXPECT_EQ(W->Model.CurrentFolder, Folder);
  ASSERT_EQ(W->Model.LutItems.size(), 2u);
  // The photograph was loaded, not dropped: its image is unchanged.
  EXPECT_EQ(F->Session().ImageFileName, Photo);
  // A click: the look on the photograph, one step.
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  W->ImageClick(W->Model.Thumbs[1].Tag, Qt::NoModifier);
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps + 1);
  EXPECT_EQ(F->Session().Preset().ExternalLUT->ExternalLUT->Name, W->Model.LutItems[1]);
  // The blue look makes the preview bluer than red.
  const TImage32 After = Shown(*F);
  int64_t Blue = 0, Red = 0;
  for (int64_t I = 0; I < int64_t(After.Width) * After.Height; I += 7) {
    Blue += After.Pixels[I].BGRA.B;
    Red += After.Pixels[I].BGRA.R;
  }
  EXPECT_GT(Blue, Red);
  // Another photograph: the thumbnails follow its shape.
  const std::string Square = Dir.File("square.png");
  {
    TImage64 I;
    ASSERT_TRUE(I.Alloc(400, 400));
    for (int32_t K = 0; K < 400 * 400; ++K) I.Pixels[K].Init(30000, 20000, 10000, 65535);
    ASSERT_TRUE(SaveImage64ToFile8bit(I, Square, EmptyICCProfile()));
  }
  F->OpenFiles({Square});
  ASSERT_TRUE(WaitUntil([&] { return F->Session().ImageFileName == Square && W->Model.ThumbHeight == 300; }));
  EXPECT_EQ(W->Model.ThumbWidth, 300);
  ASSERT_TRUE(WaitUntil([&] { return Rendered(*W); }));
  EXPECT_EQ(W->Model.Thumbs[0].Picture->Width, 300);
}

TEST_F(MainFormLutManager, TheOnlineGlyphComesWithTheHiddenKeysAndUsesTheProgramsLibrary) {
  auto F = Open();
  F->Session().Preferences().OnlineLibraryUrl.clear();
  F->findChild<QAction*>("MenuLookmanager")->trigger();
  auto* W = dynamic_cast<TLutManagerWindow*>(F->Windows().Made("LookManager"));
  ASSERT_NE(W, nullptr);
  ASSERT_NE(W->Library(), nullptr);
  EXPECT_TRUE(W->LUTStorageGlyphSwitch->isHidden());
  TKeyModifiers CS;
  CS.Ctrl = CS.Shift = true;
  for (int I = 0; I < 5; ++I) F->Shell().FormKeyDown('Q', CS);
  EXPECT_TRUE(F->Shell().Keys.ExperimentalMode);
  EXPECT_FALSE(W->LUTStorageGlyphSwitch->isHidden());
  // Shown again, the rule still holds.
  W->hide();
  W->show();
  EXPECT_FALSE(W->LUTStorageGlyphSwitch->isHidden());
  // No library address: one message, nothing sent.
  DefaultHeadlessSink().Clear();
  W->LUTStorageGlyphSwitch->click();
  for (int I = 0; I < 3; ++I) W->Model.Tick();
  DrainMainThreadCalls();
  EXPECT_EQ(DefaultHeadlessSink().Messages(), std::vector<std::string>({"No online library is configured. Set its address in Preferences, page Integration, field \"Online library address (https://)\"."}));
  EXPECT_EQ(F->OnlineService().Http().RequestCount(), 0);
}

}  // namespace
}  // namespace kromel
