/*
 * Connects the binary preset stream to files. Saving builds the whole stream in memory first and
 * only then hands its bytes to the safe writer. Loading reads the whole file into a string before
 * LoadPresetFromStream parses it.
 */
#include "controls/binary_preset_file.h"

#include "foundation/byte_stream.h"
#include "foundation/files.h"
#include "platform/message_sink.h"
#include "platform/safe_file_writer.h"

namespace kromel {

bool SavePresetToBinaryFile(const TKromelPreset& Preset, const TControllersArray& Controllers,
                            const std::string& FileName, bool WithEmbeddedPreset) {
  try {
    TMemoryStream Stream;
    // The grid text is passed empty. A failed stream build is turned into an exception, so it ends
    // in the catch block and shows that block's message.
    if (!SavePresetToStream(Preset, Controllers, Stream, WithEmbeddedPreset, ""))
      throw std::runtime_error("stream");
    TSafeFileWriter Out(FileName);
    if (!Out.Opened()) {
      PlatformShowMessage("Can not save preset, failed to create file " + FileName + Out.FailureSuffix());
      return false;
    }
    const std::string Bytes = Stream.Bytes();
    // Discard runs after either a short write or a failed commit, and it runs before the message
    // takes the writer's FailureSuffix.
    if (!Out.Write(Bytes.data(), Bytes.size()) || !Out.Commit()) {
      Out.Discard();
      PlatformShowMessage("Failed to save file " + FileName + Out.FailureSuffix());
      return false;
    }
    return true;
  } catch (...) {
    PlatformShowMessage("Exception while saving preset to " + FileName);
    return false;
  }
}

bool LoadPresetFromBinaryFile(TKromelPreset& Preset, TControllersArray& Controllers,
                              const std::string& FileName, bool KeepMask) {
  std::string Bytes;
  if (!LoadFileToString(FileName, Bytes)) return false;
  TMemoryStream Stream(Bytes);
  int32_t Version = 0;
  return LoadPresetFromStream(Preset, Controllers, Stream, FileName, KeepMask, Version);
}

}  // namespace kromel
