#include "platform/message_sink.h"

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
thread_local TCapturedMessages* GCapture = nullptr;
}  // namespace

TCapturedMessages::TCapturedMessages() : FOuter(GCapture) { GCapture = this; }
TCapturedMessages::~TCapturedMessages() { GCapture = FOuter; }

bool CaptureMessage(const std::string& Text) {
  if (GCapture == nullptr) return false;
  GCapture->Add(Text);
  return true;
}

void PlatformShowMessage(const std::string& Text) {
  if (CaptureMessage(Text)) return;
  ++GShown;
  if (IsMainThread()) {
    MessageSink().ShowMessage(Text);
    return;
  }
  PostToMainThread([Text] { MessageSink().ShowMessage(Text); });
}

}  // namespace kromel
