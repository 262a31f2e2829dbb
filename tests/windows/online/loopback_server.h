// Starts tests/windows/online/loopback_library.py on 127.0.0.1 for a test:
// its certificates, its request records and its behaviour file live in a
// temporary folder that goes with it. Missing python3 or openssl makes
// Start fail with the reason (the tests then skip).
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kromel::test {

// The program's path on PATH, or empty.
inline std::string FindOnPath(const std::string& Name) {
  const char* Path = std::getenv("PATH");
  std::stringstream S(Path != nullptr ? Path : "/usr/bin:/bin");
  std::string Dir;
  while (std::getline(S, Dir, ':')) {
    const std::string Full = Dir + "/" + Name;
    if (!Dir.empty() && access(Full.c_str(), X_OK) == 0) return Full;
  }
  return {};
}

inline std::string HexDecode(const std::string& Hex) {
  std::string Out;
  for (std::size_t I = 0; I + 1 < Hex.size(); I += 2) Out += static_cast<char>(std::stoi(Hex.substr(I, 2), nullptr, 16));
  return Out;
}

inline std::string HexEncode(const std::string& Bytes) {
  static const char D[] = "0123456789abcdef";
  std::string Out;
  for (unsigned char C : Bytes) {
    Out += D[C >> 4];
    Out += D[C & 15];
  }
  return Out;
}

struct TRecordedRequest {
  std::string Method, Path, Query, Body;
  nlohmann::json Headers;
};

class TLoopbackLibrary {
 public:
  ~TLoopbackLibrary() { Stop(); }

  // Empty on success, else why the server could not start.
  std::string Start(const std::string& Key) {
    const std::string Python = FindOnPath("python3");
    if (Python.empty()) return "python3 is not installed";
    if (FindOnPath("openssl").empty()) return "openssl is not installed";
    char Template[] = "/tmp/kromel-loopback-XXXXXX";
    if (mkdtemp(Template) == nullptr) return "no temporary folder";
    FFolder = Template;
    const std::string Out = FFolder + "/server.out";
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&Actions, 2, (FFolder + "/server.err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string Script = std::string(KROMEL_ONLINE_TEST_DIR) + "/loopback_library.py";
    std::vector<std::string> Args = {Python, Script, FFolder + "/data", "--key", Key};
    std::vector<char*> Argv;
    for (auto& A : Args) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    const int Error = posix_spawn(&FPid, Python.c_str(), &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    if (Error != 0) {
      FPid = -1;
      return "python3 could not be started";
    }
    // Waits for the certificates and the port (the CA line comes last).
    for (int Tries = 0; Tries < 3000; ++Tries) {
      std::ifstream F(Out);
      std::string Line;
      while (std::getline(F, Line)) {
        if (Line.rfind("PORT ", 0) == 0) Port = std::stoi(Line.substr(5));
        if (Line.rfind("UNTRUSTED ", 0) == 0) UntrustedPort = std::stoi(Line.substr(10));
        if (Line.rfind("OTHERHOST ", 0) == 0) OtherHostPort = std::stoi(Line.substr(10));
        if (Line.rfind("CA ", 0) == 0) CaFile = Line.substr(3);
      }
      if (Port > 0 && !CaFile.empty()) return {};
      int Status = 0;
      if (waitpid(FPid, &Status, WNOHANG) == FPid) {
        FPid = -1;
        return "the loopback server ended at start";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "the loopback server did not start";
  }

  void Stop() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      int Status = 0;
      waitpid(FPid, &Status, 0);
      FPid = -1;
    }
    if (!FFolder.empty()) {
      std::error_code E;
      std::filesystem::remove_all(FFolder, E);
      FFolder.clear();
    }
  }

  std::string BaseUrl() const { return "https://127.0.0.1:" + std::to_string(Port) + "/"; }
  // The same library behind a certificate the CA did not sign, and behind
  // one of the CA for another host name.
  std::string UntrustedUrl() const { return "https://127.0.0.1:" + std::to_string(UntrustedPort) + "/"; }
  std::string OtherHostUrl() const { return "https://127.0.0.1:" + std::to_string(OtherHostPort) + "/"; }

  // Behaviour of the endpoints: {"lutload.php": {"status": 404}, ...}.
  void SetBehaviour(const nlohmann::json& B) {
    const std::string Tmp = FFolder + "/data/behaviour.tmp";
    std::ofstream(Tmp) << B.dump();
    std::filesystem::rename(Tmp, FFolder + "/data/behaviour.json");
  }

  std::vector<TRecordedRequest> Requests() const {
    std::vector<TRecordedRequest> List;
    std::ifstream F(FFolder + "/data/requests.jsonl");
    std::string Line;
    while (std::getline(F, Line)) {
      const nlohmann::json J = nlohmann::json::parse(Line, nullptr, false);
      if (J.is_discarded()) continue;
      List.push_back({J["method"], J["path"], J["query"], HexDecode(J["body_hex"]), J["headers"]});
    }
    return List;
  }
  // Waits (a start-up bound, not a measure) until Count requests are recorded.
  std::vector<TRecordedRequest> WaitForRequests(std::size_t Count) const {
    for (int Tries = 0; Tries < 2000; ++Tries) {
      auto List = Requests();
      if (List.size() >= Count) return List;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Requests();
  }
  void ClearRequests() { std::filesystem::remove(FFolder + "/data/requests.jsonl"); }

  int Port = 0;
  int UntrustedPort = 0;
  int OtherHostPort = 0;
  std::string CaFile;

 private:
  pid_t FPid = -1;
  std::string FFolder;
};

}  // namespace kromel::test
