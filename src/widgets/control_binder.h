// The control binder: a page's view asks for a control by the name its row
// has in the main window's control table and gets the right widget (bar,
// captioned bar, switch, selector, colour plate, colour wheel, rings bar)
// over the session's bound model. The model is already on the edit path
// (session/bound_controls.h): a drag moves the parameter, the preview
// follows, and its end records one undo step.
#pragma once
#include <string>

class QWidget;

namespace kromel {

class TKromelSession;
class TGlyphSwitch;
struct TControlDef;

// Shows English (a caption marked with N_) on Switch in the language now
// selected, and again after every language change.
void FollowCaption(TGlyphSwitch* Switch, const char* English);

class TControlBinder {
 public:
  explicit TControlBinder(TKromelSession& Session) : FSession(Session) {}
  // The widget of row Name under Parent, with Caption (English, shown in
  // the catalogue's language) on a captioned bar; nullptr for a name the
  // table does not hold and for the page switches, which their radio
  // group shows.
  QWidget* Make(const std::string& Name, QWidget* Parent, const char* Caption = nullptr);
  // The table's row of Name; nullptr when there is none.
  static const TControlDef* Row(const std::string& Name);

 private:
  TKromelSession& FSession;
};

}  // namespace kromel
