// What the main window shows is kept in its settings: a new window on them
// shows it again.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QStatusBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QWindow>

#include "app/main_form.h"
#include "app/main_form_wiring.h"
#include "app/pages/basic_corrections_view.h"
#include "app/pages/page_view.h"
#include "app/test_photo.h"
#include "platform/main_thread.h"
#include "platform/qt/qt_translate.h"
#include "session/pages/channel_mixer_page.h"
#include "support/qt_test_support.h"
#include "windows/analyzer_window.h"

namespace kromel {
namespace {

using testing::WaitUntil;

class MainFormSettings : public testing::TPhotoWindowTest {
protected:
  MainFormSettings() : TPhotoWindowTest("kromel_form_settings") {}
  void TearDown() override {
    WaitUntil([] { return DrainMainThreadCalls() == 0; });
  }
};

// The state a user sees and expects back.
struct TShown {
  std::vector<bool> Panels;
  bool AnalyzerVisible = false;
  QRect AnalyzerGeometry;
  int ToolsWidth = 0;
  QSize WindowSize;
  std::string Proofing;
  int ICCMode = 0;
  bool operator==(const TShown&) const = default;
};

void PrintTo(const TShown& S, std::ostream* Out) {
  *Out << "panels";
  for (bool P : S.Panels) *Out << ' ' << P;
  *Out << " analyzer " << S.AnalyzerVisible << ' ' << S.AnalyzerGeometry.x() << ','
       << S.AnalyzerGeometry.y() << ' ' << S.AnalyzerGeometry.width() << 'x'
       << S.AnalyzerGeometry.height() << " tools " << S.ToolsWidth << " window "
       << S.WindowSize.width() << 'x' << S.WindowSize.height() << " proofing '" << S.Proofing
       << "' icc " << S.ICCMode;
}

TShown ShownBy(TKromelMainForm& F) {
  TAnalyzerWindow& A = F.Wiring().Analyzer();
  TShown S;
  for (QAbstractButton* C : std::initializer_list<QAbstractButton*>{A.HistogramCheck, A.WaveformCheck, A.VectorscopeCheck, A.AveragesCheck,
                             A.Switches[size_t(TAnalyzerView::ColorSort)], A.StatisticsCheck,
                             A.Switches[size_t(TAnalyzerView::ColorCircle)],
                             A.Switches[size_t(TAnalyzerView::LutCurves)],
                             A.Switches[size_t(TAnalyzerView::GradientAnalyzer)],
                             A.Switches[size_t(TAnalyzerView::Swatches)]})
    S.Panels.push_back(C->isChecked());
  S.Panels.push_back(A.Parade());
  S.AnalyzerVisible = A.isVisible();
  S.AnalyzerGeometry = A.geometry();
  S.ToolsWidth = qobject_cast<QSplitter*>(F.centralWidget())->sizes()[0];
  S.WindowSize = F.size();
  S.Proofing = F.Wiring().Colour.ProofingProfileFileName;
  S.ICCMode = F.Wiring().Colour.ICCMode;
  return S;
}

TEST_F(MainFormSettings, ANewWindowShowsWhatTheClosedOneShowed) {
  TShown First;
  {
    auto F = Open();
    TAnalyzerWindow& A = F->Wiring().Analyzer();
    F->Wiring().ShowAnalyzer(true);
    A.HistogramCheck->setChecked(true);
    A.WaveformCheck->setChecked(true);
    A.AveragesCheck->setChecked(false);
    A.StatisticsCheck->setChecked(true);
    A.Switches[size_t(TAnalyzerView::ColorCircle)]->setChecked(true);
    A.Switches[size_t(TAnalyzerView::LutCurves)]->setChecked(true);
    A.Switches[size_t(TAnalyzerView::GradientAnalyzer)]->setChecked(true);
    A.Switches[size_t(TAnalyzerView::Swatches)]->setChecked(true);
    A.setGeometry(40, 60, 320, 700);
    auto* Splitter = qobject_cast<QSplitter*>(F->centralWidget());
    const int Total = Splitter->sizes()[0] + Splitter->sizes()[1];
    // Wider than the tools column opened, whatever its pages need.
    const int Tools = Splitter->sizes()[0] + 40;
    Splitter->setSizes({Tools, Total - Tools});
    F->Wiring().Colour.ProofingProfileFileName = Dir.File("proof.icc");
    First = ShownBy(*F);
    ASSERT_EQ(First.ToolsWidth, Tools);
    ASSERT_TRUE(F->close());
  }
  auto G = Open();
  EXPECT_TRUE(WaitUntil([&] { return G->Wiring().Analyzer().isVisible(); }));
  EXPECT_EQ(ShownBy(*G), First);
  // The stored proofing profile offers its items at once.
  for (QAction* Item : G->findChildren<QAction*>())
    if (Item->text() == "Soft proofing" || Item->text() == "Gamut warning")
      EXPECT_TRUE(Item->isEnabled()) << Item->text().toStdString();
  // The analyzer is a window of the main window's, kept above it.
  QWindow* Analyzer = G->Wiring().Analyzer().windowHandle();
  ASSERT_NE(Analyzer, nullptr);
  EXPECT_EQ(Analyzer->transientParent(), G->windowHandle());
  testing::SaveScreenshot(*G, "main_window_settings", "second_start");
  // A window closed untouched opens the same again (nothing drifts).
  ASSERT_TRUE(G->close());
  G.reset();
  auto H = Open();
  EXPECT_TRUE(WaitUntil([&] { return H->Wiring().Analyzer().isVisible(); }));
  EXPECT_EQ(ShownBy(*H), First);
}

// The proofing item names the stored profile after a restart, in every
// language; without a profile it asks for one.
TEST_F(MainFormSettings, TheProofingItemNamesTheStoredProfileAfterARestart) {
  const auto Item = [](TKromelMainForm& F) -> std::string {
    for (QAction* A : F.findChildren<QAction*>())
      if (A->property(SourceTextProperty).toString() == "Load proofing profile..." ||
          A->text().contains("proof.icc"))
        return A->text().toStdString();
    return {};
  };
  {
    auto F = Open();
    EXPECT_EQ(Item(*F), "Load proofing profile...");
    F->Wiring().ColourChanged();
    EXPECT_EQ(Item(*F), "Load proofing profile...");
    F->Wiring().Colour.ProofingProfileFileName = Dir.File("proof.icc");
    ASSERT_TRUE(F->close());
  }
  auto G = Open();
  EXPECT_EQ(Item(*G), "Load proofing profile: proof.icc");
  for (const char* Language : {"FR", "RU", "EN"}) {
    SwitchApplicationLanguage(Language);
    QApplication::processEvents();
    const std::string Text = Item(*G);
    EXPECT_NE(Text.find(": proof.icc"), std::string::npos) << Language << " " << Text;
    EXPECT_EQ(Text.find("Load proofing") == 0, std::string(Language) == "EN") << Text;
  }
  testing::CloseWithoutPrompt(*G);
}

// The first start's layout, closed untouched, is the second start's.
TEST_F(MainFormSettings, AnUntouchedWindowOpensTheSameOnTheSecondStart) {
  TShown First;
  {
    auto F = Open();
    First = ShownBy(*F);
    ASSERT_TRUE(F->close());
  }
  auto G = Open();
  EXPECT_EQ(ShownBy(*G), First);
}

}  // namespace
}  // namespace kromel

