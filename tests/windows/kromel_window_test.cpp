// The window base: placement by key, the session heard while the window
// lives, guarded handlers and retranslation.
#include <QEvent>
#include <QPushButton>
#include <QTest>
#include <stdexcept>
#include <vector>

#include "engine/kromel_preset.h"
#include "session/session_presets.h"
#include "support/test_support.h"
#include "windows/kromel_window.h"
#include "window_test_support.h"

namespace kromel::windows_test {
namespace {

// A window that records what it hears.
class TProbeWindow : public TKromelWindow {
 public:
  TProbeWindow(TSessionRoot& Root, std::string Key, std::vector<std::string>* Edits = nullptr)
      : TKromelWindow(Root, "Analyzer", std::move(Key)), FEdits(Edits) {}
  void PresetEdited(const TPresetEdit& Edit) override {
    if (FEdits != nullptr) FEdits->push_back(Edit.StepName);
  }
  void Retranslate() override {
    TKromelWindow::Retranslate();
    ++Retranslated;
  }
  int Retranslated = 0;

 private:
  std::vector<std::string>* FEdits;
};

using KromelWindow = WindowTest;

bool SamePlacement(const TWindowPlacement& A, const TWindowPlacement& B) {
  return A.Visible == B.Visible && A.Left == B.Left && A.Top == B.Top && A.Width == B.Width &&
         A.Height == B.Height;
}

TEST_F(KromelWindow, PlacedByItsKeyAndKeptInTheSettingsWhileShown) {
  TWindowPlacement& Analyzer = Root.Settings.Placements[1];  // "Analyzer"
  Analyzer = {false, true, 60, 70, 333, 244};
  TProbeWindow W(Root, "Analyzer");
  W.resize(200, 150);
  W.show();
  EXPECT_EQ(W.geometry(), QRect(60, 70, 333, 244));
  W.setGeometry(80, 90, 300, 200);
  EXPECT_TRUE(SamePlacement(Analyzer, {false, true, 80, 90, 300, 200}));
  W.hide();
  EXPECT_FALSE(Analyzer.Visible);
  EXPECT_EQ(Analyzer.Left, 80);
  // Written with the settings under its prefix, read back the same.
  Root.SaveSettings();
  TSessionSettings Read;
  LoadSessionSettings(Read, true, Settings);
  EXPECT_TRUE(SamePlacement(Read.Placements[1], Analyzer));

  // Nothing stored: the window keeps its own size. No key, or a key that
  // is no stored placement: nothing is placed or written.
  Root.Settings.Placements[3] = {};
  TProbeWindow History(Root, "History");
  History.resize(210, 160);
  History.show();
  EXPECT_EQ(History.size(), QSize(210, 160));
  EXPECT_EQ(Root.Settings.Placements[3].Width, 210);
  const auto Before = Root.Settings.Placements;
  for (const char* Key : {"", "Nowhere"}) {
    TProbeWindow Other(Root, Key);
    EXPECT_EQ(Other.StoredPlacement(), nullptr);
    Other.show();
    Other.setGeometry(10, 20, 250, 180);
  }
  for (size_t I = 0; I < Before.size(); ++I) EXPECT_TRUE(SamePlacement(Root.Settings.Placements[I], Before[I])) << I;
}

TEST_F(KromelWindow, HearsTheSessionUntilItGoes) {
  BuildRoot();
  std::vector<std::string> Edits;
  auto Exposure = [this](const char* Step, float Value) {
    return Root.Presets->Apply(Step, 1, [Value](TKromelPreset& P) {
      P.Basic->Exposure->SetValue(Value);
      return true;
    });
  };
  {
    TProbeWindow W(Root, {}, &Edits);
    EXPECT_EQ(W.Session(), Root.Session.get());
    ASSERT_TRUE(Exposure("Raise exposure", 0.6f));
  }
  // Gone: the next edit reaches nobody (a window still subscribed would be
  // called after its end).
  ASSERT_TRUE(Exposure("Lower exposure", 0.4f));
  EXPECT_EQ(Edits, std::vector<std::string>{"Raise exposure"});
  // A root without a session: the window hears nothing and still works.
  TSessionRoot Bare;
  TProbeWindow Alone(Bare, {});
  EXPECT_EQ(Alone.Session(), nullptr);
}

TEST_F(KromelWindow, HandlersRunGuardedAndTheWindowStays) {
  testing::TErrorCapture Errors;
  TProbeWindow W(Root, {});
  auto* WithValue = new QPushButton("A", &W);
  auto* Plain = new QPushButton("B", &W);
  int Clicks = 0;
  W.ConnectGuarded(WithValue, &QPushButton::clicked, "ProbeButtonClick", [&](bool) {
    ++Clicks;
    throw std::runtime_error("no LUT");
  });
  W.ConnectGuarded(Plain, &QPushButton::clicked, "PlainButtonClick", [&] {
    ++Clicks;
    throw 7;
  });
  W.show();
  QTest::mouseClick(WithValue, Qt::LeftButton);
  QTest::mouseClick(Plain, Qt::LeftButton);
  EXPECT_EQ(Clicks, 2);
  EXPECT_EQ(testing::CapturedErrors(),
            (std::vector<std::string>{"Exception in ProbeButtonClick: no LUT", "Exception in PlainButtonClick"}));
  EXPECT_TRUE(W.isVisible());
}

TEST_F(KromelWindow, RetranslatesOnALanguageChange) {
  TProbeWindow W(Root, {});
  EXPECT_EQ(W.windowTitle(), "Analyzer");
  W.setWindowTitle("stale");
  QEvent Change(QEvent::LanguageChange);
  QCoreApplication::sendEvent(&W, &Change);
  EXPECT_EQ(W.Retranslated, 1);
  EXPECT_EQ(W.windowTitle(), "Analyzer");
}

}  // namespace
}  // namespace kromel::windows_test
