// The LUT manager's model: the folder scan and the way up, the grid
// layout, thumbnail sizes, the Tag protocol, the search and the property
// filters, the keys, the clicks on the grade, deleting and revealing, the
// hint, and the thumbnails rendered on the workers; the online folders
// through a library that answers when the test says.
#include "session/lut_manager.h"

#include <filesystem>
#include <fstream>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include <sys/resource.h>

#include "engine/external_lut.h"
#include "fileio/image_save.h"
#include "images/image64.h"
#include "lut/lut_chunks.h"
#include "lut/lut_file_cube.h"
#include "foundation/messages.h"
#include "platform/main_thread.h"
#include "platform/prompt.h"
#include "session/session_presets.h"
#include "session_test_support.h"
#include "support/hang_guard.h"

namespace kromel::session_test {
namespace {

namespace fs = std::filesystem;

// Errors reported by the readers on the workers, kept under a lock.
std::mutex GErrorsLock;
std::vector<std::string> GWorkerErrors;
void KeepError(const std::string& Text) {
  std::lock_guard<std::mutex> G(GErrorsLock);
  GWorkerErrors.push_back(Text);
}

// A cube of N points per side: identity, red scaled by Gain, blue lifted.
void WriteTestCube(const std::string& File, int32_t N = 5, float Gain = 0.6f, float Lift = 0.2f) {
  std::ofstream F(File);
  F << "LUT_3D_SIZE " << N << "\n";
  for (int32_t B = 0; B < N; ++B)
    for (int32_t G = 0; G < N; ++G)
      for (int32_t R = 0; R < N; ++R) {
        const float D = 1.0f / float(N - 1);
        F << R * D * Gain << " " << G * D << " " << Lift + (1 - Lift) * B * D << "\n";
      }
}

void WriteTextFile(const std::string& File, const std::string& Text = "x") { std::ofstream(File) << Text; }

class LutManager : public SessionWithPresets {
 protected:
  void SetUp() override {
    SessionWithPresets::SetUp();
    ErrorMessageProc = &KeepError;
    Root = File("luts/");
    fs::create_directories(Root + "b/sub");
    fs::create_directories(Root + "a");
    setenv("XDG_DATA_HOME", File("data").c_str(), 1);
  }
  void TearDown() override {
    DrainMainThreadCalls();
    SessionWithPresets::TearDown();
  }
  // The manager on Folder, scanned and laid out in a box of 1000 x 700.
  std::unique_ptr<TLutManager> Open(const std::string& Folder, int32_t Workers = 2) {
    auto M = std::make_unique<TLutManager>(P, Workers);
    M->BoxWidth = 1000;
    M->BoxHeight = 700;
    M->SetImage(nullptr);
    M->SetFolder(Folder);
    EXPECT_TRUE(M->ScanLuts());
    return M;
  }
  // Runs the timer's work until nothing is pending or running; false only
  // when no thumbnail starts or finishes for a long stretch.
  static bool RenderAll(TLutManager& M) {
    return testing::WaitWhileMoving([&M] { return !M.Tick(); },
                                    [&M] {
                                      int64_t Moved = 0;
                                      for (const TLutThumb& T : M.Thumbs) Moved += (T.Tag >= 0) + T.Rendered;
                                      return Moved;
                                    },
                                    [] { DrainMainThreadCalls(); });
  }
  std::string Root;
};

TEST_F(LutManager, ScanListsFoldersFirstThenEachMaskWithoutDotEntries) {
  for (const char* F : std::initializer_list<const char*>{"z.cube", "a.cube", "m.3dl", "p.png", "t.tif", "u.tiff", "i.icc", "j.icm",
                        "d.dcp", "note.txt", "UPPER.CUBE"})
    WriteTextFile(Root + F);
  const std::vector<std::string> Items = ScanLutFolder(Root);
  // Subfolders first with "/", then the masks in their order; case counts.
  const std::vector<std::string> Want = {
      Root + "a/",     Root + "b/",     Root + "m.3dl",  Root + "a.cube", Root + "z.cube",
      Root + "p.png",  Root + "t.tif",  Root + "u.tiff", Root + "i.icc",  Root + "j.icm",
      Root + "d.dcp"};
  EXPECT_EQ(Items, Want);
  for (const std::string& I : Items) {
    EXPECT_NE(LutItemCaption(I), "..");
    EXPECT_NE(LutItemCaption(I), ".");
  }
  EXPECT_EQ(LutItemCaption(Root + "b/"), "b");
  EXPECT_EQ(LutItemCaption(Root + "a.cube"), "a.cube");
  EXPECT_TRUE(ScanLutFolder(Root + "missing/").empty());
}

TEST_F(LutManager, AFolderNamedWithSemicolonsOrWildcardsListsItsOwnLuts) {
  for (const char* Name : {"Film; Kodak/", "star*/", "what?/"}) {
    SCOPED_TRACE(Name);
    const std::string F = Root + Name;
    std::filesystem::create_directories(F + "inner;1");
    std::filesystem::create_directories(F + "folder.cube");
    for (const char* L : {"look.cube", "neg.3dl", "read.txt"}) WriteTextFile(F + L);
    // A folder named like a LUT is listed once, as a folder.
    EXPECT_EQ(ScanLutFolder(F), (std::vector<std::string>{F + "folder.cube/", F + "inner;1/", F + "neg.3dl",
                                                          F + "look.cube"}));
  }
}

TEST_F(LutManager, GoingUpSelectsTheFolderLeftAndAMissingFolderChangesNothing) {
  auto M = Open(Root + "b/");
  EXPECT_EQ(M->CurrentFolder, Root + "b/");
  EXPECT_EQ(M->LutItems, std::vector<std::string>{Root + "b/sub/"});
  // "/a/b/../" asks for /a/ and remembers /a/b/.
  M->SetFolder(Root + "b/../");
  EXPECT_EQ(M->RequestedFolder, Root);
  EXPECT_EQ(M->ReturnFolder, Root + "b/");
  EXPECT_TRUE(M->RescanPending);
  M->ScanLuts();
  ASSERT_GE(M->SelectedIndex, 0);
  EXPECT_EQ(M->LutItems[size_t(M->SelectedIndex)], Root + "b/");
  // The button's way: from /luts/b/sub up selects /luts/b/sub/ in /luts/b/.
  M->SetFolder(Root + "b/sub");
  M->ScanLuts();
  M->FolderUp();
  M->ScanLuts();
  EXPECT_EQ(M->CurrentFolder, Root + "b/");
  ASSERT_GE(M->SelectedIndex, 0);
  EXPECT_EQ(M->LutItems[size_t(M->SelectedIndex)], Root + "b/sub/");
  // A folder that is not there: nothing changes.
  const std::string Requested = M->RequestedFolder, Return = M->ReturnFolder;
  M->RescanPending = false;
  M->SetFolder(Root + "nowhere/");
  EXPECT_EQ(M->RequestedFolder, Requested);
  EXPECT_EQ(M->ReturnFolder, Return);
  EXPECT_FALSE(M->RescanPending);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(LutManager, HomeFolderIsMadePerUserWithoutAMessage) {
  auto M = Open("");
  EXPECT_EQ(M->HomeFolder, File("data") + "/kromel/Presets");
  EXPECT_TRUE(fs::is_directory(M->HomeFolder));
  EXPECT_EQ(M->CurrentFolder, M->HomeFolder + "/");
  EXPECT_TRUE(Messages().empty());
  // One that cannot be made is said once.
  setenv("XDG_DATA_HOME", (Root + "a.cube").c_str(), 1);
  WriteTextFile(Root + "a.cube");
  auto N = std::make_unique<TLutManager>(P, 1);
  N->RequestedFolder = "x";
  N->SetFolder("");
  N->ScanLuts();
  N->SetFolder(Root);
  N->ScanLuts();
  N->SetFolder("");
  N->ScanLuts();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Preset bundle not found at " + Root + "a.cube/kromel/Presets\n"
                           "In order to use bundled presets, please reinstall the application");
}

TEST_F(LutManager, FavouriteFoldersAreSetWithShiftAfterAskingAndVisitedWithout) {
  DefaultHeadlessPrompt().Clear();
  auto M = Open(Root + "a/");
  // Not set yet: said, nothing changes.
  M->FavoriteFolder(false, false);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].rfind("Favorite 3DLUT folder is not set yet.", 0), 0u);
  // Shift: asked; Cancel keeps it unset, OK sets the first or the second.
  DefaultHeadlessPrompt().QueueAnswers({TPromptAnswer::Cancel, TPromptAnswer::OK});
  M->FavoriteFolder(true, false);
  EXPECT_EQ(S.Preferences().FavoriteLUTFolder, "");
  M->FavoriteFolder(true, true);
  EXPECT_EQ(S.Preferences().FavoriteLUTFolder2, Root + "a/");
  ASSERT_EQ(DefaultHeadlessPrompt().Questions().size(), 2u);
  EXPECT_EQ(DefaultHeadlessPrompt().Questions()[0].Text,
            "Are you sure you want to set " + Root + "a/ as favorite 3DLUT folder?");
  EXPECT_EQ(DefaultHeadlessPrompt().Questions()[0].Title, "Confirmation");
  M->SetFolder(Root + "b/");
  M->ScanLuts();
  M->FavoriteFolder(false, true);
  EXPECT_EQ(M->RequestedFolder, Root + "a/");
  DefaultHeadlessPrompt().Clear();
}

