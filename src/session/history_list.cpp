/*
 * Fills list lines from the current undo list and turns a clicked row, after a range check, into a
 * jump to that history step.
 */
#include "session/history_list.h"

#include "session/session_presets.h"

namespace kromel {

TUndoListBox THistoryList::Lines() const {
  TUndoListBox Box;
  FPresets.CurrentUndoList().FillListBox(Box);
  return Box;
}

bool THistoryList::Click(int32_t Row) {
  if (Row < 0 || Row >= FPresets.CurrentUndoList().Count()) return false;
  return FPresets.GoToHistoryStep(Row);
}

}  // namespace kromel
