// All or nothing for a command that resets or reloads the preset on its
// way: the preset as it was at construction (with its name, the external
// LUT's file name and the modified mark) comes back at destruction unless
// the command committed.
#pragma once
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/byte_stream.h"
#include "foundation/error_sink.h"
#include "session/session_presets.h"

namespace kromel {

// Reads the bytes of a state in parts where they are, without joining
// megabytes into one copy.
class TPartsReader : public TByteStream {
 public:
  explicit TPartsReader(const TUndoBytes& Bytes)
      : FParts{Bytes.Head, Bytes.Shared ? std::string_view(*Bytes.Shared) : std::string_view(), Bytes.Tail} {}
  // Bytes held elsewhere, for as long as the reader is used.
  explicit TPartsReader(std::string_view Bytes) : FParts{Bytes, {}, {}} {}
  int64_t Read(void* Buffer, int64_t Count) override {
    int64_t Done = 0, Start = 0;
    for (const std::string_view Part : FParts) {
      const int64_t End = Start + int64_t(Part.size());
      if (Done < Count && FPos < End) {
        const int64_t N = std::min(Count - Done, End - FPos);
        std::memcpy(static_cast<char*>(Buffer) + Done, Part.data() + (FPos - Start), size_t(N));
        Done += N;
        FPos += N;
      }
      Start = End;
    }
    return Done;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Size() const override {
    return int64_t(FParts[0].size() + FParts[1].size() + FParts[2].size());
  }
  int64_t Position() const override { return FPos; }
  bool SetPosition(int64_t Pos) override {
    if (Pos < 0 || Pos > Size()) return false;
    FPos = Pos;
    return true;
  }

 private:
  std::string_view FParts[3];
  int64_t FPos = 0;
};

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
      TPartsReader Stream(FState);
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
