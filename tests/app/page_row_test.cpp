// The page selector row wraps within the tools column: a page past the
// seven of the digit keys never widens the column (and so never narrows the
// preview), and however narrow the column is made, every page's button
// shows whole, over no other.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>
#include <algorithm>
#include <filesystem>

#include "app/main_form.h"
#include "app/pages/basic_corrections_view.h"
#include "app/pages/page_view.h"
#include "app/test_photo.h"
#include "platform/qt/qt_translate.h"
#include "session/pages/page_catalogue.h"
#include "support/qt_test_support.h"

namespace kromel {
namespace {

class PageRow : public testing::TPhotoWindowTest {
 protected:
  PageRow() : TPhotoWindowTest("kromel_page_row") {}
  void TearDown() override { SwitchApplicationLanguage("EN"); }
};

TEST_F(PageRow, WrapsWithinTheToolsColumnInEveryLanguage) {
  auto F = Open();
  QWidget* Selector = F->findChild<QWidget*>("PageSelector");
  ASSERT_NE(Selector, nullptr);
  const QList<QToolButton*> Buttons = Selector->findChildren<QToolButton*>();
  ASSERT_EQ(size_t(Buttons.size()), PageCatalogue().size());
  auto* Splitter = qobject_cast<QSplitter*>(F->centralWidget());
  ASSERT_NE(Splitter, nullptr);
  QWidget* Pages = F->PageView(PageCatalogue().front().Id)->parentWidget();
  const bool Catalogues = std::filesystem::exists(std::string(KROMEL_LOCALE_DIR) + "/fr/LC_MESSAGES/kromel.mo");
  for (const char* Language : {"EN", "FR", "RU"}) {
    if (std::string(Language) != "EN" && !Catalogues) continue;
    SCOPED_TRACE(Language);
    ASSERT_TRUE(SwitchApplicationLanguage(Language) || std::string(Language) == "EN");
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
    // The row asks for the width of the seven pages of the digit keys side
    // by side, whatever pages follow them.
    int Seven = -2, OneLine = -2;
    for (int I = 0; I < Buttons.size(); ++I) {
      const int W = Buttons[I]->parentWidget()->minimumSizeHint().width() + 2;
      OneLine += W;
      if (I < 7) Seven += W;
    }
    EXPECT_EQ(Selector->minimumSizeHint().width(), Seven);
    // The column at its narrowest: the row wraps the pages past those, and
    // its buttons lie whole within it, apart, above the page on show.
    Splitter->setSizes({1, Splitter->width()});
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
    EXPECT_EQ(Selector->width() < OneLine, Buttons.size() > 7);
    int Lines = 0, Top = -1;
    for (QToolButton* B : Buttons) {
      const QString Caption = B->text();
      const QRect At(B->mapTo(Selector, QPoint(0, 0)), B->size());
      EXPECT_TRUE(B->isVisible()) << Caption.toStdString();
      EXPECT_TRUE(Selector->rect().contains(At)) << Caption.toStdString();
      EXPECT_GE(B->width(), B->sizeHint().width()) << Caption.toStdString();
      for (QToolButton* Other : Buttons)
        if (Other != B)
          EXPECT_FALSE(At.intersects(QRect(Other->mapTo(Selector, QPoint(0, 0)), Other->size())))
              << Caption.toStdString() << " over " << Other->text().toStdString();
      if (At.top() != Top) ++Lines;
      Top = At.top();
    }
    EXPECT_EQ(Lines > 1, Buttons.size() > 7);
    EXPECT_LE(Selector->geometry().bottom(), Pages->geometry().top());
    testing::SaveScreenshot(*Splitter->widget(0), "page_row", std::string(Language) + "_narrowest");
    // At the width it opens with, the same.
    Splitter->setSizes({420, Splitter->width() - 420});
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
    for (QToolButton* B : Buttons)
      EXPECT_TRUE(Selector->rect().contains(QRect(B->mapTo(Selector, QPoint(0, 0)), B->size())))
          << B->text().toStdString();
    EXPECT_LE(Selector->geometry().bottom(), Pages->geometry().top());
    testing::SaveWindowScreenshot(*F, *F, "page_row", std::string(Language) + "_window");
  }
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
