// The glyphs of the on-image tools: white pictures carried as Qt resources
// (an ordinary and an "@2x" one each), tinted with a colour when an icon is
// made, so they follow the palette.
#pragma once
#include <QColor>
#include <QIcon>
#include <cstdint>

namespace kromel {

// The resource name of a tool code's glyph (item + 32 * sub-tool); empty
// for a code without one.
const char* ToolGlyphName(int32_t Code);
// The glyph of Code in Ink at 1x and 2x (a null icon for a code without one).
QIcon ToolGlyphIcon(int32_t Code, const QColor& Ink);

}  // namespace kromel
