#include "widgets/flow_layout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include "support/qt_test_support.h"

namespace kromel {
namespace {

TEST(FlowLayout, LinesAreAsFewAsTheWidthAllowsAndEven) {
  const struct {
    const char* Name;
    std::vector<int32_t> Widths;
    int32_t Width;
    std::vector<int32_t> Counts;
  } Cases[] = {
      {"none", {}, 100, {}},
      {"all fit", {50, 50, 50}, 200, {3}},
      {"just fit", {50, 50, 50}, 154, {3}},
      {"one short", {50, 50, 50}, 153, {2, 1}},
      // Greedy filling would leave the eighth alone on a line.
      {"eight in two", {40, 40, 40, 40, 40, 40, 40, 40}, 300, {4, 4}},
      {"uneven", {90, 20, 20, 20, 20, 90}, 200, {3, 3}},
      {"wider than the width", {50, 300, 50}, 200, {1, 1, 1}},
      {"no width", {50, 50}, 0, {1, 1}},
  };
  for (const auto& C : Cases) EXPECT_EQ(FlowLineCounts(C.Widths, 2, C.Width), C.Counts) << C.Name;
}

// More buttons never widen the row: it needs the widest one's width, and
// at any width its buttons lie side by side within it, none over another,
// each line filled out to the width.
TEST(FlowLayout, ARowWrapsWithinItsWidth) {
  testing::EnsureQtApplication();
  QWidget Row;
  auto* Layout = new TFlowLayout(&Row);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(2);
  std::vector<QPushButton*> Buttons;
  for (const char* Caption : {"A/B", "C/L", "Curves", "2D Curves", "Channel mixer", "Volume", "Mask", "Vibrance"}) {
    Buttons.push_back(new QPushButton(Caption, &Row));
    Layout->addWidget(Buttons.back());
  }
  int Widest = 0, OneLine = -2, Height = 0;
  for (QPushButton* B : Buttons) {
    Widest = std::max(Widest, B->sizeHint().width());
    OneLine += B->sizeHint().width() + 2;
    Height = std::max(Height, B->sizeHint().height());
  }
  EXPECT_EQ(Row.minimumSizeHint().width(), Widest);
  EXPECT_LE(Row.sizeHint().width(), Widest);
  Row.show();
  for (int Width : {OneLine + 40, OneLine, OneLine - 1, OneLine / 2, Widest}) {
    SCOPED_TRACE(Width);
    Row.resize(Width, Layout->heightForWidth(Width));
    QApplication::processEvents();
    int Lines = 0, Top = -1;
    for (size_t I = 0; I < Buttons.size(); ++I) {
      const QRect G = Buttons[I]->geometry();
      EXPECT_TRUE(Row.rect().contains(G)) << I;
      EXPECT_GE(G.width(), Buttons[I]->sizeHint().width()) << I;
      if (G.top() != Top) {
        ++Lines;
        Top = G.top();
        EXPECT_EQ(G.left(), 0) << I;
      } else {
        EXPECT_EQ(G.left(), Buttons[I - 1]->geometry().right() + 3) << I;
      }
      if (I + 1 == Buttons.size() || Buttons[I + 1]->geometry().top() != Top) EXPECT_EQ(G.right(), Width - 1) << I;
    }
    EXPECT_EQ(Lines == 1, Width >= OneLine);
    EXPECT_EQ(Layout->heightForWidth(Width), Lines * Height + (Lines - 1) * 2);
  }
  // Asked to keep the first three side by side, it needs their width, and
  // a button more leaves that as it was.
  Layout->SetLeastOnOneLine(3);
  const int Three = Buttons[0]->sizeHint().width() + Buttons[1]->sizeHint().width() +
                    Buttons[2]->sizeHint().width() + 4;
  EXPECT_EQ(Row.minimumSizeHint().width(), std::max(Three, Widest));
  auto* Another = new QPushButton("Another page", &Row);
  Layout->addWidget(Another);
  EXPECT_EQ(Row.minimumSizeHint().width(), std::max({Three, Widest, Another->sizeHint().width()}));
}

}  // namespace
}  // namespace kromel