namespace kromel {
namespace {

// A status-bar notice needs no answer and goes by itself.
TEST_F(MainFormSettings, StatusNoticesClearThemselves) {
  auto F = Open();
  F->PopupMilliseconds = 50;
  F->ShowPopupNotification("Image profile is saved.");
  QLabel* Notice = nullptr;
  for (QLabel* L : F->statusBar()->findChildren<QLabel*>())
    if (L->text() == "Image profile is saved.") Notice = L;
  ASSERT_NE(Notice, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return Notice->text().isEmpty(); }));
}

}  // namespace
}  // namespace kromel

namespace kromel {
namespace {

// Lit pixels in the preview's top left corner, where a pane's name goes
// (the photograph is letterboxed: the corner is background otherwise).
int NameCornerPixels(TKromelMainForm& F) {
  // Until the new view is rendered the old screen stays.
  EXPECT_TRUE(WaitUntil([&] { return F.Preview().Layout.ResultReady; }));
  const QImage Shot = testing::GrabWidget(F.Preview());
  int Lit = 0;
  for (int Y = 2; Y < 16; ++Y)
    for (int X = 2; X < 40; ++X) Lit += qGray(Shot.pixel(X, Y)) > 96;
  return Lit;
}

// The plain result is not named; the before image is.
TEST_F(MainFormSettings, OnlyThePlainResultGoesUnnamed) {
  auto F = Open();
  EXPECT_EQ(NameCornerPixels(*F), 0);
  F->SetViewMode(TViewMode::Before);
  EXPECT_GT(NameCornerPixels(*F), 5);
  F->SetViewMode(TViewMode::Result);
  EXPECT_EQ(NameCornerPixels(*F), 0);
}

}  // namespace
}  // namespace kromel

