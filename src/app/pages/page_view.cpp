#include "app/pages/page_view.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/translate.h"

namespace kromel {

void TPageView::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::LanguageChange) Retranslate();
  QWidget::changeEvent(Event);
}

TCaptionPageView::TCaptionPageView(TPageModel& Model, const char* Caption, QWidget* Parent)
    : TPageView(Model, Parent), FCaption(Caption), FLabel(new QLabel(this)) {
  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(FLabel);
  FLabel->setAlignment(Qt::AlignCenter);
  Retranslate();
}

void TCaptionPageView::Retranslate() { FLabel->setText(QString::fromStdString(_(FCaption))); }

}  // namespace kromel