TEST_F(LutManager, LayoutOfTheGridAndTheSearchEdit) {
  const TLutGridLayout L = LutGridLayoutFor(1000, 700, 300, 200);
  EXPECT_EQ(L.Columns, 3);  // 976 / 305 in integers
  EXPECT_EQ(L.Rows, 3);
  EXPECT_EQ(L.ColumnStep, 76 / 3 + 300);
  EXPECT_EQ(L.RowStep, 225);
  for (int32_t I = 0; I < 7; ++I) WriteTextFile(Root + "a/l" + std::to_string(I) + ".cube");
  auto M = Open(Root + "a/");
  TImage64 Photo = PhotoLike(600, 400);
  M->SetImage(&Photo);
  M->ArrangeImages(false);
  ASSERT_EQ(M->Thumbs.size(), 7u);
  const int32_t Lefts[] = {12, 337, 662, 12, 337, 662, 12};
  for (int32_t I = 0; I < 7; ++I) {
    EXPECT_EQ(M->Thumbs[size_t(I)].Left, Lefts[I]) << I;
    EXPECT_EQ(M->Thumbs[size_t(I)].Top, I / 3 * 225) << I;
  }
  EXPECT_EQ(M->ScrollRange, 3 * 225);
  EXPECT_EQ(M->ThumbnailAt(12 + 5, 225 + 5), 3);
  EXPECT_EQ(M->ThumbnailAt(5, 5), -1);
  for (auto [Width, Left] : {std::pair{1000, 850}, std::pair{501, 351}, std::pair{500, 420}, std::pair{330, 250}})
    EXPECT_EQ(QuickSearchEditLeft(Width), Left) << Width;
}

