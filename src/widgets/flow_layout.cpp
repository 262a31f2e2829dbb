/*
 * Splits a run of widget widths into balanced lines and places Qt layout items on them.
 * FlowLineCounts finds how many lines greedy packing needs at the given width, then the narrowest
 * limit that keeps that count. LayOut uses those counts to measure for heightForWidth and
 * sizeHint, and to place items from setGeometry. minimumSize keeps the width to the widest item,
 * or to the first FLeastOnOneLine items side by side, so extra items add lines rather than width.
 */
#include "widgets/flow_layout.h"

#include <QWidget>
#include <algorithm>

namespace kromel {

namespace {

// Each line as full as Limit lets it be.
std::vector<int32_t> GreedyLines(const std::vector<int32_t>& Widths, int32_t Spacing, int32_t Limit) {
  // The first width always opens a line, even when it is wider than Limit. After that, a width
  // joins the current line only if it fits with its spacing, so every count is at least 1.
  std::vector<int32_t> Counts;
  int32_t Used = 0;
  for (int32_t W : Widths) {
    if (!Counts.empty() && Used + Spacing + W <= Limit) {
      ++Counts.back();
      Used += Spacing + W;
    } else {
      Counts.push_back(1);
      Used = W;
    }
  }
  return Counts;
}

}  // namespace

std::vector<int32_t> FlowLineCounts(const std::vector<int32_t>& Widths, int32_t Spacing, int32_t Width) {
  if (Widths.empty()) return {};
  const size_t Lines = GreedyLines(Widths, Spacing, Width).size();
  // The narrowest limit that still needs no more lines evens them out.
  int32_t Low = std::min(*std::max_element(Widths.begin(), Widths.end()), Width), High = std::max(Width, Low);
  while (Low < High) {
    const int32_t Mid = Low + (High - Low) / 2;
    if (GreedyLines(Widths, Spacing, Mid).size() <= Lines)
      High = Mid;
    else
      Low = Mid + 1;
  }
  return GreedyLines(Widths, Spacing, High);
}

TFlowLayout::TFlowLayout(QWidget* Parent) : QLayout(Parent) {}

TFlowLayout::~TFlowLayout() {
  while (QLayoutItem* Item = takeAt(0)) delete Item;
}

void TFlowLayout::addItem(QLayoutItem* Item) { FItems.append(Item); }

int TFlowLayout::count() const { return int(FItems.size()); }

QLayoutItem* TFlowLayout::itemAt(int Index) const {
  return Index >= 0 && Index < FItems.size() ? FItems[Index] : nullptr;
}

QLayoutItem* TFlowLayout::takeAt(int Index) {
  return Index >= 0 && Index < FItems.size() ? FItems.takeAt(Index) : nullptr;
}

int TFlowLayout::heightForWidth(int Width) const { return LayOut(QRect(0, 0, Width, 0), false); }

void TFlowLayout::SetLeastOnOneLine(int32_t Count) {
  // Counts below 1 become 1; invalidate makes the layout measure and place again.
  FLeastOnOneLine = std::max(Count, 1);
  invalidate();
}

QSize TFlowLayout::minimumSize() const {
  QSize Size;
  int32_t Line = 0, Counted = 0;
  for (const QLayoutItem* Item : FItems)
    if (!Item->isEmpty()) {
      Size = Size.expandedTo(Item->minimumSize());
      // Only the first FLeastOnOneLine visible items add to Line, with spacing between them. Every
      // visible item's minimum still widens Size.
      if (Counted++ < FLeastOnOneLine)
        Line += (Counted > 1 ? std::max(0, spacing()) : 0) + Item->sizeHint().expandedTo(Item->minimumSize()).width();
    }
  Size.setWidth(std::max(Size.width(), Line));
  const QMargins M = contentsMargins();
  return Size + QSize(M.left() + M.right(), M.top() + M.bottom());
}

QSize TFlowLayout::sizeHint() const {
  // Never asks for more width than its least: the width comes from the
  // rest of the window, the lines from the width.
  const int Width = minimumSize().width();
  return {Width, heightForWidth(Width)};
}

void TFlowLayout::setGeometry(const QRect& Rect) {
  QLayout::setGeometry(Rect);
  LayOut(Rect, true);
}

int TFlowLayout::LayOut(const QRect& Rect, bool Apply) const {
  const QMargins M = contentsMargins();
  const QRect Area = Rect.marginsRemoved(M);
  const int32_t Spacing = std::max(0, spacing());
  std::vector<QLayoutItem*> Shown;
  std::vector<int32_t> Widths, Heights;
  for (QLayoutItem* Item : FItems)
    if (!Item->isEmpty()) {
      const QSize Size = Item->sizeHint().expandedTo(Item->minimumSize());
      Shown.push_back(Item);
      Widths.push_back(Size.width());
      Heights.push_back(Size.height());
    }
  int32_t Y = Area.top();
  size_t First = 0;
  for (int32_t Count : FlowLineCounts(Widths, Spacing, Area.width())) {
    int32_t Need = Spacing * (Count - 1), Height = 0;
    for (size_t I = First; I < First + size_t(Count); ++I) {
      Need += Widths[I];
      Height = std::max(Height, Heights[I]);
    }
    if (Apply) {
      // The room left shared out, the first items one pixel more; each item
      // at the line's top.
      const int32_t Spare = std::max(0, Area.width() - Need);
      int32_t X = Area.left();
      for (int32_t K = 0; K < Count; ++K) {
        const size_t I = First + size_t(K);
        // Example: a Spare of 7 over three items adds 3, 2 and 2 pixels. A line wider than the
        // area gets no spare and keeps its widths.
        const int32_t W = Widths[I] + Spare / Count + (K < Spare % Count ? 1 : 0);
        Shown[I]->setGeometry(QRect(X, Y, W, Heights[I]));
        X += W + Spacing;
      }
    }
    // Lines stack by their tallest item. The spacing after the last line is taken back below; none
    // is taken back when there were no items.
    Y += Height + Spacing;
    First += size_t(Count);
  }
  if (First > 0) Y -= Spacing;
  return Y - Area.top() + M.top() + M.bottom();
}

}  // namespace kromel
