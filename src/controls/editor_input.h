// The mouse buttons the curve and dot-grid editors take from their widgets;
// keys and modifiers are those of controls/control_input.h.
#pragma once
#include <cstdint>

#include "controls/control_input.h"

namespace kromel {

enum class TEditButton : int32_t { Left = 0, Right = 1, Middle = 2 };

}  // namespace kromel
