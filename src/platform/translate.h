// Translation of user texts through GNU gettext (text domain "kromel").
//
// A text shown to the user is marked where it is written: _("...") where it
// is translated at once, N_("...") in a table whose texts are translated
// later through _(). scripts/update-pot extracts both (and the Qt helpers'
// texts, see platform/qt/qt_translate.h) into po/kromel.pot. A text of
// ";"-separated items is one message; its translation keeps the count of
// items.
#pragma once
#include <string>

// Marks Text for extraction and leaves it as it is.
#define N_(Text) Text

namespace kromel {

constexpr const char* TextDomain = "kromel";

// The catalogue's text for Text in the user's language, or Text itself when
// no catalogue holds it.
std::string _(const char* Text);

}  // namespace kromel
