/*
 * Checks the window shell's helpers that need no window, each by a table or a few direct calls.
 * They cover turning shortcuts into commands, restoring a stored placement onto a screen, reading
 * an update reply, stepping between pages, building the caption, naming stored control values and
 * the About statistics text. Each test feeds plain values and compares what comes back.
 */
#include "session/window_shell.h"

#include <gtest/gtest.h>

namespace kromel {
namespace {

// The last two cases show that some shortcuts come back unchanged.
TEST(WindowShell, CommandShortcuts) {
  const struct {
    uint16_t In, Out;
  } Cases[] = {{0x405A, 0x105A}, {0x605A, 0x305A}, {0xC031, 0x9031}, {0x2074, 0x2074}, {0x0070, 0x0070}};
  for (const auto& C : Cases) EXPECT_EQ(ConvertShortcutToCmd(C.In), C.Out) << std::hex << C.In;
}

// Builds the window's own placement, passed to RestorePlacement as its second argument; when
// nothing is stored, its size is the one that gets centred.
TWindowPlacement Place(int32_t L, int32_t T, int32_t W, int32_t H) {
  TWindowPlacement P;
  P.Left = L;
  P.Top = T;
  P.Width = W;
  P.Height = H;
  return P;
}

TEST(WindowShell, PlacementIsClampedToTheScreen) {
  TStoredPlacement S;
  S.Left = 1900;
  S.Top = 0;
  S.Width = 3000;
  S.Height = 2000;
  // A stored 3000 x 2000 window on a 1920 x 1080 screen shrinks to the screen's width at left 0,
  // and to 1040 high at top 15.
  const TWindowPlacement P = RestorePlacement(S, Place(10, 10, 800, 600), 1920, 1080);
  EXPECT_EQ(P.Left, 0);  // as wide as the screen: its right edge stays on it
  EXPECT_EQ(P.Top, 15);
  EXPECT_EQ(P.Width, 1920);
  EXPECT_EQ(P.Height, 1040);
  // Never stored: centred, within the screen; unknown screen: 1920 x 800.
  const TWindowPlacement First = RestorePlacement({}, Place(0, 0, 800, 600), 1920, 1080);
  // Centred: (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240.
  EXPECT_EQ(First.Left, 560);
  EXPECT_EQ(First.Top, 240);
  const TWindowPlacement Unknown = RestorePlacement({}, Place(0, 0, 2500, 900), 0, 0);
  EXPECT_EQ(Unknown.Width, 1920);
  EXPECT_EQ(Unknown.Height, 760);
  // A stored window that would reach below the screen moves up into it.
  TStoredPlacement Low;
  Low.Left = 100, Low.Top = 500, Low.Width = 600, Low.Height = 700;
  const TWindowPlacement Up = RestorePlacement(Low, Place(0, 0, 800, 600), 1920, 1080);
  // 500 + 700 would pass 1080, so the top moves to 1080 - 700 = 380 and the height is kept.
  EXPECT_EQ(Up.Top, 380);
  EXPECT_EQ(Up.Height, 700);
  Low.Top = 60, Low.Height = 1200;
  EXPECT_EQ(RestorePlacement(Low, Place(0, 0, 800, 600), 1920, 1080).Top, 40);  // 1040 high
  // One that would reach past the right edge moves left into it.
  const struct {
    int32_t Left, Width, Expected;
  } Right[] = {{1700, 600, 1320}, {1900, 300, 1620}, {1000, 600, 1000}, {-50, 600, -50}};
  for (const auto& C : Right) {
    TStoredPlacement R;
    R.Left = C.Left, R.Top = 100, R.Width = C.Width, R.Height = 400;
    EXPECT_EQ(RestorePlacement(R, Place(0, 0, 800, 600), 1920, 1080).Left, C.Expected) << C.Left;
  }
}

// In this table 1.53 and 1.60 are shown, while 1.52 and 1.52001 are only stored. 0.5, error text,
// HTML, exponent notation and an empty reply are neither shown nor stored.
TEST(WindowShell, UpdateReplies) {
  const struct {
    const char* Text;
    bool Show, Store;
  } Cases[] = {{"1.52", false, true},
               {"1.52001", false, true},
               {"1.53", true, true},
               {"\xEF\xBB\xF8" "1.60\n", true, true},
               {"\xF8" "x" "\xF8" "1.60", false, false},
               {"0.5", false, false},
               {"No internet", false, false},
               {"500 Internal Server Error", false, false},
               {"<html><body>404 Not Found</body></html>", false, false},
               {"1e9", false, false},
               {"", false, false}};
  for (const auto& C : Cases) {
    const TUpdateReply R = ParseUpdateReply(C.Text);
    EXPECT_EQ(R.NewVersion, C.Show) << C.Text;
    EXPECT_EQ(R.StoreCheckTime, C.Store) << C.Text;
  }
}

// Steps forward or back with wrap-around, passing empty captions: in Gaps, forward from 0 lands on
// 3. When every other caption is empty the index stays, and an empty list returns the index given.
TEST(WindowShell, PagesWrapAndSkipEmptyCaptions) {
  const std::vector<std::string> Pages = {"Channels", "Volume", "A/B", "C/L", "Curves", "2DCurves", "Mask"};
  EXPECT_EQ(NextPageIndex(Pages, 6, true), 0);
  EXPECT_EQ(NextPageIndex(Pages, 0, false), 6);
  EXPECT_EQ(NextPageIndex(Pages, 2, true), 3);
  const std::vector<std::string> Gaps = {"A", "", "", "D"};
  EXPECT_EQ(NextPageIndex(Gaps, 0, true), 3);
  EXPECT_EQ(NextPageIndex(Gaps, 3, true), 0);
  EXPECT_EQ(NextPageIndex({"", "B", ""}, 1, true), 1);
  EXPECT_EQ(NextPageIndex({}, 4, true), 4);
}

TEST(WindowShell, CaptionPieces) {
  TCaptionState S;
  // With nothing set the caption is the bare program name; each set flag appends its own piece in
  // a fixed order.
  EXPECT_EQ(BuildCaption(S), "Kromel Pro");
  S.ImageFileName = "photo.jpg";
  S.ImageProfileDescription = "sRGB";
  S.ProfileDiscarded = true;
  S.PresetModified = true;
  S.WrongImageProfile = true;
  S.ClipWarnings = true;
  S.PluginConnected = true;
  S.Saving = true;
  EXPECT_EQ(BuildCaption(S),
            "Kromel Pro - photo.jpg (sRGB Discarded)* !WRONG IMAGE PROFILE! (Clip warnings) "
            "[Plug-in Connected] Saving...");
  S = {};
  // Here CMS DISABLED appears without the wrong-profile warning, and an open plug-in image adds
  // the document name and number.
  S.CMSDisabled = S.WrongImageProfile = true;
  S.PluginConnected = S.PluginImageOpen = true;
  S.PluginDocumentName = "Doc";
  S.PluginDocumentNumber = 7;
  EXPECT_EQ(BuildCaption(S), "Kromel Pro !CMS DISABLED! [Plug-in Connected: Doc/7]");
}

TEST(WindowShell, ControlValueNames) {
  const struct {
    const char *In, *Out;
  } Cases[] = {{"LUTSizeComboBox", "LUTSize"},
               {"PersonalAccountPasswordEdit", "PersonalAccountPassword"},
               {"FavoriteLUTFolderDirectorySelector", "FavoriteLUTFolder"},
               {"LutSaveDirectory", "LutSaveDirectory"},
               {"MyEDITorCheckboxThing", "MyorThing"}};
  // Trailing control-type words (ComboBox, Edit, DirectorySelector) are cut and a bare Directory
  // is kept; the last case shows EDIT and Checkbox removed mid-name as well.
  for (const auto& C : Cases) EXPECT_EQ(ControlValueName(C.In), C.Out);
}

}  // namespace
}  // namespace kromel

