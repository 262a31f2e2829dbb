/*
 * Checks how settings records pass through the XML-backed registry file: a full save and load,
 * first-run defaults, version migrations, stored selector items kept within their lists, dropping
 * a legacy password, and recovery from corrupt files, plus a few preference helpers. Each test
 * works on its own temporary settings file. Store writes raw values the way an earlier build
 * would, and LoadSessionSettings then reads them back. Tests that loop over cases delete the file
 * after each case, so the next Store starts from an empty file.
 */
#include "session/session_settings.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace kromel {
namespace {

using testing::ReadText;
using testing::TTestTempDir;
using testing::WriteText;

// TCaptureTest collects the messages and errors raised during a test, and Silent() checks that
// none were raised.
class SessionSettings : public testing::TCaptureTest {
protected:
  // Each test gets its own temporary directory, and FileName is the settings file inside it.
  TTestTempDir Dir{"kromel_settings"};
  std::string FileName = Dir.File("settings.xml");
  // Each call makes a new TSettingsFile object, so a save and a later load never share one in
  // memory.
  std::shared_ptr<TSettingsFile> Open() { return std::make_shared<TSettingsFile>(FileName); }
  // Writes raw values into the file as an older version would have.
  void Store(const std::function<void(TRegistry&)>& Fn) {
    // A fatal ASSERT in this void helper returns from Store only, not from the test that called
    // it.
    auto F = Open();
    TRegistry R(F);
    // The true argument lets OpenKey create SettingsKey when the file is still empty.
    ASSERT_TRUE(R.OpenKey(SettingsKey, true));
    Fn(R);
    // The key is closed before Save so that the callback's writes are part of what gets stored.
    R.CloseKey();
    ASSERT_TRUE(F->Save());
  }
};

TEST_F(SessionSettings, EveryValueRoundTripsAndVersionIs51) {
  TSessionSettings Out;
  TPreferences& P = Out.Preferences;
  // A value different from every default.
  P.SaveToDirectoryMethod = 0;
  P.ClipToWhite = true;
  P.JPEGQuality = 3;
  P.LutSaveDirectory = "/luts/out";
  P.PickerArea = 4;
  P.DefaultGridSize = 11;
  P.SaveBackupFiles = false;
  P.DefaultSaveFormat = 7;
  P.AlwaysSave64 = false;
  P.LUTSize = 8;
  P.CMSIntent = 2;
  P.ConfirmExit = false;
  P.BackgroundColor = 3;
  P.BorderColorPlanes = true;
  P.SquareAB = true;
  P.CurvesAutoBW = 1;
  P.DefaultColorModel = 4;
  P.DefaultPickerMode = 2;
  P.CurvesDegrade = 5;
  P.WarnAboutLogLoading = false;
  P.Language = 4;
  P.LoadLUTPresets = false;
  P.FavoriteLUTFolder = "/fav";
  P.AllowStatistics = true;
  P.PersonalAccountAuthor = "Ann Author";
  P.OnlineLibraryUrl = "https://library.example/";
  P.AddPlusSymbolToImageFilenames = false;
  P.FavoriteLUTFolder2 = "/fav2";
  P.MacPhotoshop = 9;
  P.CustomPhotoshopPath = "/ps";
  P.InputICCForCaptureOne = false;
  P.PersonalAccountPassword = "secret-pass-123";
  P.DCPApplyHueSat = false;
  P.OpenCLEnable = false;
  P.LibrawHighlights = 7;
  P.LibrawDenoise = 2;
  P.LibrawDemosaic = 10;
  P.LoadWhiteBalanceFromRaw = false;
  P.LoadColorMatrixFromRaw = false;
  P.LibrawUniWB = true;
  P.LibRawColor = 5;
  P.LibrawChromaticAberrations = true;
  P.LibrawReloadRaw = true;
  P.LibRawDebanding = true;
  P.LibRawLineNoiseReduction = true;
  P.LibRawAHDPasses = 4;
  P.LUTExtrapolationLimit = 9;
  P.ChartIgnoreLowSaturatedPatches = false;
  P.ChartTetrahedralization = true;
  P.ChartBlackWhiteInterpolation = false;
  P.SaveAlphaChannel = false;
  P.LutManagerThumbnailSize = 420;
  P.OpenEXRinSRGB = false;
  P.DontSavePresetsToLUTs = true;
  P.ModalPluginMode = false;
  TMainSettings& M = Out.Main;
  M.CustomICC = "/icc/monitor.icc";
  M.ICCMode = 2;
  M.DiscardImageProfile = true;
  M.DeltaEType = 3;
  M.PickerMode = 5;
  M.ICCBaseProfile = "/icc/base.icc";
  M.DCPBaseProfile = "/dcp/base.dcp";
  M.ProofingProfileFileName = "/icc/proof.icc";
  M.DCPLightroomCurvesFolder = "/lr";
  // Chained assignment sets every analyzer flag on the line to true in a single statement.
  M.AnalyzerHistogram = M.AnalyzerWaveform = M.AnalyzerAverages = M.AnalyzerVectorscope = true;
  M.AnalyzerLUTCurves = M.AnalyzerColorCircle = M.AnalyzerColorSort = true;
  M.AnalyzerLUTStatistics = M.AnalyzerWaveformX2 = M.AnalyzerGradient = true;
  M.SeparateImageWindow = M.WindowHistory = M.AnalyzerWindowVisible = true;
  M.SplitterLeft = 640;
  M.LastUpdateCheck = 45000.5;
  Out.Placements[2] = {true, true, 10, 20, 800, 600};
  // Add puts the newest entry first: after adding b and then a, a is entry 0 and is stored as
  // RecentFilePresets1, as checked below.
  Out.Recent.Presets.Add("/p/b.luc");
  Out.Recent.Presets.Add("/p/a.luc");
  Out.Recent.ProofingProfiles.Add("/icc/proof.icc");
  // The password is set above only to prove that it never reaches the file.
  SaveSessionSettings(Out, Open());

  const std::string Text = ReadText(FileName);
  // Neither the password's value nor its key name may appear anywhere in the written text.
  EXPECT_EQ(Text.find("secret-pass-123"), std::string::npos);
  EXPECT_EQ(Text.find("PersonalAccountPassword"), std::string::npos);
  {
    TRegistry R(Open());
    ASSERT_TRUE(R.OpenKey(SettingsKey, false));
    // The version is written on every save, whatever the record held.
    EXPECT_EQ(R.ReadInteger("SettingsVersion"), 51);
    EXPECT_EQ(R.ReadString("RecentFilePresets1"), "/p/a.luc");
    EXPECT_EQ(R.ReadString("RecentFilePresets2"), "/p/b.luc");
    EXPECT_EQ(R.ReadInteger("DefaultSaveFormat"), 7);
  }

  TSessionSettings In;
  // True loads the view state as well, as the NoView case below shows by passing false.
  LoadSessionSettings(In, true, Open());
  EXPECT_TRUE(Silent());
  TPreferences Expected = P;
  Expected.PersonalAccountPassword.clear();
  TPreferences& Q = In.Preferences;
  EXPECT_EQ(Q.SaveToDirectoryMethod, 0);
  EXPECT_TRUE(Q.ClipToWhite);
  EXPECT_EQ(Q.JPEGQuality, 3);
  EXPECT_EQ(Q.LutSaveDirectory, "/luts/out");
  EXPECT_EQ(Q.PickerArea, 4);
  EXPECT_EQ(Q.DefaultGridSize, 11);
  EXPECT_FALSE(Q.SaveBackupFiles);
  EXPECT_EQ(Q.DefaultSaveFormat, 7);
  EXPECT_FALSE(Q.AlwaysSave64);
  EXPECT_EQ(Q.LUTSize, 8);
  EXPECT_EQ(Q.CMSIntent, 2);
  EXPECT_FALSE(Q.ConfirmExit);
  EXPECT_EQ(Q.BackgroundColor, 3);
  EXPECT_TRUE(Q.BorderColorPlanes);
  EXPECT_TRUE(Q.SquareAB);
  EXPECT_EQ(Q.CurvesAutoBW, 1);
  EXPECT_EQ(Q.DefaultColorModel, 4);
  EXPECT_EQ(Q.DefaultPickerMode, 2);
  EXPECT_EQ(Q.CurvesDegrade, 5);
  EXPECT_FALSE(Q.WarnAboutLogLoading);
  EXPECT_EQ(Q.Language, 4);
  EXPECT_FALSE(Q.LoadLUTPresets);
  EXPECT_EQ(Q.FavoriteLUTFolder, "/fav");
  EXPECT_TRUE(Q.AllowStatistics);
  EXPECT_EQ(Q.PersonalAccountAuthor, "Ann Author");
  EXPECT_EQ(Q.OnlineLibraryUrl, "https://library.example/");
  EXPECT_FALSE(Q.AddPlusSymbolToImageFilenames);
  EXPECT_EQ(Q.FavoriteLUTFolder2, "/fav2");
  EXPECT_EQ(Q.MacPhotoshop, 9);
  EXPECT_EQ(Q.CustomPhotoshopPath, "/ps");
  EXPECT_FALSE(Q.InputICCForCaptureOne);
  // The password comes back empty because it was never stored.
  EXPECT_EQ(Q.PersonalAccountPassword, "");
  EXPECT_FALSE(Q.DCPApplyHueSat);
  EXPECT_FALSE(Q.OpenCLEnable);
  EXPECT_EQ(Q.LibrawHighlights, 7);
  EXPECT_EQ(Q.LibrawDenoise, 2);
  EXPECT_EQ(Q.LibrawDemosaic, 10);
  EXPECT_FALSE(Q.LoadWhiteBalanceFromRaw);
  EXPECT_FALSE(Q.LoadColorMatrixFromRaw);
  EXPECT_TRUE(Q.LibrawUniWB);
  EXPECT_EQ(Q.LibRawColor, 5);
  EXPECT_TRUE(Q.LibrawChromaticAberrations);
  EXPECT_TRUE(Q.LibrawReloadRaw);
  EXPECT_TRUE(Q.LibRawDebanding);
  EXPECT_TRUE(Q.LibRawLineNoiseReduction);
  EXPECT_EQ(Q.LibRawAHDPasses, 4);
  EXPECT_EQ(Q.LUTExtrapolationLimit, 9);
  EXPECT_FALSE(Q.ChartIgnoreLowSaturatedPatches);
  EXPECT_TRUE(Q.ChartTetrahedralization);
  EXPECT_FALSE(Q.ChartBlackWhiteInterpolation);
  EXPECT_FALSE(Q.SaveAlphaChannel);
  EXPECT_EQ(Q.LutManagerThumbnailSize, 420);
  EXPECT_FALSE(Q.OpenEXRinSRGB);
  EXPECT_TRUE(Q.DontSavePresetsToLUTs);
  EXPECT_FALSE(Q.ModalPluginMode);

  const TMainSettings& N = In.Main;
  EXPECT_EQ(N.CustomICC, "/icc/monitor.icc");
  EXPECT_EQ(N.ICCMode, 2);
  EXPECT_TRUE(N.DiscardImageProfile);
  EXPECT_EQ(N.DeltaEType, 3);
  EXPECT_EQ(N.PickerMode, 5);
  EXPECT_EQ(N.ICCBaseProfile, "/icc/base.icc");
  EXPECT_EQ(N.DCPBaseProfile, "/dcp/base.dcp");
  EXPECT_EQ(N.ProofingProfileFileName, "/icc/proof.icc");
  EXPECT_EQ(N.DCPLightroomCurvesFolder, "/lr");
  EXPECT_TRUE(N.AnalyzerHistogram && N.AnalyzerWaveform && N.AnalyzerAverages &&
              N.AnalyzerVectorscope && N.AnalyzerLUTCurves && N.AnalyzerColorCircle &&
              N.AnalyzerColorSort && N.AnalyzerLUTStatistics && N.AnalyzerWaveformX2 &&
              N.AnalyzerGradient && N.SeparateImageWindow && N.WindowHistory &&
              N.AnalyzerWindowVisible);
  EXPECT_EQ(N.SplitterLeft, 640);
  EXPECT_DOUBLE_EQ(N.LastUpdateCheck, 45000.5);
  EXPECT_TRUE(In.Placements[2].Maximized);
  EXPECT_EQ(In.Placements[2].Width, 800);
  ASSERT_EQ(In.Recent.Presets.Names.GetCount(), 2);
  EXPECT_EQ(In.Recent.Presets.Names.Get(0), "/p/a.luc");
  EXPECT_EQ(In.Recent.ProofingProfiles.Names.Get(0), "/icc/proof.icc");

  // Without the view state the view values keep their fields.
  TSessionSettings NoView;
  // With false, the Main view fields keep their defaults (no histogram, splitter 576), while
  // preferences such as LUTSize 8 are still read.
  LoadSessionSettings(NoView, false, Open());
  EXPECT_FALSE(NoView.Main.AnalyzerHistogram);
  EXPECT_EQ(NoView.Main.SplitterLeft, 576);
  EXPECT_EQ(NoView.Preferences.LUTSize, 8);
}

TEST_F(SessionSettings, FirstRunGivesTheStartingValues) {
  TSessionSettings S;
  // No file exists yet, so this load must give the starting values without raising any message.
  LoadSessionSettings(S, true, Open());
  // The tests read stored selector values as indexes into item lists, so they are checked through
  // the item text.
  EXPECT_EQ(LUTSizeItems[S.Preferences.LUTSize], "25");
  EXPECT_EQ(DefaultGridSizeItems[S.Preferences.DefaultGridSize], "8C");
  EXPECT_EQ(S.Preferences.LibRawColor, 3);
  EXPECT_EQ(S.Main.SplitterLeft, 576);
  EXPECT_TRUE(Silent());
}

TEST_F(SessionSettings, Migrations) {
  struct TCase {
    std::function<void(TRegistry&)> Version;
    int32_t LUTSize, LibRawColor, DefaultGridSize;
    int32_t ExpectLUTSize, ExpectLibRawColor, ExpectGrid;
  };
  // Int returns a callback that writes SettingsVersion as an integer, giving each case the version
  // its migration depends on.
  auto Int = [](int32_t V) { return [V](TRegistry& R) { R.WriteInteger("SettingsVersion", V); }; };
  const TCase Cases[] = {
      {Int(31), 2, 2, 11, 5, 2, 11},  // LUT size "16" becomes "25"
      {Int(31), 7, 2, 11, 7, 2, 11},  // "32" stays
      {Int(23), 8, 2, 11, 8, 3, 11},  // RAW colour ProPhoto becomes RAW - sRGB
      {Int(23), 8, 5, 11, 8, 5, 11},  // the last item stays the last
      {Int(23), 8, 0, 11, 8, 0, 11},
      {Int(19), 8, 1, 11, 8, 2, 2},  // default grid "8" whatever was stored
      {[](TRegistry& R) { R.WriteString("SettingsVersion", "fifty"); }, 1, 1, 11, 5, 2, 2},
      {Int(51), 1, 2, 11, 1, 2, 11},
  };
  // For each row the raw values are written under the given version, loaded, compared with the
  // expected values, and the file is removed.
  for (const TCase& C : Cases) {
    Store([&](TRegistry& R) {
      C.Version(R);
      R.WriteInteger("LUTSize", C.LUTSize);
      R.WriteInteger("LibRawColor", C.LibRawColor);
      R.WriteInteger("DefaultGridSize", C.DefaultGridSize);
    });
    TSessionSettings S;
    LoadSessionSettings(S, true, Open());
    EXPECT_EQ(S.Preferences.LUTSize, C.ExpectLUTSize);
    EXPECT_EQ(S.Preferences.LibRawColor, C.ExpectLibRawColor);
    EXPECT_EQ(S.Preferences.DefaultGridSize, C.ExpectGrid);
    std::filesystem::remove(FileName);
  }
}

// Mended: a stored LUT size item beyond the list gave a 3-point LUT ("Size 3
// is unusable"). Every selector's stored item is kept within its items.
TEST_F(SessionSettings, StoredSelectorsStayWithinTheirItems) {
  // A pointer to member lets one loop check a different preferences field in each row.
  const struct {
    const char* Name;
    int32_t TPreferences::*Member;
    int32_t Stored, Read;
  } Cases[] = {
      {"LUTSize", &TPreferences::LUTSize, 99, 11},
      {"LUTSize", &TPreferences::LUTSize, -4, 0},
      {"DefaultGridSize", &TPreferences::DefaultGridSize, 40, 13},
      {"JPEGQuality", &TPreferences::JPEGQuality, 7, 3},
      {"CMSIntent", &TPreferences::CMSIntent, -2, 0},
      {"BackgroundColor", &TPreferences::BackgroundColor, 9, 6},
      {"CurvesAutoBW", &TPreferences::CurvesAutoBW, 5, 1},
      {"DefaultColorModel", &TPreferences::DefaultColorModel, 16, 15},
      {"DefaultColorModel", &TPreferences::DefaultColorModel, -1, -1},  // none chosen
      {"DefaultColorModel", &TPreferences::DefaultColorModel, -9, -1},
      {"LibRawColor", &TPreferences::LibRawColor, 6, 5},
      {"LibrawHighlights", &TPreferences::LibrawHighlights, 10, 9},
      {"LibrawDemosaic", &TPreferences::LibrawDemosaic, 11, 10},
      {"LibrawDenoise", &TPreferences::LibrawDenoise, -3, 0},
      {"LUTSize", &TPreferences::LUTSize, 8, 8},  // within: as stored
      {"SaveToDirectoryMethod", &TPreferences::SaveToDirectoryMethod, 3, 2},
      {"DefaultSaveFormat", &TPreferences::DefaultSaveFormat, 8, 7},
      {"MacPhotoshop", &TPreferences::MacPhotoshop, 11, 10},
      {"DefaultPickerMode", &TPreferences::DefaultPickerMode, 15, 14},
      {"Language", &TPreferences::Language, 7, 6},
      {"LibRawAHDPasses", &TPreferences::LibRawAHDPasses, 0, 1},
      {"LUTExtrapolationLimit", &TPreferences::LUTExtrapolationLimit, 11, 10},
      {"LutManagerThumbnailSize", &TPreferences::LutManagerThumbnailSize, 20, 60},
  };
  for (const auto& C : Cases) {
    // The trace labels each failure with the field name and the stored value.
    SCOPED_TRACE(std::string(C.Name) + " " + std::to_string(C.Stored));
    Store([&](TRegistry& R) {
      // The current version is written so that no migration changes the value and only the range
      // limit is tested. For example, LUTSize 99 reads back as 11 and -4 as 0.
      R.WriteInteger("SettingsVersion", SettingsVersion);
      R.WriteInteger(C.Name, C.Stored);
    });
    TSessionSettings S;
    LoadSessionSettings(S, true, Open());
    // The rows show the limits applied. Most values are pulled back to the nearest end of their
    // list. DefaultColorModel also allows -1 for none, so -9 becomes -1. AHD passes have a lowest
    // value of 1, and the thumbnail size a lowest value of 60.
    EXPECT_EQ(S.Preferences.*C.Member, C.Read);
    std::filesystem::remove(FileName);
  }
  // Pulling a value into range raises no message.
  EXPECT_TRUE(Silent());
}

// The methods of a custom LibRaw are listed but decode as AHD.
TEST_F(SessionSettings, CustomLibRawDemosaicDecodesAsAHD) {
  // Items 0 to 4 decode as themselves, and every later item, 5 to 10, decodes as item 3.
  const int32_t Effective[] = {0, 1, 2, 3, 4, 3, 3, 3, 3, 3, 3};
  TPreferences P;
  for (int32_t I = 0; I < 11; ++I) {
    P.LibrawDemosaic = I;
    EXPECT_EQ(P.RawDemosaic(), Effective[I]) << I;
  }
}

TEST_F(SessionSettings, LegacyPasswordIsReadOnceAndRemoved) {
  Store([](TRegistry& R) {
    R.WriteInteger("SettingsVersion", 51);
    R.WriteString("PersonalAccountPassword", "old-secret");
  });
  TSessionSettings S;
  auto F = Open();
  // Loading reads the legacy password into the preferences and also removes it from the file
  // object F.
  LoadSessionSettings(S, true, F);
  EXPECT_EQ(S.Preferences.PersonalAccountPassword, "old-secret");
  ASSERT_TRUE(F->Save());
  // Saving F after the load shows that the removal is written to disk.
  EXPECT_EQ(ReadText(FileName).find("old-secret"), std::string::npos);
  // S still holds the password in memory, yet saving it writes no trace of it.
  SaveSessionSettings(S, Open());
  EXPECT_EQ(ReadText(FileName).find("old-secret"), std::string::npos);
}

TEST_F(SessionSettings, CorruptFileGivesDefaultsAndOneMessage) {
  // The three texts are an empty file, XML cut off inside a tag, and text that is not XML.
  const char* const Texts[] = {"", "<?xml version=\"1.0\"?><settings><key path=", "not xml at all"};
  for (const char* Text : Texts) {
    WriteText(FileName, Text);
    // Both captures are cleared so that each text is counted on its own.
    ClearErrors();
    Sink.Clear();
    TSessionSettings S;
    auto F = Open();
    LoadSessionSettings(S, true, F);
    // A corrupt file gives the same values as a first run: LUT size item 5 and grid item 8.
    EXPECT_EQ(S.Preferences.LUTSize, 5);
    EXPECT_EQ(S.Preferences.DefaultGridSize, 8);
    // Exactly one report per bad file, whether it arrives as a message or as an error.
    EXPECT_EQ(Messages().size() + Errors().size(), 1u) << Text;
    std::filesystem::remove(FileName);
    // Removing a path that does not exist only returns false, so this line is harmless when no
    // .bad copy was made.
    std::filesystem::remove(FileName + ".bad");
  }
}

// This test needs no settings file, so it uses plain TEST without the fixture.
TEST(SessionPreferences, GridDefaultsAndBackground) {
  TPreferences P;
  // Item 11 gives a size of 20 with Circular set.
  P.DefaultGridSize = 11;  // "20C"
  int32_t Size = 0;
  bool Circular = false;
  P.DefaultGrid(Size, Circular);
  EXPECT_EQ(Size, 20);
  EXPECT_TRUE(Circular);
  // An item outside the list falls back to a size of 6 that is not circular.
  P.DefaultGridSize = -1;
  P.DefaultGrid(Size, Circular);
  EXPECT_EQ(Size, 6);
  EXPECT_FALSE(Circular);
  // The expected ranges track 1170 times the factor. For example, 1.24 × 1170 = 1450.8 against
  // 1451, and 0.92 × 1170 = 1076.4 against 1076.
  EXPECT_EQ(CircularGridRange(1.24f), 1451);
  EXPECT_EQ(CircularGridRange(1.05f), 1228);
  EXPECT_EQ(CircularGridRange(0.92f), 1076);
  EXPECT_EQ(CircularGridRange(1.0f), 1170);
  // A fresh TPreferences has LUT size item 5, which gives a working size of 25 points.
  EXPECT_EQ(P.WorkingLutSize(), 25);

  uint32_t Color = 0;
  bool Black = false;
  // Background item 3 gives mid grey with Black set, and item 2 gives a darker grey without it.
  ASSERT_TRUE(PreviewBackground(3, Color, Black));
  EXPECT_EQ(Color, 0x808080u);
  EXPECT_TRUE(Black);
  ASSERT_TRUE(PreviewBackground(2, Color, Black));
  EXPECT_EQ(Color, 0x666666u);
  EXPECT_FALSE(Black);
  // Item 7 is outside the list, so the call fails.
  EXPECT_FALSE(PreviewBackground(7, Color, Black));

  // Setting the export size updates the stored size and the caption that shows it together.
  P.SetExportLutSize(17);
  EXPECT_EQ(P.ExportLutSize, 17);
  EXPECT_EQ(P.AlwaysSave64Caption, "Always save 3DLUT with size 17");
}

}  // namespace
}  // namespace kromel
