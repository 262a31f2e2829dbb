// The ".lub" batch preset reader over arbitrary bytes. A read that answers
// False leaves the options as they were; one that answers True leaves
// options that write and read back to themselves, every index within its
// items.
#include <cstdint>

#include "fuzz_support.h"
#include "session/batch_run.h"

using namespace kromel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::SilenceReports();
  fuzz::QuietMessages();
  TBatchOptions Options;
  Options.Folder = "/before/";
  Options.TargetFormat = 2;
  const TBatchOptions Before = Options;
  std::vector<std::string> Defaulted;
  if (!ReadBatchPreset(fuzz::AsText(Data, Size), Options, &Defaulted)) {
    FUZZ_CHECK(Options == Before);
    return 0;
  }
  FUZZ_CHECK(Options.SaveTo >= 0 && Options.SaveTo <= 2);
  FUZZ_CHECK(Options.TargetFormat >= 0 && Options.TargetFormat <= 2);
  FUZZ_CHECK(Options.AttachToFilename >= 0 && Options.AttachToFilename <= 2);
  // Not stored in the file: left as they were.
  FUZZ_CHECK(Options.Resize == Before.Resize && Options.SubfoldersToPrefixes == Before.SubfoldersToPrefixes);
  TBatchOptions Back;
  FUZZ_CHECK(ReadBatchPreset(BatchPresetBytes(Options), Back));
  Back.Resize = Options.Resize;
  Back.SubfoldersToPrefixes = Options.SubfoldersToPrefixes;
  FUZZ_CHECK(Back == Options);
  return 0;
}
