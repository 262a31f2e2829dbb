// Pieces the channel mixer and volume pages share: the grid box over the
// mixer's colour plane, a label that opens numeric entry on a double
// click, and the entry's question.
#pragma once
#include <QLabel>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "widgets/dot_grid_editor_widget.h"

class QBoxLayout;
class QMenu;
class QToolButton;

namespace kromel {

class TEditorLink;
class TKromelSession;

// A grid box drawn over the mixer's colour plane: a drag's steps propose
// the box's grid to DragStep and its end (or a key's move) runs DragEnd; a
// new selection goes to Selected. Link shows the page's grid in it.
class TMixerGridBox : public TDotGridEditorWidget {
 public:
  using TProposal = std::function<void(const T2DEnvelopeDots& Proposal)>;
  TMixerGridBox(const char* Name, TProposal DragStep, std::function<void()> DragEnd,
                TProposal Selected, QWidget* Parent);
  ~TMixerGridBox() override;
  void Link(std::unique_ptr<TEditorLink> Link);
  // The page's grid as it is now.
  void Show();

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  std::unique_ptr<TEditorLink> FLink;
};

// A label whose double click runs OnDoubleClick; its text never widens
// the page.
class TEntryLabel : public QLabel {
 public:
  explicit TEntryLabel(QWidget* Parent) : QLabel(Parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  std::function<void()> OnDoubleClick;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
};

// Asks for a text starting from Text ("Enter RGB Values"); false when
// cancelled, Text then unchanged.
using TAskText = std::function<bool(QWidget* Parent, std::string& Text)>;
bool AskRGBValues(QWidget* Parent, std::string& Text);

// The button that opens *Menu (read when pressed) at its top-left corner.
QToolButton* MakeMenuButton(QWidget* Parent, const char* Name, QMenu* const* Menu);

// Bound captioned bars, one a line, added to Layout (captions English).
struct TBarRow {
  const char* Name;
  const char* Caption;
};
void AddBoundBars(TKromelSession& Session, QWidget* Parent, QBoxLayout* Layout,
                  std::initializer_list<TBarRow> Rows);

// A Command-click on Switch runs Reset (guarded as Name) instead of
// switching (the click is taken); a plain click goes to the switch as
// before. Owned by Switch.
class TCommandClick : public QObject {
 public:
  TCommandClick(QWidget& Switch, const char* Name, std::function<void()> Reset);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  const char* FName;
  std::function<void()> FReset;
  bool FHeld = false;
};

// A small push button with a translated caption and hint.
QToolButton* MakePageButton(QWidget* Parent, const char* Caption, const char* Hint,
                            std::function<void()> OnClick);

}  // namespace kromel
