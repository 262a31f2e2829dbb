// Runs a window handler so that a failure inside it is reported and never
// leaves the window half-updated. A handler is one command: what it raises
// is shown as one box when it ends.
#pragma once
#include <exception>
#include <string>

#include "foundation/error_sink.h"
#include "foundation/messages.h"

namespace kromel {

template <class TFn>
void Guarded(const char* Name, TFn Fn) {
  const TMessageCommand Command;
  try {
    Fn();
  } catch (const std::exception& E) {
    ErrorMessageProc(std::string("Exception in ") + Name + ": " + E.what());
  } catch (...) {
    ErrorMessageProc(std::string("Exception in ") + Name);
  }
}

}  // namespace kromel
