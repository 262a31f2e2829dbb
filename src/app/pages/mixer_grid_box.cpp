/*
 * Holds the pieces the mixer and volume pages share. TMixerGridBox connects its dot-grid model's
 * change, change-end and selection events to the callbacks it was built with. Each resize redraws
 * its background plane at the device's pixel size. The free helpers build the RGB entry dialog,
 * the menu and page buttons and the bound bars. Callbacks coming from user input run through
 * Guarded under a name.
 */
#include "app/pages/mixer_grid_box.h"

#include <QApplication>
#include <algorithm>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QBoxLayout>
#include <QToolButton>

#include "engine/lut_procedures.h"
#include "session/pages/page_model.h"
#include "params/volume_mixer_mapping.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "widgets/control_binder.h"
#include "widgets/guarded.h"

namespace kromel {

TMixerGridBox::TMixerGridBox(const char* Name, TProposal DragStep, std::function<void()> DragEnd,
                             TProposal Selected, QWidget* Parent)
    : TDotGridEditorWidget(Parent) {
  setObjectName(Name);
  // A change reaches DragStep only while Model.Dragging is set; changes outside a drag go no
  // further here.
  Model.OnChange = [this, DragStep](void*) {
    if (Model.Dragging) DragStep(Model.Proposal());
  };
  // The end of a change proposes the final grid before DragEnd runs, so the page gets the last
  // position even when no step came during the drag (a key's move).
  Model.OnChangeEnd = [this, DragStep, DragEnd](void*) {
    DragStep(Model.Proposal());
    DragEnd();
  };
  // Both selection events share one handler, so either kind of selection change proposes the
  // current grid to Selected.
  Model.OnSelectionChange = Model.OnSelectDots = [this, Selected](void*) { Selected(Model.Proposal()); };
  Model.SetMargin(6);
  Model.DotSize = 5;
  Model.AllowBrightnessEdit = true;
  setMinimumSize(160, 120);
}

TMixerGridBox::~TMixerGridBox() = default;

// Takes ownership; a second call replaces the earlier link and destroys it.
void TMixerGridBox::Link(std::unique_ptr<TEditorLink> Link) { FLink = std::move(Link); }

void TMixerGridBox::Show() {
  // Does nothing until Link has been called.
  if (FLink) FLink->Show();
}

void TMixerGridBox::resizeEvent(QResizeEvent* Event) {
  // The base resize runs first, so Model.Width and Model.Height already hold the new size when the
  // plane is rebuilt.
  TDotGridEditorWidget::resizeEvent(Event);
  // In device pixels: a 2x screen gets a plane of its own density.
  const TPaintScale Scale = PaintScale();
  // The background is made again as 32-bit at the scaled size and the whole volume plane is
  // redrawn into it on every resize.
  Model.Background.SetPixelFormat(pf32bit);
  Model.Background.SetSize(Scale.Length(Model.Width()), Scale.Length(Model.Height()));
  DrawVolumePlaneBackground(Model.Background, MixerGridGeometry);
}

void TEntryLabel::mouseDoubleClickEvent(QMouseEvent* Event) {
  QLabel::mouseDoubleClickEvent(Event);
  // The base handler runs first; the callback is optional and runs guarded.
  if (OnDoubleClick) Guarded("LabelBoxDblClick", [&] { OnDoubleClick(); });
}

// Text is overwritten only on accept; on cancel it keeps its value and the result is false.
bool AskRGBValues(QWidget* Parent, std::string& Text) {
  QInputDialog D(Parent);
  const QString Title = TranslatedText("Enter RGB Values");
  D.setWindowTitle(Title);
  D.setLabelText(Title);
  D.setInputMode(QInputDialog::TextInput);
  D.setTextValue(QString::fromStdString(Text));
  // Wide enough for the title beside the frame's buttons and for the
  // whole of the three values with room to type.
  const QFontMetrics M(D.font());
  // The field fits the current text plus four spaces, plus 24 pixels: text 150 px wide with spaces
  // 20 px gives 194.
  const int Field = M.horizontalAdvance(D.textValue() + QStringLiteral("    ")) + 24;
  // The width is the largest of title + 160, field + 24 and 360: with the field above and a 120 px
  // title it is max(280, 218, 360) = 360.
  D.setMinimumWidth(std::max({M.horizontalAdvance(Title) + 160, Field + 24, 360}));
  // The line edit is looked up among the dialog's children; if none is found, only the dialog's
  // minimum width applies.
  if (auto* Edit = D.findChild<QLineEdit*>()) Edit->setMinimumWidth(Field);
  if (D.exec() != QDialog::Accepted) return false;
  Text = D.textValue().toStdString();
  return true;
}

TCommandClick::TCommandClick(QWidget& Switch, const char* Name, std::function<void()> Reset)
    : QObject(&Switch), FName(Name), FReset(std::move(Reset)) {
  Switch.installEventFilter(this);
}

bool TCommandClick::eventFilter(QObject*, QEvent* Event) {
  const QEvent::Type T = Event->type();
  // Only mouse button events are examined; everything else passes through.
  if (T != QEvent::MouseButtonPress && T != QEvent::MouseButtonRelease && T != QEvent::MouseButtonDblClick)
    return false;
  // Whether the click is held is decided at press time from Qt's ControlModifier (Command on
  // macOS), so letting go of the key before the mouse button still runs Reset.
  if (T == QEvent::MouseButtonPress)
    FHeld = (static_cast<QMouseEvent*>(Event)->modifiers() & Qt::ControlModifier) != 0;
  // Plain clicks pass through untouched to the switch.
  if (!FHeld) return false;
  // Reset runs on release; returning true consumes the held press and release, so the switch does
  // not toggle.
  if (T == QEvent::MouseButtonRelease) {
    FHeld = false;
    Guarded(FName, FReset);
  }
  return true;
}

// Menu points at the owner's menu pointer and is read on each click, so the button can be made
// before the menu exists; a null menu makes the click do nothing.
QToolButton* MakeMenuButton(QWidget* Parent, const char* Name, QMenu* const* Menu) {
  auto* B = new QToolButton(Parent);
  B->setObjectName(Name);
  B->setText(QString::fromUtf8("\u2261"));
  QObject::connect(B, &QToolButton::clicked, B, [B, Menu] {
    // The popup opens at the button's top-left corner in screen coordinates.
    if (*Menu != nullptr) (*Menu)->popup(B->mapToGlobal(QPoint(0, 0)));
  });
  return B;
}

void AddBoundBars(TKromelSession& Session, QWidget* Parent, QBoxLayout* Layout,
                  std::initializer_list<TBarRow> Rows) {
  // Rows the binder cannot make (Make returns null) are skipped; every bar made is 22 pixels high.
  TControlBinder Binder(Session);
  for (const TBarRow& R : Rows)
    if (QWidget* W = Binder.Make(R.Name, Parent, R.Caption)) {
      W->setFixedHeight(22);
      Layout->addWidget(W);
    }
}

QToolButton* MakePageButton(QWidget* Parent, const char* Caption, const char* Hint,
                            std::function<void()> OnClick) {
  auto* B = new QToolButton(Parent);
  SetTranslatedText(B, Caption);
  if (Hint != nullptr) SetTranslatedToolTip(B, Hint);
  // The click handler keeps the Caption pointer to name its guarded call, so Caption must outlive
  // the button.
  QObject::connect(B, &QToolButton::clicked, B, [Caption, Fn = std::move(OnClick)] {
    Guarded(Caption, [&] { Fn(); });
  });
  return B;
}

}  // namespace kromel
