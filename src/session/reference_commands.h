// The reference image's commands as the window runs them: load (an
// untagged work image takes the reference's profile, and the view's input
// profile follows), the next or previous picture of its folder, paste
// (shown at once), a snapshot of the processed image and a swap with the
// work image (the preview follows). The window draws what changed through
// the hooks; a command that failed changes nothing and calls none.
#pragma once
#include <functional>
#include <string>

namespace kromel {

struct TImage32;
class TSessionRoot;

class TReferenceCommands {
 public:
  explicit TReferenceCommands(TSessionRoot& Root) : FRoot(Root) {}

  // The reference's pixels or size changed.
  std::function<void()> OnChanged;
  // The reference is to be shown.
  std::function<void()> OnShow;
  // The caption is to be set again.
  std::function<void()> OnCaption;

  bool Load(const std::string& FileName);
  bool LoadAdjacent(bool Previous);
  bool Paste(const TImage32& Clipboard);
  bool Snapshot();
  bool Swap();

 private:
  static void Call(const std::function<void()>& Fn) {
    if (Fn) Fn();
  }
  TSessionRoot& FRoot;
};

}  // namespace kromel
