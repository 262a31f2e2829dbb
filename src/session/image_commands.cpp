/*
 * Runs the window's image commands on the session's work or reference image, then calls the
 * matching notifications. EditImage is the shared path: it refuses an empty work image, applies
 * the edit, then signals the image edit and the undo caption. Turning, cropping the reference, LUT
 * processing and profile changes take their own paths with their own notifications.
 */
#include "session/image_commands.h"

#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/session_core.h"
#include "session/session_presets.h"
#include "session/session_root.h"
#include "session/window_commands.h"

namespace kromel {

bool TImageCommands::EditImage(const std::function<void(TKromelSession&)>& Edit) {
  TKromelSession& S = *FRoot.Session;
  if (S.Image.IsEmpty()) return false;
  Edit(S);
  Call(OnImageEdited);
  Call(OnUndoCaption);
  return true;
}

// Turning the work image calls no notification here, unlike the reference path. False means there
// was no image or the reference turn was refused.
bool TImageCommands::Turn(bool Clockwise, bool OnReference) {
  TKromelSession& S = *FRoot.Session;
  if (OnReference) {
    if (!TurnReferenceImage(S, Clockwise)) return false;
    Call(OnReferenceEdited);
    return true;
  }
  if (S.Image.IsEmpty()) return false;
  S.TurnImage(Clockwise);
  return true;
}

bool TImageCommands::Flip(bool Vertical) {
  return EditImage([Vertical](TKromelSession& S) { S.FlipImage(Vertical); });
}

bool TImageCommands::Halve() {
  return EditImage([](TKromelSession& S) { S.HalveImage(); });
}

bool TImageCommands::FillAlphaChannel() {
  return EditImage([](TKromelSession& S) { S.FillAlphaChannel(); });
}

bool TImageCommands::FillTransparentAreas() {
  return EditImage([](TKromelSession& S) { S.FillTransparentWithWhite(); });
}

bool TImageCommands::SplitImage(bool Horizontally) {
  return EditImage([Horizontally](TKromelSession& S) { S.SplitImage(Horizontally); });
}

bool TImageCommands::CropCenterPart() {
  return EditImage([](TKromelSession& S) { S.CropCenterPart(); });
}

bool TImageCommands::CropToAlphaSelection(bool OnReference) {
  TKromelSession& S = *FRoot.Session;
  // When OnReference is set but no reference image is loaded, the crop falls back to the work
  // image.
  TImage64& Target = OnReference && !S.ReferenceImage.IsEmpty() ? S.ReferenceImage : S.Image;
  if (Target.IsEmpty()) return false;
  if (&Target == &S.Image) {
    const bool Ok = S.CropToAlphaSelection();
    Call(OnUndoCaption);
    return Ok;
  }
  const TRect R = Target.GetContentRect();
  // A negative left or top from GetContentRect means no selection was made.
  if (R.Left < 0 || R.Top < 0) {
    PlatformShowMessage(_("Please select rectangle with alpha selection tool first"));
    return false;
  }
  {
    TKromelSession::TRendererBlockGuard Block(S);
    // Right and Bottom are inclusive, hence the +1: a content rect from 10 to 19 crops up to an
    // end of 20. The renderer block is released at the end of this block, before the notification.
    Target.CropTo(Target, {R.Left, R.Top}, {R.Right + 1, R.Bottom + 1});
  }
  Call(OnReferenceEdited);
  return true;
}

bool TImageCommands::ProcessImageWithLut() {
  if (FRoot.Session->Image.IsEmpty()) return false;
  const bool Ok = FRoot.Presets->ProcessImageWithLutAndReset();
  Call(OnUndoCaption);
  Call(OnCaption);
  return Ok;
}

bool TImageCommands::ConvertProfile(TWorkingProfile Which, bool AssignOnly) {
  if (FRoot.Session->Image.IsEmpty()) return false;
  const bool Ok = FRoot.Session->SetWorkingProfile(Which, AssignOnly);
  Call(OnCaption);
  return Ok;
}

bool TImageCommands::ConvertProfileFromFile(const std::string& FileName, bool AssignOnly) {
  if (FRoot.Session->Image.IsEmpty()) return false;
  const bool Ok = FRoot.Session->AssignProfileFromFile(FileName, AssignOnly);
  Call(OnCaption);
  return Ok;
}

}  // namespace kromel