TEST_F(LutManager, ThumbnailSizeKeepsTheAspectWithADivisorOfAtLeastTen) {
  const struct {
    int32_t W, H, TW, TH;
  } Cases[] = {{6000, 4000, 300, 200}, {300, 3000, 30, 300}, {5, 8, 150, 300}, {400, 400, 300, 300},
               {0, 0, 300, 300}};
  for (const auto& C : Cases) {
    const TThumbSize S = ThumbnailSizeFor(C.W, C.H, 300, 300);
    EXPECT_EQ(S.Width, C.TW) << C.W << "x" << C.H;
    EXPECT_EQ(S.Height, C.TH) << C.W << "x" << C.H;
  }
  // No image: the hue disc, square at the setting.
  auto M = Open(Root);
  ASSERT_NE(M->PreviewImage, nullptr);
  EXPECT_EQ(M->ThumbWidth, 300);
  EXPECT_EQ(M->PreviewImage->Width, 300);
  EXPECT_EQ(M->PreviewImage->Height, 300);
  const uint32_t Centre = M->PreviewImage->GetPixel(150, 150), Edge = M->PreviewImage->GetPixel(150, 220);
  EXPECT_NE(Centre & 0xFFFFFF, Edge & 0xFFFFFF);
  EXPECT_EQ(Centre >> 24, 255u);
}

TEST_F(LutManager, DeletingShiftsTagsAndKeepsLaterPictures) {
  setenv("XDG_DATA_HOME", File("trashhome").c_str(), 1);
  for (const char* F : {"l0.cube", "l1.cube", "l2.cube", "l3.cube"}) WriteTestCube(Root + "a/" + F);
  auto M = Open(Root + "a/");
  ASSERT_TRUE(RenderAll(*M));
  for (int32_t I = 0; I < 4; ++I) EXPECT_EQ(M->Thumbs[size_t(I)].Tag, I);
  // Item 3 pending again; item 2 rendered.
  M->Thumbs[3].Tag = -4;
  const auto Picture2 = M->Thumbs[2].Picture;
  const std::string Hint2 = M->Thumbs[2].Hint;
  M->SelectedIndex = 2;
  ASSERT_TRUE(M->DeleteLUT(1, true));
  EXPECT_FALSE(fs::exists(Root + "a/l1.cube"));
  EXPECT_TRUE(fs::exists(File("trashhome") + "/Trash/files/l1.cube"));
  EXPECT_EQ(P.PopupText, "LUT \"" + Root + "a/l1.cube\" deleted");
  ASSERT_EQ(M->LutItems.size(), 3u);
  ASSERT_EQ(M->Thumbs.size(), 3u);
  EXPECT_EQ(M->Thumbs[0].Tag, 0);
  EXPECT_EQ(M->Thumbs[1].Tag, 1);   // 2 - 1
  EXPECT_EQ(M->Thumbs[2].Tag, -3);  // -4 + 1
  EXPECT_EQ(M->Thumbs[1].Picture, Picture2);
  EXPECT_EQ(M->Thumbs[1].Hint, Hint2);
  EXPECT_EQ(M->SelectedIndex, 1);
  // A file gone meanwhile: said, and the grid stays.
  fs::remove(Root + "a/l0.cube");
  EXPECT_FALSE(M->DeleteLUT(0, true));
  EXPECT_EQ(P.PopupText, "Failed to delete \"" + Root + "a/l0.cube\"");
  EXPECT_EQ(M->LutItems.size(), 3u);
  // A pending thumbnail is no menu target.
  EXPECT_FALSE(M->DeleteLUT(M->Thumbs[2].Tag, true));
  EXPECT_TRUE(fs::exists(Root + "a/l3.cube"));
}

TEST_F(LutManager, ExploreNeverRunsTheNameThroughAShell) {
  WriteTestCube(Root + "a/a\"$(touch x)\".cube");
  auto M = Open(Root + "a/");
  ASSERT_TRUE(RenderAll(*M));
  ASSERT_EQ(M->LutItems.size(), 1u);
  // A shell would run "touch x" in the current folder.
  const fs::path Was = fs::current_path();
  fs::current_path(Root + "a/");
  M->Explore(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  fs::current_path(Was);
  EXPECT_FALSE(fs::exists(Root + "a/x"));
  EXPECT_EQ(M->SelectedIndex, 0);
}

// A click on a LUT that does not read says the reader's reason in one
// message, also once the run has shown as many reader messages as it shows.
TEST_F(LutManager, AClickOnAnUnreadableLutSaysTheReadersReason) {
  WriteTextFile(Root + "a/bad.cube", "LUT_3D_SIZE 5\n0.1 0.2 0.3\n");
  auto M = Open(Root + "a/");
  ASSERT_TRUE(RenderAll(*M));
  ASSERT_EQ(M->LutItems.size(), 1u);
  ErrorMessageProc = &DebugShowMessage;
  ResetMessageState();
  for (const bool Spent : {false, true}) {
    SCOPED_TRACE(Spent);
    for (int32_t I = 0; Spent && I < 10; ++I) DebugShowMessage("earlier");
    if (Spent) ASSERT_EQ(ShownMessageCount(), 10);
    ClearMessages();
    const std::string Before = P.PresetBytes();
    M->ProcessImageClick(0, false, false);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "CUBE Import - Corrupt file: " + Root + "a/bad.cube");
    EXPECT_TRUE(P.PresetBytes() == Before);
  }
  ResetMessageState();
}

