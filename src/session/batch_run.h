// Batch runs: the current grading over a list of image files, saved as
// TIFF, PNG or JPEG beside the source, in a subfolder or in a chosen
// folder, and the ".lub" batch preset file that keeps the options.
//
// The run is driven from the main thread: naming, the overwrite question,
// the list's states and the messages happen there; the LUT compile and
// every file's load, conversion and save run as jobs (RunJob), so the
// window stays alive. Abort ends the run after the current file; Pause
// holds it before the next one. No file is written over a source, and a
// file is written under a temporary name first (StagedWrite).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "images/image64.h"
#include "lut/lut_statistics.h"
#include "session/job_progress.h"
#include "session/session_settings.h"

namespace kromel {

class TKromelSession;

// The window's options; the defaults are the window's own.
struct TBatchOptions {
  bool ProcessFolder = false;
  bool Subfolders = false;
  bool SubfoldersToPrefixes = false;  // not stored in a ".lub"
  std::string Folder;
  int32_t SaveTo = 0;  // 0 same folder, 1 subfolder, 2 specified folder
  std::string DestinationFolder;
  std::string DestinationSubfolder = "Processed";
  bool SkipExisting = false;
  int32_t TargetFormat = 0;      // 0 TIFF, 1 PNG, 2 JPEG
  int32_t AttachToFilename = 0;  // 0 original name, 1 prefix, 2 postfix
  std::string PrefixPostfix = "Proc";
  int32_t Resize = 0;  // 0 original, 1 50 %, 2 25 %; not stored
  bool ProcessByLUT = true;
  bool operator==(const TBatchOptions&) const = default;
};

// The images a folder run lists.
extern const char* const BatchImageMasks;
// The filters of "Add files..." and of the batch preset dialogs.
std::string BatchAddFilesFilter();
extern const char* const BatchPresetFilter;

// ---- the ".lub" file: UTF-16 little-endian, no byte-order mark, LF lines
std::string BatchPresetBytes(const TBatchOptions& Options);
// Sets the stored options of Options from Bytes: lines up to the first
// empty one, keys of section "Main" in any order; a missing or unreadable
// value, or an index outside its items, takes the file's default, and an
// index that is not a whole number of its items is added to Defaulted as
// "Key=value". False, Options unchanged, when there is no "Main" section.
bool ReadBatchPreset(const std::string& Bytes, TBatchOptions& Options,
                     std::vector<std::string>* Defaulted = nullptr);
// False, with the message, when the file cannot be read or written or is
// no batch preset; defaulted values are named in one message.
bool LoadBatchPreset(const std::string& FileName, TBatchOptions& Options);
bool SaveBatchPreset(const TBatchOptions& Options, const std::string& FileName);

// ---- naming
struct TBatchName {
  std::string SourceFolder;  // with a final "/"
  std::string Relative;      // the source's folder under the source folder ("" or "/a/b/")
  std::string DestFolder;    // with a final "/"
  std::string BaseName;
  std::string Dest;
};
TBatchName BatchNameOf(const TBatchOptions& Options, const std::string& Source);
// The files of a folder run, without those under the run's own destination
// when it lies inside the source folder.
std::vector<std::string> ListBatchFolder(const TBatchOptions& Options);
// The gauge before file Index of Count: Index * 100 / Count (integer division).
int32_t BatchGauge(int32_t Index, int32_t Count);

// ---- the run
enum class TOverwriteAnswer { Yes, No, Cancel, YesToAll };

// What the run tells the window and asks of it; main thread.
class TBatchHost {
 public:
  virtual ~TBatchHost() = default;
  // The run's lines were replaced (a new list).
  virtual void ListChanged() {}
  // Line Index has a new state.
  virtual void LineChanged(int32_t /*Index*/) {}
  // File Index of Count is next; the gauge shows Percent.
  virtual void FileStarted(int32_t /*Index*/, int32_t /*Percent*/) {}
  // "File %s exists, overwrite?"; a host that cannot ask cancels.
  virtual TOverwriteAnswer AskOverwrite(const std::string& /*Dest*/) {
    return TOverwriteAnswer::Cancel;
  }
  // Serves the window's events until Done() (while paused).
  virtual void WaitUntil(const std::function<bool()>& /*Done*/) {}
};

// What a run reads from the main window, copied at its start.
struct TBatchContext {
  // The batch LUT, on the job's thread; null when it cannot be had.
  std::function<std::unique_ptr<T3DLUTWithStatistics>(TJobScope&)> CompileLut;
  TPreferences Prefs;
  // The main window's image (for LUT files in the list).
  TImage64 MainImage;
  TBatchContext() = default;
  TBatchContext(TBatchContext&&) noexcept;
  TBatchContext& operator=(TBatchContext&&) noexcept;
  ~TBatchContext();
};
// The context of Session's current grading at the export size, with a copy
// of its image when WithImage; false, reported, when its LUT cannot be
// prepared.
bool BatchContextOf(TKromelSession& Session, TBatchContext& Context, bool WithImage = true);

// The state texts of the list's lines.
extern const char* const BatchProcessing;  // " processing..."
extern const char* const BatchProcessed;   // " processed."
extern const char* const BatchFailed;      // " failed."
extern const char* const BatchSkipped;     // " exists, skipped."
extern const char* const BatchCanceled;    // " exists, canceled."
extern const char* const BatchOwnSource;   // " would overwrite its source, skipped."

class TBatchRun {
 public:
  TBatchOptions Options;
  // The paths to process (FileList) and the list's lines.
  std::vector<std::string> Files;
  std::vector<std::string> Lines;
  TBatchHost* Host = nullptr;  // not owned; may be null
  // Runs a job (TKromelSession::RunJob); inline when empty.
  std::function<bool(const std::function<void()>&)> RunJob;
  std::atomic<bool> AbortRequested{false};
  std::atomic<bool> Paused{false};
  bool OverwriteAll = false;
  bool Running() const { return FRunning; }

  // The whole run over Context; false when it stopped at a failure, an
  // abort or a cancelled question.
  bool Run(TBatchContext Context);
  // Names, checks and processes file Index (main thread); false stops the run.
  bool ProcessFile1(int32_t Index);
  // Loads, converts and saves one image (any thread); false with Error.
  bool ProcessFile(const std::string& Source, const std::string& Dest, std::string& Error) const;

 private:
  void SetLine(int32_t Index, const std::string& Text);
  bool Job(const std::function<void()>& Work);
  // Dest names one of the list's files (FSources: their normal forms).
  bool IsSource(const std::string& Dest);
  std::set<std::string> FSources;
  bool FSourcesKnown = false;
  TBatchContext FContext;
  std::unique_ptr<T3DLUTWithStatistics> FLut;
  bool FRunning = false;
};

}  // namespace kromel