namespace kromel {
namespace {

// Turning the pages moves nothing around them: the selector, the page
// area and the preview keep their places.
TEST_F(MainFormSettings, TheLayoutStaysPutBetweenPages) {
  auto F = Open();
  auto Places = [&](TPageId Page) {
    F->SelectPage(Page);
    QApplication::processEvents();
    QWidget* Area = F->PageView(Page);
    while (qobject_cast<QStackedWidget*>(Area) == nullptr) Area = Area->parentWidget();
    return std::vector<QRect>{F->Preview().geometry(),
                              QRect(Area->mapTo(F.get(), QPoint(0, 0)), Area->size())};
  };
  const std::vector<QRect> First = Places(PageCatalogue().front().Id);
  for (const TPageRow& Row : PageCatalogue()) {
    const TPageId Page = Row.Id;
    SCOPED_TRACE(Row.Caption);
    const std::vector<QRect> Now = Places(Page);
    for (size_t I = 0; I < First.size(); ++I) {
      EXPECT_EQ(Now[I].x(), First[I].x()) << I;
      EXPECT_EQ(Now[I].y(), First[I].y()) << I;
      EXPECT_EQ(Now[I].width(), First[I].width()) << I;
      EXPECT_EQ(Now[I].height(), First[I].height()) << I;
    }
  }
}

// On a screen shorter than the tools column (a 1366 x 768 laptop) the
// window keeps the height it is given and the column scrolls, so the basic
// corrections and the status bar stay on the screen.
TEST_F(MainFormSettings, OnAShortScreenTheToolsColumnScrollsAndTheWindowFits) {
  auto F = Open();
  F->resize(1000, 560);
  QApplication::processEvents();
  EXPECT_EQ(F->height(), 560);
  auto* Scroll = F->findChild<QScrollArea*>("ToolsScroll");
  ASSERT_NE(Scroll, nullptr);
  EXPECT_TRUE(Scroll->verticalScrollBar()->isVisible());
  EXPECT_TRUE(F->statusBar()->isVisible());
  EXPECT_LE(F->statusBar()->geometry().bottom(), F->height());
  // The basic panel is whole, and reached by scrolling.
  QWidget& Basic = F->BasicPanel();
  Scroll->ensureWidgetVisible(&Basic, 0, 0);
  QApplication::processEvents();
  const QRect InView(Basic.mapTo(Scroll->viewport(), QPoint(0, 0)), Basic.size());
  EXPECT_TRUE(Scroll->viewport()->rect().contains(InView)) << InView.y() << " " << InView.height();
  for (const TPageRow& Row : PageCatalogue()) {
    F->SelectPage(Row.Id);
    QApplication::processEvents();
    EXPECT_EQ(F->height(), 560) << Row.Caption;
  }
  F->SelectPage(TChannelMixerPage::Id);
  Settle(*F);
  for (int I = 0; I < 5; ++I) QApplication::processEvents();
  testing::SaveScreenshot(*F, "main_window_settings", "short_screen");
}

}  // namespace
}  // namespace kromel