// Without a file manager on PATH "Explore..." says so once, with the reason.
TEST_F(LutManager, ExploreWithoutAFileManagerSaysWhyInOneMessage) {
  WriteTestCube(Root + "a/look.cube");
  auto M = Open(Root + "a/");
  ASSERT_TRUE(RenderAll(*M));
  fs::create_directories(File("empty_bin"));
  bool Started = true;
  {
    kromel::testing::TScopedEnv Path("PATH", File("empty_bin"));
    Started = M->Explore(0);
  }
  EXPECT_FALSE(Started);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Can't show the folder of " + Root + "a/look.cube in the file manager: xdg-open: " +
                               std::strerror(ENOENT));
}

TEST_F(LutManager, HintLinesAndUseCount) {
  TLutDescription D;
  D.Info = "LUT Name: n\n";
  D.AutoTags = "Low-Saturation";
  D.UserTags = "mine";
  D.Comment = "c";
  D.Author = "me";
  EXPECT_EQ(LutHintText(D), "LUT Name: n\nAuto Tags: Low-Saturation\nUser Tags: mine\nComment: c\nAuthor: me");
  D.UseCount = 7;
  EXPECT_EQ(LutHintText(D), "LUT Name: n\nAuto Tags: Low-Saturation\nUser Tags: mine\nComment: c\nAuthor: me\nUse count: 7");
}

TEST_F(LutManager, FiltersReadTheTagsWithTheReadersDefaults) {
  TLutFilters F;
  F.Enabled = true;
  F.InputLogItems = {"Any", "Off", "LogC", "S-Log3"};
  const std::string Hint =
      "LUT Input curve: LogC\nAuto Tags: High-Saturation Warm Much-Purple No-Red\nUser Tags: \n";
  const auto With = [&](TLutFilterList L, int32_t Row) {
    TLutFilters G = F;
    G.Selected[L][size_t(Row)] = true;
    return G;
  };
  const struct {
    TLutFilterList List;
    int32_t Row;
    bool Passes;
  } Cases[] = {
      {flSaturation, 3, true},   {flSaturation, 2, false}, {flCast, 1, true},         {flCast, 3, false},
      // No contrast word: the reader's default (Normal), not "index 2" of every group.
      {flContrast, 2, true},     {flContrast, 0, false},
      // No skin word: Preserve; no hue word: None.
      {flSkinTone, 0, true},     {flSkinTone, 2, false},   {flHueChanges, 0, true},   {flHueChanges, 2, false},
      // Colour item k * 6 + c: Much-Purple is 23, No-Red 0, green absent reads Usual (12 + 2).
      {flColors, 23, true},      {flColors, 5, false},     {flColors, 0, true},       {flColors, 6, false},
      {flColors, 14, true},      {flColors, 2, false}};
  for (const auto& C : Cases) EXPECT_EQ(With(C.List, C.Row).Passes(Hint), C.Passes) << C.List << " " << C.Row;
  // The input curve: equal to the chosen item, or for "Off" none of the items.
  F.InputLog = 2;
  EXPECT_TRUE(F.Passes(Hint));
  F.InputLog = 3;
  EXPECT_FALSE(F.Passes(Hint));
  F.InputLog = 1;
  EXPECT_FALSE(F.Passes(Hint));
  EXPECT_TRUE(F.Passes("LUT Input curve: Cineon\nAuto Tags: Warm"));
  // Nothing rendered yet, or the switch off: it passes.
  F.InputLog = 3;
  EXPECT_TRUE(F.Passes(""));
  F.Enabled = false;
  EXPECT_TRUE(F.Passes(Hint));
  // Several rows of one list: either passes.
  TLutFilters G = With(flSaturation, 0);
  G.Selected[flSaturation][3] = true;
  EXPECT_TRUE(G.Passes(Hint));
  G.Reset();
  EXPECT_TRUE(G.Passes(Hint));
}

TEST_F(LutManager, SearchMatchesCaptionsAndNeverHidesFolders) {
  fs::create_directories(Root + "warm/in/");
  for (const char* F : {"cold.cube", "Warm Sun.cube", "plain.3dl"}) WriteTestCube(Root + "warm/in/" + F);
  fs::create_directories(Root + "warm/in/dir");
  auto M = Open(Root + "warm/in/");
  ASSERT_EQ(M->LutItems.size(), 4u);
  const auto Shown = [&] {
    std::vector<std::string> Names;
    for (size_t I = 0; I < M->Thumbs.size(); ++I)
      if (M->Thumbs[I].Visible) Names.push_back(LutItemCaption(M->LutItems[I]));
    return Names;
  };
  // "warm" is in the folder's path: only the caption counts.
  M->SearchText = "warm";
  M->ArrangeImages(false);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"dir", "Warm Sun.cube"}));
  EXPECT_EQ(M->VisibleCount, 2);
  for (const char* Placeholder : {"Search...", ""}) {
    M->SearchText = Placeholder;
    M->ArrangeImages(false);
    EXPECT_EQ(Shown().size(), 4u) << Placeholder;
  }
  // Filters: unrendered thumbnails pass; rendered ones are judged by their tags.
  M->Filters.Enabled = true;
  M->Filters.Selected[flSaturation][0] = true;  // Grayscale
  M->ArrangeImages(false);
  EXPECT_EQ(Shown().size(), 4u);
  ASSERT_TRUE(RenderAll(*M));
  EXPECT_EQ(Shown(), std::vector<std::string>{"dir"});
}

