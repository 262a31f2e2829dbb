// What XML 1.0 can carry as text.
#pragma once
#include <cstddef>
#include <string>

namespace kromel {

// The offset of the first byte XML 1.0 cannot carry in Text: a control
// character other than tab, line feed and carriage return, broken or
// overlong UTF-8, a surrogate, U+FFFE or U+FFFF; npos when there is none.
size_t FirstByteXmlCannotCarry(const std::string& Text);

}  // namespace kromel
