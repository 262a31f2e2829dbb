// The A/B grid backgrounds: the colour plane of the current model and the
// density of the image's colours after the stage before the A/B grid (one
// picture, or two split by lightness in double mode). They are computed on
// a worker thread from a display-size copy of the image; a newer request
// abandons the one under way, and only the latest result is handed on, on
// the main thread.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "images/image32.h"
#include "lut/lut.h"

namespace kromel {

struct TABDistributionInput {
  // The image as shown (BGRA), owned by the request; empty: planes only.
  TImage32 Source;
  // The stage LUT whose output the A/B grid takes; null: the image as it is.
  std::shared_ptr<const T3DLut> Stage;
  int32_t Width = 0, Height = 0;      // the grid box
  int32_t ZoomX = 2000, ZoomY = 2000;  // the box's span in grid units
  bool Double = false;
  bool ColourPlane = true;
  bool Distribution = true;
  bool BorderPlanes = false;
  // Double mode: pixels of lightness above Split go on the upper picture.
  float Split = 50;
  float HueTwist = 0;
};

struct TABDistributionResult {
  uint64_t Generation = 0;
  TImage32 Upper, Lower;  // Lower is empty in single mode
};

// The pictures of Input; false when Abandoned said so before the end.
bool ComputeABDistribution(const TABDistributionInput& Input, TABDistributionResult& Result,
                           const std::function<bool()>& Abandoned = {});

class TABDistributionJob {
 public:
  TABDistributionJob();
  ~TABDistributionJob();
  TABDistributionJob(const TABDistributionJob&) = delete;
  TABDistributionJob& operator=(const TABDistributionJob&) = delete;

  // Hands Input to the worker; the result arrives through OnDone on the
  // main thread unless a newer request came first. Returns the request's
  // generation.
  uint64_t Request(TABDistributionInput Input);
  // Main thread; set before the first request.
  std::function<void(const TABDistributionResult&)> OnDone;
  // The generation of the latest request and of the last result handed on.
  uint64_t Latest() const { return FLatest.load(); }
  uint64_t Delivered() const { return FDelivered; }
  // Requests computed to the end and abandoned ones (any thread).
  uint64_t Finished() const { return FFinished.load(); }
  uint64_t Abandoned() const { return FAbandoned.load(); }

 private:
  void Run();
  std::mutex FLock;  // guards FPending and FStop
  std::condition_variable FWake;
  std::optional<TABDistributionInput> FPending;
  bool FStop = false;
  std::atomic<uint64_t> FLatest{0}, FFinished{0}, FAbandoned{0};
  uint64_t FDelivered = 0;  // main thread
  // Outlives the worker's posted calls: they check it before touching us.
  std::shared_ptr<std::atomic<bool>> FAlive = std::make_shared<std::atomic<bool>>(true);
  std::thread FThread;
};

}  // namespace kromel
