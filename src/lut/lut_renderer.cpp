// The preview renderer. Flags are atomics; the request, stop and busy
// transitions happen under one lock, and every wait is on a condition with
// a bounded wait, so no wake-up is lost and StopAndWait never returns while
// a render runs.
#include "lut/lut_renderer.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "foundation/debug_log.h"
#include "foundation/messages.h"
#include "images/image32_display_mode.h"
#include "lut/lut_apply.h"
#include "platform/main_thread.h"
#include "platform/message_sink.h"

namespace kromel {

namespace {

// Bound on the idle waits of the workers and the renderer thread, so a terminate or a request is
// seen within 10 ms even if its notify is missed.
constexpr auto PollInterval = std::chrono::milliseconds(10);
// Pixels per chunk of rows: small enough that the threads finish close
// together, large enough that taking a chunk costs nothing.
constexpr int64_t ChunkPixels = 1 << 16;

// Debug-log lines go out only while the debug log is on, so the calls cost nothing otherwise.
void LogLine(const std::string& Text) {
  if (DebugLogEnabled()) DebugLogAdd(Text, 0);
}

}  // namespace

// Each chunk is claimed by one atomic fetch_add, so no two threads ever get the same rows. Relaxed
// order is enough because the claim only has to be unique; the job's fields were written before
// Start, under the worker's lock. Example: with Rows 1000 and ChunkRows 64, the claims are 0, 64,
// …, 960. The last chunk gets min(64, 40) = 40 rows, and any later claim returns.
void ProcessRenderRows(TRenderRows& Job) {
  // With no rows or no source, Next is never touched, so each thread returns at once.
  if (Job.Rows <= 0 || Job.Source.IsEmpty()) return;
  for (;;) {
    // The abort flag is read before every chunk, so a stop ends a render after at most one more
    // chunk per thread.
    if (Job.Abort->load()) return;
    // Next may run past Rows by one chunk per thread. The check below returns on that, so the
    // overshoot only matters near the int32 limit.
    const int32_t Row = Job.Next.fetch_add(Job.ChunkRows, std::memory_order_relaxed);
    if (Row >= Job.Rows) return;
    const int32_t Count = std::min(Job.ChunkRows, Job.Rows - Row);
    TImageView32 D = RowBand<TVPixel32>(Job.Dest, Row, Count);
    ProcessImageVBPP(*Job.Look, RowBand(Job.Source, Row, Count), D, false, true);
  }
}

// --- Workers ---

TImageLutProcessorWorker::TImageLutProcessorWorker() : TKromelThread(DefaultStackSize) {}

// Terminate is set under FLock, the lock Execute checks it under before it waits, so the worker
// cannot miss it. The notify then wakes the worker and WaitFor joins it.
TImageLutProcessorWorker::~TImageLutProcessorWorker() {
  {
    std::lock_guard<std::mutex> Guard(FLock);
    Terminate();
  }
  FWake.notify_all();
  WaitFor();
}

// FDone is cleared before the thread is resumed, so a WaitDone right after Start blocks until this
// job ends.
void TImageLutProcessorWorker::Start(TRenderRows& Job) {
  {
    std::lock_guard<std::mutex> Guard(FLock);
    FJob = &Job;
    FDone = false;
    FPending = true;
  }
  if (!Resume()) {
    // No thread to be had: the others take the rows.
    std::lock_guard<std::mutex> Guard(FLock);
    // Marking the job done lets WaitDone return at once; the rows stay in Next for the other
    // threads.
    FPending = false;
    FDone = true;
    return;
  }
  FWake.notify_all();
}

// Returns at once when no job was posted, since FDone starts true.
void TImageLutProcessorWorker::WaitDone() {
  std::unique_lock<std::mutex> Guard(FLock);
  while (!FDone) FWake.wait_for(Guard, PollInterval);
}

bool TImageLutProcessorWorker::Done() const {
  std::lock_guard<std::mutex> Guard(FLock);
  return FDone;
}

void TImageLutProcessorWorker::Execute() {
  for (;;) {
    TRenderRows* Job;
    {
      std::unique_lock<std::mutex> Guard(FLock);
      while (!FPending && !Terminated()) FWake.wait_for(Guard, PollInterval);
      // A job posted before Terminate is still run; the worker exits only when none is pending.
      if (!FPending) return;
      FPending = false;
      Job = FJob;
    }
    // Exceptions are swallowed so that FDone is always set and WaitDone never hangs on a thrown
    // render.
    try {
      ProcessRenderRows(*Job);
    } catch (...) {
    }
    {
      std::lock_guard<std::mutex> Guard(FLock);
      FDone = true;
    }
    FWake.notify_all();
  }
}

// --- Renderer ---

TLutRenderer::TLutRenderer(TRendererHost& Host, bool TryOpenCL, bool OpenCLOnCPU,
                           TCLFactory Factory)
    : TKromelThread(DefaultStackSize), FHost(Host) {
  LogLine("LR.Create start");
  UseOpenCLOnCPU = OpenCLOnCPU;
  // Index 0 is never started by RenderOnCPU: the renderer thread takes its share instead.
  for (auto& W : FWorkers) W = std::make_unique<TImageLutProcessorWorker>();
  if (TryOpenCL) {
    if (!Factory)
      Factory = [](bool BuildOnCPU) {
        return std::make_unique<TCLLUTProcessor>(LutKernelSource, BuildOnCPU);
      };
    // A driver's compile takes seconds; the workers render meanwhile.
    FCLBuilder = std::thread([this, Factory = std::move(Factory), OpenCLOnCPU] {
      try {
        FCL = Factory(OpenCLOnCPU);
      } catch (...) {
        FCL.reset();
      }
      FCLReady = true;
      LogLine("LR.OpenCL ready");
      WakeMainThreadWaiter();
    });
  }
  LogLine("LR.Create end");
}

// Joining without draining could deadlock, because the builder may be blocked in a call onto this
// thread.
void TLutRenderer::WaitForOpenCL() {
  if (!FCLBuilder.joinable()) return;
  // A failed build reports through a blocking call onto the main thread.
  while (!FCLReady.load()) {
    DrainMainThreadCalls();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The builder is joined first so it cannot write FCL after FCL is reset. Stop and Terminate are
// set under FLock so Execute's predicate sees them. Main-thread calls are served until the render
// thread ends, because Render may be blocked in one. The workers and FCL are released only after
// that, since Render uses them.
TLutRenderer::~TLutRenderer() {
  WaitForOpenCL();
  if (FCLBuilder.joinable()) FCLBuilder.join();
  {
    std::lock_guard<std::mutex> Guard(FLock);
    FStopRequested = true;
    Terminate();
  }
  FChanged.notify_all();
  // A render may wait in a call onto the main thread: keep serving those.
  while (Started() && !Finished()) {
    DrainMainThreadCalls();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  WaitFor();
  for (auto& W : FWorkers) W.reset();
  FCL.reset();
  LogLine("TLutRenderer.Destroy");
}

// The request is a flag, not a count: any number of requests during a render give exactly one more
// render. Resume starts the thread on the first request.
void TLutRenderer::RequestRender() {
  {
    std::lock_guard<std::mutex> Guard(FLock);
    FRenderRequest = true;
  }
  FChanged.notify_all();
  Resume();
}

// Because Execute sets FBusy under FLock, and only when no stop is set, a return here means no
// render runs and none starts until ClearStop. Main-thread calls are drained between the 1 ms
// waits, since a running render may be blocked in one.
void TLutRenderer::StopAndWait() {
  {
    std::lock_guard<std::mutex> Guard(FLock);
    FStopRequested = true;
  }
  for (;;) {
    {
      std::unique_lock<std::mutex> Guard(FLock);
      if (!FBusy) return;
      FChanged.wait_for(Guard, std::chrono::milliseconds(1));
      if (!FBusy) return;
    }
    DrainMainThreadCalls();
  }
}

// The predicate is checked before waiting. False means Limit ran out while a render was still
// asked for or running.
bool TLutRenderer::WaitRendered(std::chrono::milliseconds Limit) {
  std::unique_lock<std::mutex> Guard(FLock);
  return FChanged.wait_for(Guard, Limit, [this] {
    return Terminated() || FStopRequested || (!FBusy && !FRenderRequest);
  });
}

// The notify lets Execute pick up a request that was held back while stopped.
void TLutRenderer::ClearStop() {
  {
    std::lock_guard<std::mutex> Guard(FLock);
    FStopRequested = false;
  }
  FChanged.notify_all();
}

void TLutRenderer::Execute() {
  for (;;) {
    {
      std::unique_lock<std::mutex> Guard(FLock);
      // The wait may end on its 10 ms bound, so the flags are checked again below.
      FChanged.wait_for(Guard, PollInterval,
                        [this] { return Terminated() || (FRenderRequest && !FStopRequested); });
      if (Terminated()) break;
      if (!FRenderRequest || FStopRequested) continue;
      // The request is taken and FBusy set in one locked step, so StopAndWait never sees a gap
      // between them.
      FRenderRequest = false;
      FBusy = true;
    }
    Render();
    {
      std::lock_guard<std::mutex> Guard(FLock);
      FBusy = false;
    }
    // Wakes StopAndWait and WaitRendered, then the main thread's waiter.
    FChanged.notify_all();
    WakeMainThreadWaiter();
  }
  LogLine("TLutRenderer Finished");
}

void TLutRenderer::ShowError(const std::string& Text) {
  RunOnMainThreadBlocking([&Text] { PlatformShowWorkerMessage(Text); });
}

// ChunkRows = 65536 / width, clamped to 1 .. Rows. Examples: width 4000 gives 16 rows; width
// 100000 gives 0, raised to 1; width 100 with 10 rows gives 655, cut to 10. Rows is the smaller of
// the two heights, so neither band is overrun.
void TLutRenderer::RenderOnCPU() {
  TImageVBPP& Work = FHost.WorkingImage();
  TImage32& Out = FHost.ProcessedImage();
  FRows.Look = &FLook;
  FRows.Abort = &FStopRequested;
  FRows.Source = Work;
  FRows.Dest = RowBand<TVPixel32>(Out, 0, Out.Height);
  FRows.Rows = std::min(Work.GetHeight(), Out.Height);
  FRows.ChunkRows = static_cast<int32_t>(
      std::clamp<int64_t>(ChunkPixels / std::max(1, Out.Width), 1, std::max(1, FRows.Rows)));
  // Next is reset before any worker starts, so no worker sees the last render's count.
  FRows.Next.store(0);
  for (int32_t i = 1; i < WorkerCount; ++i) FWorkers[i]->Start(FRows);
  // The margins are copied while the workers run, from whichever of the two images holds pixels.
  if (Work.Image32.Pixels != nullptr)
    Out.CopyMarginsFrom(Work.Image32);
  else
    Out.CopyMarginsFrom(Work.Image64);
  // This thread takes rows too rather than only wait.
  try {
    ProcessRenderRows(FRows);
  } catch (...) {
  }
  // Every worker must finish before FRows or FLook are touched by the next render.
  for (int32_t i = 1; i < WorkerCount; ++i) FWorkers[i]->WaitDone();
}

void TLutRenderer::Render() {
  if (!FHost.MainFormReady()) return;
  LogLine("TLutRenderer.Render start, KromelMainForm.ImageWithZoom1.ViewZoomMain.Bitmap.Width=" +
          std::to_string(FHost.PreviewBitmapWidth()));
  // FStep records how far the render got; the error messages below carry it.
  FStep = 0;
  try {
    FStep = 3;
    // Without a LUT that can be applied the preview stays as it is.
    if (!FHost.CopyMainLut(FLut) ||
        !FLook.Prepare(FLut, FHost.WorkingImage().GetSize() >=
                                 4 * int64_t(FLut.NLRH) * FLut.NLGS * FLut.NLBL)) {
      LogLine("TLutRenderer.Render: no usable main LUT (" + std::to_string(FLut.NLRH) + "x" +
              std::to_string(FLut.NLGS) + "x" + std::to_string(FLut.NLBL) +
              "), the preview is left as it was");
      return;
    }
    if (FLut.ColorSpace != lcsProfileRGB)
      DebugShowMessage("Error in LUTRenderer.Render: Wrong LUT colorspace");
    FStep = 4;
    TImage32& Out = FHost.ProcessedImage();
    bool Done = false;
    TCLLUTProcessor* CL = CLProcessor();
    // The device is used only when OpenCL is on and its build has ended. A device that is the
    // processor itself needs UseOpenCLOnCPU as well. Any failure falls back to the workers below.
    if (UseOpenCL && CL != nullptr && (!CL->DeviceIsCPU() || UseOpenCLOnCPU))
      Done = CL->ProcessImage64To32WithLUT(FHost.WorkingImage().Image64, Out, FLut);
    FLastOnDevice = Done;
    if (Done)
      Out.CopyMarginsFrom(FHost.WorkingImage().Image64);
    else
      RenderOnCPU();
    // A render cut short by a stop leaves a partial image: nothing more.
    if (FStopRequested) return;
    // At this point FStep is 4, so the message shows how far the render got.
    if (!FHost.CalcAnalyzer(false))
      ShowError("TLutRenderer.Render Exception in CalcAnalyzer - " + std::to_string(FStep.load()));
    ++FStep;
    ProcessImage32DisplayMode(Out, FHost.DisplayMode());
    FHost.SetPreviewImageChanged();
    ++FStep;
    // The refresh is skipped while terminating or stopped. It is one blocking call, so the render
    // waits until the main thread has shown it.
    if (!Terminated() && FHost.MainFormReady() && !FStopRequested) {
      // One round trip for the three.
      RunOnMainThreadBlocking([this] {
        FHost.ShowProcessedImage();
        FHost.UpdateAnalyzerWindow();
        FHost.UpdatePicker();
      });
    }
    ++FStep;
    // Only renders that reached the end count; stopped and failed ones do not.
    ++FRenderCount;
  } catch (...) {
    ShowError("TLutRenderer.Render Exception " + std::to_string(FStep.load()));
  }
}

}  // namespace kromel
