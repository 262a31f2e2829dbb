#include "session/lut_thumbnails.h"

#include <lcms2.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "colour/cms_handles.h"
#include "fileio/lut_files_by_name.h"
#include "lut/lut_apply.h"
#include "lut/lut_chunks.h"
#include "platform/main_thread.h"
#include "platform/message_sink.h"
#include "platform/translate.h"

namespace kromel {

std::string LutHintText(const TLutDescription& D) {
  std::string Hint = D.Info + "Auto Tags: " + D.AutoTags + "\nUser Tags: " + D.UserTags +
                     "\nComment: " + D.Comment + "\nAuthor: " + D.Author;
  if (D.UseCount > 0) Hint += "\nUse count: " + std::to_string(D.UseCount);
  return Hint;
}

bool LoadLutForThumbnail(T3DLUTWithStatistics& Lut, const std::string& FileName,
                         const TThumbLoadParams& Params, std::string& Failure) {
  const std::string Ext = UpperLutFileExt(FileName);
  if (Ext != ".ICC" && Ext != ".PNG" && Ext != ".TIF" && Ext != ".TIFF" && Ext != ".3DL" &&
      Ext != ".CUBE") {
    Failure = _("Unsupported LUT type: ") + FileName;
    return false;
  }
  bool Ok = false;
  TCapturedMessages Said;
  try {
    // A profile handle of this thread's own: handles are not shared.
    const TProfilePtr Working(cmsCreate_sRGBProfile());
    Ok = LoadFromFile(Lut, FileName, true, Working.get(), Params.ImageSpace, Params.CaptureOneGamma) &&
         !Lut.IsEmpty();
  } catch (...) {
    Ok = false;
  }
  if (!Ok) {
    for (const std::string& T : Said.Texts()) Failure += (Failure.empty() ? "" : "\n") + T;
    if (Failure.empty()) Failure = _("Failed to load LUT from ") + FileName;
  }
  return Ok;
}

void RenderThroughLut(const T3DLut& Lut, const TImage32& Preview, TImage32& Out) {
  Out.Alloc(Preview.Width, Preview.Height);
  ProcessImage(Lut, Preview, Out, true);
}

TThumbResult RenderThumbnail(const TThumbJob& Job) {
  TThumbResult R;
  R.Index = Job.Index;
  R.FileName = Job.FileName;
  R.Generation = Job.Generation;
  T3DLUTWithStatistics Lut;
  std::string Failure;
  if (Job.Krs != nullptr) {
    // A stream that is no LUT shows the document icon without a hint.
    TMemoryStream Stream(*Job.Krs);
    TCapturedMessages Said;
    bool Read = false;
    try {
      Read = ReadKrsStream(Stream, Lut) && !Lut.IsEmpty();
    } catch (...) {
      Read = false;
    }
    if (!Read) return R;
    Lut.InputGamma = Job.InputCurve;
  } else if (!LoadLutForThumbnail(Lut, Job.FileName, Job.Params, Failure)) {
    R.Hint = Failure;
    return R;
  }
  if (Job.Preview != nullptr && Job.Preview->Pixels != nullptr) {
    R.Picture = std::make_shared<TImage32>();
    RenderThroughLut(Lut, *Job.Preview, *R.Picture);
  }
  TLutDescription D = Job.Library;
  {
    TCapturedMessages Said;  // a tag failure is not worth a box here
    Lut.CalcTags();
  }
  D.Info = GetInfoText(Lut);
  GetTagsText(Lut, D.AutoTags);
  R.Hint = LutHintText(D);
  R.Rendered = true;
  return R;
}

// ---- the pool

TThumbnailWorkers::TThumbnailWorkers(int32_t Threads, std::function<void(const TThumbResult&)> OnDone)
    : FOnDone(std::move(OnDone)),
      FCount(Threads > 0 ? Threads : int32_t(std::max(1u, std::thread::hardware_concurrency()))),
      FNice(std::min(19, getpriority(PRIO_PROCESS, 0) + 10)) {
  // The first worker makes the others: making a thread waits on the
  // kernel's locks, which a loaded machine may hold long, and the caller is
  // the window's thread.
  FFirst = std::thread([this] {
    // Made outside the lock, which the window's thread takes.
    for (int32_t I = 1; I < FCount; ++I) {
      {
        std::lock_guard<std::mutex> G(FLock);
        if (FStop) break;
      }
      FThreads.emplace_back([this] { Run(); });
    }
    Run();
  });
}

TThumbnailWorkers::~TThumbnailWorkers() {
  FAlive->store(false);
  {
    std::lock_guard<std::mutex> G(FLock);
    FStop = true;
    FQueue.clear();
  }
  FWake.notify_all();
  // Once the first has ended, no worker is made any more.
  FFirst.join();
  for (std::thread& T : FThreads) T.join();
}

void TThumbnailWorkers::Add(TThumbJob Job) {
  ++FInFlight;
  {
    std::lock_guard<std::mutex> G(FLock);
    FQueue.push_back(std::move(Job));
  }
  FWake.notify_one();
}

void TThumbnailWorkers::SetGeneration(uint64_t Generation) {
  size_t Dropped = 0;
  {
    std::lock_guard<std::mutex> G(FLock);
    FGeneration.store(Generation);
    const auto Old = std::remove_if(FQueue.begin(), FQueue.end(),
                                    [Generation](const TThumbJob& J) { return J.Generation != Generation; });
    Dropped = size_t(FQueue.end() - Old);
    FQueue.erase(Old, FQueue.end());
  }
  FInFlight -= int32_t(Dropped);
}

void TThumbnailWorkers::Run() {
  // Behind the window's thread for a processor: the thumbnails can wait,
  // the window's events not.
  setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), FNice);
  for (;;) {
    TThumbJob Job;
    {
      std::unique_lock<std::mutex> G(FLock);
      FWake.wait(G, [this] { return FStop || !FQueue.empty(); });
      if (FStop) return;
      Job = std::move(FQueue.front());
      FQueue.pop_front();
    }
    auto Result = std::make_shared<TThumbResult>();
    if (Job.Generation == FGeneration.load()) {
      *Result = RenderThumbnail(Job);
    } else {
      Result->Generation = Job.Generation;
    }
    const std::shared_ptr<std::atomic<bool>> Alive = FAlive;
    PostToMainThread([this, Alive, Result] {
      if (!Alive->load()) return;
      --FInFlight;
      if (Result->Generation == FGeneration.load() && FOnDone) FOnDone(*Result);
    });
  }
}

}  // namespace kromel
