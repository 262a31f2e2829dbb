// The batch processing window over the main window on the test photograph:
// opened by Ctrl+B, files dropped on it, a run paused and aborted, and its
// pictures idle, running and after a run in three languages. Shared by the
// tests at ratio 1 and 2 (Suffix names the ratio).
#pragma once
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "app/preferences_shots.h"
#include "app/test_photo.h"
#include "app/window_fit.h"
#include "platform/qt/qt_translate.h"
#include "support/qt_test_support.h"
#include "widgets/graph_box.h"
#include "widgets/vel_selectors.h"
#include "windows/batch_window.h"

namespace kromel::testing {

inline QAction* BatchAction(TKromelMainForm& F) {
  for (QAction* A : F.findChildren<QAction*>())
    if (A->objectName() == "MenuFileBatchprocessing") return A;
  return nullptr;
}

// Drops Files on the window as a file manager would.
inline bool DropFiles(TBatchWindow& W, const std::vector<std::string>& Files) {
  QMimeData Data;
  QList<QUrl> Urls;
  for (const std::string& F : Files) Urls.push_back(QUrl::fromLocalFile(QString::fromStdString(F)));
  Data.setUrls(Urls);
  return W.Drop->TakeDrop(&Data);
}

// Count copies of the photograph in Folder (named p0.png ...).
inline std::vector<std::string> WritePhotos(const std::string& Folder, int Count) {
  std::filesystem::create_directories(Folder);
  std::vector<std::string> Files;
  for (int I = 0; I < Count; ++I) {
    Files.push_back(Folder + "/p" + std::to_string(I) + ".png");
    WriteTestPhoto(Files.back());
  }
  return Files;
}

inline void ShootBatch(TBatchWindow& W, const std::string& Name) {
  QApplication::processEvents();
  ExpectNoCutCaptions(W, Name);
  for (const TCutControl& C : CutControls(W)) ADD_FAILURE() << Name << ": " << C.Name << " " << C.Why;
  SaveScreenshot(W, "batch", Name);
}

// Opens the window by Ctrl+B, drops the photographs, runs once to the end
// and once paused and aborted, with pictures of each state in each language.
inline void RunBatchWindowScenario(TKromelMainForm& F, TTestTempDir& Dir, const std::string& Suffix) {
  const std::vector<std::string> Files = WritePhotos(Dir.File("in"), 3);
  QAction* Batch = BatchAction(F);
  ASSERT_NE(Batch, nullptr);
  EXPECT_EQ(Batch->shortcut(), QKeySequence("Ctrl+B"));
  const struct {
    const char* Code;
    const char* Name;
  } Languages[] = {{"EN", "en"}, {"FR", "fr"}, {"RU", "ru"}};
  bool Shown = false;
  WhenShown<TBatchWindow>([&](TBatchWindow& W) {
    Shown = true;
    EXPECT_EQ(W.windowTitle(), QString("Batch processing"));
    EXPECT_GE(W.minimumWidth(), 555);
    EXPECT_GE(W.minimumHeight(), 520);
    EXPECT_FALSE(W.RunButton->isEnabled());
    ASSERT_TRUE(DropFiles(W, Files));
    EXPECT_EQ(W.FilesList->count(), 3);
    EXPECT_TRUE(W.RunButton->isEnabled());
    W.SaveTo[1]->click();
    W.Attach[2]->click();
    EXPECT_TRUE(W.AffixEdit->isVisible());
    EXPECT_TRUE(W.SubfolderEdit->isVisible());
    for (const auto& L : Languages) {
      SwitchApplicationLanguage(L.Code);
      ShootBatch(W, std::string("idle_") + L.Name + "_" + Suffix);
    }
    SwitchApplicationLanguage("EN");
    // A run to the end.
    W.RunButton->click();
    EXPECT_FALSE(W.Run.Running());
    for (int I = 0; I < 3; ++I)
      EXPECT_EQ(W.FilesList->item(I)->text().toStdString(), Files[size_t(I)] + " processed.");
    EXPECT_TRUE(std::filesystem::exists(Dir.File("in/Processed/p2Proc.tif")));
    EXPECT_FALSE(W.Gauge->isVisible());
    ShootBatch(W, "after_run_" + Suffix);
    // Again, answering "Yes to All", paused after the first file and
    // aborted while paused.
    int Asked = 0;
    W.OnAskOverwrite = [&](const std::string&) {
      ++Asked;
      return TOverwriteAnswer::YesToAll;
    };
    int PausedShots = 0;
    QTimer::singleShot(0, &W, [&] {
      EXPECT_TRUE(W.Run.Running());
      EXPECT_TRUE(W.PauseButton->isVisible());
      EXPECT_FALSE(W.RunButton->isEnabled());
      EXPECT_FALSE(W.CloseButton->isEnabled());
      W.PauseButton->click();
      EXPECT_EQ(W.PauseButton->text(), QString("Paused"));
      // Once the run waits before the next file:
      QTimer::singleShot(50, &W, [&] {
        for (const auto& L : Languages) {
          SwitchApplicationLanguage(L.Code);
          ShootBatch(W, std::string("paused_") + L.Name + "_" + Suffix);
          ++PausedShots;
        }
        SwitchApplicationLanguage("EN");
        EXPECT_TRUE(W.Gauge->isEnabled());
        W.AbortButton->click();
      });
    });
    EXPECT_FALSE(W.RunBatch());
    EXPECT_EQ(PausedShots, 3);
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(W.FilesList->item(0)->text().toStdString(), Files[0] + " processed.");
    EXPECT_EQ(W.FilesList->item(2)->text().toStdString(), Files[2]);
    EXPECT_EQ(W.PauseButton->text(), QString("Pause"));
    EXPECT_TRUE(W.RunButton->isEnabled());
    W.CloseButton->click();
  });
  Batch->trigger();
  EXPECT_TRUE(Shown);
}

}  // namespace kromel::testing
