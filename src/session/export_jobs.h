// The parts of an export that run off the main thread: a LUT compiled from
// a copy of the preset, and files written beside their target and moved
// into place only when the job was not cancelled.
#pragma once
#include <FreeImage.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "colour/lut_color_space.h"
#include "foundation/byte_stream.h"
#include "lut/lut_statistics.h"
#include "session/job_progress.h"

namespace kromel {

class TKromelPreset;

// What a compile reads, copied on the main thread (TKromelSession::
// PrepareLutCompile); the compile then touches nothing else.
struct TLutCompileInput {
  std::unique_ptr<TKromelPreset> Preset;
  TColorModelPreferences Settings;
  int32_t Size = 0;
  // Attached to the LUT as its embedded preset; null: none.
  std::unique_ptr<TMemoryStream> PresetStream;
  // Or that stream in parts, joined by the compile: the bytes before and
  // after the external LUT's chunk, and a copy of the LUT for the chunk
  // (megabytes, so written off the main thread), with its own preset when
  // LutWithPreset.
  std::unique_ptr<TMemoryStream> PresetHead, PresetTail;
  std::unique_ptr<T3DLut> PresetLut;
  bool LutWithPreset = false;
  // Or that chunk already written, shared with the undo states (no copy
  // of the LUT and of the presets it carries).
  std::shared_ptr<const std::string> PresetLutChunk;
  TLutCompileInput();
  ~TLutCompileInput();
  TLutCompileInput(TLutCompileInput&&) noexcept;
  TLutCompileInput& operator=(TLutCompileInput&&) noexcept;
};

// A profile's bytes, kept for a job while the image's own may change.
struct TProfileCopy {
  explicit TProfileCopy(const FIICCPROFILE& From);
  TProfileCopy(const TProfileCopy&) = delete;
  TProfileCopy& operator=(const TProfileCopy&) = delete;
  std::vector<uint8_t> Bytes;
  FIICCPROFILE Profile{};  // over Bytes
};

// The complete LUT of In (any thread), the job's bar going from From to To
// over its stages; null, reported, on failure, and null without a word when
// the job was cancelled (checked between the stages). Takes In's stream.
std::unique_ptr<T3DLUTWithStatistics> CompileLutFrom(TLutCompileInput& In, TJobScope& Job,
                                                     double From, double To);

// Writes Target through Write(Name) into a new hidden folder beside it
// (Name: Target's file name there), then, when Write succeeded and Keep()
// still holds, moves every file it left there into Target's folder; the
// folder goes in every case. Where no folder can be made, Write writes
// Target itself. True when the files are in place. What Write says goes
// out as one message, naming Target where it named the hidden folder.
bool StagedWrite(const std::string& Target, const std::function<bool(const std::string& Name)>& Write,
                 const std::function<bool()>& Keep);

}  // namespace kromel