TEST_F(LutManager, KeysWalkTheVisibleThumbnailsAndApplyEach) {
  for (int32_t I = 0; I < 6; ++I) WriteTestCube(Root + "a/l" + std::to_string(I) + ".cube", 5, 0.2f + 0.1f * I);
  auto M = Open(Root + "a/");
  M->SearchText = "l";
  M->ArrangeImages(false);
  M->Thumbs[0].Visible = false;  // as a filter would
  M->Thumbs[5].Visible = false;
  // With nothing selected Left, Up and Home pick the first thumbnail.
  for (int32_t Delta : {-1, -M->Grid.Columns, -int32_t(M->Thumbs.size())}) {
    M->SelectedIndex = -1;
    M->MoveSelection(Delta);
    EXPECT_EQ(M->SelectedIndex, 0) << Delta;
  }
  // Home and End: the first and the last visible.
  M->SelectedIndex = 2;
  M->MoveSelection(int32_t(M->Thumbs.size()));
  EXPECT_EQ(M->SelectedIndex, 4);
  M->MoveSelection(-int32_t(M->Thumbs.size()));
  EXPECT_EQ(M->SelectedIndex, 1);
  // Right skips nothing visible; each move applies the LUT, one step each.
  const int32_t Steps = P.CurrentUndoList().Count();
  M->MoveSelection(1);
  EXPECT_EQ(M->SelectedIndex, 2);
  EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), "Load External LUT from " + Root + "a/l2.cube");
  M->MoveSelection(1);
  EXPECT_EQ(M->SelectedIndex, 3);
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 2);
  // Zoom: 30 a step within 60..600, and the preference follows.
  M->MaxThumbWidth = M->MaxThumbHeight = 580;
  M->Zoom(true);
  EXPECT_EQ(M->MaxThumbWidth, 600);
  EXPECT_EQ(S.Preferences().LutManagerThumbnailSize, 600);
  M->Zoom(true);
  EXPECT_EQ(M->MaxThumbWidth, 600);
  M->MaxThumbWidth = M->MaxThumbHeight = 100;
  M->Zoom(false);
  EXPECT_EQ(M->MaxThumbWidth, 70);
  M->Zoom(false);
  EXPECT_EQ(M->MaxThumbWidth, 60);
  EXPECT_EQ(M->ThumbWidth, 60);
  EXPECT_EQ(S.Preferences().LutManagerThumbnailSize, 60);
}

class LutManagerClicks : public LutManager, public ::testing::WithParamInterface<bool> {
 protected:
  TController& Knob(const char* Name) { return *S.Controls.Find(Name); }
  int32_t Temperature() { return Knob("TransformWhiteBalanceKnob").GetControllerValue(); }
  bool ExtOn() { return S.Preset().ExternalLUT->ExtLUTSwitch->Value != 0; }
  std::string ExtName() { return S.Preset().ExternalLUT->ExternalLUT->Name; }
};

TEST_P(LutManagerClicks, ClicksApplyAsOneStepAndABrokenFileChangesNothing) {
  const bool LoadPresets = GetParam();
  S.Preferences().LoadLUTPresets = LoadPresets;
  // A LUT carrying a warm grade, a plain one, a broken one and a folder.
  fs::create_directories(Root + "a/sub");
  Knob("TransformWhiteBalanceKnob").SetControllerValue(-300);
  P.AddUndoStep("warm");
  ASSERT_TRUE(S.SaveLut(Root + "a/graded.cube"));
  WriteTestCube(Root + "a/plain.cube");
  WriteTextFile(Root + "a/broken.cube", "LUT_3D_SIZE 5\n0 0\n");
  Knob("TransformWhiteBalanceKnob").SetControllerValue(150);
  P.AddUndoStep("cool");
  auto M = Open(Root + "a/");
  const auto Index = [&](const char* Name) {
    return int32_t(std::find(M->LutItems.begin(), M->LutItems.end(), Root + "a/" + Name) - M->LutItems.begin());
  };
  int32_t Steps = P.CurrentUndoList().Count();

  // A plain click: the embedded preset when preferred, else the default grade and the LUT.
  EXPECT_EQ(M->ProcessImageClick(Index("graded.cube"), false, false), LoadPresets);
  EXPECT_EQ(P.CurrentUndoList().Count(), ++Steps);
  if (LoadPresets) {
    EXPECT_EQ(Temperature(), -300);
    EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), "Load preset " + Root + "a/graded.cube");
  } else {
    EXPECT_EQ(Temperature(), 0);
    EXPECT_TRUE(ExtOn());
    EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), "Load External LUT from " + Root + "a/graded.cube");
  }
  // The same again (a double click's second half): no second step.
  M->DoubleClick(Index("graded.cube"), false, false);
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps);

  // Shift: the external LUT, on the default grade.
  Knob("TransformWhiteBalanceKnob").SetControllerValue(150);
  P.AddUndoStep("cool");
  ++Steps;
  EXPECT_FALSE(M->ProcessImageClick(Index("graded.cube"), true, false));
  EXPECT_EQ(P.CurrentUndoList().Count(), ++Steps);
  EXPECT_EQ(Temperature(), 0);
  EXPECT_TRUE(ExtOn());
  EXPECT_EQ(ExtName(), Root + "a/graded.cube");

  // Alt: the grade stays, the LUT joins it.
  Knob("TransformWhiteBalanceKnob").SetControllerValue(150);
  P.AddUndoStep("cool");
  ++Steps;
  EXPECT_FALSE(M->ProcessImageClick(Index("plain.cube"), false, true));
  EXPECT_EQ(P.CurrentUndoList().Count(), ++Steps);
  EXPECT_EQ(Temperature(), 150);
  EXPECT_EQ(ExtName(), Root + "a/plain.cube");
  EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), "Load External LUT from " + Root + "a/plain.cube");
  // One undo puts the grade before the click back.
  ASSERT_TRUE(P.UndoStep());
  EXPECT_EQ(Temperature(), 150);
  EXPECT_EQ(ExtName(), Root + "a/graded.cube");
  ASSERT_TRUE(P.RedoStep());

  // A broken file: one message, the grade and the history as they were.
  const std::string Before = P.PresetBytes();
  ClearMessages();
  EXPECT_FALSE(M->ProcessImageClick(Index("broken.cube"), false, false));
  EXPECT_EQ(P.PresetBytes(), Before);
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps);
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(M->LastApplied, TLutApplied::Nothing);

  // A folder opens.
  ASSERT_EQ(M->LutItems[0], Root + "a/sub/");
  M->ProcessImageClick(0, false, false);
  EXPECT_EQ(M->RequestedFolder, Root + "a/sub/");
}

