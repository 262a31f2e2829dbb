// The main window's keys: one table without two commands on a key, every
// key of it listed in the README under its menu and every key the README
// lists in a menu, Quit last in the File menu and Redo on Ctrl+Y.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "app/main_form.h"
#include "app/test_photo.h"
#include "support/qt_test_support.h"

namespace kromel {
namespace {

class MainFormKeys : public testing::TPhotoWindowTest {
 protected:
  MainFormKeys() : TPhotoWindowTest("kromel_form_keys") {}
};

// Key (portable text) -> the menu items it runs, over every menu of the bar.
std::map<std::string, std::vector<std::string>> KeyTable(QMenuBar& Bar) {
  std::map<std::string, std::vector<std::string>> Table;
  std::function<void(QMenu*)> Walk = [&](QMenu* Menu) {
    for (QAction* A : Menu->actions()) {
      if (A->menu() != nullptr) Walk(A->menu());
      for (const QKeySequence& K : A->shortcuts())
        Table[K.toString(QKeySequence::PortableText).toStdString()].push_back(
            A->text().remove('&').toStdString());
    }
  };
  for (QAction* M : Bar.actions())
    if (M->menu() != nullptr) Walk(M->menu());
  return Table;
}

TEST_F(MainFormKeys, OneCommandAKeyAndEveryKeyInTheReadme) {
  auto F = Open();
  const auto Table = KeyTable(*F->menuBar());
  std::ifstream In(KROMEL_README);
  std::stringstream Readme;
  Readme << In.rdbuf();
  const std::string Text = Readme.str();
  const size_t Section = Text.find("### Menu keys");
  ASSERT_NE(Section, std::string::npos) << "the README has no key table";
  const std::string Keys = Text.substr(Section);
  EXPECT_GT(Table.size(), 40u);
  for (const auto& [Key, Items] : Table) {
    EXPECT_EQ(Items.size(), 1u) << Key << " runs " << ::testing::PrintToString(Items);
    EXPECT_NE(Keys.find("`" + Key + "`"), std::string::npos) << Key << " (" << Items[0] << ") not in the README";
  }
  ASSERT_EQ(Table.count("Ctrl+Y"), 1u);
  ASSERT_EQ(Table.at("Ctrl+Y").size(), 1u);
  EXPECT_EQ(Table.at("Ctrl+Y")[0].rfind("Redo", 0), 0u) << Table.at("Ctrl+Y")[0];
}

// Menu title (without '&') -> the keys of its items, submenus included.
std::map<std::string, std::set<std::string>> KeysByMenu(QMenuBar& Bar) {
  std::map<std::string, std::set<std::string>> Menus;
  for (QAction* M : Bar.actions()) {
    if (M->menu() == nullptr) continue;
    std::set<std::string>& Keys = Menus[M->text().remove('&').toStdString()];
    std::function<void(QMenu*)> Walk = [&](QMenu* Menu) {
      for (QAction* A : Menu->actions()) {
        if (A->menu() != nullptr) Walk(A->menu());
        for (const QKeySequence& K : A->shortcuts()) Keys.insert(K.toString(QKeySequence::PortableText).toStdString());
      }
    };
    Walk(M->menu());
  }
  return Menus;
}

// Each row of the README's key table names a menu ("View, channels" is the
// View menu); every key in the row belongs to an item of that menu.
TEST_F(MainFormKeys, EveryReadmeKeyIsInItsMenu) {
  auto F = Open();
  const auto Menus = KeysByMenu(*F->menuBar());
  std::ifstream In(KROMEL_README);
  std::string Line;
  bool InTable = false;
  int Rows = 0, Keys = 0;
  while (std::getline(In, Line)) {
    if (Line.rfind("### Menu keys", 0) == 0) InTable = true;
    else if (InTable && Line.rfind("#", 0) == 0) break;
    if (!InTable || Line.rfind("| ", 0) != 0 || Line.rfind("| menu ", 0) == 0) continue;
    const size_t Bar = Line.find(" | ");
    ASSERT_NE(Bar, std::string::npos) << Line;
    const std::string Menu = Line.substr(2, std::min(Line.find(','), Bar) - 2);
    ++Rows;
    const auto It = Menus.find(Menu);
    ASSERT_NE(It, Menus.end()) << "the README names a menu the window lacks: " << Menu;
    for (size_t P = Line.find('`', Bar); P != std::string::npos; P = Line.find('`', P + 1)) {
      const size_t End = Line.find('`', P + 1);
      ASSERT_NE(End, std::string::npos) << Line;
      const std::string Key = Line.substr(P + 1, End - P - 1);
      P = End;
      ++Keys;
      // Quit's key is the platform's; the offscreen platform gives none.
      if (Key == "Ctrl+Q" && QKeySequence::keyBindings(QKeySequence::Quit).isEmpty()) continue;
      EXPECT_EQ(It->second.count(Key), 1u) << Key << " is not a key of the " << Menu << " menu";
    }
  }
  EXPECT_GE(Rows, 6);
  EXPECT_GT(Keys, 90);
}

TEST_F(MainFormKeys, QuitIsTheFileMenusLastItem) {
  auto F = Open();
  QMenu* File = nullptr;
  for (QAction* M : F->menuBar()->actions())
    if (M->menu() != nullptr && M->text().remove('&') == "File") File = M->menu();
  ASSERT_NE(File, nullptr);
  const QList<QAction*> Items = File->actions();
  ASSERT_GE(Items.size(), 3);
  EXPECT_EQ(Items.back()->text(), "Quit");
  EXPECT_TRUE(Items[Items.size() - 2]->isSeparator());
}

}  // namespace
}  // namespace kromel
