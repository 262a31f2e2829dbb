#include "platform/message_sink.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/main_thread.h"

namespace kromel {

void THeadlessMessageSink::ShowMessage(const std::string& Text) {
  {
    std::lock_guard<std::mutex> Guard(FLock);
    FMessages.push_back(Text);
  }
  if (EchoToStderr) WriteStderrLine("[message] " + Text);
}

std::vector<std::string> THeadlessMessageSink::Messages() const {
  std::lock_guard<std::mutex> Guard(FLock);
  return FMessages;
}

void THeadlessMessageSink::Clear() {
  std::lock_guard<std::mutex> Guard(FLock);
  FMessages.clear();
}

namespace {
std::atomic<TMessageSink*> GSink{nullptr};
std::atomic<uint64_t> GShown{0};
bool GStderrLineOpen = false;  // under StderrLock
}  // namespace

std::mutex& StderrLock() {
  static std::mutex M;
  return M;
}

void SetStderrLineOpen(bool Open) { GStderrLineOpen = Open; }

void EndOpenStderrLine() {
  if (!GStderrLineOpen) return;
  std::fputc('\n', stderr);
  GStderrLineOpen = false;
}

void WriteStderrLine(const std::string& Text) {
  std::lock_guard<std::mutex> Guard(StderrLock());
  EndOpenStderrLine();
  std::fprintf(stderr, "%s\n", Text.c_str());
  std::fflush(stderr);
}

THeadlessMessageSink& DefaultHeadlessSink() {
  static THeadlessMessageSink Sink;
  return Sink;
}

TMessageSink& MessageSink() {
  TMessageSink* Sink = GSink.load();
  return Sink ? *Sink : DefaultHeadlessSink();
}

void SetMessageSink(TMessageSink* Sink) { GSink.store(Sink); }

uint64_t MessagesShownCount() { return GShown.load(); }

namespace {

// Main thread only: the gathered lines of each open command, innermost last.
std::vector<std::vector<std::string>> GGatherings;
// Texts posted from other threads, not yet delivered on the main thread.
std::mutex GPostedLock;
std::vector<std::string> GPosted;

void Gather(std::vector<std::string>& Lines, const std::string& Text) {
  size_t Start = 0;
  while (Start <= Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    std::string Line = Text.substr(Start, End - Start);
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (!Line.empty() && std::find(Lines.begin(), Lines.end(), Line) == Lines.end())
      Lines.push_back(std::move(Line));
    Start = End + 1;
  }
}

// Main thread: shows Text now, or gathers it for the open command. A
// worker's text belongs to the outermost command, whose job it runs, not to
// a handler that happens to run while the job's events are served.
void Deliver(const std::string& Text, bool FromWorker) {
  if (GGatherings.empty())
    MessageSink().ShowMessage(Text);
  else
    Gather(FromWorker ? GGatherings.front() : GGatherings.back(), Text);
}

void DeliverPosted() {
  std::vector<std::string> Texts;
  {
    std::lock_guard<std::mutex> Guard(GPostedLock);
    Texts.swap(GPosted);
  }
  for (const std::string& T : Texts) Deliver(T, true);
}

void ShowGathered(std::vector<std::string>& Lines) {
  if (Lines.empty()) return;
  std::string Text;
  for (const std::string& L : Lines) {
    if (!Text.empty()) Text += '\n';
    Text += L;
  }
  Lines.clear();
  MessageSink().ShowMessage(Text);
}

thread_local TCapturedMessages* GCapture = nullptr;

}  // namespace

TCapturedMessages::TCapturedMessages() : FOuter(GCapture) { GCapture = this; }
TCapturedMessages::~TCapturedMessages() { GCapture = FOuter; }

TUncapturedMessages::TUncapturedMessages() : FSuspended(GCapture) { GCapture = nullptr; }
TUncapturedMessages::~TUncapturedMessages() { GCapture = FSuspended; }

bool CaptureMessage(const std::string& Text) {
  if (GCapture == nullptr) return false;
  GCapture->Add(Text);
  return true;
}

void PlatformShowMessage(const std::string& Text) {
  if (CaptureMessage(Text)) return;
  ++GShown;
  if (IsMainThread()) {
    Deliver(Text, false);
    return;
  }
  {
    std::lock_guard<std::mutex> Guard(GPostedLock);
    GPosted.push_back(Text);
  }
  PostToMainThread(&DeliverPosted);
}

void PlatformShowWorkerMessage(const std::string& Text) {
  if (!IsMainThread()) {
    PlatformShowMessage(Text);
    return;
  }
  ++GShown;
  Deliver(Text, true);
}

void BeginMessageGathering() { GGatherings.emplace_back(); }

void EndMessageGathering() {
  if (GGatherings.empty()) return;
  // What a worker of this command posted and the main thread has not yet
  // served belongs to it.
  DeliverPosted();
  std::vector<std::string> Lines = std::move(GGatherings.back());
  GGatherings.pop_back();
  ShowGathered(Lines);
}

bool MessagesGathering() { return !GGatherings.empty(); }

void FlushGatheredMessages() {
  if (!GGatherings.empty()) ShowGathered(GGatherings.back());
}

}  // namespace kromel
