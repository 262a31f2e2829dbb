// Pictures load off the window's thread: the window paints and answers
// meanwhile, its progress dialog offers Cancel, and quitting during a load
// closes the window and keeps the picture it showed.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "engine/kromel_preset.h"
#include "platform/main_thread.h"
#include "platform/message_sink.h"
#include "session/picture_load.h"
#include "support/hang_guard.h"
#include "test_photo.h"
#include "windows/progress_dialog.h"

namespace kromel {
namespace {

class PictureLoadWindow : public testing::TPhotoWindowTest {
 protected:
  PictureLoadWindow() : TPhotoWindowTest("kromel_picture_load_window") {}

  // Decodes only once Release is set, noting that it has begun.
  void SlowDecoder(TKromelMainForm& F) {
    F.Session().PictureDecoder = [this](const std::string& Name, const TPictureLoadOptions& Options,
                                        TDecodedPicture& Picture, TJobScope& Job) {
      Decoding = true;
      while (!Release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      DecodePictureFile(Name, Options, Picture, Job);
    };
  }
  std::atomic<bool> Decoding{false}, Release{false};
};

// While a picture decodes, the window's timers fire and it repaints; the
// progress dialog shows the file with Cancel, and Cancel keeps the photograph.
TEST_F(PictureLoadWindow, WindowAnswersDuringALoadAndCancelKeepsThePicture) {
  auto F = Open();
  const std::string Second = Dir.File("second.png");
  testing::WriteTestPhoto(Second, {.Cool = true});
  SlowDecoder(*F);
  int Ticks = 0;
  bool DialogShown = false, CancelOffered = false;
  std::string Label;
  QTimer Tick;
  QObject::connect(&Tick, &QTimer::timeout, [&] {
    ++Ticks;
    F->repaint();
    auto* Dialog = F->findChild<TProgressDialog*>();
    if (Dialog != nullptr && Dialog->isVisible() && !DialogShown) {
      DialogShown = true;
      Label = Dialog->LabelText()->text().toStdString();
      CancelOffered = Dialog->CancelButton()->isEnabled();
      testing::SaveScreenshotImage(testing::GrabWidget(*Dialog), "picture_load", "progress");
      QTest::mouseClick(Dialog->CancelButton(), Qt::LeftButton);
      Release = true;
    }
  });
  Tick.start(10);
  // Tick as context: the shot dies with this test if the load ends first.
  QTimer::singleShot(testing::StallLimitMs(), &Tick, [&] { Release = true; });
  THeadlessMessageSink Sink;
  Sink.EchoToStderr = false;
  SetMessageSink(&Sink);
  EXPECT_FALSE(F->LoadAnyFile(Second));
  testing::WaitUntil([] { return DrainMainThreadCalls() == 0; });
  SetMessageSink(nullptr);
  // A load stopped as asked is no failure: nothing is said.
  EXPECT_TRUE(Sink.Messages().empty()) << ::testing::PrintToString(Sink.Messages());
  Tick.stop();
  EXPECT_TRUE(Decoding.load());
  EXPECT_GT(Ticks, 5);
  EXPECT_TRUE(DialogShown);
  EXPECT_TRUE(CancelOffered);
  EXPECT_EQ(Label, "Loading " + Second);
  EXPECT_EQ(F->Session().ImageFileName, Photo);
  EXPECT_EQ(F->Session().RecentImages.Names.GetCount(), 1);
  // The next load, uncancelled, takes its picture.
  F->Session().PictureDecoder = {};
  EXPECT_TRUE(F->LoadAnyFile(Second));
  EXPECT_EQ(F->Session().ImageFileName, Second);
}

// Quit during a load closes the window at once; the load then takes nothing.
TEST_F(PictureLoadWindow, QuitDuringALoadClosesTheWindow) {
  auto F = Open();
  const std::string Second = Dir.File("second.png");
  testing::WriteTestPhoto(Second, {.Cool = true});
  SlowDecoder(*F);
  // The File menu's Quit (Ctrl+Q under X; the offscreen platform binds no key to it).
  QAction* Quit = nullptr;
  for (QAction* A : F->findChildren<QAction*>())
    if (A->text() == "Quit") Quit = A;
  ASSERT_NE(Quit, nullptr);
  bool ClosedWhileDecoding = false;
  QTimer::singleShot(30, F.get(), [&] {
    Quit->trigger();
    ClosedWhileDecoding = !F->isVisible() && !Release.load();
    Release = true;
  });
  EXPECT_FALSE(F->LoadAnyFile(Second));
  EXPECT_TRUE(ClosedWhileDecoding);
  EXPECT_FALSE(F->isVisible());
  EXPECT_EQ(F->Session().ImageFileName, Photo);
}

// The files named at start load after the window is shown: the first paint
// does not wait for the decode.
TEST_F(PictureLoadWindow, StartFilesLoadAfterTheWindowIsShown) {
  auto F = testing::MakeMainForm(
      std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  SlowDecoder(*F);
  bool ShownWhileDecoding = false, EmptyWhileDecoding = false;
  QTimer Tick;
  QObject::connect(&Tick, &QTimer::timeout, [&] {
    if (!Decoding.load() || Release.load()) return;
    ShownWhileDecoding = F->isVisible();
    EmptyWhileDecoding = F->Session().ImageFileName.empty();
    Release = true;
  });
  Tick.start(5);
  F->OpenFiles({Photo});
  F->show();
  ASSERT_TRUE(testing::WaitUntil([&] { return F->Session().ImageFileName == Photo; }));
  EXPECT_TRUE(ShownWhileDecoding);
  EXPECT_TRUE(EmptyWhileDecoding);
  testing::CloseWithoutPrompt(*F);
}

// Started with a picture and a preset, the picture decodes once the preset
// is the grade: the first frame shown of it is graded.
TEST_F(PictureLoadWindow, StartFilesGradeThePictureBeforeItIsShown) {
  const std::string Preset = Dir.File("look.luc");
  {
    auto G = Open();
    G->Presets().Apply("Exposure", 1, [](TKromelPreset& P) {
      P.ExternalLUTPosition->Value = 3;
      return true;
    });
    ASSERT_TRUE(G->SavePresetAs(Preset));
    testing::CloseWithoutPrompt(*G);
  }
  auto F = testing::MakeMainForm(std::make_shared<TSettingsFile>(Dir.File("start.xml")));
  std::string PresetWhenDecoding = "none";
  F->Session().PictureDecoder = [&](const std::string& Name, const TPictureLoadOptions& Options,
                                    TDecodedPicture& Picture, TJobScope& Job) {
    PresetWhenDecoding = F->Presets().PresetName;
    DecodePictureFile(Name, Options, Picture, Job);
  };
  F->OpenFiles({Photo, Preset});
  F->show();
  ASSERT_TRUE(testing::WaitUntil([&] { return F->Session().ImageFileName == Photo; }));
  EXPECT_EQ(PresetWhenDecoding, Preset);
  F->Session().PictureDecoder = {};
  testing::CloseWithoutPrompt(*F);
}

// Two pictures and nothing else on the line: the second becomes the
// reference, as on a line that also holds an option.
TEST_F(PictureLoadWindow, TheSecondStartPictureBecomesTheReference) {
  const std::string Second = Dir.File("second.png");
  testing::WriteTestPhoto(Second, {.Cool = true});
  auto F = testing::MakeMainForm(std::make_shared<TSettingsFile>(Dir.File("start.xml")));
  F->OpenFiles({Photo, Second});
  F->show();
  ASSERT_TRUE(testing::WaitUntil([&] { return F->Root().Reference->FileName == Second; }));
  EXPECT_EQ(F->Session().ImageFileName, Photo);
  EXPECT_EQ(F->Session().ReferenceImage.Width, 900);
  EXPECT_TRUE(DefaultHeadlessSink().Messages().empty());
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
