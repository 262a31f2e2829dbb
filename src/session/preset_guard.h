// All or nothing for a command that resets or reloads the preset on its
// way: the preset as it was at construction (with its name, the external
// LUT's file name and the modified mark) comes back at destruction unless
// the command committed.
#pragma once
#include <string>

#include "foundation/byte_stream.h"
#include "foundation/error_sink.h"
#include "session/session_presets.h"

namespace kromel {

class TPresetGuard {
 public:
  explicit TPresetGuard(TSessionPresets& Presets)
      : FPresets(Presets), FName(Presets.PresetName), FLutFile(Presets.ExtLutFileName),
        FUnmodified(Presets.Session.PresetUnmodified) {
    FState = Presets.PresetState();
    FSaved = !FState.Empty();
  }
  ~TPresetGuard() {
    if (FCommitted || !FSaved) return;
    try {
      TMemoryStream Stream(FState.Joined());
      FPresets.LoadPresetFromStream(Stream, FName, false);
      FPresets.PresetName = FName;
      FPresets.ExtLutFileName = FLutFile;
      FPresets.Session.PresetUnmodified = FUnmodified;
    } catch (...) {
      ErrorMessageProc("Exception restoring the preset");
    }
  }
  TPresetGuard(const TPresetGuard&) = delete;
  TPresetGuard& operator=(const TPresetGuard&) = delete;
  bool Saved() const { return FSaved; }
  void Commit() { FCommitted = true; }

 private:
  TSessionPresets& FPresets;
  TUndoBytes FState;
  std::string FName, FLutFile;
  bool FUnmodified;
  bool FSaved = false;
  bool FCommitted = false;
};

}  // namespace kromel
