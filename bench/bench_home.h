// A home folder of the run's own under the temporary folder, made empty at
// the first call and removed when the run ends.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace kromel::bench {

inline std::filesystem::path RunHome(const std::string& Prefix) {
  struct THome {
    std::filesystem::path Dir;
    ~THome() {
      std::error_code Ignored;
      std::filesystem::remove_all(Dir, Ignored);
    }
  };
  static const THome Home = [&] {
    THome H{std::filesystem::temp_directory_path() / (Prefix + std::to_string(::getpid()))};
    std::filesystem::remove_all(H.Dir);
    std::filesystem::create_directories(H.Dir / ".config");
    std::filesystem::create_directories(H.Dir / ".cache");
    return H;
  }();
  return Home.Dir;
}

}  // namespace kromel::bench
