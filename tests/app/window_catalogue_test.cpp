// A window added by one catalogue row and one form entry, both defined
// here: the main window's menu shows it with its key, its item opens it and
// ticks while it shows, "Next window" reaches it and its placement is
// stored under its own name. Nothing in src/ names it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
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
    WindowCatalogue().push_back(CatalogueTestRow);
    WindowFormRegistry()["TestWindow"] = [](TSessionRoot& Root, QWidget* Parent) -> TKromelWindow* {
      return new TCatalogueTestWindow(Root, Parent);
    };
  }
  void TearDown() override {
    WindowCatalogue().pop_back();
    WindowFormRegistry().erase("TestWindow");
  }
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
  QTRY_VERIFY_WITH_TIMEOUT(F->isActiveWindow(), 5000);
  F->Windows().NextWindow();
  QTRY_VERIFY_WITH_TIMEOUT(W->isActiveWindow(), 5000);
  F->Windows().NextWindow();
  QTRY_VERIFY_WITH_TIMEOUT(F->isActiveWindow(), 5000);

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

}  // namespace
}  // namespace kromel
