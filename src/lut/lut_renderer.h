// The preview renderer: a background thread that, on request, copies the
// main LUT, passes the working image through it into the processed image
// (on an OpenCL device that is not the processor itself, else in chunks of
// rows taken by seven workers and the renderer thread), applies the display mode and hands
// the refresh to the main thread in one blocking call. The OpenCL processor
// is built on a thread of its own; until it is ready the workers render.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "images/image32.h"
#include "images/image_vbpp.h"
#include "lut/lut.h"
#include "lut/lut_opencl.h"
#include "lut/lut_tetrahedral.h"
#include "platform/kromel_thread.h"

namespace kromel {

// The main LUT with the lock its writer and its readers share, so a copy
// never sees a half-written LUT. A writer fills a new LUT and then swaps it
// in, so a reader waits only for the swap, never for the writing; a reader
// may keep the LUT it was given (Share) without a copy.
class TGuardedLut {
 public:
  // Runs Fn(Lut) on a new, empty LUT that then becomes the current one.
  // Then runs under the lock once it is current. A LUT once current is never
  // written again (a reader's release of it orders nothing before a reuse),
  // and its last holder frees it.
  template <class TFn, class TThen = void (*)()>
  void Write(TFn Fn, TThen Then = [] {}) {
    // Writers one at a time, so the last to start is the one left current.
    std::lock_guard<std::mutex> Writing(FWriting);
    auto Next = std::make_shared<T3DLut>();
    Fn(*Next);
    std::shared_ptr<T3DLut> Old;
    std::lock_guard<std::mutex> Guard(FLock);
    Old = std::move(FLut);
    FLut = std::move(Next);
    ++FGeneration;
    Then();
  }
  // Dest = a copy of the LUT as one writer left it.
  bool CopyTo(T3DLut& Dest) const {
    const std::shared_ptr<const T3DLut> Lut = Share();
    if (Lut == nullptr) return Dest.CopyFrom(T3DLut());
    return Dest.CopyFrom(*Lut);
  }
  // The LUT as one writer left it, kept as it is for as long as it is held
  // (null before the first write).
  std::shared_ptr<const T3DLut> Share() const {
    std::lock_guard<std::mutex> Guard(FLock);
    return FLut;
  }
  uint64_t Generation() const {
    std::lock_guard<std::mutex> Guard(FLock);
    return FGeneration;
  }

 private:
  mutable std::mutex FLock;
  std::mutex FWriting;
  std::shared_ptr<T3DLut> FLut;
  uint64_t FGeneration = 0;
};

// What the renderer needs of the main window. The images stay put while a
// render may run (the window blocks the renderer around every change).
class TRendererHost {
 public:
  virtual ~TRendererHost() = default;
  // The window's ready flag (settings and command line applied, not closing).
  virtual bool MainFormReady() const = 0;
  // A consistent copy of the main LUT into Lut.
  virtual bool CopyMainLut(T3DLut& Lut) = 0;
  virtual TImageVBPP& WorkingImage() = 0;
  virtual TImage32& ProcessedImage() = 0;
  // The preview's display mode and its main view's bitmap width (debug log).
  virtual uint8_t DisplayMode() const = 0;
  virtual int32_t PreviewBitmapWidth() const = 0;
  // On the renderer thread: the analyzer data; False when it failed.
  virtual bool CalcAnalyzer(bool Partial) = 0;
  virtual void SetPreviewImageChanged() = 0;
  // On the main thread, through blocking calls from the renderer.
  virtual void ShowProcessedImage() = 0;
  virtual void UpdateAnalyzerWindow() = 0;
  virtual void UpdatePicker() = 0;
};

// The rows of one render: the renderer thread and its workers take chunks
// of them in turn from Next, so a thread the machine slows down leaves its
// share to the others.
struct TRenderRows {
  const TPreparedLut* Look = nullptr;
  const std::atomic<bool>* Abort = nullptr;
  TImageVBPPBand Source;  // the working image
  TImageView32 Dest;      // the processed image
  int32_t Rows = 0;
  int32_t ChunkRows = 1;
  std::atomic<int32_t> Next{0};
};

// Takes chunks of Job's rows and passes them through its lookup until none
// are left or its abort flag is set.
void ProcessRenderRows(TRenderRows& Job);

// A helper thread of the renderer. Start posts a job; the worker runs it
// and reports done under its own lock, so a start between two jobs is never lost.
class TImageLutProcessorWorker : public TKromelThread {
 public:
  TImageLutProcessorWorker();
  ~TImageLutProcessorWorker() override;

