// The steps that turn a page or a switch on or off are named by the session
// alone (SwitchStepName), so the window and the command line record the
// same name: no code above the session writes such a name itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "foundation/files.h"

namespace kromel {
namespace {

// The first string literal of Text that names a switch step, or a piece of
// one ("Turn on", "Turn off ", "Turn "); empty when there is none.
std::string SwitchStepText(const std::string& Text) {
  static const std::regex Named(R"(^\s*turn(\s*|\s+(on|off)\b.*)$)", std::regex::icase);
  for (size_t I = 0; I < Text.size(); ++I) {
    const char C = Text[I];
    if (C == '/' && I + 1 < Text.size() && Text[I + 1] == '/') {
      while (I < Text.size() && Text[I] != '\n') ++I;
    } else if (C == '/' && I + 1 < Text.size() && Text[I + 1] == '*') {
      for (I += 2; I + 1 < Text.size() && !(Text[I] == '*' && Text[I + 1] == '/'); ++I) {
      }
      ++I;
    } else if (C == '\'') {
      for (++I; I < Text.size() && Text[I] != '\''; ++I)
        if (Text[I] == '\\') ++I;
    } else if (C == '"') {
      std::string Literal;
      for (++I; I < Text.size() && Text[I] != '"'; ++I) {
        if (Text[I] == '\\') ++I;
        if (I < Text.size()) Literal += Text[I];
      }
      if (std::regex_match(Literal, Named)) return Literal;
    }
  }
  return {};
}

TEST(SwitchStepGuard, TellsAStepNameWrittenAboveTheSession) {
  const struct {
    const char* Line;
    bool Banned;
  } Cases[] = {
      {"Apply(_(\"Turn on \") + Caption, 0, Fn);", true},
      {"const char* Off = N_(\"Turn off\");", true},
      {"Name = std::string(\"turn OFF the \") + What;", true},
      {"Name = \"Turn \" + std::string(On ? \"on \" : \"off \") + What;", true},
      {"Add(Window, N_(\"Turn current tab on/off\"), Keys);", false},
      {"SetTranslatedToolTip(Switch, \"Turn this tab on or off\");", false},
      {"Tip(N_(\"Highlights: Turn on/off grid effect\"));", false},
      {"Add(Own, \"TurnCW1\", N_(\"Turn CW\"));", false},
      {"// Apply(\"Turn on \" + What)", false},
      {"/* \"Turn off\" */ Run();", false},
      {"TurnSwitch(Presets, Name, On, _(\"Mask preview\"));", false},
  };
  for (const auto& Case : Cases) EXPECT_EQ(!SwitchStepText(Case.Line).empty(), Case.Banned) << Case.Line;
}

TEST(SwitchStepGuard, NoCodeAboveTheSessionNamesASwitchStep) {
  const std::filesystem::path Src(KROMEL_SOURCE_DIR);
  int32_t Read = 0;
  for (const char* Folder : {"app", "widgets", "windows"}) {
    if (!std::filesystem::exists(Src / Folder)) continue;
    for (const auto& E : std::filesystem::recursive_directory_iterator(Src / Folder)) {
      const std::string Ext = E.path().extension().string();
      if (Ext != ".cpp" && Ext != ".h") continue;
      std::string Text;
      ASSERT_TRUE(LoadFileToString(E.path().string(), Text));
      ++Read;
      EXPECT_EQ(SwitchStepText(Text), "") << E.path();
    }
  }
  EXPECT_GT(Read, 20);
}

}  // namespace
}  // namespace kromel
