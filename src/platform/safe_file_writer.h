// Writing a file safely: the bytes go to a uniquely named temporary file in
// the target's folder, are flushed to disk and renamed over the target, so a
// failed save (or two writers at once) never leaves a half-written file. The
// temporaries carry the writer's process number, so that a later writer
// into the folder removes those of a process that was killed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace kromel {

// The name of this process's staging folder number N: ".kromel-PID-N.part".
std::string StagingFolderName(uint64_t N);

// Removes from Folder the temporaries that a process of ours, now dead,
// left there (killed while writing): files ".~NAME.PID.TAG.tmp" and staging
// folders ".kromel-PID-N.part" owned by this user whose process PID no
// longer runs. Nothing else is touched, nor another live process's files.
// Returns how many were removed.
int RemoveStaleTemporaries(const std::string& Folder);

// The error number of this thread's last writer that failed since the last
// writer was made; 0 when it has not failed. For a caller whose writer lies
// behind a routine that only answers true or false.
int LastWriteError();
// Forgets it (before work that may fail before a writer is made).
void ResetLastWriteError();

// Writes one file through a temporary file in the target's folder. The
// temporary file is removed unless Commit succeeds. An existing target keeps
// its permission bits; a symbolic link is followed to the file it names.
class TSafeFileWriter {
public:
  explicit TSafeFileWriter(const std::string& FileName);
  ~TSafeFileWriter();
  TSafeFileWriter(const TSafeFileWriter&) = delete;
  TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;

  // False when the temporary file could not be created.
  bool Opened() const { return FFd >= 0; }
  // Writes all Count bytes; false (and the writer failed) otherwise.
  bool Write(const void* Data, std::size_t Count);
  // The open descriptor of the temporary file, -1 when not open.
  int Handle() const { return FFd; }
  // Flushes to disk, closes and renames over the target.
  bool Commit();
  // Closes and removes the temporary file.
  void Discard();
  // The error number of the first failure, 0 when none.
  int ErrorCode() const { return FError; }
  // True when the target exists but is not a regular file (a named pipe, a
  // device, a socket): it is refused, never replaced.
  // What follows a failure's message: ": not a regular file" or ": " and
  // the system's reason; empty when the writer has not failed.
  std::string FailureSuffix() const;

private:
  std::string FTarget;
  std::string FTempName;
  int FFd = -1;
  int FError = 0;
  bool FFailed = false;
  bool FNotRegular = false;
};

}  // namespace kromel
