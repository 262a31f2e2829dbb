// The main thread's part of one A/B or C/L background request on a 24 MP
// image: copying the image into the request, as the pages once did, or
// handing the worker a reader of the session's image.
#include <benchmark/benchmark.h>

#include "session/pages/ab_distribution.h"
#include "session/session_core.h"

namespace {

using namespace kromel;

// A session showing a W x H picture at full size.
struct TLoaded {
  TKromelSession S{nullptr, nullptr, 17};
  TLoaded(int32_t W, int32_t H) {
    S.Show();
    S.Image.Alloc(W, H);
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X)
        S.Image.Pixels[int64_t(Y) * W + X].Init(uint16_t(X * 65535 / W), uint16_t(Y * 65535 / H),
                                                uint16_t((X + Y) * 16 % 65536), 65535);
    S.GetProcessingBitmap();
  }
  ~TLoaded() { S.Close(); }
};

TABDistributionInput Request(const TKromelSession& S) {
  TABDistributionInput In;
  In.Width = 400;
  In.Height = 400;
  In.Stage = S.Pipeline().Readouts().Stage(1);
  return In;
}

void BM_BackgroundRequestCopyingTheImage(benchmark::State& State) {
  TLoaded L(6000, 4000);
  TABDistributionJob Job;
  for (auto _ : State) {
    TABDistributionInput In = Request(L.S);
    L.S.SourceImage().CopyToImage32(In.Source);
    Job.Request(std::move(In));
  }
  State.counters["source_mp"] = double(L.S.SourceImage().GetSize()) / 1e6;
}
BENCHMARK(BM_BackgroundRequestCopyingTheImage)->Unit(benchmark::kMillisecond);

void BM_BackgroundRequestReadOnTheWorker(benchmark::State& State) {
  TLoaded L(6000, 4000);
  TABDistributionJob Job;
  for (auto _ : State) {
    TABDistributionInput In = Request(L.S);
    In.ReadSource = SessionSourceReader(L.S);
    Job.Request(std::move(In));
  }
  State.counters["source_mp"] = double(L.S.SourceImage().GetSize()) / 1e6;
}
BENCHMARK(BM_BackgroundRequestReadOnTheWorker)->Unit(benchmark::kMicrosecond);

}  // namespace
