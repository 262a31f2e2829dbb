// A window added in one step (its catalogue row and its form), both defined
// here: the main window's menu shows it with its key, its item opens it and
// ticks while it shows, "Next window" reaches it and its placement is
// stored under its own name. Nothing in src/ names it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <filesystem>
#include <regex>
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/menu_bar.h"
#include "app/window_opener.h"
#include "foundation/files.h"
#include "main_form_fixture.h"
#include "session/window_catalogue.h"
#include "support/qt_test_support.h"
#include "support/temp_dir.h"
#include "test_photo.h"
#include "windows/kromel_window.h"

namespace kromel {
namespace {

class TCatalogueTestWindow : public TKromelWindow {
 public:
  TCatalogueTestWindow(TSessionRoot& Root, QWidget* Parent)
      : TKromelWindow(Root, "Test window", "TestWindow", Parent, Qt::Window) {
    resize(220, 160);
  }
};

const TWindowRow CatalogueTestRow = {"TestWindow", "Test window", "&Window", "MenuTestWindow", "Ctrl+Alt+Shift+F12", "TestWindow",
                            false};

class CatalogueWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureQtApplication();
    DefaultHeadlessPrompt().Clear();
    AddWindow(CatalogueTestRow, {nullptr, [](TSessionRoot& Root, TWindowModel&, QWidget* Parent) -> TKromelWindow* {
                                   return new TCatalogueTestWindow(Root, Parent);
                                 }});
  }
  void TearDown() override { RemoveWindow("TestWindow"); }
  testing::TTestTempDir Dir{"kromel_window_catalogue"};
};

// The items of Bar named Name.
std::vector<QAction*> CatalogueItems(QMenuBar* Bar, const char* Name) {
  std::vector<QAction*> Found;
  for (QAction* A : Bar->findChildren<QAction*>())
    if (A->objectName() == QString::fromUtf8(Name)) Found.push_back(A);
  return Found;
}

