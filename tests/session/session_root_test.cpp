// The composition root builds every part on the one settings record.
#include "session/session_root.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "session_test_support.h"

namespace kromel {
namespace {

using session_test::SessionTest;

TEST_F(SessionTest, RootBuildsEveryPartOnTheOnePreferencesRecord) {
  TSessionRoot Root;
  Root.SettingsFile = std::make_shared<TSettingsFile>(File("settings.xml"));
  Root.LoadSettings(true);
  Root.Settings.Preferences.LUTSize = 1;  // "9"
  Root.Settings.Recent.Images.Add(File("old.png"));
  Root.Build();
  ASSERT_TRUE(Root.Session && Root.Presets && Root.Files);
  TKromelSession& S = *Root.Session;
  // Held by reference: a change made after the build reaches the session.
  EXPECT_EQ(&S.Preferences(), &Root.Settings.Preferences);
  EXPECT_EQ(Root.Presets->Preferences, &Root.Settings.Preferences);
  EXPECT_EQ(S.LutSize(), 9);
  EXPECT_EQ(S.RecentImages.Names.GetCount(), 1);
  EXPECT_TRUE(Root.Files->Loaders.ExternalLut);
  EXPECT_EQ(Root.Presets->CurrentUndoList().Count(), 1);  // "Default preset"
  S.Show();
  for (const bool OpenCL : {false, true, false}) {
    Root.Settings.Preferences.OpenCLEnable = OpenCL;
    S.ProcessImageStart();
    ASSERT_TRUE(S.Renderer());
    EXPECT_EQ(S.Renderer()->UseOpenCL, OpenCL);
  }
  Root.Settings.Preferences.AlwaysSave64 = false;
  EXPECT_EQ(S.GetExportLutSize(), 9);
  // Closing takes the session's recent lists back into the settings.
  S.RecentImages.Add(File("new.png"));
  Root.Close();
  EXPECT_FALSE(S.LutCalculator);
  EXPECT_EQ(Root.Settings.Recent.Images.Names.GetCount(), 2);
  Root.Close();  // once only
}

TEST_F(SessionTest, ChangedPreferencesResizeTheLutAndNameWhatTheWindowRedoes) {
  TSessionRoot Root;
  Root.SettingsFile = std::make_shared<TSettingsFile>(File("settings.xml"));
  Root.LoadSettings(true);
  Root.Settings.Preferences.LUTSize = 1;  // "9"
  Root.Build();
  TPreferences& P = Root.Settings.Preferences;
  const TPreferences Before = P;
  TPreferencesChange C = Root.PreferencesChanged(Before);
  EXPECT_FALSE(C.Background || C.Language);
  P.LUTSize = 0;
  P.BackgroundColor = (Before.BackgroundColor + 1) % 7;
  C = Root.PreferencesChanged(Before);
  EXPECT_EQ(Root.Session->LutSize(), P.WorkingLutSize());
  EXPECT_NE(Root.Session->LutSize(), 9);
  EXPECT_TRUE(C.Background);
  EXPECT_FALSE(C.Language);
  Root.Close();
}

// Preferences OK stores the settings from a copy on a short job, so the
// window paints meanwhile; the recent lists written are the session's own.
TEST_F(SessionTest, SettingsSavedAsideGoOnAShortJobFromACopy) {
  TSessionRoot Root;
  Root.SettingsFile = std::make_shared<TSettingsFile>(File("settings.xml"));
  Root.LoadSettings(true);
  Root.Build();
  TKromelSession& S = *Root.Session;
  Root.Settings.Preferences.JPEGQuality = 1;
  S.RecentImages.Add(File("seen.png"));
  int32_t ShortJobs = 0;
  S.WaitForShortJob = [&](const std::function<bool()>& Done) {
    ++ShortJobs;
    // Meanwhile the window may change its own record: the copy is written.
    Root.Settings.Preferences.JPEGQuality = 2;
    while (!Done()) std::this_thread::yield();
  };
  Root.SaveSettingsAside();
  S.WaitForShortJob = nullptr;
  EXPECT_EQ(ShortJobs, 1);
  TSessionSettings Stored;
  LoadSessionSettings(Stored, false, std::make_shared<TSettingsFile>(File("settings.xml")));
  EXPECT_EQ(Stored.Preferences.JPEGQuality, 1);
  ASSERT_EQ(Stored.Recent.Images.Names.GetCount(), 1);
  EXPECT_EQ(Stored.Recent.Images.Names.Get(0), File("seen.png"));
  Root.Close();
}

}  // namespace
}  // namespace kromel
