// The kind of a control's gesture, as the edit path records it.
#pragma once

namespace kromel {

// How the gesture that a control's next change end closes was made: a drag
// or click; a wheel notch or arrow key (a burst of them on one control is
// one step); a double-click's reset (one step with the click before it).
enum class TGestureKind { Drag, Burst, Reset };

}  // namespace kromel
