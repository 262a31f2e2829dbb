// The online library client's state for the run: the session text of the
// last successful login, the account level and the account's folders.
// Nothing of it is stored. The composition root owns one; a login running
// as a job writes it from the job's thread, hence the lock.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kromel {

// One entry of a library listing.
struct TOnlineLutRecord {
  int32_t Id = 0;
  std::string LutName;       // at most 63 bytes
  std::string LutShortName;  // 63
  std::string AuthorName;    // 128
  std::string ManualTags;    // 255
  std::string AutoTags;      // 255
  std::string Comment;       // 255
  std::string Folder;        // 255
  std::string Url;           // 255
  std::string InputCurve;    // 32
  int32_t UseCount = 0;
};
using TOnlineLutRecordArray = std::vector<TOnlineLutRecord>;

// Where the account's password is entered and how long it is kept, added
// to the boxes of a refused login.
std::string LutStoragePasswordHint();

class TLutStorageState {
 public:
  // Empty when logged out.
  std::string Session() const {
    std::lock_guard<std::mutex> G(FLock);
    return FSession;
  }
  int32_t AccountLevel() const {
    std::lock_guard<std::mutex> G(FLock);
    return FAccountLevel;
  }
  std::vector<std::string> Folders() const {
    std::lock_guard<std::mutex> G(FLock);
    return FFolders;
  }
  void LoggedIn(const std::string& Session, int32_t Level, const std::vector<std::string>& Folders) {
    std::lock_guard<std::mutex> G(FLock);
    FSession = Session;
    FAccountLevel = Level;
    FFolders = Folders;
  }
  // Forces a new login (a refused session, a changed password).
  void ClearSession() {
    std::lock_guard<std::mutex> G(FLock);
    FSession.clear();
  }

 private:
  mutable std::mutex FLock;
  std::string FSession;
  int32_t FAccountLevel = 0;
  std::vector<std::string> FFolders;
};

}  // namespace kromel
