// Windows opened as the program opens them, without the main window: the
// composition root on a settings file of the test's own, a plain parent and
// the window opener over them.
#pragma once
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <string>

#include "app/window_opener.h"
#include "platform/settings_store.h"
#include "session/session_root.h"
#include "support/qt_test_support.h"
#include "support/temp_dir.h"

namespace kromel::testing {

class OpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApplication();
    Root.SettingsFile = Settings;
    Root.LoadSettings(true);
    Main = std::make_unique<QWidget>();
    Windows = new TWindowOpener(Root, *Main);  // a child of Main
  }
  void TearDown() override { Main.reset(); }
  // The root's session, presets and files (a working LUT of 17).
  void BuildRoot() { Root.Build(nullptr, nullptr, 17); }
  TTestTempDir Dir{"kromel_opener"};
  std::shared_ptr<TSettingsFile> Settings = std::make_shared<TSettingsFile>(Dir.File("settings.xml"));
  TSessionRoot Root;
  // The forms' parent; it goes before the root.
  std::unique_ptr<QWidget> Main;
  TWindowOpener* Windows = nullptr;
};

}  // namespace kromel::testing
