// The batch processing window on a screen of device pixel ratio 2, in three
// languages: idle, paused and after a run.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/batch_shots.h"
#include "app/test_photo.h"

namespace kromel {
namespace {

TEST(BatchDensity, IdlePausedAndAfterARunAt2x) {
  testing::TTestTempDir Dir{"kromel_batch_density"};
  testing::UseLargeOffscreenScreen(Dir, 2400);
  testing::EnsureQtApplication();
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
  const std::string Photo = Dir.File("photo.png");
  testing::WriteTestPhoto(Photo);
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  testing::RunBatchWindowScenario(*F, Dir, "2x");
  F->Session().PresetUnmodified = true;
}

}  // namespace
}  // namespace kromel
