/*
 * Forwards each reference command to the session root's reference object and calls the window's
 * hooks only when that call succeeds. A failed call returns false and fires no hook. Load also
 * reloads the view colour's input profile from the session's image profile.
 */
#include "session/reference_commands.h"

#include "session/session_core.h"
#include "session/session_reference.h"
#include "session/session_root.h"
#include "session/session_view_colour.h"

namespace kromel {

bool TReferenceCommands::Load(const std::string& FileName) {
  if (!FRoot.Reference->Load(FileName)) return false;
  // An untagged work image took the reference's profile.
  const TKromelSession& S = *FRoot.Session;
  FRoot.ViewColour->LoadInputProfile(S.ImageProfileData, S.ImageProfileSourceFile);
  Call(OnChanged);
  return true;
}

bool TReferenceCommands::LoadAdjacent(bool Previous) {
  if (!FRoot.Reference->LoadAdjacent(Previous)) return false;
  Call(OnChanged);
  return true;
}

bool TReferenceCommands::Paste(const TImage32& Clipboard) {
  if (!FRoot.Reference->Paste(Clipboard)) return false;
  Call(OnChanged);
  // Only Paste also resets the caption and asks for the reference to be shown, in that order after
  // OnChanged.
  Call(OnCaption);
  Call(OnShow);
  return true;
}

bool TReferenceCommands::Snapshot() {
  if (!FRoot.Reference->SnapshotProcessed()) return false;
  Call(OnChanged);
  return true;
}

bool TReferenceCommands::Swap() {
  if (!FRoot.Reference->Swap()) return false;
  Call(OnChanged);
  // Swap refreshes the session's preview after the hook has run.
  FRoot.Session->RefreshPreview();
  return true;
}

}  // namespace kromel
