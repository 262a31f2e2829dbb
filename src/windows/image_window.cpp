#include "windows/image_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "platform/translate.h"
#include "widgets/guarded.h"

namespace kromel {

TKromelImageWindowForm::TKromelImageWindowForm(TSessionRoot& Root, QWidget* Parent)
    : TKromelWindow(Root, N_("Image window"), "Image", Parent, Qt::Window) {
  setObjectName("KromelImageWindowForm");
  setMinimumSize(200, 200);
  setSizeGripEnabled(true);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
}

TKromelImageWindowForm::~TKromelImageWindowForm() {
  // Only what is still inside goes back; what was moved away is not ours.
  QWidget* W = FHosted;
  if (W == nullptr || W->parentWidget() != this) return;
  Guarded("ImageWindowFormDestroy", [&] {
    layout()->removeWidget(W);
    if (OnGiveBack) OnGiveBack(W);
    if (W->parentWidget() == this) {
      W->hide();
      W->setParent(parentWidget());
    }
  });
}

void TKromelImageWindowForm::Host(QWidget* Widget) {
  FHosted = Widget;
  if (Widget != nullptr) layout()->addWidget(Widget);
}

void TKromelImageWindowForm::closeEvent(QCloseEvent* Event) {
  if (OnClosed) Guarded("FormHide", [&] { OnClosed(); });
  Event->accept();
}

// Escape is no way out of a window that only shows the image.
void TKromelImageWindowForm::reject() {}

}  // namespace kromel
