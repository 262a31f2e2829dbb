/*
 * Implements the combo box. The constructors wrap a TComboControl model in a glyph switch. Click
 * fills a checkable QMenu with the model's items, or reuses the one it already has, and pops it up
 * under the control. The chosen entry comes back through MenuClick, which moves the selector and
 * fires the click. KeyDown steps the selector by virtual key code, and event keeps the arrow keys
 * and the keypad plus and minus from being taken as shortcuts.
 */
#include "widgets/vel_combo_box.h"

#include <QAction>
#include <QKeyEvent>
#include <algorithm>

#include "images/text_raster.h"

namespace kromel {

TVelComboBoxController::TVelComboBoxController(QWidget* Parent, std::string Name, std::string Items,
                                               int32_t ModesCount)
    : TGlyphSwitch(std::make_unique<TComboControl>(std::move(Name), std::move(Items), ModesCount),
                   Parent) {}

TVelComboBoxController::TVelComboBoxController(TComboControl& Model, QWidget* Parent)
    : TGlyphSwitch(Model, Parent) {}

void TVelComboBoxController::SetCaption(const std::string& Value) {
  if (Value == Caption()) return;
  TGlyphSwitch::SetCaption(Value);
  // Clearing the menu makes the next Click rebuild it from the new items; the first-entry check in
  // Click alone would miss a caption that keeps item 0 but changes later items.
  FMenu.clear();
}

int32_t TVelComboBoxController::ItemsWidth() const {
  // The caption is drawn from 4 pixels in at 12 pixels a line; the arrows
  // take the last 16.
  int32_t Widest = 0;
  for (int32_t I = 0; I < ItemsCount(); ++I) {
    int32_t W = 0, H = 0;
    // Items are measured at size 12 on a control up to 24 pixels high and at 13 above that.
    MeasureTextLine(GetItem(I), "default", height() <= 24 ? 12 : 13, 0, W, H);
    Widest = std::max(Widest, W);
  }
  // A 4-pixel inset, 6 pixels of gap and 16 for the arrows: a widest item of 50 pixels gives 4 +
  // 50 + 6 + 16 = 76.
  return 4 + Widest + 6 + 16;
}

void TVelComboBoxController::Click() {
  setFocus(Qt::OtherFocusReason);
  const QPoint At = mapToGlobal(QPoint(0, height()));
  const QList<QAction*> Existing = FMenu.actions();
  // The menu is reused while its first entry still reads as item 0; an empty menu or a changed
  // first item rebuilds every entry.
  if (Existing.isEmpty() || Existing[0]->text().toStdString() != GetItem(0)) {
    FMenu.clear();
    for (int32_t I = 0; I < ItemsCount(); ++I) {
      QAction* A = FMenu.addAction(QString::fromStdString(GetItem(I)));
      A->setData(I);
      A->setCheckable(true);
      // The lambda captures the index I, so MenuClick receives the position rather than the text;
      // setData holds the same number.
      QObject::connect(A, &QAction::triggered, this, [this, I] { MenuClick(I); });
    }
  }
  const QList<QAction*> Actions = FMenu.actions();
  // Only the entry at the current selector position ends up checked.
  for (int32_t I = 0; I < int32_t(Actions.size()); ++I)
    Actions[I]->setChecked(I == Switch().SelectorPosition);
  // popup does not block; the choice arrives later through MenuClick.
  FMenu.popup(At);
}

void TVelComboBoxController::MenuClick(int32_t Tag) {
  Switch().SetSelectorPosition(Tag);
  update();
  FireClick();
}

void TVelComboBoxController::KeyDown(uint16_t& Key, TShiftState) {
  TSwitchControl& M = Switch();
  const int32_t Last = ItemsCount() - 1;
  switch (Key) {
    // Virtual key codes: 38 up, 40 down (which stops at the last item), 36 Home, 35 End, and 32
    // space or 13 Enter open the menu.
    case 38: M.SetSelectorPosition(M.SelectorPosition - 1); break;
    case 40:
      if (M.SelectorPosition < Last) M.SetSelectorPosition(M.SelectorPosition + 1);
      break;
    case 36: M.SetSelectorPosition(0); break;
    case 35: M.SetSelectorPosition(Last); break;
    case 32:
    case 13: Click(); break;
    // Other keys leave Key untouched so later handling still sees them; handled keys are zeroed
    // below to mark them consumed.
    default: return;
  }
  Key = 0;
  update();
}

bool TVelComboBoxController::event(QEvent* E) {
  // The arrow keys and the keypad plus and minus stay with the control
  // instead of moving the focus.
  if (E->type() == QEvent::ShortcutOverride || E->type() == QEvent::KeyPress) {
    const int K = static_cast<QKeyEvent*>(E)->key();
    const bool Keypad = (static_cast<QKeyEvent*>(E)->modifiers() & Qt::KeypadModifier) != 0;
    if (K == Qt::Key_Left || K == Qt::Key_Right || K == Qt::Key_Up || K == Qt::Key_Down ||
        (Keypad && (K == Qt::Key_Plus || K == Qt::Key_Minus))) {
      // Accepting ShortcutOverride makes Qt deliver the key as an ordinary KeyPress to this widget
      // instead of running it as a shortcut.
      if (E->type() == QEvent::ShortcutOverride) {
        E->accept();
        return true;
      }
      // The KeyPress goes straight to keyPressEvent and skips the base event handling, so these
      // keys are not used to move the focus.
      keyPressEvent(static_cast<QKeyEvent*>(E));
      return true;
    }
  }
  return TGlyphSwitch::event(E);
}

}  // namespace kromel
