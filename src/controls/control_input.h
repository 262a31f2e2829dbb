// Mouse buttons, modifier bits, virtual key codes and wheel steps as the
// value models and the keyboard map take them (the values are those of the
// widget layer's button and shift-state types, so a widget hands its event
// over with a plain cast), and child bounds as the models lay them out.
// This is the one table of keys and modifiers of the program; the widget
// layer translates Qt's keys and modifiers into it in one place.
#pragma once
#include <cstdint>

namespace kromel {

enum class TPressButton : int32_t { Left = 0, Right = 1, Middle = 2 };

// Modifier bits. The Ctrl key sets both modCtrl and modMeta: it is the
// Command key and the Control key at once. The Super key sets modCtrl only.
using TModifiers = uint32_t;
constexpr TModifiers modShift = 1;
constexpr TModifiers modAlt = 2;
constexpr TModifiers modCtrl = 4;
constexpr TModifiers modDouble = 64;  // the press is a double click
constexpr TModifiers modMeta = 128;

// Ctrl, or the Command key that stands for it.
inline bool CtrlHeld(TModifiers M) { return (M & (modCtrl | modMeta)) != 0; }

// Left, top, width and height, as a widget's bounds are set.
struct TBounds {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TBounds&) const = default;
};

// Virtual key codes. Letters and digits are their upper-case ASCII codes;
// the numeric pad's keys have codes of their own.
namespace vk {
constexpr uint16_t Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Alt = 18, Escape = 27;
constexpr uint16_t Space = 32, PageUp = 33, PageDown = 34, End = 35, Home = 36;
constexpr uint16_t Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45, Delete = 46;
constexpr uint16_t Key0 = 48, Key1 = 49, Key7 = 55, Key8 = 56, Key9 = 57;
constexpr uint16_t Numpad0 = 96, Add = 107, Subtract = 109;  // numeric pad 0 .. 9, +, -
constexpr uint16_t F1 = 112, LeftShift = 160;
constexpr uint16_t OemPlus = 187, OemMinus = 189, Slash = 191;  // main keyboard =/+, -, /
}  // namespace vk

// A wheel that scrolls in smaller deltas than a notch (120) adds them up:
// every full 120 is one step, a turn the other way drops what was left.
class TWheelSteps {
public:
  static constexpr int32_t Notch = 120;
  // The whole steps Delta completes (negative downwards).
  int32_t Add(int32_t Delta) {
    if ((Delta > 0 && FRest < 0) || (Delta < 0 && FRest > 0)) FRest = 0;
    const int64_t Sum = int64_t(FRest) + Delta;
    const int64_t Steps = Sum / Notch;
    FRest = int32_t(Sum - Steps * Notch);
    return int32_t(Steps);
  }

private:
  int32_t FRest = 0;
};

}  // namespace kromel