INSTANTIATE_TEST_SUITE_P(LoadLUTPresets, LutManagerClicks, ::testing::Bool());

TEST_F(LutManager, WorkersRenderEveryThumbnailAndBadFilesShowTheDocumentIcon) {
  WriteTestCube(Root + "a/good.cube");
  WriteTextFile(Root + "a/photo.png", "not a picture");
  WriteTextFile(Root + "a/broken.cube", "LUT_3D_SIZE 5\n");
  auto M = Open(Root + "a/", 3);
  TImage64 Photo = PhotoLike(900, 600);
  M->SetImage(&Photo);
  ASSERT_TRUE(RenderAll(*M));
  ASSERT_EQ(M->Thumbs.size(), 3u);
  int32_t Rendered = 0;
  for (size_t I = 0; I < 3; ++I) {
    const TLutThumb& T = M->Thumbs[I];
    EXPECT_EQ(T.Tag, int32_t(I));
    const bool Good = LutItemCaption(M->LutItems[I]) == "good.cube";
    EXPECT_EQ(T.Rendered, Good) << M->LutItems[I];
    EXPECT_EQ(T.Icon, Good ? TThumbIcon::None : TThumbIcon::Document) << M->LutItems[I];
    if (Good) {
      ++Rendered;
      EXPECT_NE(T.Hint.find("Auto Tags: "), std::string::npos);
      ASSERT_NE(T.Picture, nullptr);
      EXPECT_EQ(T.Picture->Width, 300);
      EXPECT_EQ(T.Picture->Height, 200);
    } else {
      // The reason is the hint; no box.
      EXPECT_NE(T.Hint.find(M->LutItems[I]), std::string::npos) << T.Hint;
    }
  }
  EXPECT_EQ(Rendered, 1);
  EXPECT_TRUE(Messages().empty());
  // A new image: every rendered thumbnail is pending again and older work is abandoned.
  const uint64_t Gen = M->Generation();
  M->SetImage(nullptr);
  EXPECT_GT(M->Generation(), Gen);
  for (const TLutThumb& T : M->Thumbs) EXPECT_LT(T.Tag, 0);
  TThumbResult Stale;
  Stale.Generation = Gen;
  Stale.Index = 0;
  Stale.FileName = M->LutItems[0];
  Stale.Rendered = true;
  M->ThumbnailDone(Stale);
  EXPECT_LT(M->Thumbs[0].Tag, 0);
  ASSERT_TRUE(RenderAll(*M));
  for (size_t I = 0; I < 3; ++I) EXPECT_EQ(M->Thumbs[I].Tag, int32_t(I));
}

// The workers yield a processor to the window's thread: a loaded machine
// keeps the window answering while thumbnails render.
TEST_F(LutManager, WorkersRunBehindTheCallersThread) {
  // This process's threads at a nice value of Nice or more.
  const auto Behind = [](int Nice) {
    int32_t Count = 0;
    for (const auto& Task : fs::directory_iterator("/proc/self/task")) {
      errno = 0;
      const int Value = getpriority(PRIO_PROCESS, id_t(std::stol(Task.path().filename().string())));
      if (errno == 0 && Value >= Nice) ++Count;
    }
    return Count;
  };
  const int Own = getpriority(PRIO_PROCESS, 0);
  // Nice values stop at 19: a caller near it has workers at 19.
  const int Target = std::min(Own + 10, 19);
  if (Target <= Own) GTEST_SKIP() << "the tests run at the lowest priority already";
  const int32_t Before = Behind(Target);
  WriteTestCube(Root + "a/good.cube");
  auto M = Open(Root + "a/", 3);
  ASSERT_TRUE(RenderAll(*M));
  EXPECT_TRUE(M->Thumbs[0].Rendered);
  // A worker lowers itself before it takes a job, so the one that rendered
  // the thumbnail runs behind now; the others may not have started yet,
  // and nothing but the three workers moved.
  const int32_t Lowered = Behind(Target) - Before;
  EXPECT_GE(Lowered, 1);
  EXPECT_LE(Lowered, 3);
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), Own);
}

TEST_F(LutManager, VisibleRowsAreRequestedFirst) {
  for (int32_t I = 0; I < 30; ++I) {
    char Name[16];
    std::snprintf(Name, sizeof Name, "l%02d.cube", I);
    WriteTestCube(Root + "a/" + Name, 3);
  }
  auto M = Open(Root + "a/", 1);
  // 3 columns of 300 + 25: rows of 325; scrolled to row 5.
  M->ScrollPosition = 5 * M->Grid.RowStep;
  M->RenderPending();
  // Two a worker in flight, from the row above the visible top.
  const int32_t First = 4 * M->Grid.Columns;
  for (int32_t I = 0; I < 30; ++I) EXPECT_EQ(M->Thumbs[size_t(I)].Tag >= 0, I >= First && I < First + 2) << I;
  ASSERT_TRUE(RenderAll(*M));
}

