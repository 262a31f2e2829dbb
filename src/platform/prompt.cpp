/*
 * Answers modal questions through whichever TPrompt is installed, and falls back to a process-wide
 * headless prompt that records each question and replies from scripted queues. Each Platform entry
 * point first shows what the current command has gathered, so earlier messages come before the
 * question, and then holds a TModalScope while the prompt asks. One mutex guards all of the
 * headless prompt's records and queues. AskOkCancel, AskYesCancel and AskYesNoCancel share one
 * record list and one answer queue, which they use up in call order.
 */
#include "platform/prompt.h"

#include <atomic>

#include "platform/message_sink.h"
#include "platform/ui_state.h"

namespace kromel {

namespace {
// The first queued answer, else Default.
template <class T>
T NextAnswer(std::deque<T>& Queued, const T& Default) {
  // An empty queue gives Default and leaves the queue as it is. Otherwise the front is taken out,
  // so each queued answer is used only once. Example: with the queue {OK, Yes}, the first call
  // gets OK, the second Yes, and the third Default.
  if (Queued.empty()) return Default;
  T A = Queued.front();
  Queued.pop_front();
  return A;
}
}  // namespace

TPromptAnswer THeadlessPrompt::AskOkCancel(const std::string& Title, const std::string& Text) {
  std::lock_guard<std::mutex> Guard(FLock);
  FQuestions.push_back({Title, Text});
  // The shared queue holds no question kind: a queued Yes given to AskOkCancel comes back as Yes,
  // and PlatformAskOkCancel then reports false.
  return NextAnswer(FQueued, DefaultAnswer);
}

TCheckBoxAnswer THeadlessPrompt::AskYesNoCheckBox(const TCheckBoxQuestion& Question) {
  std::lock_guard<std::mutex> Guard(FLock);
  FCheckBoxQuestions.push_back(Question);
  // There is no settable default here: an empty queue answers No with the box unticked.
  return NextAnswer(FQueuedCheckBox, TCheckBoxAnswer{});
}

TPromptAnswer THeadlessPrompt::AskYesCancel(const std::string& Title, const std::string& Text,
                                            TMsgDlgType) {
  std::lock_guard<std::mutex> Guard(FLock);
  FQuestions.push_back({Title, Text});
  return NextAnswer(FQueued, DefaultAnswer);
}

TPromptAnswer THeadlessPrompt::AskYesNoCancel(const std::string& Title, const std::string& Text,
                                              TMsgDlgType) {
  std::lock_guard<std::mutex> Guard(FLock);
  FQuestions.push_back({Title, Text});
  return NextAnswer(FQueued, DefaultAnswer);
}

bool THeadlessPrompt::ChooseFileToOpen(std::string& FileName) {
  std::lock_guard<std::mutex> Guard(FLock);
  // An empty queued entry counts as a cancel and uses up its place, so {"", "a.txt"} cancels the
  // first dialog and opens a.txt in the second. On a cancel, FileName is left as it was.
  const std::string Picked = NextAnswer(FQueuedFiles, std::string());
  if (Picked.empty()) return false;
  FileName = Picked;
  return true;
}

void THeadlessPrompt::QueuePickedFiles(const std::vector<std::string>& FileNames) {
  std::lock_guard<std::mutex> Guard(FLock);
  FQueuedFiles.insert(FQueuedFiles.end(), FileNames.begin(), FileNames.end());
}

std::vector<TCheckBoxQuestion> THeadlessPrompt::CheckBoxQuestions() const {
  std::lock_guard<std::mutex> Guard(FLock);
  return FCheckBoxQuestions;
}

void THeadlessPrompt::QueueCheckBoxAnswers(const std::vector<TCheckBoxAnswer>& Answers) {
  std::lock_guard<std::mutex> Guard(FLock);
  FQueuedCheckBox.insert(FQueuedCheckBox.end(), Answers.begin(), Answers.end());
}

std::vector<TPromptRecord> THeadlessPrompt::Questions() const {
  std::lock_guard<std::mutex> Guard(FLock);
  return FQuestions;
}

void THeadlessPrompt::QueueAnswers(const std::vector<TPromptAnswer>& Answers) {
  std::lock_guard<std::mutex> Guard(FLock);
  FQueued.insert(FQueued.end(), Answers.begin(), Answers.end());
}

// Besides the records, this drops every queued answer and file; DefaultAnswer keeps its value.
void THeadlessPrompt::Clear() {
  std::lock_guard<std::mutex> Guard(FLock);
  FQuestions.clear();
  FQueued.clear();
  FCheckBoxQuestions.clear();
  FQueuedCheckBox.clear();
  FQueuedFiles.clear();
}

namespace {
// Atomic, so one thread may install a prompt while another reads it. The pointer is not owned.
std::atomic<TPrompt*> GPrompt{nullptr};
}

THeadlessPrompt& DefaultHeadlessPrompt() {
  static THeadlessPrompt P;
  return P;
}

TPrompt& Prompt() {
  TPrompt* P = GPrompt.load();
  return P ? *P : DefaultHeadlessPrompt();
}

void SetPrompt(TPrompt* P) { GPrompt.store(P); }

bool PlatformAskOkCancel(const std::string& Title, const std::string& Text) {
  // Shows the lines the current command has gathered so far, so its earlier messages appear before
  // the question; gathering goes on afterwards.
  FlushGatheredMessages();
  TModalScope Modal;
  // Cancel and Closed both give false.
  return Prompt().AskOkCancel(Title, Text) == TPromptAnswer::OK;
}

TCheckBoxAnswer PlatformAskYesNoCheckBox(const TCheckBoxQuestion& Question) {
  FlushGatheredMessages();
  TModalScope Modal;
  return Prompt().AskYesNoCheckBox(Question);
}

TPromptAnswer PlatformAskYesCancel(const std::string& Title, const std::string& Text,
                                   TMsgDlgType DlgType) {
  FlushGatheredMessages();
  TModalScope Modal;
  return Prompt().AskYesCancel(Title, Text, DlgType);
}

TPromptAnswer PlatformAskYesNoCancel(const std::string& Title, const std::string& Text,
                                     TMsgDlgType DlgType) {
  FlushGatheredMessages();
  TModalScope Modal;
  return Prompt().AskYesNoCancel(Title, Text, DlgType);
}

bool PlatformChooseFileToOpen(std::string& FileName) {
  FlushGatheredMessages();
  TModalScope Modal;
  return Prompt().ChooseFileToOpen(FileName);
}

}  // namespace kromel
