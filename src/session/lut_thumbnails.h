// Thumbnails of LUT files: one LUT file applied to a small picture, with
// the text that describes it, and a pool of workers that renders many of
// them on every core. No widgets; the LUT manager and batch runs use it.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "colour/log_gamma.h"
#include "images/image32.h"
#include "lut/lut_statistics.h"

namespace kromel {

// What a LUT's hint tells: the info text, the auto tags and the fields a
// library record may add (empty for a local file).
struct TLutDescription {
  std::string Info;
  std::string AutoTags;
  std::string UserTags;
  std::string Comment;
  std::string Author;
  int32_t UseCount = 0;
};

// Info + "Auto Tags: " ... "Author: " lines, and "Use count: " when above 0.
std::string LutHintText(const TLutDescription& D);

// How LUT files are read for thumbnails (the image's colour space and the
// Capture One gamma of the Preferences).
struct TThumbLoadParams {
  TImageProfile ImageSpace = ipSRGB;
  bool CaptureOneGamma = true;
};

// Reads FileName (by its extension) into Lut without any box: the reason
// of a failure goes to Failure. Safe on any thread.
bool LoadLutForThumbnail(T3DLUTWithStatistics& Lut, const std::string& FileName,
                         const TThumbLoadParams& Params, std::string& Failure);

// Preview through Lut (tetrahedral, dithered, blended by alpha) into Out.
void RenderThroughLut(const T3DLut& Lut, const TImage32& Preview, TImage32& Out);

// One thumbnail to render: the item, its file and the generation of the
// request (a newer generation abandons it).
struct TThumbJob {
  int32_t Index = 0;
  std::string FileName;
  uint64_t Generation = 0;
  std::shared_ptr<const TImage32> Preview;
  TThumbLoadParams Params;
  // A LUT of the online library: its ".krs" stream (read in place of the
  // file), its input curve and what the library says of it.
  std::shared_ptr<const std::string> Krs;
  std::string InputCurve;
  TLutDescription Library;
};

struct TThumbResult {
  int32_t Index = 0;
  std::string FileName;
  uint64_t Generation = 0;
  // A LUT was read and Picture holds the preview through it; otherwise
  // Hint holds why the file could not be read.
  bool Rendered = false;
  std::shared_ptr<TImage32> Picture;
  std::string Hint;
};

// The job's file loaded, tagged and rendered.
TThumbResult RenderThumbnail(const TThumbJob& Job);

// Workers that take thumbnail jobs in the order they were added. Each
// result of the current generation goes to OnDone on the main thread;
// older ones are dropped, queued or running. They run 10 nice steps below
// the thread that made them (the window's keeps its processor).
class TThumbnailWorkers {
 public:
  // Threads 0: one per core.
  TThumbnailWorkers(int32_t Threads, std::function<void(const TThumbResult&)> OnDone);
  ~TThumbnailWorkers();
  TThumbnailWorkers(const TThumbnailWorkers&) = delete;
  TThumbnailWorkers& operator=(const TThumbnailWorkers&) = delete;

  int32_t Threads() const { return FCount; }
  // Main thread.
  void Add(TThumbJob Job);
  // Jobs of other generations are abandoned; queued ones at once.
  void SetGeneration(uint64_t Generation);
  uint64_t Generation() const { return FGeneration.load(); }
  // Jobs added and not yet answered on the main thread.
  int32_t InFlight() const { return FInFlight; }

 private:
  void Run();
  std::function<void(const TThumbResult&)> FOnDone;
  std::mutex FLock;  // guards FQueue and FStop
  std::condition_variable FWake;
  std::deque<TThumbJob> FQueue;
  bool FStop = false;
  std::atomic<uint64_t> FGeneration{0};
  int32_t FInFlight = 0;  // main thread
  std::shared_ptr<std::atomic<bool>> FAlive = std::make_shared<std::atomic<bool>>(true);
  const int32_t FCount;
  const int FNice;  // the workers' nice value
  std::thread FFirst;
  std::vector<std::thread> FThreads;  // the others: the first's until it ends
};

}  // namespace kromel
