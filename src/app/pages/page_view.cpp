/*
 * Base for page views: construction subscribes the view to its session and destruction
 * unsubscribes it. A language change reaches Retranslate.
 */
#include "app/pages/page_view.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/translate.h"
#include "session/pages/page_model.h"

namespace kromel {

TPageView::TPageView(TPageModel& Model, QWidget* Parent) : QWidget(Parent), FModel(Model) {
  FModel.PageContext().Session.Subscribe(this);
}

TPageView::~TPageView() { FModel.PageContext().Session.Unsubscribe(this); }

void TPageView::changeEvent(QEvent* Event) {
  // Retranslate runs before the base handler sees the event.
  if (Event->type() == QEvent::LanguageChange) Retranslate();
  QWidget::changeEvent(Event);
}

TCaptionPageView::TCaptionPageView(TPageModel& Model, const char* Caption, QWidget* Parent)
    : TPageView(Model, Parent), FCaption(Caption), FLabel(new QLabel(this)) {
  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(FLabel);
  FLabel->setAlignment(Qt::AlignCenter);
  // Called here so the label has text before any language change arrives.
  Retranslate();
}

void TCaptionPageView::Retranslate() { FLabel->setText(QString::fromStdString(_(FCaption))); }

}  // namespace kromel
