// The pages' views reach the window only through their view context: no
// view casts its top-level widget or a parent to a window class, looks for
// widgets through the top level, holds the top level aside or includes the
// main window's headers, and names none of the main window's classes
// (whatever their names: they are read from its headers).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "foundation/files.h"

namespace kromel {
namespace {

// Text without comments and string or character literals.
std::string ViewCodeOnly(const std::string& Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    const char C = Text[I];
    if (C == '/' && I + 1 < Text.size() && Text[I + 1] == '/') {
      while (I < Text.size() && Text[I] != '\n') ++I;
      Out += '\n';
    } else if (C == '/' && I + 1 < Text.size() && Text[I + 1] == '*') {
      for (I += 2; I + 1 < Text.size() && !(Text[I] == '*' && Text[I + 1] == '/'); ++I)
        if (Text[I] == '\n') Out += '\n';
      ++I;
    } else if (C == '"' || C == '\'') {
      for (++I; I < Text.size() && Text[I] != C; ++I)
        if (Text[I] == '\\') ++I;
      Out += ' ';
    } else {
      Out += C;
    }
  }
  return Out;
}

// What reaches the window past the context: the first such piece of Code,
// empty when there is none.
std::string ViewPastTheContext(const std::string& Text) {
  // The widget's own top level or parent, through this or not.
  const std::string Up =
      R"((\bthis\s*->\s*)?\b(window|topLevelWidget|nativeParentWidget|parentWidget|parent)\s*\(\s*\))";
  static const std::regex Banned[] = {
      // any cast of the top level or a parent (C++ casts, Qt's, C-style)
      std::regex(R"(\b\w*cast\s*<[^;]*>\s*\(\s*\*?\s*)" + Up),
      std::regex(R"(\(\s*[\w:]+\s*[*&]\s*\)\s*)" + Up),
      // any find through the top level
      std::regex(R"(\b(window|topLevelWidget)\s*\(\s*\)\s*->\s*\w*[Ff]ind)"),
      std::regex(R"(\b(topLevelWidgets|allWidgets|activeWindow|topLevelAt)\s*\()"),
      // the top level held aside, to be cast or searched later
      std::regex(R"((=|\{|return)\s*)" + Up + R"(\s*[;},])"),
  };
  const std::string Code = ViewCodeOnly(Text);
  for (const std::regex& R : Banned) {
    std::smatch M;
    if (std::regex_search(Code, M, R)) return M.str();
  }
  // The main window's own headers (the includes are read before the
  // literals are blanked).
  static const std::regex MainForm(R"(#\s*include\s*"app/main_form[\w]*\.h")");
  std::smatch M;
  if (std::regex_search(Text, M, MainForm)) return M.str();
  return {};
}

TEST(ViewContextGuard, TellsTheWaysPastTheContext) {
  const struct {
    const char* Line;
    bool Banned;
  } Cases[] = {
      {"if (auto* F = dynamic_cast<TKromelMainForm*>(window())) F->Wiring();", true},
      {"auto* F = dynamic_cast<TSomeOtherWindow*>( this->window() );", true},
      {"auto& F = static_cast<QMainWindow&>(*window() );", true},
      {"auto* F = qobject_cast<QMainWindow*>(parentWidget());", true},
      {"auto* F = reinterpret_cast<TAnyForm*>(parent());", true},
      {"auto* F = (TKromelMainForm*)window();", true},
      {"for (QWidget* W : window()->findChildren<QWidget*>()) {}", true},
      {"auto* S = topLevelWidget()->findChild<TStyleGui*>(\"StyleGui1\");", true},
      {"for (QWidget* W : QApplication::topLevelWidgets()) {}", true},
      {"QWidget* Top = window();", true},
      {"return window();", true},
      {"#include \"app/main_form_wiring.h\"", true},
      {"if (!isVisibleTo(window())) return;", false},
      {"TProgressDialog Progress(FContext.DialogParent());", false},
      {"auto* CL = dynamic_cast<TCLGridView*>(FContext.PageView(TCLGridPage::Id));", false},
      {"// dynamic_cast<TKromelMainForm*>(window()) is gone", false},
      {"const char* T = \"window()->findChildren\";", false},
  };
  for (const auto& Case : Cases) EXPECT_EQ(!ViewPastTheContext(Case.Line).empty(), Case.Banned) << Case.Line;
}

// The classes the main window's own headers (and Qt's main window) define:
// the window, its parts, its side of the view context, its window opener.
std::vector<std::string> MainWindowClasses() {
  std::vector<std::string> Names = {"QMainWindow"};
  const std::filesystem::path App = std::filesystem::path(KROMEL_SOURCE_DIR) / "app";
  static const std::regex Class(R"(\b(class|struct)\s+(\w+)\s*(final\s*)?[:{])");
  for (const auto& E : std::filesystem::directory_iterator(App)) {
    const std::string Name = E.path().filename().string();
    if (E.path().extension() != ".h" || Name == "view_context.h") continue;
    std::string Text;
    if (!LoadFileToString(E.path().string(), Text)) continue;
    const std::string Code = ViewCodeOnly(Text);
    for (auto It = std::sregex_iterator(Code.begin(), Code.end(), Class); It != std::sregex_iterator(); ++It)
      Names.push_back((*It)[2].str());
  }
  return Names;
}

// The first class of Names that Text's code names, empty for none.
std::string NamedClass(const std::string& Text, const std::vector<std::string>& Names) {
  const std::string Code = ViewCodeOnly(Text);
  for (const std::string& Name : Names)
    if (std::regex_search(Code, std::regex("\\b" + Name + "\\b"))) return Name;
  return {};
}

TEST(ViewContextGuard, TheMainWindowsClassesAreReadFromItsHeaders) {
  const std::vector<std::string> Names = MainWindowClasses();
  for (const char* Known : {"TKromelMainForm", "TMainFormWiring", "TMainFormCommands", "TMainFormShell",
                            "TMainFormDisplay", "TMainViewContext", "TWindowOpener", "QMainWindow"})
    EXPECT_NE(std::find(Names.begin(), Names.end(), Known), Names.end()) << Known;
  // The context every view is given is not one of them.
  EXPECT_EQ(std::find(Names.begin(), Names.end(), "TViewContext"), Names.end());
  EXPECT_EQ(NamedClass("auto& W = static_cast<TMainFormWiring&>(X);", Names), "TMainFormWiring");
  EXPECT_EQ(NamedClass("// TKromelMainForm once did this", Names), "");
  EXPECT_EQ(NamedClass("TViewContext& FContext;", Names), "");
}

TEST(ViewContextGuard, NoViewReachesPastItsContext) {
  const std::vector<std::string> MainClasses = MainWindowClasses();
  const std::filesystem::path Views = std::filesystem::path(KROMEL_SOURCE_DIR) / "app" / "pages";
  int32_t Read = 0;
  for (const auto& E : std::filesystem::recursive_directory_iterator(Views)) {
    const std::string Ext = E.path().extension().string();
    if (Ext != ".cpp" && Ext != ".h") continue;
    std::string Text;
    ASSERT_TRUE(LoadFileToString(E.path().string(), Text));
    ++Read;
    EXPECT_EQ(ViewPastTheContext(Text), "") << E.path();
    EXPECT_EQ(NamedClass(Text, MainClasses), "") << E.path();
  }
  EXPECT_GT(Read, 10);
}

}  // namespace
}  // namespace kromel
