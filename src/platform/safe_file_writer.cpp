/*
 * Writes a file through a uniquely named temporary in the same folder, which is flushed and then
 * renamed over the target, and clears away temporaries left by dead processes. TempNameFor and
 * StagingFolderName build names that carry the process number. OwnerOf reads that number back, and
 * ProcessGone decides whether the process still runs; RemoveStaleTemporaries uses both before each
 * new writer creates its temporary. A TSafeFileWriter is constructed, written any number of times,
 * then given Commit or Discard; the destructor discards whatever Commit did not rename. Failures
 * are recorded in the writer and in a per-thread error number.
 */
#include "platform/safe_file_writer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/system_error_text.h"

namespace kromel {

namespace {

// Per thread, so writers on different threads do not overwrite each other's last error.
thread_local int GLastWriteError = 0;

std::string TempNameFor(const std::string& Target) {
  // Shared across threads; fetch_add gives each call a distinct number even when the clock reading
  // and the process number repeat.
  static std::atomic<uint32_t> Counter{0};
  std::size_t Slash = Target.find_last_of('/');
  std::string Folder = Slash == std::string::npos ? std::string() : Target.substr(0, Slash + 1);
  // The name part is cut to 64 bytes to keep the temporary's name bounded.
  std::string Name = (Slash == std::string::npos ? Target : Target.substr(Slash + 1)).substr(0, 64);
  uint64_t Mix = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  Mix ^= (static_cast<uint64_t>(getpid()) << 32) ^ (static_cast<uint64_t>(Counter.fetch_add(1)) * 0x9E3779B97F4A7C15ull);
  static const char Hex[] = "0123456789abcdef";
  std::string Tag;
  // Eight hex digits are taken from bits 16 to 47 of the mix.
  for (int I = 0; I < 8; ++I) Tag += Hex[(Mix >> (I * 4 + 16)) & 15];
  // Example: target "dir/a.txt" in process 123 gives "dir/.~a.txt.123.<8 hex digits>.tmp", the
  // form that OwnerOf parses.
  return Folder + ".~" + Name + "." + std::to_string(getpid()) + "." + Tag + ".tmp";
}

bool AllDigits(std::string_view S) {
  // At most 9 digits, so the value always fits the stol conversion and an int-sized pid_t.
  return !S.empty() && S.size() <= 9 &&
         std::all_of(S.begin(), S.end(), [](char C) { return C >= '0' && C <= '9'; });
}

bool AllHex(std::string_view S) {
  return std::all_of(S.begin(), S.end(), [](char C) {
    // Lowercase only, matching the digits TempNameFor writes.
    return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f');
  });
}

// The process number in a temporary's name (".~NAME.PID.TAG.tmp" for a
// file, ".kromel-PID-N.part" for a folder); 0 when the name is neither.
pid_t OwnerOf(std::string_view Name, bool Folder) {
  // Example: ".kromel-123-4.part" gives Middle "123-4", and the part before the first dash, "123",
  // is the process number.
  std::string_view Pid;
  if (Folder) {
    const std::string_view Prefix = ".kromel-", Suffix = ".part";
    if (Name.size() <= Prefix.size() + Suffix.size() || Name.substr(0, Prefix.size()) != Prefix ||
        Name.substr(Name.size() - Suffix.size()) != Suffix)
      return 0;
    const std::string_view Middle = Name.substr(Prefix.size(), Name.size() - Prefix.size() - Suffix.size());
    const size_t Dash = Middle.find('-');
    if (Dash == std::string_view::npos || !AllDigits(Middle.substr(Dash + 1))) return 0;
    Pid = Middle.substr(0, Dash);
  } else {
    const std::string_view Suffix = ".tmp";
    // 17 bytes is the shortest possible form: ".~", one name byte, ".", one pid digit, ".", 8 tag
    // digits and ".tmp".
    if (Name.size() < 2 + 1 + 1 + 1 + 8 + Suffix.size() || Name.substr(0, 2) != ".~" ||
        Name.substr(Name.size() - Suffix.size()) != Suffix)
      return 0;
    const std::string_view Stem = Name.substr(0, Name.size() - Suffix.size());
    const std::string_view Tag = Stem.substr(Stem.size() - 8);
    if (!AllHex(Tag) || Stem[Stem.size() - 9] != '.') return 0;
    const std::string_view Rest = Stem.substr(0, Stem.size() - 9);
    // The last dot before the tag precedes the process number, so a name that contains dots still
    // parses; Dot < 2 rejects a dot inside the ".~" prefix. Example: ".~a.b.123.0f3c9a2b.tmp"
    // leaves Rest ".~a.b.123" and Pid "123".
    const size_t Dot = Rest.rfind('.');
    if (Dot == std::string_view::npos || Dot < 2) return 0;
    Pid = Rest.substr(Dot + 1);
  }
  if (!AllDigits(Pid)) return 0;
  return static_cast<pid_t>(std::stol(std::string(Pid)));
}

// ESRCH from the null signal means no such process. EPERM means the process runs under another
// user, so it counts as alive. Zero (no owner) and this process are never gone.
bool ProcessGone(pid_t Pid) { return Pid > 0 && Pid != getpid() && kill(Pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::string StagingFolderName(uint64_t N) {
  return ".kromel-" + std::to_string(getpid()) + "-" + std::to_string(N) + ".part";
}

int RemoveStaleTemporaries(const std::string& Folder) {
  namespace fs = std::filesystem;
  int Removed = 0;
  std::error_code Error;
  // An empty Folder means the current folder; a folder that cannot be opened has nothing removed.
  fs::directory_iterator It(Folder.empty() ? fs::path(".") : fs::path(Folder), Error);
  if (Error) return 0;
  std::vector<fs::path> Stale;
  for (; It != fs::directory_iterator(); It.increment(Error)) {
    if (Error) break;
    const fs::directory_entry& E = *It;
    const std::string Name = E.path().filename().string();
    // Every temporary's name starts with a dot, so other entries are skipped without a stat.
    if (Name.size() < 2 || Name[0] != '.') continue;
    struct stat St;
    // lstat never follows a symbolic link, and only entries owned by this effective user are
    // considered.
    if (lstat(E.path().c_str(), &St) != 0 || St.st_uid != geteuid()) continue;
    const bool IsFolder = S_ISDIR(St.st_mode);
    if (!IsFolder && !S_ISREG(St.st_mode)) continue;
    if (ProcessGone(OwnerOf(Name, IsFolder))) Stale.push_back(E.path());
  }
  // Removal waits until the scan ends, so the directory iterator never runs over entries being
  // deleted.
  for (const fs::path& P : Stale) {
    std::error_code Ignored;
    // An entry is counted only when something was removed without an error.
    if (fs::remove_all(P, Ignored) > 0 && !Ignored) ++Removed;
  }
  return Removed;
}

int LastWriteError() { return GLastWriteError; }

void ResetLastWriteError() { GLastWriteError = 0; }

TSafeFileWriter::TSafeFileWriter(const std::string& FileName) : FTarget(FileName) {
  // Each writer starts the thread's last error afresh, as LastWriteError promises.
  GLastWriteError = 0;
  if (FileName.empty() || FileName.back() == '/') {
    GLastWriteError = FError = ENOENT;
    return;
  }
  struct stat St;
  if (lstat(FTarget.c_str(), &St) == 0 && S_ISLNK(St.st_mode)) {
    char Real[PATH_MAX];
    // The rename then replaces the file the link names, and the link itself stays; if realpath
    // fails, the link's own path is used.
    if (realpath(FTarget.c_str(), Real)) FTarget = Real;
  }
  bool Exists = stat(FTarget.c_str(), &St) == 0;
  if (Exists && S_ISDIR(St.st_mode)) {
    GLastWriteError = FError = EISDIR;
    return;
  }
  // A rename would replace a pipe, a device or a socket with a file.
  if (Exists && !S_ISREG(St.st_mode)) {
    GLastWriteError = FError = EINVAL;
    FNotRegular = true;
    return;
  }
  {
    const size_t Slash = FTarget.find_last_of('/');
    // Stale temporaries are cleared from the target's folder before a new one is added there.
    RemoveStaleTemporaries(Slash == std::string::npos ? std::string(".") : FTarget.substr(0, Slash + 1));
  }
  // O_EXCL makes creation fail on an existing name, so a clash with another writer's temporary
  // just draws a new name. Up to 100 attempts are made, stopping at once on any other error.
  for (int Attempt = 0; Attempt < 100 && FFd < 0; ++Attempt) {
    FTempName = TempNameFor(FTarget);
    FFd = open(FTempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (FFd < 0 && errno != EEXIST && errno != EINTR) break;
  }
  if (FFd < 0) {
    // errno still holds the last open's error here.
    GLastWriteError = FError = errno;
    FTempName.clear();
    return;
  }
  // The new file was created as 0666 less the umask; an existing target's permission bits, special
  // bits included, carry over.
  if (Exists && S_ISREG(St.st_mode)) fchmod(FFd, St.st_mode & 07777);
}

TSafeFileWriter::~TSafeFileWriter() { Discard(); }

std::string TSafeFileWriter::FailureSuffix() const {
  return FNotRegular ? std::string(": not a regular file") : SystemErrorSuffix(FError);
}

bool TSafeFileWriter::Write(const void* Data, std::size_t Count) {
  if (FFd < 0 || FFailed) return false;
  const char* P = static_cast<const char*>(Data);
  std::size_t Done = 0;
  while (Done < Count) {
    // write may store fewer bytes than asked, so the loop continues from where it stopped.
    ssize_t N = write(FFd, P + Done, Count - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) {
      // A write of zero bytes is reported as EIO, since errno says nothing in that case.
      GLastWriteError = FError = N < 0 ? errno : EIO;
      FFailed = true;
      return false;
    }
    Done += static_cast<std::size_t>(N);
  }
  return true;
}

bool TSafeFileWriter::Commit() {
  if (FFd < 0 || FFailed) {
    Discard();
    return false;
  }
  // EINVAL means the descriptor does not support syncing, which is accepted as success.
  bool Ok = fsync(FFd) == 0 || errno == EINVAL;
  if (!Ok) FError = errno;
  // A close error is recorded only if fsync succeeded, so FError keeps the first failure.
  if (close(FFd) != 0 && Ok) {
    FError = errno;
    Ok = false;
  }
  // The descriptor is marked closed before the rename, so a later Discard never closes it again.
  FFd = -1;
  if (Ok && rename(FTempName.c_str(), FTarget.c_str()) != 0) {
    FError = errno;
    Ok = false;
  }
  if (!Ok) {
    // On failure the temporary is removed, and the target keeps its old content.
    unlink(FTempName.c_str());
    FFailed = true;
    GLastWriteError = FError;
  }
  // With the name cleared, the destructor's Discard has nothing left to unlink.
  FTempName.clear();
  return Ok;
}

void TSafeFileWriter::Discard() {
  if (FFd >= 0) {
    close(FFd);
    FFd = -1;
  }
  if (!FTempName.empty()) {
    unlink(FTempName.c_str());
    FTempName.clear();
  }
  // After Discard, Write and Commit both return false.
  FFailed = true;
}

}  // namespace kromel