TEST_F(LutManager, ARenderedThumbnailMatchesFfmpegTetrahedral) {
  WriteTestCube(Root + "a/look.cube", 9, 0.7f, 0.15f);
  auto M = Open(Root + "a/", 2);
  TImage64 Photo = PhotoLike(900, 600);
  M->SetImage(&Photo);
  ASSERT_TRUE(RenderAll(*M));
  const TImage32& Preview = *M->PreviewImage;
  const TImage32& Ours = *M->Thumbs[0].Picture;
  if (!kromel::testing::ProgramAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  // The same reduced picture, as 8-bit RGB, through ffmpeg.
  const std::string In = File("preview.rgb"), Out = File("ffmpeg.rgb");
  {
    std::ofstream F(In, std::ios::binary);
    for (int64_t I = 0; I < int64_t(Preview.Width) * Preview.Height; ++I) {
      const TBGRAPixel32& Px = Preview.Pixels[I].BGRA;
      const char RGB[3] = {char(Px.R), char(Px.G), char(Px.B)};
      F.write(RGB, 3);
    }
  }
  const std::string Size = std::to_string(Preview.Width) + "x" + std::to_string(Preview.Height);
  ASSERT_EQ(kromel::testing::RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s",
                                         Size, "-i", In, "-vf", "lut3d=file=" + Root + "a/look.cube:interp=tetrahedral",
                                         "-pix_fmt", "rgb24", "-f", "rawvideo", Out},
                                        File("ffmpeg.txt")),
            0)
      << kromel::testing::ReadText(File("ffmpeg.txt"));
  std::ifstream F(Out, std::ios::binary);
  const std::vector<char> Theirs((std::istreambuf_iterator<char>(F)), std::istreambuf_iterator<char>());
  ASSERT_EQ(Theirs.size(), size_t(Ours.Width) * Ours.Height * 3);
  int64_t Sum = 0, Count = 0, Moved = 0;
  for (int64_t I = 0; I < int64_t(Ours.Width) * Ours.Height; ++I) {
    if (Preview.Pixels[I].BGRA.A != 255) continue;
    const TBGRAPixel32& O = Ours.Pixels[I].BGRA;
    const TBGRAPixel32& Src = Preview.Pixels[I].BGRA;
    const int32_t Mine[3] = {O.R, O.G, O.B}, Was[3] = {Src.R, Src.G, Src.B};
    for (int32_t K = 0; K < 3; ++K) {
      const int32_t T = uint8_t(Theirs[size_t(I * 3 + K)]);
      Sum += std::abs(Mine[K] - T);
      Moved += std::abs(Mine[K] - Was[K]) > 8;
      ++Count;
    }
  }
  ASSERT_GT(Count, 100000);
  EXPECT_LE(double(Sum) / double(Count), 1.0);
  EXPECT_GT(Moved, Count / 4) << "the LUT does not change the picture";
  std::printf("thumbnail against ffmpeg lut3d: mean difference %.3f code values over %ld values\n",
              double(Sum) / double(Count), long(Count));
}

// A library whose listings and pictures wait until the test hands them over.
class TWaitingLibrary : public TLutLibrary {
 public:
  std::vector<std::string> Browsed;
  std::vector<std::function<void(const TLutListing&)>> Listings;
  std::vector<int32_t> Asked;
  std::vector<std::function<void(const std::string&)>> Pictures;
  std::vector<std::string> Opened;
  bool HasPassword() const override { return true; }
  bool LoggedIn() const override { return true; }
  void Logout() override {}
  bool Login() override { return true; }
  bool Browse(const std::string& Folder, std::function<void(const TLutListing&)> Done) override {
    Browsed.push_back(Folder);
    Listings.push_back(std::move(Done));
    return true;
  }
  bool RequestPreview(const TOnlineLutRecord& R, std::function<void(const std::string&)> Done) override {
    Asked.push_back(R.Id);
    Pictures.push_back(std::move(Done));
    return true;
  }
  int32_t RequestsAlive() const override { return 0; }
  bool Download(int32_t, bool, std::string&, std::string&) override { return false; }
  bool Delete(int32_t) override { return false; }
  bool OpenWebPage(const std::string& Url) override {
    Opened.push_back(Url);
    return true;
  }
};

TOnlineLutRecord Record(int32_t Id, const std::string& Name, const std::string& Folder = "",
                        const std::string& Url = "") {
  TOnlineLutRecord R;
  R.Id = Id;
  R.LutName = Name;
  R.Folder = Folder;
  R.Url = Url;
  return R;
}

