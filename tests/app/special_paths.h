// Paths no reader takes: a loop of links, a file in a folder that may not
// be searched, a named pipe without a writer, a folder and a link to
// /dev/zero, under every extension a reader claims.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

namespace kromel::testing {

struct TSpecialPathKind {
  const char* Kind;
  const char* Reason;  // what the message names
};

inline constexpr TSpecialPathKind SpecialPathKinds[] = {
    {"loop", "Too many levels of symbolic links"},
    {"locked", "Permission denied"},
    {"pipe", "Not a regular file"},
    {"folder", "Not a file but a folder: "},
    {"zero", "Not a regular file"},
};

inline constexpr const char* SpecialPathExtensions[] = {
    ".png", ".tif", ".dng", ".luc", ".lux", ".cube", ".3dl", ".icc", ".dcp", ".xml",
    ".cie", ".txt", ".lub", ".cha", ".aco", ".lrtemplate", ".rtc", ".json", ".acv", ".copreset"};

// Makes the path of Kind with extension Ext under Special and returns it;
// a "locked" one lies in Special/locked and is written by WriteLocked
// (the caller locks the folder). Empty when the pipe could not be made.
inline std::filesystem::path MakeSpecialPath(const std::filesystem::path& Special, const std::string& Kind,
                                             const std::string& Ext,
                                             const std::function<void(const std::filesystem::path&)>& WriteLocked) {
  namespace fs = std::filesystem;
  const fs::path File = Kind == "locked" ? Special / "locked" / ("in" + Ext) : Special / (Kind + Ext);
  if (Kind == "loop") {
    fs::create_symlink(Special / (Kind + "2" + Ext), File);
    fs::create_symlink(File, Special / (Kind + "2" + Ext));
  } else if (Kind == "locked") {
    WriteLocked(File);
  } else if (Kind == "pipe") {
    if (mkfifo(File.c_str(), 0600) != 0) return {};
  } else if (Kind == "folder") {
    fs::create_directory(File);
  } else {
    fs::create_symlink("/dev/zero", File);
  }
  return File;
}

}  // namespace kromel::testing
