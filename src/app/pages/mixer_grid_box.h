// Pieces the channel mixer and volume pages share: the grid box over the
// mixer's colour plane, a label that opens numeric entry on a double
// click, and the entry's question.
#pragma once
#include <QLabel>
#include <functional>
#include <string>

#include "widgets/dot_grid_editor_widget.h"

class QToolButton;

namespace kromel {

class TControlledParameterGrid;

// A grid box bound to Parameter, drawn over the mixer's colour plane.
class TMixerGridBox : public TDotGridEditorWidget {
 public:
  TMixerGridBox(TControlledParameterGrid* Parameter, QWidget* Parent);
  // The preset may hold another grid after a restore.
  void Connect(TControlledParameterGrid* Parameter);

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  TControlledParameterGrid* FParameter = nullptr;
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

// A small push button with a translated caption and hint.
QToolButton* MakePageButton(QWidget* Parent, const char* Caption, const char* Hint,
                            std::function<void()> OnClick);

}  // namespace kromel