TEST_F(LutManager, OnlineFoldersTakeOnlyTheListingTheyAskedFor) {
  TWaitingLibrary Lib;
  auto M = std::make_unique<TLutManager>(P, 2);
  M->BoxWidth = 1000;
  M->BoxHeight = 700;
  M->SetImage(nullptr);
  M->Library = &Lib;
  M->OpenOnline();
  EXPECT_TRUE(M->OnlineMode);
  EXPECT_FALSE(M->ScanLuts());  // the grid fills when the listing comes
  ASSERT_EQ(Lib.Browsed, std::vector<std::string>({""}));
  // A listing that could not be read: its error item asks again.
  Lib.Listings[0]({false, {Record(-404, "Error connecting to database")}});
  ASSERT_EQ(M->LutItems, std::vector<std::string>({"Error connecting to database"}));
  EXPECT_FALSE(M->ProcessImageClick(0, false, false));
  EXPECT_TRUE(M->RescanPending);
  EXPECT_FALSE(M->ScanLuts());
  ASSERT_EQ(Lib.Browsed.size(), 2u);
  // The first answer comes late: the grid waits for the second.
  Lib.Listings[0]({false, {Record(1, "Stale")}});
  EXPECT_TRUE(M->LutItems.empty());
  Lib.Listings[1]({false,
                   {Record(-3, "Alpha/", "Alpha"), Record(21, "Look A"), Record(22, "Look B"),
                    Record(23, "Site", "", "https://example.org/")}});
  ASSERT_EQ(M->LutItems, std::vector<std::string>({"Alpha/", "Look A", "Look B", "Site"}));
  // The pictures: the folder's icon and each look, none for the link.
  M->Tick();
  EXPECT_EQ(Lib.Asked, std::vector<int32_t>({-3, 21, 22}));
  EXPECT_EQ(M->Thumbs[0].Icon, TThumbIcon::Folder);
  EXPECT_EQ(M->Thumbs[3].Icon, TThumbIcon::Document);
  // An answer of 1000 bytes is an error text and leaves the thumbnail as it was.
  Lib.Pictures[1](std::string(1000, 'x'));
  EXPECT_EQ(M->RenderingCount(), 0);
  EXPECT_FALSE(M->Thumbs[1].Rendered);
  // The link opens in the browser and selects nothing; the folder opens.
  M->ProcessImageClick(3, false, false);
  EXPECT_EQ(Lib.Opened, std::vector<std::string>({"https://example.org/"}));
  EXPECT_EQ(M->SelectedIndex, -1);
  M->ProcessImageClick(0, false, false);
  EXPECT_EQ(M->RequestedFolder, "online:Alpha");
  EXPECT_FALSE(M->ScanLuts());
  EXPECT_EQ(Lib.Browsed.back(), "Alpha");
  M->FolderUp();
  EXPECT_EQ(M->RequestedFolder, "online:");
  // Back up, the folder left is selected.
  EXPECT_FALSE(M->ScanLuts());
  Lib.Listings.back()({false, {Record(21, "Look A"), Record(-3, "Alpha/", "Alpha")}});
  EXPECT_EQ(M->SelectedIndex, 1);
  // Left for a local folder: a listing still on its way is dropped.
  M->SetFolder("online:Beta");
  EXPECT_FALSE(M->ScanLuts());
  M->SetFolder(Root);
  EXPECT_FALSE(M->OnlineMode);
  EXPECT_TRUE(M->ScanLuts());
  const std::vector<std::string> Local = M->LutItems;
  Lib.Listings.back()({false, {Record(5, "Late")}});
  EXPECT_EQ(M->LutItems, Local);
  EXPECT_TRUE(M->OnlineItems.empty());
}

// A library whose download brings Lut (nothing when empty) and runs
// DuringDownload meanwhile, as the window serves its events while the
// request runs.
class TDownloadingLibrary : public TWaitingLibrary {
 public:
  std::string Lut;
  std::function<void()> DuringDownload;
  std::vector<int32_t> Downloads;
  bool Download(int32_t Id, bool, std::string& L, std::string&) override {
    Downloads.push_back(Id);
    if (std::function<void()> F = std::exchange(DuringDownload, nullptr)) F();
    if (Lut.empty()) return false;
    L = Lut;
    return true;
  }
};

class TClosingView : public TLutManagerView {
 public:
  int32_t Closes = 0;
  void Close() override { ++Closes; }
};

TEST_F(LutManager, ADoubleClickDuringTheFirstClicksDownloadAppliesAndCloses) {
  WriteTestCube(Root + "k.cube");
  T3DLUTWithStatistics Cube;
  std::string Failure;
  ASSERT_TRUE(LoadLutForThumbnail(Cube, Root + "k.cube", {}, Failure)) << Failure;
  TMemoryStream Krs;
  ASSERT_TRUE(WriteKrsStream(Krs, Cube, "k", false));
  // The first click is on item 1; the double click's item comes while the
  // download runs.
  const struct {
    const char* Name;
    int32_t Double;
    bool Arrives;
    std::vector<int32_t> Downloads;
    int32_t Closes;
    std::string Step;
  } Cases[] = {
      {"the same look", 1, true, {21}, 1, "Load preset from Look A"},
      {"another look", 2, true, {21, 22}, 1, "Load preset from Look B"},
      {"a download that brings nothing", 1, false, {21}, 0, ""},
  };
  for (const auto& C : Cases) {
    TDownloadingLibrary Lib;
    TClosingView View;
    auto M = std::make_unique<TLutManager>(P, 2);
    M->View = &View;
    M->BoxWidth = 1000;
    M->BoxHeight = 700;
    M->SetImage(nullptr);
    M->Library = &Lib;
    M->OpenOnline();
    EXPECT_FALSE(M->ScanLuts());
    ASSERT_EQ(Lib.Listings.size(), 1u);
    Lib.Listings[0]({false, {Record(-3, "Alpha/", "Alpha"), Record(21, "Look A"), Record(22, "Look B")}});
    if (C.Arrives) Lib.Lut = Krs.Bytes();
    const std::string Before = P.PresetBytes();
    Lib.DuringDownload = [&] { M->DoubleClick(C.Double, false, false); };
    M->ProcessImageClick(1, false, false);
    EXPECT_EQ(Lib.Downloads, C.Downloads) << C.Name;
    EXPECT_EQ(View.Closes, C.Closes) << C.Name;
    if (C.Step.empty()) {
      EXPECT_EQ(P.PresetBytes(), Before) << C.Name;
    } else {
      EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), C.Step) << C.Name;
      EXPECT_EQ(M->LastApplied, TLutApplied::External) << C.Name;
    }
    P.ResetToDefaultPreset(false);
  }
}

}  // namespace
}  // namespace kromel::session_test
