// The Preferences window over the settings store.
#include "session/session_settings.h"
#include "windows/control_persistence.h"
#include "windows/preferences_form.h"
#include "window_test_support.h"

namespace kromel::windows_test {
namespace {

using PreferencesForm = WindowTest;

// What the dialog stores through the generic persistence is what the
// session reads back as its preferences.
TEST_F(PreferencesForm, ControlsPersistUnderTheSessionsNames) {
  TPreferences P;
  P.ConfirmExit = false;
  P.LUTSize = 7;
  P.DefaultGridSize = 3;
  P.JPEGQuality = 1;
  P.LutSaveDirectory = "/tmp/luts";
  P.LUTExtrapolationLimit = 8;
  P.ChartTetrahedralization = true;
  P.LibrawUniWB = true;
  TKromelPreferencesForm D(Root);
  D.FromPreferences(P);
  SaveControlsToRegistry(&D, "Kromel", Settings);
  TSessionSettings Read;
  LoadSessionSettings(Read, false, Settings);
  const TPreferences& R = Read.Preferences;
  EXPECT_FALSE(R.ConfirmExit);
  EXPECT_EQ(R.LUTSize, 7);
  EXPECT_EQ(R.DefaultGridSize, 3);
  EXPECT_EQ(R.JPEGQuality, 1);
  EXPECT_EQ(R.LutSaveDirectory, "/tmp/luts");
  EXPECT_EQ(R.LUTExtrapolationLimit, 8);
  EXPECT_TRUE(R.ChartTetrahedralization);
  EXPECT_TRUE(R.LibrawUniWB);
  // And back into a fresh dialog.
  TKromelPreferencesForm Back(Root);
  LoadControlsFromRegistry(&Back, "Kromel", Settings);
  TPreferences Q;
  Back.ToPreferences(Q);
  EXPECT_EQ(Q.LUTSize, 7);
  EXPECT_EQ(Q.LutSaveDirectory, "/tmp/luts");
  EXPECT_FALSE(Q.ConfirmExit);
}

}  // namespace
}  // namespace kromel::windows_test