TEST_F(CatalogueWindow, EveryRowWithAMenuHasOneItemWithItsKeyInItsMenu) {
  auto F = testing::MakeMainForm(std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  int32_t Checked = 0;
  for (const TWindowRow& Row : WindowCatalogue()) {
    if (Row.Menu == nullptr) {
      EXPECT_EQ(F->Windows().Action(Row.Id), nullptr) << Row.Id;
      continue;
    }
    const std::vector<QAction*> Found = CatalogueItems(F->menuBar(), Row.ItemName);
    ASSERT_EQ(Found.size(), 1u) << Row.Id;
    QAction* A = Found[0];
    EXPECT_EQ(A, F->Windows().Action(Row.Id));
    EXPECT_TRUE(FindOrAddMenu(F->menuBar(), Row.Menu)->actions().contains(A)) << Row.Id;
    EXPECT_EQ(A->shortcut(), QKeySequence(QString::fromUtf8(Row.Key))) << Row.Id;
    EXPECT_EQ(A->text(), QString::fromStdString(_(Row.Caption))) << Row.Id;
    EXPECT_EQ(A->isCheckable(), !Row.Modal) << Row.Id;
    // No other item of the window answers the key.
    if (*Row.Key != '\0') {
      int32_t SameKey = 0;
      for (QAction* Other : F->findChildren<QAction*>()) SameKey += Other->shortcut() == A->shortcut();
      EXPECT_EQ(SameKey, 1) << Row.Id;
    }
    ++Checked;
  }
  EXPECT_GE(Checked, 8);
  testing::CloseWithoutPrompt(*F);
}

TEST_F(CatalogueWindow, ARowAndAFormMakeAWindowWithItsItemKeyPlacementAndTurn) {
  // Its placement comes after the shipped ones, which keep their places.
  const std::vector<std::string> Prefixes = WindowPlacementPrefixes();
  ASSERT_GE(Prefixes.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(Prefixes.begin(), Prefixes.begin() + 5),
            (std::vector<std::string>{"", "Analyzer", "Image", "History", "LookManager"}));
  EXPECT_EQ(Prefixes.back(), "TestWindow");
  const size_t Place = Prefixes.size() - 1;

  auto F = testing::MakeMainForm(std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  F->show();
  ASSERT_GT(F->Session().SessionSettings().Placements.size(), Place);
  QAction* Item = F->Windows().Action("TestWindow");
  ASSERT_NE(Item, nullptr);
  EXPECT_EQ(Item->shortcut(), QKeySequence("Ctrl+Alt+Shift+F12"));
  EXPECT_EQ(F->Windows().Made("TestWindow"), nullptr);  // made on first use

  // The item opens it and ticks while it shows.
  Item->trigger();
  auto* W = dynamic_cast<TCatalogueTestWindow*>(F->Windows().Made("TestWindow"));
  ASSERT_NE(W, nullptr);
  EXPECT_TRUE(W->isVisible());
  EXPECT_TRUE(Item->isChecked());
  EXPECT_EQ(W->parentWidget(), F.get());

  // Its placement is kept under its own name.
  W->resize(230, 170);
  EXPECT_EQ(F->Session().SessionSettings().Placements[Place].Width, 230);

  // "Next window" goes from the main window to it and back.
  F->activateWindow();
  ASSERT_TRUE(testing::WaitUntil([&] { return F->isActiveWindow(); }));
  F->Windows().NextWindow();
  ASSERT_TRUE(testing::WaitUntil([&] { return W->isActiveWindow(); }));
  F->Windows().NextWindow();
  ASSERT_TRUE(testing::WaitUntil([&] { return F->isActiveWindow(); }));

  // Closing it unticks the item; the item again shows the same form.
  W->close();
  EXPECT_FALSE(Item->isChecked());
  Item->trigger();
  EXPECT_EQ(F->Windows().Made("TestWindow"), W);
  EXPECT_TRUE(W->isVisible());
  Item->trigger();
  EXPECT_FALSE(W->isVisible());

  // The settings file holds it under its name.
  F->Root().SaveSettings();
  std::string Stored;
  ASSERT_TRUE(LoadFileToString(Dir.File("settings.xml"), Stored));
  EXPECT_NE(Stored.find("TestWindowWindowWidth"), std::string::npos);
  testing::CloseWithoutPrompt(*F);
}

// What a main window shows of the catalogue: each menu item as
// "name|text|key" (sorted) and the stored placements' names.
struct TWindowsFace {
  std::vector<std::string> Items;
  std::vector<std::string> Placements;
};

TWindowsFace FaceOf(TKromelMainForm& F) {
  TWindowsFace Face;
  for (QAction* A : F.findChildren<QAction*>())
    Face.Items.push_back(A->objectName().toStdString() + "|" + A->text().toStdString() + "|" +
                         A->shortcut().toString().toStdString());
  std::sort(Face.Items.begin(), Face.Items.end());
  Face.Placements = WindowPlacementPrefixes();
  return Face;
}

std::vector<std::string> Without(const std::vector<std::string>& A, const std::vector<std::string>& B) {
  std::vector<std::string> Out;
  std::set_difference(A.begin(), A.end(), B.begin(), B.end(), std::back_inserter(Out));
  return Out;
}

TEST(CatalogueRow, ARowAddsItsOwnItemAndPlacementAndNothingElse) {
  testing::EnsureQtApplication();
  DefaultHeadlessPrompt().Clear();
  testing::TTestTempDir Dir{"kromel_window_row"};
  TWindowsFace Before;
  {
    auto F = testing::MakeMainForm(std::make_shared<TSettingsFile>(Dir.File("before.xml")));
    Before = FaceOf(*F);
    testing::CloseWithoutPrompt(*F);
  }
  // One step: the row and its form.
  ASSERT_TRUE(AddWindow(CatalogueTestRow, {nullptr, [](TSessionRoot& Root, TWindowModel&, QWidget* Parent) -> TKromelWindow* {
                                            return new TCatalogueTestWindow(Root, Parent);
                                          }}));
  EXPECT_FALSE(AddWindow(CatalogueTestRow, {})) << "an id is one row";
  {
    auto F = testing::MakeMainForm(std::make_shared<TSettingsFile>(Dir.File("after.xml")));
    const TWindowsFace After = FaceOf(*F);
    // Its item with its key is the one item more; no item went or changed.
    EXPECT_EQ(Without(After.Items, Before.Items),
              std::vector<std::string>{"MenuTestWindow|Test window|" +
                                       QKeySequence("Ctrl+Alt+Shift+F12").toString().toStdString()});
    EXPECT_EQ(Without(Before.Items, After.Items), std::vector<std::string>{});
    // Its placement is the one name more, after the others in their order.
    std::vector<std::string> Expected = Before.Placements;
    Expected.push_back("TestWindow");
    EXPECT_EQ(After.Placements, Expected);
    // "Next window" turns from the main window to it and back, only with it
    // shown.
    F->show();
    F->activateWindow();
    ASSERT_TRUE(testing::WaitUntil([&] { return F->isActiveWindow(); }));
    F->Windows().NextWindow();
    EXPECT_TRUE(F->isActiveWindow()) << "nothing else shown: the main window stays";
    F->Windows().Action("TestWindow")->trigger();
    QWidget* W = F->Windows().Made("TestWindow");
    ASSERT_NE(W, nullptr);
    F->activateWindow();
    ASSERT_TRUE(testing::WaitUntil([&] { return F->isActiveWindow(); }));
    F->Windows().NextWindow();
    ASSERT_TRUE(testing::WaitUntil([&] { return W->isActiveWindow(); }));
    F->Windows().NextWindow();
    ASSERT_TRUE(testing::WaitUntil([&] { return F->isActiveWindow(); }));
    testing::CloseWithoutPrompt(*F);
  }
  RemoveWindow("TestWindow");
  EXPECT_EQ(FindWindow("TestWindow"), nullptr);
  EXPECT_EQ(WindowPlacementPrefixes(), Before.Placements);
}

// Text without // comments.
std::string WithoutLineComments(const std::string& Text) {
  return std::regex_replace(Text, std::regex(R"(//[^\n]*)"), "");
}

// The window forms: every class of windows/ built on the window base.
std::vector<std::string> WindowFormClasses() {
  std::vector<std::string> Names;
  const std::filesystem::path Windows = std::filesystem::path(KROMEL_SOURCE_DIR) / "windows";
  // On the base itself or on the export options' base.
  static const std::regex Form(R"(\bclass\s+(\w+)\s*(final\s*)?:\s*public\s+(TKromelWindow|TExportOptionsForm)\b)");
  for (const auto& E : std::filesystem::directory_iterator(Windows)) {
    if (E.path().extension() != ".h") continue;
    std::string Text;
    if (!LoadFileToString(E.path().string(), Text)) continue;
    Text = WithoutLineComments(Text);
    for (auto It = std::sregex_iterator(Text.begin(), Text.end(), Form); It != std::sregex_iterator(); ++It)
      if ((*It)[1].str() != "TExportOptionsForm") Names.push_back((*It)[1].str());
  }
  return Names;
}

// Where Code makes a form of class Name itself (new, or an object of its
// own): the first such piece, empty for none.
std::string MakesForm(const std::string& Code, const std::string& Name) {
  const std::regex Made("\\bnew\\s+" + Name + "\\b|\\b" + Name + "\\s+\\w+\\s*[({]");
  std::smatch M;
  return std::regex_search(Code, M, Made) ? M.str() : std::string();
}

TEST(CatalogueRow, OnlyTheOpenerMakesAWindowAndEveryFormIsARow) {
  const std::vector<std::string> Forms = WindowFormClasses();
  ASSERT_GE(Forms.size(), 15u);
  // The guard tells a form made from what names it only.
  EXPECT_NE(MakesForm("auto* W = new TAnyWindow(Root, this);", "TAnyWindow"), "");
  EXPECT_NE(MakesForm("TAnyWindow Dialog(Root, &Form);", "TAnyWindow"), "");
  EXPECT_NE(MakesForm("TAnyWindow D{Root};", "TAnyWindow"), "");
  EXPECT_EQ(MakesForm("auto* W = dynamic_cast<TAnyWindow*>(&Form);", "TAnyWindow"), "");
  EXPECT_EQ(MakesForm("void Fill(TAnyWindow& D);", "TAnyWindow"), "");
  // No part of app/ but the opener makes one.
  const std::filesystem::path App = std::filesystem::path(KROMEL_SOURCE_DIR) / "app";
  int32_t Read = 0;
  for (const auto& E : std::filesystem::recursive_directory_iterator(App)) {
    const std::string Ext = E.path().extension().string();
    if ((Ext != ".cpp" && Ext != ".h") || E.path().stem() == "window_table") continue;
    std::string Text;
    ASSERT_TRUE(LoadFileToString(E.path().string(), Text));
    ++Read;
    const std::string Code = WithoutLineComments(Text);
    for (const std::string& Form : Forms) EXPECT_EQ(MakesForm(Code, Form), "") << E.path();
  }
  EXPECT_GT(Read, 20);
  // Each form has its row's makers; each row's id has a form; no part of
  // app/ reaches a form by casting the window base.
  std::string Table;
  ASSERT_TRUE(LoadFileToString((App / "window_table.cpp").string(), Table));
  for (const std::string& Form : Forms) EXPECT_NE(Table.find(Form), std::string::npos) << Form;
  for (const TWindowRow& Row : WindowCatalogue()) {
    const auto It = WindowMakers().find(Row.Id);
    EXPECT_TRUE(It != WindowMakers().end() && It->second.Form) << Row.Id;
  }
  for (const auto& [Id, Make] : WindowMakers()) EXPECT_NE(FindWindow(Id), nullptr) << Id;
}

}  // namespace
}  // namespace kromel
