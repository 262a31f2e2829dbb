/*
 * Turns an errno value into text for the user: the usual file failures go through _() for
 * translation, and any other number falls back to the C++ library's generic-category message.
 */
#include "platform/system_error_text.h"

#include <cerrno>
#include <system_error>

#include "platform/translate.h"

namespace kromel {

std::string SystemErrorText(int Error) {
  switch (Error) {
    case 0: return _("unknown error");
    case ENOSPC: return _("No space left on device");
    case EDQUOT: return _("Disk quota exceeded");
    case EFBIG: return _("File too large");
    case EACCES:
    case EPERM: return _("Permission denied");
    case EROFS: return _("Read-only file system");
    case ENOENT: return _("No such file or directory");
    case ENOTDIR: return _("Not a directory");
    case EISDIR: return _("Is a directory");
    case ENAMETOOLONG: return _("File name too long");
    case EEXIST: return _("File exists");
    case EIO: return _("Input/output error");
    default: return std::generic_category().message(Error);
  }
}

// Zero gives an empty string instead of ": unknown error", so a message with no known cause ends
// without a suffix.
std::string SystemErrorSuffix(int Error) { return Error == 0 ? std::string() : ": " + SystemErrorText(Error); }

}  // namespace kromel
