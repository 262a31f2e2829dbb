// Modal windows of the program and the LUT manager, which stays on top:
// every modal dialog and box opens above it, belonging to the window it
// was opened from.
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

#include "lut_manager_shots.h"
#include "platform/message_sink.h"
#include "platform/prompt.h"
#include "platform/qt/qt_platform.h"
#include "windows/lut_submit_dialog.h"
#include "windows/preferences_form.h"
#include "window_test_support.h"

namespace kromel::windows_test {
namespace {

// What a modal window was like while it showed.
struct TSeenModal {
  std::string Class;
  bool OnTop = false;
  QWindow* Owner = nullptr;
};

class ModalWindows : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    BuildRoot();
    PutPhoto(Root);
    // The Qt boxes, as the program has them.
    UninstallQtPlatform();
    InstallQtPlatform(TQtPlatformOptions{true});
    MainWindow = std::make_unique<QWidget>();
    MainWindow->setWindowTitle("Main");
    MainWindow->resize(800, 600);
    MainWindow->show();
  }
  void TearDown() override {
    MainWindow.reset();
    UninstallQtPlatform();
    InstallQtPlatform();
  }
  // Runs Open, which shows modal windows one inside the other; each is
  // noted and closed as it comes to the front, innermost first.
  std::vector<TSeenModal> Watch(const std::function<void()>& Open) {
    std::vector<TSeenModal> Seen;
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
      QWidget* Modal = QApplication::activeModalWidget();
      if (Modal == nullptr || Modal->windowHandle() == nullptr || !Modal->isVisible()) return;
      TSeenModal S;
      S.Class = qobject_cast<QMessageBox*>(Modal) != nullptr ? "box" : "dialog";
      S.OnTop = Modal->windowHandle()->flags() & Qt::WindowStaysOnTopHint;
      S.Owner = Modal->windowHandle()->transientParent();
      Seen.push_back(S);
      if (auto* D = qobject_cast<QDialog*>(Modal)) D->reject();
    });
    Poll.start(10);
    Open();
    Poll.stop();
    return Seen;
  }
  std::unique_ptr<QWidget> MainWindow;
};

TEST_F(ModalWindows, EveryModalWindowOpensAboveTheWindowsThatStayOnTop) {
  QWidget& Main = *MainWindow;
  TLutManagerWindow Manager(Root);
  Manager.resize(500, 400);
  Manager.Model.SetFolder(Dir.File(""));
  // Each opener and the modal windows it shows, innermost first.
  const struct {
    const char* Name;
    std::function<void()> Open;
    std::vector<std::string> Classes;
  } Cases[] = {
      {"a message", [] { PlatformShowMessage("A message"); }, {"box"}},
      {"a question", [] { Prompt().AskYesCancel("Confirmation", "Sure?", TMsgDlgType::Confirmation); },
       {"box"}},
      {"Preferences",
       [&] {
         TKromelPreferencesForm F(Root, &Main);
         F.exec();
       },
       {"dialog"}},
      {"a box over the upload dialog",
       [&] {
         TLutSubmitDialog D(Root, &Main);
         QTimer::singleShot(0, &D, [] { PlatformShowMessage("Please agree to the terms"); });
         D.exec();
       },
       {"box", "dialog"}},
  };
  for (bool Shown : {true, false}) {
    Manager.setVisible(Shown);
    for (const auto& C : Cases) {
      ASSERT_TRUE(testing::ActivateAndWait(Main)) << C.Name;
      const std::vector<TSeenModal> Seen = Watch(C.Open);
      ASSERT_EQ(Seen.size(), C.Classes.size()) << C.Name;
      for (size_t I = 0; I < Seen.size(); ++I) {
        EXPECT_EQ(Seen[I].Class, C.Classes[I]) << C.Name;
        // Above the manager while it shows; an ordinary window otherwise.
        EXPECT_EQ(Seen[I].OnTop, Shown) << C.Name << " " << I;
        EXPECT_NE(Seen[I].Owner, nullptr) << C.Name << " " << I;
      }
      // A box opened from a dialog belongs to that dialog.
      if (Seen.size() == 2) {
        EXPECT_NE(Seen[0].Owner, Main.windowHandle()) << C.Name;
      }
    }
  }
}

}  // namespace
}  // namespace kromel::windows_test
