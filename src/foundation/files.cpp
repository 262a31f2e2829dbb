/*
 * Wraps POSIX file calls: opening only regular files for reading under a size limit, whole-file
 * loads, saves through TSafeFileWriter, file times, folder creation, renaming, deleting, moving to
 * the trash and starting programs. Every read path goes through OpenRegularFileForReading, which
 * stores why it refused in a thread-local value; the loads add their own reasons there, and
 * LastReadErrorNumber and LastReadFailure report it. Loads and saves also set a process-wide flag
 * that decides whether CanOpenFile opens read-only or read/write.
 */
#include "foundation/files.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/numeric.h"
#include "foundation/paths.h"
#include "foundation/utf16.h"
#include "platform/folders.h"
#include "platform/process_runner.h"
#include "platform/system_error_text.h"
#include "platform/translate.h"
#include "platform/trash.h"

namespace kromel {

namespace {

// The runtime's process-wide file-open mode (read/write at start).
std::atomic<bool> GFileModeReadOnly{false};

std::string NameAfterLastSlash(const std::string& Path) {
  std::size_t Slash = Path.find_last_of('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// Retries on EINTR and still returns true at end of file, so a caller must compare Got with Count
// to notice a short file.
bool ReadAll(int Fd, char* Data, std::size_t Count, std::size_t& Got) {
  Got = 0;
  while (Got < Count) {
    ssize_t N = read(Fd, Data + Got, Count - Got);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) return false;
    if (N == 0) break;
    Got += static_cast<std::size_t>(N);
  }
  return true;
}

// Why this thread's last open for reading failed: an error number, or
// NotRegularFile.
constexpr int NotRegularFile = -1;
thread_local int GReadFailure = 0;

int Refuse(int Failure) {
  GReadFailure = Failure;
  return -1;
}

// Refuses what is not a regular file of at most MaxBytes bytes.
int CheckedFailure(const struct stat& St, int64_t MaxBytes) {
  // A MaxBytes of 0 or less sets no size limit; folders give EISDIR, other non-regular files
  // NotRegularFile.
  if (S_ISDIR(St.st_mode)) return EISDIR;
  if (!S_ISREG(St.st_mode)) return NotRegularFile;
  if (MaxBytes > 0 && static_cast<int64_t>(St.st_size) > MaxBytes) return EFBIG;
  return 0;
}

// Base and extension as InsertBeforeFileExt sees them: it puts a NUL (which
// no file name holds) where the extension starts.
void SplitExtension(const std::string& Name, std::string& Base, std::string& Ext) {
  std::string Marked = InsertBeforeFileExt(Name, std::string(1, '\0'));
  std::size_t Mark = Marked.rfind('\0');
  Base = Marked.substr(0, Mark);
  Ext = Marked.substr(Mark + 1);
}

// Pads on the left to six characters: 42 gives four spaces then "42"; longer numbers stay as they
// are.
std::string RightAligned6(int32_t V) {
  std::string S = std::to_string(V);
  if (S.size() < 6) S.insert(0, 6 - S.size(), ' ');
  return S;
}

}  // namespace

int OpenRegularFileForReading(const std::string& FileName, int64_t MaxBytes) {
  // Cleared first so a success leaves no stale reason.
  GReadFailure = 0;
  if (FileName.empty()) return Refuse(ENOENT);
  // A pipe or a device is refused before it is opened where it can be; the
  // open itself never waits (a pipe without a writer would block it).
  struct stat St;
  if (stat(FileName.c_str(), &St) != 0) return Refuse(errno);
  if (int Failure = CheckedFailure(St, MaxBytes)) return Refuse(Failure);
  int Fd;
  do {
    Fd = open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (Fd < 0 && errno == EINTR);
  if (Fd < 0) return Refuse(errno);
  // What was opened may have replaced what was looked at.
  int Failure = fstat(Fd, &St) != 0 ? errno : CheckedFailure(St, MaxBytes);
  if (Failure == 0) {
    // O_NONBLOCK is cleared once the checks pass, so later reads on the descriptor block as usual.
    const int Flags = fcntl(Fd, F_GETFL);
    if (Flags < 0 || fcntl(Fd, F_SETFL, Flags & ~O_NONBLOCK) != 0) Failure = errno;
  }
  if (Failure != 0) {
    // The descriptor is closed before refusing, so a failed check does not keep it open.
    close(Fd);
    return Refuse(Failure);
  }
  return Fd;
}

std::FILE* OpenRegularFileStream(const std::string& FileName, int64_t MaxBytes) {
  const int Fd = OpenRegularFileForReading(FileName, MaxBytes);
  if (Fd < 0) return nullptr;
  std::FILE* F = fdopen(Fd, "rb");
  // On success the stream owns the descriptor; only when fdopen fails is it closed here, with
  // fdopen's errno kept.
  if (F == nullptr) {
    GReadFailure = errno;
    close(Fd);
  }
  return F;
}

bool CanReadRegularFile(const std::string& FileName, int64_t MaxBytes) {
  const int Fd = OpenRegularFileForReading(FileName, MaxBytes);
  if (Fd < 0) return false;
  close(Fd);
  return true;
}

int LastReadErrorNumber() { return GReadFailure; }

std::string LastReadFailure() {
  if (GReadFailure == NotRegularFile) return _("Not a regular file");
  return SystemErrorText(GReadFailure);
}

bool SaveStringToFile(const std::string& FileName, const std::string& Text, TErrorMessageCallback ErrorProc) {
  try {
    GFileModeReadOnly = false;
    TSafeFileWriter W(FileName);
    if (!W.Opened()) {
      if (ErrorProc) ErrorProc("Failed to create file " + FileName + W.FailureSuffix());
      return false;
    }
    // Commit runs only after the whole text is written.
    bool Ok = W.Write(Text.data(), Text.size()) && W.Commit();
    if (!Ok && ErrorProc) ErrorProc("Failed to save file " + FileName + W.FailureSuffix());
    return Ok;
  } catch (...) {
    if (ErrorProc) ErrorProc("Exception in SaveStringToFile " + FileName);
    return false;
  }
}

bool SaveBufferToFile(const std::string& FileName, const void* Buffer, int64_t Count) {
  GFileModeReadOnly = false;
  ResetLastWriteError();
  // A negative Count or a null buffer with bytes fails before any file is touched; Count 0 with a
  // null buffer writes an empty file.
  if (Count < 0 || (Count > 0 && !Buffer)) return false;
  TSafeFileWriter W(FileName);
  return W.Opened() && W.Write(Buffer, static_cast<std::size_t>(Count)) && W.Commit();
}

bool LoadFileToString(const std::string& FileName, std::string& Text) {
  GFileModeReadOnly = true;
  Text.clear();
  int Fd = OpenRegularFileForReading(FileName);
  if (Fd < 0) return false;
  bool Ok = false;
  try {
    struct stat St;
    if (fstat(Fd, &St) == 0) {
      // The size at open time sizes the reservation and is the least the read must reach.
      const std::size_t Length = St.st_size > 0 ? static_cast<std::size_t>(St.st_size) : 0;
      std::string Data;
      Data.reserve(Length);
      char Chunk[65536];
      Ok = true;
      for (;;) {
        ssize_t N = read(Fd, Chunk, sizeof Chunk);
        if (N < 0 && errno == EINTR) continue;
        if (N < 0) {
          GReadFailure = errno;
          Ok = false;
          break;
        }
        if (N == 0) break;
        // The file grew past the limit while read.
        if (Data.size() + static_cast<std::size_t>(N) > static_cast<std::size_t>(MaxReadFileBytes)) {
          GReadFailure = EFBIG;
          Ok = false;
          break;
        }
        Data.append(Chunk, static_cast<std::size_t>(N));
      }
      // Fewer bytes than that size means the file shrank while read: EIO. Text stays empty on any
      // failure.
      if (Ok && Data.size() >= Length) {
        Text = std::move(Data);
      } else if (Ok) {
        GReadFailure = EIO;
        Ok = false;
      }
    } else {
      GReadFailure = errno;
    }
  } catch (const std::bad_alloc&) {
    // A failed reserve or append reports ENOMEM instead of throwing.
    GReadFailure = ENOMEM;
    Ok = false;
  }
  close(Fd);
  return Ok;
}

bool LoadFileToBuffer(const std::string& FileName, std::vector<uint8_t>& Buffer, int64_t& Size, int64_t MaxSize) {
  GFileModeReadOnly = true;
  // With MaxSize > 0 only that many bytes are read, so the open sets no size limit; otherwise the
  // file must fit MaxReadFileBytes.
  int Fd = OpenRegularFileForReading(FileName, MaxSize > 0 ? 0 : MaxReadFileBytes);
  if (Fd < 0) {
    Buffer = {};
    return false;
  }
  bool Ok = false;
  struct stat St;
  if (fstat(Fd, &St) == 0) {
    // Size reports the whole file even when only part of it is read.
    Size = static_cast<int64_t>(St.st_size);
    if (MaxSize <= 0) MaxSize = Size;
    const int64_t Want = MaxSize < Size ? MaxSize : Size;
    try {
      if (Want >= 1 && static_cast<uint64_t>(MaxSize) <= SIZE_MAX) {
        // The buffer is MaxSize bytes, zero-filled: a 10-byte file with MaxSize 16 gives 10 bytes
        // read and 6 zeros. An empty file fails with EIO.
        Buffer.assign(static_cast<std::size_t>(MaxSize), 0);
        std::size_t Got = 0;
        errno = 0;
        Ok = ReadAll(Fd, reinterpret_cast<char*>(Buffer.data()), static_cast<std::size_t>(Want), Got) &&
             Got == static_cast<std::size_t>(Want);
        if (!Ok) GReadFailure = errno != 0 ? errno : EIO;  // a read error, or a file cut short meanwhile
      } else {
        GReadFailure = EIO;  // empty, or more than memory can address
      }
    } catch (const std::bad_alloc&) {
      GReadFailure = ENOMEM;
      Ok = false;
    }
  } else {
    GReadFailure = errno;
  }
  close(Fd);
  // The buffer is emptied on failure, though Size may already hold the file's size.
  if (!Ok) Buffer = {};
  return Ok;
}

bool CanOpenFile(const std::string& FileName) {
  // The mode follows the last load or save, so after a save a file that cannot be written reports
  // false.
  int Fd = open(FileName.c_str(), (GFileModeReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (Fd < 0) return false;
  close(Fd);
  return true;
}

int GetFileHandle(std::FILE* F) { return F ? fileno(F) : -1; }

TDateTime GetFileDateTime(const std::string& FileName) {
  struct stat St;
  if (stat(FileName.c_str(), &St) != 0) return 0;
  std::time_t Seconds = St.st_mtim.tv_sec;
  std::tm Tm{};
  if (!localtime_r(&Seconds, &Tm)) return 0;
  // A leap second 60 becomes 59 and nanoseconds become milliseconds, in local time; 0 stands for
  // any failure.
  return EncodeDateTime(Tm.tm_year + 1900, Tm.tm_mon + 1, Tm.tm_mday, Tm.tm_hour, Tm.tm_min,
                        Tm.tm_sec > 59 ? 59 : Tm.tm_sec, static_cast<int>(St.st_mtim.tv_nsec / 1000000));
}

bool DirectoryExistsW(const std::string& Path) { return DirectoryExists(Path); }

bool IsFolderW(const std::string& Path) {
  // A trailing '/' counts as a folder without looking at the disk.
  return (!Path.empty() && Path.back() == '/') || DirectoryExists(Path);
}

// Creates one level only and fails when the folder already exists.
bool CreateFolder(const std::string& Path) { return !Path.empty() && mkdir(Path.c_str(), 0777) == 0; }

bool ForceFoldersW(const std::string& Path) {
  std::string Built;
  std::string Rest = Path;
  bool Ok = true;
  std::size_t P;
  // Only parts followed by '/' are created: "a/b/c" makes "a/" and "a/b/", not "c". A leading '/'
  // starts at the root; repeated slashes are skipped.
  while ((P = Rest.find('/')) != std::string::npos) {
    if (P == 0 && Built.empty()) {
      Built = "/";
      Rest.erase(0, 1);
      continue;
    }
    if (P == 0) {
      Rest.erase(0, 1);
      continue;
    }
    Built += Rest.substr(0, P + 1);
    Rest.erase(0, P + 1);
    if (!DirectoryExists(Built)) {
      // EEXIST with the folder now present counts as success, as when another process made it in
      // between.
      Ok = mkdir(Built.c_str(), 0777) == 0 || (errno == EEXIST && DirectoryExists(Built));
      if (!Ok) break;
    }
  }
  return Ok;
}

std::string Utf8ToSystemEncoding(const std::string& S) { return Utf16ToUtf8(Utf8ToUtf16(S)); }

bool RenameFileW(const std::string& OldName, const std::string& NewName) {
  return rename(Utf8ToSystemEncoding(OldName).c_str(), Utf8ToSystemEncoding(NewName).c_str()) == 0;
}

bool DeleteFileSafe(const std::string& FileName) { return unlink(FileName.c_str()) == 0; }

std::string GetTrashFolder(const std::string& FileName) {
  std::string Trash = TrashFolderFor(FileName);
  return Trash.empty() ? std::string() : Trash + "/files/";
}

bool MoveFileToTrash(const std::string& FileName) {
  std::string Trash = TrashFolderFor(FileName);
  if (Trash.empty()) return false;
  std::string Base, Ext;
  SplitExtension(NameAfterLastSlash(FileName), Base, Ext);
  // Without a base or extension there is no name to give the trashed file.
  if (Base.empty() && Ext.empty()) return false;
  TTrashMove R = MoveIntoTrash(FileName, Trash, Base + Ext);
  // A taken name is retried as Base, a space, a random number right-aligned to six characters,
  // then Ext, up to a million times; any other outcome ends the loop.
  for (int32_t Attempt = 0; R == TTrashMove::NameTaken && Attempt < 1000000; ++Attempt)
    R = MoveIntoTrash(FileName, Trash, Base + " " + RightAligned6(RandomInteger(1000000)) + Ext);
  return R == TTrashMove::Moved;
}

bool RunProgram(const std::string& Executable, const std::string& Param1, const std::string& Param2) {
  TProcessOptions Options;
  Options.CloseOtherFiles = true;
  pid_t Pid = StartProcess(Executable, {Param1, Param2}, Options);
  // The program is not waited for: true means only that StartProcess gave a process id.
  if (Pid < 0) return false;
  ReapProcessInBackground(Pid);
  return true;
}

}  // namespace kromel
