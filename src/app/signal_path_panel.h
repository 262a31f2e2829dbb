// Under the tools page: the external LUT's thumbnail and name, the external
// LUT panel (with its menu items) and the signal path diagram, drawn again
// when the grade's chain changes. Built into a page of the tools column;
// main thread only.
#pragma once
#include <QObject>
#include <cstdint>

#include "images/image32.h"
#include "session/session_core.h"

class QLabel;
class QMenuBar;
class QStackedWidget;
class QWidget;

namespace kromel {

class TExternalLutView;
class TSessionRoot;
class TSignalPathDiagram;
class TStyleGui;
class TVelImage;
class TWindowOpener;

class TSignalPathPanel : public QObject, public TSessionView {
 public:
  // Page Index of Pages goes into a page of its own with the panel below
  // it, drawn by Skinner; the panel's items go into Bar, its dialogs over
  // Main.
  TSignalPathPanel(TSessionRoot& Root, QStackedWidget& Pages, int32_t Index, TStyleGui& Skinner, QMenuBar& Bar,
                   QWidget& Main, TWindowOpener& Windows);
  ~TSignalPathPanel() override;

  void Draw();
  TSignalPathDiagram* Diagram() const { return FDiagram; }
  const TImage32& Thumbnail() const { return FThumbnail; }
  QLabel* NameLabel() const { return FLutName; }
  TExternalLutView* LutPanel() const { return FLutPanel; }

  // A finished calculation redraws a stale signal path.
  void LutCalculated(bool Succeeded) override;

 protected:
  // The name is shortened to the label's width.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void UpdateLutLabel();
  TKromelSession& FSession;
  TSignalPathDiagram* FDiagram = nullptr;
  TVelImage* FLutImage = nullptr;
  QLabel* FLutName = nullptr;
  TExternalLutView* FLutPanel = nullptr;
  TImage32 FHueDisc;
  TImage32 FThumbnail;
};

}  // namespace kromel
