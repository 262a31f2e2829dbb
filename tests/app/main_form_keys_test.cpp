// The main window's keys: one table without two commands on a key, every
// key of it listed in the README, Quit last in the File menu and Redo on
// Ctrl+Y.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <fstream>
#include <map>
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
