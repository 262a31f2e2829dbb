// The Qt-free halves of the main window's own commands: pasting a picture
// as the work image, turning the reference, the alpha marquee and the
// variable blur as edits with undo steps, the stale page backgrounds of
// "Update histograms", and the tool keys' sub-tool steps.
#pragma once
#include <cstdint>
#include <string>

#include "images/image_header.h"
#include "session/session_tools.h"

namespace kromel {

class TImage32;
class TImage64;
class TKromelSession;
class TPreviewLayout;
class TSessionPresets;
struct TDistributionDirtyFlags;

// "Open preset...": by the extension a .lux text preset, a .luc binary
// preset, or the preset a LUT file (.3dl, .cube, ...) carries. Loaded, it
// joins the recent presets and the online id is 1; a failed open records
// neither. Opening by drag-and-drop or the recent list goes through here.
bool OpenPresetFile(TSessionPresets& Presets, const std::string& FileName);

// The clipboard's picture (BGRA bytes) becomes the work image, in sRGB,
// named " *** Image from clipboard ***". "No image in clipboard" and false
// when it holds none.
bool PasteWorkImage(TKromelSession& Session, const TImage32& Clipboard);

// The reference turned by 90 degrees; false when there is none.
bool TurnReferenceImage(TKromelSession& Session, bool Clockwise);

// The alpha marquee on Target (the work image or the reference): the
// rectangle X1..X2 - 1, Y1..Y2 - 1 becomes opaque (Alt: transparent);
// without Add or Alt the rest becomes transparent first. One undo step.
bool AlphaMarqueeEdit(TSessionPresets& Presets, TImage64& Target, int32_t X1, int32_t Y1, int32_t X2,
                      int32_t Y2, bool Alt, bool Add);

// What a marquee Selection (preview pixels) of the alpha tool acts on: the
// picture it was begun on (the reference when begun on the reference's
// pane and there is one) and that picture's pixels X1..X2 - 1, Y1..Y2 - 1;
// a rectangle under 5 pixels takes the whole picture. False when the
// picture is empty or a corner lies outside the panes.
struct TAlphaMarquee {
  bool OnReference = false;
  int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};
bool AlphaMarqueeOf(TPreviewLayout& Layout, const TRect& Selection, const TKromelSession& Session,
                    TAlphaMarquee& Out);

// The variable blur of the work image (5000, 2000, 300, 0) as one undo
// step; false without an image.
bool VariableBlurEdit(TSessionPresets& Presets);

// "Update histograms": the background of the page shown is drawn again
// (the mask page's with the signal path).
void MarkPageBackgroundStale(TDistributionDirtyFlags& Dirty, TPageId Page);
void MarkPageBackgroundStale(TKromelSession& Session, TPageId Page);

// The number of sub-tools of a tool item (1 for a single tool).
int32_t SubToolCount(int32_t Item);
// The code a tool key selects (Current: the code now): Item on the sub-tool
// it shows (the first when another item is selected), moved on to the
// next one (cyclic) with NextSubTool.
int32_t ToolKeyCode(int32_t Current, int32_t Item, bool NextSubTool);

}  // namespace kromel
