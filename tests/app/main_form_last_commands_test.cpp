// The main window's last commands: Randomize current tab, the monitor
// profile line, the host application items and the image spectrum.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "app/main_form.h"
#include "app/main_form_shell.h"
#include "app/main_form_wiring.h"
#include "app/test_photo.h"
#include "platform/main_thread.h"
#include "platform/message_sink.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/channel_mixer_page.h"
#include "session/pages/curves2d_page.h"
#include "session/pages/curves_page.h"
#include "session/pages/mask_page.h"
#include "session/pages/page_catalogue.h"
#include "support/qt_test_support.h"
#include "widgets/non_modal_message.h"

namespace kromel {
namespace {

class MainFormLastCommands : public testing::TPhotoWindowTest {
 protected:
  MainFormLastCommands() : TPhotoWindowTest("kromel_last_commands") {}
  void SetUp() override {
    TPhotoWindowTest::SetUp();
    Sink.EchoToStderr = false;
    SetMessageSink(&Sink);
  }
  void TearDown() override { SetMessageSink(nullptr); }
  THeadlessMessageSink Sink;
};

QAction* Item(QWidget& W, const char* Name) {
  QAction* A = W.findChild<QAction*>(Name);
  EXPECT_NE(A, nullptr) << Name;
  return A;
}

// Ctrl+R randomizes the page shown: one undo step on the pages that have a
// randomize command, nothing on Volume and C/L.
TEST_F(MainFormLastCommands, RandomizeCurrentTabRandomizesThePagesThatHaveIt) {
  auto F = Open();
  QAction* Randomize = Item(*F, "MenuRandomizeCurrentPage");
  ASSERT_NE(Randomize, nullptr);
  EXPECT_EQ(Randomize->shortcut(), QKeySequence("Ctrl+R"));
  EXPECT_EQ(Randomize->text(), "Randomize current tab");
  for (const TPageRow& Row : PageCatalogue()) {
    if (Row.SwitchIndex < 0) continue;
    SCOPED_TRACE(Row.Caption);
    F->SelectPage(Row.Id);
    const int32_t Before = F->Presets().CurrentUndoList().Count();
    Randomize->trigger();
    const bool Randomizes = Row.Id == TChannelMixerPage::Id || Row.Id == TABGridPage::Id ||
                            Row.Id == TCurvesPage::Id || Row.Id == TCurves2DPage::Id ||
                            Row.Id == TMaskPage::Id;
    EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Before + (Randomizes ? 1 : 0));
  }
  EXPECT_TRUE(Sink.Messages().empty()) << ::testing::PrintToString(Sink.Messages());
  testing::CloseWithoutPrompt(*F);
}

// The host items are in the File menu; each says once that its host is not
// available here and changes nothing.
TEST_F(MainFormLastCommands, HostItemsSayTheHostIsNotAvailableHere) {
  auto F = Open();
  const struct {
    const char* Name;
    const char* Caption;
    const char* Key;
    const char* Says;
  } Items[] = {{"ImportimagefromPhotoshop1", "Import image from Photoshop", "Ctrl+I", " is not available on this platform"},
               {"Send3DLUTtoPhotoshop1", "Send 3DLUT to Photoshop", "Ctrl+P", " is not available on this platform"},
               {"Send3DLUTtoPhotoshop2", "Send 3DLUT to Photoshop with custom name", "Ctrl+Alt+P",
                " is not available on this platform"},
               // The mobile app's image comes through the online library.
               {"ImportimagefromKromelmobile1", "Import image from Kromel mobile", "", "No online library is configured. Set its address in Preferences, page Integration, field \"Online library address (https://)\"."},
               {"Photoshopdiagnostics1", "Photoshop diagnostics...", "", " is not available on this platform"}};
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  for (const auto& I : Items) {
    SCOPED_TRACE(I.Name);
    QAction* A = Item(*F, I.Name);
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(A->text(), I.Caption);
    EXPECT_EQ(A->shortcut(), QKeySequence(QString::fromLatin1(I.Key)));
    Sink.Clear();
    A->trigger();
    testing::WaitUntil([] { return DrainMainThreadCalls() == 0; });
    ASSERT_EQ(Sink.Messages().size(), 1u) << ::testing::PrintToString(Sink.Messages());
    EXPECT_NE(Sink.Messages()[0].find(I.Says), std::string::npos)
        << Sink.Messages()[0];
    EXPECT_EQ(F->Session().ImageFileName, Photo);
    EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps);
    EXPECT_TRUE(F->isVisible());
  }
  EXPECT_FALSE(Item(*F, "Photoshopdiagnostics1")->isVisible());
  testing::CloseWithoutPrompt(*F);
}

