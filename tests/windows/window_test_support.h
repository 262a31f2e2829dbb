// The window tests' fixture: Qt, a settings file of the test's own and the
// composition root on it.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/settings_store.h"
#include "session/session_root.h"
#include "support/qt_test_support.h"
#include "support/temp_dir.h"

namespace kromel::windows_test {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureQtApplication();
    Root.SettingsFile = Settings;
    Root.LoadSettings(true);
  }
  // The root's session, presets and files (a working LUT of 17).
  void BuildRoot() { Root.Build(nullptr, nullptr, 17); }

  testing::TTestTempDir Dir{"kromel_windows"};
  std::shared_ptr<TSettingsFile> Settings = std::make_shared<TSettingsFile>(Dir.File("settings.xml"));
  TSessionRoot Root;
};

}  // namespace kromel::windows_test
