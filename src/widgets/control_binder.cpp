#include "widgets/control_binder.h"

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

const TControlDef* TControlBinder::Row(const std::string& Name) {
  for (const TControlDef& Def : MainControlTable())
    if (Name == Def.Name) return &Def;
  return nullptr;
}

QWidget* TControlBinder::Make(const std::string& Name, QWidget* Parent, const char* Caption) {
  const TControlDef* Def = Row(Name);
  TController* Model = FSession.Controls.Find(Name);
  if (Def == nullptr || Model == nullptr) return nullptr;
  QWidget* Widget = nullptr;
  switch (Def->Kind) {
    case TControlKind::CaptionedBar:
      if (auto* M = dynamic_cast<TCaptionedScrollBarControl*>(Model)) {
        auto* W = new TGlyphScrollBarWithCaption(*M, Parent);
        if (Caption != nullptr) W->SetCaption(_(Caption));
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
      if (auto* M = dynamic_cast<TComboControl*>(Model)) Widget = new TVelComboBoxController(*M, Parent);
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
    case TControlKind::ButtonSwitch:
      break;
  }
  if (Widget != nullptr) Widget->setObjectName(QString::fromStdString(Name));
  return Widget;
}

}  // namespace kromel