namespace kromel {
namespace {

// 3 Mb plus 5 bytes shows as 3 Mb and 4096 bytes as 4 kb. Averages are total / count: 10 / 4 =
// 2.50 ms and 7 / 2 = 3.50 ms. A last match time of 1500 shows as 1.5 s.
TEST(AboutStatistics, AveragesSinceTheLastShowingWithTwoDecimals) {
  TAboutStatistics S;
  S.MemoryBytes = 3 * 1048576 + 5;
  S.HistorySteps = 4;
  S.HistoryBytes = 4096;
  S.CalcTimeTotal = 10;
  S.CalcCount = 4;
  S.MatchTimeTotal = 7;
  S.MatchCount = 2;
  S.LastChartMatchTime = 1500;
  EXPECT_EQ(AboutStatisticsText(S),
            "Memory usage: 3 Mb, History size: 4 steps, 4 kb\n"
            "Average 3DLUT calc time: 2.50 ms\n"
            "Average Matching calc time: 3.50 ms\n"
            "Last Color Chart matching time: 1.5 s");
  // Nothing calculated since: 0.00, not a division by zero.
  S.CalcTimeTotal = S.CalcCount = 0;
  S.Tetrahedral = true;
  const std::string T = AboutStatisticsText(S);
  EXPECT_NE(T.find("Average 3DLUT calc time: 0.00 ms"), std::string::npos);
  // With Tetrahedral set, the text ends in sec instead.
  EXPECT_EQ(T.substr(T.size() - 4), " sec");
}

}  // namespace
}  // namespace kromel
