// The tools bar's choices on the root's tool state: a tool by its code,
// the mask picker, the A/B replace and curves targeted-adjustment types,
// a tool key and a page change, each leaving the state the pages read.
// The window shows the state afterwards; nothing here draws.
#pragma once
#include <cstdint>

namespace kromel {

class TPageSet;
struct TToolState;

class TToolSelection {
 public:
  TToolSelection(TToolState& Tools, TPageSet& Pages) : FTools(Tools), FPages(Pages) {}

  // The tools follow the page shown (none: as they were).
  void FollowPage();
  // A tool by its code (item + 32 * sub-tool); a negative code parks the
  // selector.
  void SelectTool(int32_t Code);
  // Tool item 0..7 from its key, moved on to its next sub-tool.
  void SelectToolKey(int32_t Item, bool NextSubTool);
  // The mask page's colour picker down or up.
  void SetMaskPicker(bool Down);
  // 0 Exact .. 3 Luminance; -1 none. A chosen type parks the selector;
  // none gives the parked tool back.
  void SetABReplaceType(int32_t Type);
  // 0 Grey .. 5 Lum; -1 none. A chosen type parks the selector and the
  // replace type and leaves the curves page's Master selector.
  void SetCurvesTatType(int32_t Type);
  // The page shown changed (ByUser: a page button or key, which also
  // resets the page pickers).
  void PageChanged(bool ByUser);

 private:
  TToolState& FTools;
  TPageSet& FPages;
};

}  // namespace kromel
