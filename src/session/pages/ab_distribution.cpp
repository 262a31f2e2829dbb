#include "session/pages/ab_distribution.h"

#include <algorithm>
#include <cmath>

#include "analysis/colour_plane_plots.h"
#include "lut/lut_apply.h"
#include "platform/main_thread.h"

namespace kromel {

namespace {

// Enough pixels for a density picture of a grid box.
constexpr int64_t MaxPlotPixels = 512 * 512;

// The image through the stage, sampled down to MaxPlotPixels; false when
// abandoned.
bool StagedCopy(const TABDistributionInput& In, TImage32& Out, const std::function<bool()>& Abandoned) {
  const TImage32& S = In.Source;
  const int64_t N = int64_t(S.Width) * S.Height;
  int32_t Step = 1;
  while (N / (int64_t(Step) * Step) > MaxPlotPixels) ++Step;
  const int32_t W = (S.Width + Step - 1) / Step, H = (S.Height + Step - 1) / Step;
  Out.Alloc(W, H);
  const bool Lut = In.Stage && In.Stage->Count > 0;
  for (int32_t Y = 0; Y < H; ++Y) {
    if ((Y & 15) == 0 && Abandoned && Abandoned()) return false;
    const TVPixel32* Src = S.Pixels + int64_t(Y) * Step * S.Width;
    TVPixel32* Dst = Out.Pixels + int64_t(Y) * W;
    for (int32_t X = 0; X < W; ++X) {
      const uint32_t C = Src[int64_t(X) * Step].Value;
      Dst[X].Value = Lut ? (ProcessColorBGRA32InGammaProfile(*In.Stage, C) & 0x00FFFFFFu) | (C & 0xFF000000u)
                         : C;
    }
  }
  return true;
}

}  // namespace

bool ComputeABDistribution(const TABDistributionInput& In, TABDistributionResult& Result,
                           const std::function<bool()>& Abandoned) {
  if (In.Width <= 0 || In.Height <= 0) return false;
  TImage32& Upper = Result.Upper;
  TImage32& Lower = Result.Lower;
  Upper.Alloc(In.Width, In.Height);
  if (In.ColourPlane)
    FillColorPlaneBackground(Upper, 40, In.BorderPlanes);
  else
    Upper.Fill(0x606060);
  if (In.Double) {
    Lower.Alloc(In.Width, In.Height);
    if (In.ColourPlane)
      FillColorPlaneBackground(Lower, 40.0f * 2 / 3, In.BorderPlanes);
    else
      Lower.Fill(0x404040);
  } else {
    Lower.Dispose();
  }
  // The fills leave alpha as the counts' start.
  for (TImage32* I : {&Upper, &Lower})
    for (int64_t K = 0; K < int64_t(I->Width) * I->Height; ++K) I->Pixels[K].BGRA.A = 0;
  if (In.Distribution && In.Source.Pixels != nullptr && In.Source.Width > 0) {
    TImage32 Staged;
    if (!StagedCopy(In, Staged, Abandoned)) return false;
    if (Abandoned && Abandoned()) return false;
    const int32_t W = In.Width - 2, H = In.Height - 2;
    const float Sx = float(W) * 10 / float(std::max(In.ZoomX, 1));
    const float Sy = float(H) * 10 / float(std::max(In.ZoomY, 1));
    if (In.Double)
      PlotColorDistributionPair(Staged, Upper, Lower, float(W / 2), float(H / 2), Sx, Sy, In.Split);
    else
      PlotColorDistribution(Staged, Upper, float(W / 2), float(H / 2), Sx, Sy, In.HueTwist);
    ShadeImage32ByAlpha(Upper, 256, 256, 20);
    if (In.Double) ShadeImage32ByAlpha(Lower, 256, 256, 20);
  }
  for (TImage32* I : {&Upper, &Lower})
    for (int64_t K = 0; K < int64_t(I->Width) * I->Height; ++K) I->Pixels[K].BGRA.A = 255;
  return true;
}

TABDistributionJob::TABDistributionJob() : FThread([this] { Run(); }) {}

TABDistributionJob::~TABDistributionJob() {
  FAlive->store(false);
  {
    std::lock_guard<std::mutex> G(FLock);
    FStop = true;
  }
  FWake.notify_all();
  FThread.join();
}

uint64_t TABDistributionJob::Request(TABDistributionInput Input) {
  const uint64_t Gen = FLatest.fetch_add(1) + 1;
  {
    std::lock_guard<std::mutex> G(FLock);
    FPending = std::move(Input);
  }
  FWake.notify_all();
  return Gen;
}

void TABDistributionJob::Run() {
  for (;;) {
    TABDistributionInput In;
    uint64_t Gen = 0;
    {
      std::unique_lock<std::mutex> G(FLock);
      FWake.wait(G, [this] { return FStop || FPending.has_value(); });
      if (FStop) return;
      In = std::move(*FPending);
      FPending.reset();
      Gen = FLatest.load();
    }
    auto Result = std::make_shared<TABDistributionResult>();
    Result->Generation = Gen;
    const auto Abandoned = [this, Gen] { return FLatest.load() != Gen || !FAlive->load(); };
    if (!ComputeABDistribution(In, *Result, Abandoned) || Abandoned()) {
      FAbandoned.fetch_add(1);
      continue;
    }
    FFinished.fetch_add(1);
    std::shared_ptr<std::atomic<bool>> Alive = FAlive;
    PostToMainThread([this, Alive, Result] {
      if (!Alive->load() || Result->Generation != FLatest.load()) return;
      FDelivered = Result->Generation;
      if (OnDone) OnDone(*Result);
    });
  }
}

}  // namespace kromel
