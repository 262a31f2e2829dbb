// A row of widgets that wraps onto more lines when the width runs short,
// so that more widgets never make it wider than it asks to be. The lines
// are balanced (as few as the width allows, their widths as even as the
// order allows) and each one is stretched to the full width.
#pragma once
#include <QLayout>
#include <QList>
#include <cstdint>
#include <vector>

namespace kromel {

// The widths a line of widgets takes, in order, split into lines of at most
// Width with Spacing between neighbours: the count of widgets on each line.
// A widget wider than Width has a line of its own.
std::vector<int32_t> FlowLineCounts(const std::vector<int32_t>& Widths, int32_t Spacing, int32_t Width);

class TFlowLayout : public QLayout {
 public:
  explicit TFlowLayout(QWidget* Parent = nullptr);
  ~TFlowLayout() override;

  // The least width is what the first Count items need side by side (by
  // default the widest item's): items past them wrap rather than widen it.
  void SetLeastOnOneLine(int32_t Count);

  void addItem(QLayoutItem* Item) override;
  int count() const override;
  QLayoutItem* itemAt(int Index) const override;
  QLayoutItem* takeAt(int Index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int Width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& Rect) override;

 private:
  // Places the items in Rect (only measures when Apply is false); the
  // height used.
  int LayOut(const QRect& Rect, bool Apply) const;
  QList<QLayoutItem*> FItems;
  int32_t FLeastOnOneLine = 1;
};

}  // namespace kromel
