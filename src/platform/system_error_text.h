// What a failed system call's error number means, in the user's language:
// the common failures of reading and writing files are translated, any
// other error is the system's own text.
#pragma once
#include <string>

namespace kromel {

std::string SystemErrorText(int Error);
// ": " and SystemErrorText(Error), to follow a failure's message; empty
// for 0 (no reason known).
std::string SystemErrorSuffix(int Error);

}  // namespace kromel