// The colour management menu names the monitor profile in use.
TEST_F(MainFormLastCommands, CurrentProfileLineNamesTheMonitorProfile) {
  auto F = Open();
  QAction* Line = Item(*F, "FileMonitorCurrentprofileloaded");
  ASSERT_NE(Line, nullptr);
  EXPECT_EQ(Line->text().toStdString(), "Current profile loaded: " + F->Wiring().Colour.MonitorProfileName);
  EXPECT_FALSE(Line->isEnabled());
  testing::CloseWithoutPrompt(*F);
}

// A picture smaller than a block has no spectrum: that is said, and no
// empty plot is shown.
TEST_F(MainFormLastCommands, ImageSpectrumOfASmallPictureSaysWhy) {
  auto F = Open();
  Sink.Clear();
  bool Shown = false;
  QTimer::singleShot(0, F.get(), [&] {
    if (TSampleModalDlg* D = SampleModalDlg(); D != nullptr && D->isVisible()) {
      Shown = true;
      D->reject();
    }
  });
  F->Shell().ShowImageSpectrum();
  EXPECT_FALSE(Shown);
  ASSERT_EQ(Sink.Messages().size(), 1u);
  EXPECT_EQ(Sink.Messages()[0],
            "The image spectrum needs a picture at least 1024 pixels wide or high.");
  testing::CloseWithoutPrompt(*F);
}

// The image spectrum opens modally on the picture's row spectrum.
TEST_F(MainFormLastCommands, ImageSpectrumShowsThePicturesSpectrum) {
  const std::string Large = Dir.File("wide.png");
  testing::WriteLargeTestPhoto(Large, 1100, 700);
  auto F = testing::OpenWindowOn(Large, std::make_shared<TSettingsFile>(Dir.File("wide.xml")));
  bool Shown = false;
  testing::WhenShown<TSampleModalDlg>([&](TSampleModalDlg& D) {
    Shown = D.EQFrequencyPlot1->ShowAnalyzer;
    testing::SaveScreenshot(D, "main_window_last_commands", "image_spectrum");
    D.reject();
  });
  F->Shell().ShowImageSpectrum();
  EXPECT_TRUE(Shown);
  EXPECT_FLOAT_EQ(SampleModalDlg()->EQFrequencyPlot1->HighFrequency, 16.0f * 1100 / 2);
  testing::CloseWithoutPrompt(*F);
}

// The plot draws the spectrum of a picture larger than the transform's
// block: its curve rises above the floor along most of the width.
TEST_F(MainFormLastCommands, ImageSpectrumPlotsTheSpectrum) {
  const struct {
    const char* Name;
    int32_t W, H;
  } Cases[] = {{"large", 2400, 1600}, {"tall", 700, 1100}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const std::string Picture = Dir.File(std::string(Case.Name) + ".png");
    testing::WriteLargeTestPhoto(Picture, Case.W, Case.H);
    auto F = testing::OpenWindowOn(Picture, std::make_shared<TSettingsFile>(Dir.File("spectrum.xml")));
    int Columns = 0, Width = 0;
    testing::WhenShown<TSampleModalDlg>([&](TSampleModalDlg& D) {
      testing::SaveScreenshot(D, "main_window_last_commands", std::string("image_spectrum_") + Case.Name);
      const QImage Plot = D.EQFrequencyPlot1->grab().toImage();
      Width = Plot.width();
      // Columns with a curve pixel above the bottom tenth (not background, not grid).
      for (int X = 0; X < Plot.width(); ++X)
        for (int Y = 0; Y < Plot.height() * 9 / 10; ++Y)
          if (const QRgb C = Plot.pixel(X, Y) & 0xFFFFFF; C != 0x202020 && C != 0x404040) {
            ++Columns;
            break;
          }
      D.reject();
    });
    F->Shell().ShowImageSpectrum();
    EXPECT_GT(Columns, Width * 3 / 4) << Columns << " of " << Width;
    testing::CloseWithoutPrompt(*F);
  }
}

}  // namespace
}  // namespace kromel
