/*
 * Builds the widget for a named control. The name is looked up twice: in the main control table,
 * whose row gives the widget kind, and among the session's controls, which give the model the
 * widget is built over. The row's kind picks the widget class, and dynamic_cast must also confirm
 * that the model is the matching controller type. A mismatch, an unknown name or a ButtonSwitch
 * row gives nullptr. Captions and selector items stay in the current language through a
 * TCaptionFollower, a QObject child of the widget that filters its LanguageChange events and is
 * deleted along with it.
 */
#include "widgets/control_binder.h"

#include <QEvent>
#include <functional>
#include <string>

#include "controls/main_controls.h"
#include "platform/translate.h"
#include "session/session_core.h"
#include "widgets/color_wheel_controller.h"
#include "widgets/glyph_scroll_bar.h"
#include "widgets/glyph_scroll_bar_with_caption.h"
#include "widgets/glyph_switch.h"
#include "widgets/multi_range_scroll_bar.h"
#include "widgets/vel_color_controls.h"
#include "widgets/vel_combo_box.h"

namespace kromel {

namespace {

// Sets a bound control's English caption in the language now selected, at
// once and again on every language change.
class TCaptionFollower : public QObject {
 public:
  // Parenting to Widget makes Qt delete the follower with the widget. The caption is set once
  // here, before any language change arrives.
  TCaptionFollower(QWidget* Widget, std::string English, std::function<void(const std::string&)> Set)
      : QObject(Widget), FEnglish(std::move(English)), FSet(std::move(Set)) {
    FSet(_(FEnglish.c_str()));
    Widget->installEventFilter(this);
  }
  // Only the widget it was installed on is filtered. On LanguageChange the stored English is
  // translated again and passed to FSet. Returning false lets the widget still see every event,
  // the language change included.
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::LanguageChange) FSet(_(FEnglish.c_str()));
    return false;
  }

 private:
  std::string FEnglish;
  std::function<void(const std::string&)> FSet;
};

}  // namespace

// The bare new is kept by Switch as its QObject parent and is deleted with it.
void FollowCaption(TGlyphSwitch* Switch, const char* English) {
  new TCaptionFollower(Switch, English, [Switch](const std::string& T) { Switch->SetCaption(T); });
}

// A linear search of MainControlTable by exact name. The first matching row wins, so a duplicated
// name only ever finds its earlier row. The result points into the table itself.
const TControlDef* TControlBinder::Row(const std::string& Name) {
  for (const TControlDef& Def : MainControlTable())
    if (Name == Def.Name) return &Def;
  return nullptr;
}

QWidget* TControlBinder::Make(const std::string& Name, QWidget* Parent, const char* Caption) {
  const TControlDef* Def = Row(Name);
  TController* Model = FSession.Controls.Find(Name);
  // Both lookups must succeed. A name that is in the table but not among the session's controls,
  // or the other way round, gives no widget.
  if (Def == nullptr || Model == nullptr) return nullptr;
  QWidget* Widget = nullptr;
  switch (Def->Kind) {
    case TControlKind::CaptionedBar:
      // A model of another controller type leaves Widget null, so a row whose kind disagrees with
      // its model yields nullptr rather than a wrong widget.
      if (auto* M = dynamic_cast<TCaptionedScrollBarControl*>(Model)) {
        auto* W = new TGlyphScrollBarWithCaption(*M, Parent);
        if (Caption != nullptr)
          new TCaptionFollower(W, Caption, [W](const std::string& T) { W->SetCaption(T); });
        Widget = W;
      }
      break;
    case TControlKind::Bar:
      if (auto* M = dynamic_cast<TScrollBarControl*>(Model)) Widget = new TGlyphScrollBar(*M, Parent);
      break;
    case TControlKind::Switch:
      if (auto* M = dynamic_cast<TSwitchControl*>(Model)) Widget = new TGlyphSwitch(*M, Parent);
      break;
    case TControlKind::Selector:
      if (auto* M = dynamic_cast<TComboControl*>(Model)) {
        auto* W = new TVelComboBoxController(*M, Parent);
        // The items are the ";"-parts of one translated text.
        if (Def->Items != nullptr && *Def->Items != 0)
          new TCaptionFollower(W, Def->Items, [W](const std::string& T) {
            // SetCaption is called only when the translated text differs from the selector's
            // current caption.
            if (T != W->Caption()) W->SetCaption(T);
          });
        Widget = W;
      }
      break;
    case TControlKind::ColorPlate:
      if (auto* M = dynamic_cast<TColorPlateControl*>(Model)) Widget = new TVelColorPlate(*M, Parent);
      break;
    case TControlKind::ColorWheel:
      if (auto* M = dynamic_cast<TColorWheelControl*>(Model)) Widget = new TColorWheelController(*M, Parent);
      break;
    case TControlKind::MultiRange:
      if (auto* M = dynamic_cast<TMultiRangeControl*>(Model)) Widget = new TMultiRangeScrollBar(*M, Parent);
      break;
    // No widget is made here; Make returns nullptr for these rows.
    case TControlKind::ButtonSwitch:
      break;
  }
  // The object name is the control's table name, so the widget can be found by that name in its
  // parent's tree.
  if (Widget != nullptr) Widget->setObjectName(QString::fromStdString(Name));
  return Widget;
}

}  // namespace kromel
