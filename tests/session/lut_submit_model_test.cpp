// The upload dialog's model: the short name follows the LUT name's first
// 16 characters until edited, the category box and "Commercial" only from
// account level 1, OK only with the terms box ticked.
#include "session/lut_submit_model.h"

#include <gtest/gtest.h>

namespace kromel {
namespace {

// Index 4, "Custom", is left out of the input curves, and "Gamma" is put in front of the rest.
const std::vector<std::string> LogNames = {"Off", "LogC", "S-Log3", "V-Log", "Custom"};

TEST(LutSubmitModel, ShortNameFollowsUntilEditedAndAgainWhenEmptied) {
  TLutSubmitModel M;
  M.Show(0, {}, 0, LogNames);
  EXPECT_EQ(M.ShortName, "LUT Name");
  const struct {
    const char* Action;  // "name" or "short"
    const char* Text;
    const char* Short;
    bool Edited;
  } Steps[] = {
      {"name", "Twenty chars name 20", "Twenty chars nam", false},  // 20 characters: the first 16
      {"name", "Ab", "Ab", false},
      {"name", "Ёлка зимняя ночь и снег", "Ёлка зимняя ночь", false},  // characters, not bytes
      {"short", "Mine", "Mine", true},
      {"name", "Another long name here", "Mine", true},  // the user's short name stays
      {"short", "", "", false},                         // emptied: follows again
      {"name", "Followed again name", "Followed again n", false},
      {"short", "A much too long short name", "A much too long ", true},
  };
  // Each step sets either the LUT name or the short name, then checks the short name and whether
  // it counts as edited. A short name longer than 16 characters is cut to 16 but stays edited. An
  // emptied short name goes back to following the LUT name.
  for (const auto& S : Steps) {
    if (std::string(S.Action) == "name")
      M.LutNameChanged(S.Text);
    else
      M.ShortNameChanged(S.Text);
    EXPECT_EQ(M.ShortName, S.Short) << S.Action << " " << S.Text;
    EXPECT_EQ(M.ShortNameEdited(), S.Edited) << S.Action << " " << S.Text;
  }
}

TEST(LutSubmitModel, LevelDecidesCategoryAndCommercialTermsDecideOk) {
  const struct {
    int32_t Level;
    int32_t Access;
    int32_t Category;
    bool Visible;
    int32_t SentAccess;
    const char* Folder;
  } Cases[] = {{0, 3, 1, false, 2, ""}, {0, 0, 1, false, 0, ""}, {1, 3, 2, true, 3, "Beta"},
               {2, 1, 0, true, 1, ""},  {1, 2, 9, true, 2, ""}};
  // At level 0 the category box and "Commercial" stay hidden, and an access of 3 is sent as 2.
  // From level 1 the chosen access is sent. With the box shown, category 2 gives "Beta", the
  // second folder, while 0 and the out-of-range 9 give no folder.
  for (const auto& C : Cases) {
    TLutSubmitModel M;
    M.AccessLevel = C.Access;
    M.Category = C.Category;
    M.Show(C.Level, {"Alpha", "Beta"}, 2, LogNames);
    EXPECT_EQ(M.CategoryVisible(), C.Visible) << C.Level;
    EXPECT_EQ(M.CommercialVisible(), C.Visible) << C.Level;
    // The two folder names give three entries when the box is shown, and none when it is hidden.
    EXPECT_EQ(M.Categories.size(), C.Visible ? 3u : 0u);
    EXPECT_EQ(M.SentAccessLevel(), C.SentAccess) << C.Level << " " << C.Access;
    EXPECT_EQ(M.Folder(), C.Folder) << C.Level << " " << C.Category;
    // At every level, OK waits only on the terms box.
    EXPECT_FALSE(M.OkEnabled());
    M.TermsAgreed = true;
    EXPECT_TRUE(M.OkEnabled());
  }
}

TEST(LutSubmitModel, InputCurvesAreGammaThenTheLogsWithoutCustom) {
  const struct {
    int32_t InputLog;
    const char* Chosen;
  } Cases[] = {{0, "Gamma"}, {2, "S-Log3"}, {3, "V-Log"}, {4, "V-Log"}, {40, "V-Log"}};
  // Input log 0 picks "Gamma", and 2 and 3 pick their own names. "Custom" (4) and the out-of-range
  // 40 both fall to "V-Log", the last entry.
  for (const auto& C : Cases) {
    TLutSubmitModel M;
    M.Show(0, {}, C.InputLog, LogNames);
    EXPECT_EQ(M.InputCurves, (std::vector<std::string>{"Gamma", "LogC", "S-Log3", "V-Log"}));
    EXPECT_EQ(M.InputCurveName(), C.Chosen) << C.InputLog;
  }
  // The count is in UTF-8 characters, so the 4-byte emoji is one of the four.
  EXPECT_EQ(FirstCharacters("aé€😀b", 4), "aé€😀");
  EXPECT_EQ(FirstCharacters("ab", 16), "ab");
}

}  // namespace
}  // namespace kromel
