/*
 * Gives the translated hint on where the library account's password is entered and how long it
 * stays.
 */
#include "session/lut_storage_state.h"

#include "platform/translate.h"

namespace kromel {

std::string LutStoragePasswordHint() {
  return _("The password is entered in Preferences, on the Integration page, once Ctrl+Shift+E has been "
           "pressed three times in that window. It is kept until the program closes.");
}

}  // namespace kromel
