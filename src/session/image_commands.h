// The Image menu's edits as the window runs them: turn, flip, halve, the
// alpha channel, bake the LUT into the picture, split, crop, and convert to
// or assign a profile. Each acts on the work image, or on the reference
// where the command says so; without that picture nothing runs and false
// comes back. The window draws what changed through the hooks.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace kromel {

class TKromelSession;
class TSessionRoot;
enum class TWorkingProfile : int32_t;

class TImageCommands {
 public:
  explicit TImageCommands(TSessionRoot& Root) : FRoot(Root) {}

  // The work image's pixels or size changed under the preview.
  std::function<void()> OnImageEdited;
  // The reference's pixels or size changed.
  std::function<void()> OnReferenceEdited;
  // The undo list changed.
  std::function<void()> OnUndoCaption;
  // The caption is to be set again.
  std::function<void()> OnCaption;

  // OnReference: the reference turns instead (when there is one).
  bool Turn(bool Clockwise, bool OnReference);
  bool Flip(bool Vertical);
  bool Halve();
  bool FillAlphaChannel();
  bool FillTransparentAreas();
  bool SplitImage(bool Horizontally);
  bool CropCenterPart();
  // OnReference: the reference is cropped to its opaque part instead (one
  // box when it has none).
  bool CropToAlphaSelection(bool OnReference);
  // The picture through the LUT, the preset reset.
  bool ProcessImageWithLut();
  bool ConvertProfile(TWorkingProfile Which, bool AssignOnly);
  bool ConvertProfileFromFile(const std::string& FileName, bool AssignOnly);

 private:
  // Runs Edit when there is a work image; the preview and undo follow.
  bool EditImage(const std::function<void(TKromelSession&)>& Edit);
  static void Call(const std::function<void()>& Fn) {
    if (Fn) Fn();
  }
  TSessionRoot& FRoot;
};

}  // namespace kromel
