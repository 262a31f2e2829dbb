/*
 * Runs a subclass's Execute on a pthread with the chosen stack size. Resume creates the thread,
 * Entry runs Execute and marks it finished, and WaitFor or Join reaps it once.
 */
#include "platform/kromel_thread.h"

#include "platform/main_thread.h"

#include <cstdio>
#include <exception>

namespace kromel {

TKromelThread::TKromelThread(std::size_t StackSize) : FStackSize(StackSize) {}

TKromelThread::~TKromelThread() { TerminateAndWait(); }

void* TKromelThread::Entry(void* Self) {
  auto* T = static_cast<TKromelThread*>(Self);
  try {
    T->Execute();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "Exception in thread: %s\n", E.what());
  } catch (...) {
    std::fprintf(stderr, "Exception in thread\n");
  }
  // Set after Execute in every case, exceptions included. The wake lets a main thread draining
  // calls in WaitFor notice the finish.
  T->FFinished.store(true);
  WakeMainThreadWaiter();
  return nullptr;
}

bool TKromelThread::Resume() {
  if (FStarted) return true;
  pthread_attr_t Attr;
  if (pthread_attr_init(&Attr) != 0) return false;
  pthread_attr_setstacksize(&Attr, FStackSize);
  int Rc = pthread_create(&FHandle, &Attr, &TKromelThread::Entry, this);
  pthread_attr_destroy(&Attr);
  if (Rc != 0) return false;
  // Set only on success, so a failed Resume can be tried again.
  FStarted = true;
  return true;
}

void TKromelThread::WaitFor() {
  if (!FStarted || FJoined) return;
  // The thread may be waiting for a call onto this one.
  if (IsMainThread()) DrainMainThreadCallsUntil([this] { return FFinished.load(); });
  pthread_join(FHandle, nullptr);
  FJoined = true;
}

void TKromelThread::Join() {
  if (!FStarted || FJoined) return;
  pthread_join(FHandle, nullptr);
  FJoined = true;
}

void TKromelThread::TerminateAndWait() {
  // The flag is only a request: the wait ends once Execute, which must poll Terminated, returns.
  Terminate();
  WaitFor();
}

}  // namespace kromel
