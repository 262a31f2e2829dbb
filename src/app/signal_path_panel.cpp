/*
 * Wraps an existing page of the stacked widget in a new page: the old page on top, then the
 * external LUT panel (with a thumbnail-and-name row), then the signal path diagram in a
 * sideways-scrolling area. Draw maps the hue disc through the preset's external LUT into the
 * thumbnail, shortens the LUT name to the label's width and lays out the diagram from the
 * session's controls. The panel subscribes to the session only after its first Draw, and redraws
 * when a finished calculation leaves the signal path dirty. Resize events on the name label,
 * caught in eventFilter, shorten the name again.
 */
#include "app/signal_path_panel.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/external_lut_menu.h"
#include "app/pages/external_lut_view.h"
#include "colour/colour_discs.h"
#include "foundation/debug_log.h"
#include "session/session_root.h"
#include "session/signal_path_layout.h"
#include "session/window_shell.h"
#include "widgets/gui_skinner.h"
#include "widgets/signal_path_diagram.h"
#include "widgets/style_gui.h"
#include "widgets/vel_image.h"

namespace kromel {

TSignalPathPanel::TSignalPathPanel(TSessionRoot& Root, QStackedWidget& Pages, int32_t Index, TStyleGui& Skinner,
                                   QMenuBar& Bar, QWidget& Main, TWindowOpener& Windows)
    : FSession(*Root.Session) {
  FHueDisc.Init();
  FThumbnail.Init();
  // The disc is drawn once, at 256 by 256. A failed allocation leaves it undrawn, and later
  // thumbnails are made from it as it is.
  if (FHueDisc.Alloc(256, 256)) DrawHueDisc(FHueDisc);
  QWidget* Old = Pages.widget(Index);
  auto* Page = new QWidget(&Pages);
  // The wrapper takes the replaced page's object name, so lookups by name still find this page.
  // With no page at Index it gets a made-up name, for example "Page3" for index 3.
  Page->setObjectName(Old != nullptr ? Old->objectName() : QString("Page%1").arg(Index));
  auto* Layout = new QVBoxLayout(Page);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(4);
  if (Old != nullptr) {
    // Removing the old page and adding it to the layout moves it into the wrapper. Show is called
    // because the stacked widget may have left the page hidden.
    Pages.removeWidget(Old);
    Layout->addWidget(Old, 1);
    Old->show();
  } else {
    // With no old page, the stretch pushes the LUT panel and diagram to the bottom.
    Layout->addStretch(1);
  }
  // The external LUT panel: the thumbnail and the LUT's name.
  auto* Lut = new QWidget(Page);
  auto* LutLayout = new QHBoxLayout(Lut);
  LutLayout->setContentsMargins(4, 0, 4, 0);
  FLutImage = new TVelImage(Lut);
  FLutImage->setObjectName("ExternalLutImage");
  FLutImage->setFixedSize(75, 75);
  FLutName = new QLabel(Lut);
  FLutName->setObjectName("UtilityLutNameLabelBox");
  FLutName->setMinimumWidth(60);
  // The Ignored horizontal policy lets the label become narrower than its text, so the name is
  // shortened to fit rather than widening the page.
  FLutName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  FLutName->installEventFilter(this);
  LutLayout->addWidget(FLutImage);
  LutLayout->addWidget(FLutName, 1);
  FLutPanel = new TExternalLutView(*Root.ExternalLut, FSession, Page);
  // The thumbnail and name are the panel's first row, in its colours.
  if (auto* Rows = qobject_cast<QBoxLayout*>(FLutPanel->layout())) {
    Lut->setParent(FLutPanel);
    LutLayout->setContentsMargins(0, 2, 0, 0);
    Rows->insertWidget(0, Lut);
  } else {
    Layout->addWidget(Lut);
  }
  // Skinning runs after the row is inside the panel, so the row gets the panel's colours too.
  Skinner.UpdateGui(FLutPanel, true, SkinnerBackground);
  FLutPanel->AddMenus(&Bar);
  FLutPanel->PopupMenu()->addSeparator();
  AddExternalLutCommands(FLutPanel->PopupMenu(), Root, &Main, Windows);
  // The Edit menu's copies of these items own their keys.
  for (QAction* A : FLutPanel->PopupMenu()->actions()) A->setShortcut(QKeySequence());
  Layout->addWidget(FLutPanel);
  // The diagram scrolls sideways when the page is narrower than the chain.
  auto* Scroll = new QScrollArea(Page);
  Scroll->setFrameShape(QFrame::NoFrame);
  Scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Scroll->setWidgetResizable(true);
  FDiagram = new TSignalPathDiagram(Scroll);
  FDiagram->setObjectName("SignalPathImage");
  Scroll->setWidget(FDiagram);
  // The height is fixed to the diagram's height plus 14 pixels, with no vertical bar, so only
  // sideways scrolling is possible.
  Scroll->setFixedHeight(FDiagram->height() + 14);
  Layout->addWidget(Scroll);
  // The wrapper goes back at the same Index, so the page keeps its index.
  Pages.insertWidget(Index, Page);
  Draw();
  // Subscribing after the first Draw means every notice finds the widgets already filled.
  FSession.Subscribe(this);
}

TSignalPathPanel::~TSignalPathPanel() {
  FSession.Unsubscribe(this);
  // The panel's bound widgets let go of their controls before the root
  // frees them.
  delete FLutPanel;
  FLutPanel = nullptr;
  FHueDisc.Dispose();
  FThumbnail.Dispose();
}

void TSignalPathPanel::LutCalculated(bool) {
  // Only a dirty signal path causes a redraw; other finished calculations leave the panel alone.
  if (FSession.Dirty.SignalPathDirty) Draw();
}

bool TSignalPathPanel::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FLutName && Event->type() == QEvent::Resize) UpdateLutLabel();
  // The event is never consumed, so the label still resizes normally.
  return QObject::eventFilter(Watched, Event);
}

void TSignalPathPanel::Draw() {
  TKromelSession& S = FSession;
  if (FDiagram == nullptr) return;
  try {
    S.BackgroundDrawn(TBackground::SignalPath);
    // Ext is null when the preset has no external LUT; the thumbnail and the label are then built
    // from null.
    const T3DLut* Ext = S.Preset().ExternalLUT != nullptr ? S.Preset().ExternalLUT->ExternalLUT.get() : nullptr;
    ExternalLutThumbnail(FHueDisc, Ext, FThumbnail);
    FLutImage->SetBackground(FThumbnail);
    FLutImage->update();
    UpdateLutLabel();
    FDiagram->SetLayout(LayoutSignalPath(SignalPathInputsOf(S.Controls)));
  } catch (...) {
    ErrorMessageProc("Exception in DrawSignalPath");
  }
}

void TSignalPathPanel::UpdateLutLabel() {
  TKromelSession& S = FSession;
  if (FLutName == nullptr) return;
  const T3DLut* Ext = S.Preset().ExternalLUT != nullptr ? S.Preset().ExternalLUT->ExternalLUT.get() : nullptr;
  const QFontMetrics Metrics = FLutName->fontMetrics();
  const TExternalLutLabel Label = ExternalLutLabel(
      Ext, [&](const std::string& T) { return int32_t(Metrics.horizontalAdvance(QString::fromStdString(T))); },
      std::max(60, FLutName->width() - Metrics.horizontalAdvance(" [Preset 9999 kb]")));
  FLutName->setText(QString::fromStdString(Label.Caption));
  FLutName->setToolTip(QString::fromStdString(Label.Hint));
}

}  // namespace kromel
