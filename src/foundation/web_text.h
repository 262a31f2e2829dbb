// Web addresses and the texts servers answer, as the program shows them.
#pragma once
#include <string>

namespace kromel {

// The address's scheme is https:// (letters in any case).
bool IsHttpsUrl(const std::string& Url);
// An answer of a server made fit for a message box: markup tags removed,
// invalid UTF-8 bytes become "?", control characters other than LF and TAB
// become blanks, and the text is cut to 300 characters.
std::string PlainServerText(const std::string& Text);

}  // namespace kromel