  // Takes chunks of Job (which must outlive WaitDone) until none are left.
  void Start(TRenderRows& Job);
  // Waits until the posted job is done.
  void WaitDone();
  bool Done() const;

 protected:
  void Execute() override;

 private:
  mutable std::mutex FLock;
  std::condition_variable FWake;
  bool FPending = false;
  bool FDone = true;
  TRenderRows* FJob = nullptr;
};

class TLutRenderer : public TKromelThread {
 public:
  static constexpr int32_t WorkerCount = 8;

  using TCLFactory = std::function<std::unique_ptr<TCLLUTProcessor>(bool BuildOnCPU)>;

  // Creates the workers (suspended) and starts building the OpenCL processor
  // off this thread (with Factory when given); the renderer thread starts at
  // the first request. A device that is the processor itself is compiled for
  // only with OpenCLOnCPU.
  explicit TLutRenderer(TRendererHost& Host, bool TryOpenCL = true, bool OpenCLOnCPU = false,
                        TCLFactory Factory = {});
  // Waits for the OpenCL build, ends the renderer thread (a running render
  // is aborted), then the workers.
  ~TLutRenderer() override;

  // Main window: ask for a render (requests during a render give one more).
  void RequestRender();
  // Blocks the renderer: a running render is aborted and waited for (pending
  // main-thread calls run meanwhile); requests stay pending until ClearStop.
  // Returns only when no render runs.
  void StopAndWait();
  void ClearStop();
  bool StopRequested() const { return FStopRequested.load(); }
  bool Busy() const { return FBusy.load(); }
  // Waits up to Limit while a render is asked for or running (not while
  // stopped); true when none is.
  bool WaitRendered(std::chrono::milliseconds Limit);
  int64_t RenderCount() const { return FRenderCount.load(); }

  std::atomic<bool> UseOpenCL{true};
  // A device that is the processor itself (no GPU) is slower than the
  // workers: it is used only when this is set.
  std::atomic<bool> UseOpenCLOnCPU{false};
  // The OpenCL processor once its build has ended; null before and when
  // OpenCL is not tried.
  TCLLUTProcessor* CLProcessor() { return FCLReady.load() ? FCL.get() : nullptr; }
  bool OpenCLPending() const { return FCLBuilder.joinable() && !FCLReady.load(); }
  // Waits for the OpenCL build, serving main-thread calls meanwhile.
  void WaitForOpenCL();
  // Which path the last render took: true for the device.
  bool LastRenderOnDevice() const { return FLastOnDevice.load(); }

 protected:
  void Execute() override;

 private:
  void Render();
  void RenderOnCPU();
  void ShowError(const std::string& Text);

  TRendererHost& FHost;
  T3DLut FLut;            // private copy of the main LUT
  TPreparedLut FLook;     // built once per render before the image is touched,
                          // shared by the workers
  TRenderRows FRows;      // the rows of the render on the workers
  std::unique_ptr<TImageLutProcessorWorker> FWorkers[WorkerCount];
  std::unique_ptr<TCLLUTProcessor> FCL;  // written by the builder before FCLReady
  std::atomic<bool> FCLReady{false};
  std::thread FCLBuilder;
  std::mutex FLock;  // guards the request, stop and busy transitions
  std::condition_variable FChanged;
  std::atomic<bool> FRenderRequest{false};
  std::atomic<bool> FStopRequested{false};
  std::atomic<bool> FBusy{false};
  std::atomic<bool> FLastOnDevice{false};
  std::atomic<int64_t> FRenderCount{0};
  std::atomic<int32_t> FStep{0};
};

}  // namespace kromel
