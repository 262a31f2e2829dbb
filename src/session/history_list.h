// The history window's list without widgets: one line per undo state of
// the current version with its caption, the current one selected; a click
// on a line goes to that state.
#pragma once
#include <cstdint>

#include "params/undo_list.h"

namespace kromel {

class TSessionPresets;

class THistoryList {
 public:
  explicit THistoryList(TSessionPresets& Presets) : FPresets(Presets) {}
  TUndoListBox Lines() const;
  // The state of Row becomes the preset; the current row changes nothing.
  bool Click(int32_t Row);

 private:
  TSessionPresets& FPresets;
};

}  // namespace kromel
