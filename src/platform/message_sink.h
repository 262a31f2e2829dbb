// Where user-facing message boxes go. The headless sink records each text
// and prints it to stderr; the Qt layer installs a modal-box sink.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kromel {

// Sinks are called on the main thread only (see PlatformShowMessage).
class TMessageSink {
public:
  virtual ~TMessageSink() = default;
  // Shows Text modally and returns when the user has closed it.
  virtual void ShowMessage(const std::string& Text) = 0;
};

class THeadlessMessageSink : public TMessageSink {
public:
  void ShowMessage(const std::string& Text) override;
  std::vector<std::string> Messages() const;
  void Clear();
  bool EchoToStderr = true;

private:
  mutable std::mutex FLock;
  std::vector<std::string> FMessages;
};

// The sink in use; never null (a process-wide headless sink by default).
TMessageSink& MessageSink();
// Installs Sink (not owned); nullptr restores the default headless sink.
void SetMessageSink(TMessageSink* Sink);
THeadlessMessageSink& DefaultHeadlessSink();

// Shows Text through the current sink, always on the main thread: a sink
// touches widgets and may be modal, so it is only ever called there. From
// another thread the text is posted to the main thread (PostToMainThread)
// and the caller goes on at once; it is shown when the main thread next
// drains its queue, through the sink installed at that time.
void PlatformShowMessage(const std::string& Text);

// A worker's message that the main thread shows for it (the worker waiting
// on a blocking call): gathered for the outermost command, as posted ones.
void PlatformShowWorkerMessage(const std::string& Text);
// While one lives on a thread, PlatformShowMessage on that thread keeps
// the texts here instead of showing or counting them: a worker that tells
// its failure in its own result rather than in a box. They nest.
class TCapturedMessages {
 public:
  TCapturedMessages();
  ~TCapturedMessages();
  TCapturedMessages(const TCapturedMessages&) = delete;
  TCapturedMessages& operator=(const TCapturedMessages&) = delete;
  const std::vector<std::string>& Texts() const { return FTexts; }
  void Add(const std::string& Text) { FTexts.push_back(Text); }

 private:
  std::vector<std::string> FTexts;
  TCapturedMessages* FOuter;
};
// While one lives on a thread, the captures of that thread keep nothing:
// a window opened in the middle of a captured routine (a debugging viewer
// during a match) shows what it raises as it is raised.
class TUncapturedMessages {
 public:
  TUncapturedMessages();
  ~TUncapturedMessages();
  TUncapturedMessages(const TUncapturedMessages&) = delete;
  TUncapturedMessages& operator=(const TUncapturedMessages&) = delete;

 private:
  TCapturedMessages* FSuspended;
};
// Keeps Text in this thread's capture; false when none is active.
bool CaptureMessage(const std::string& Text);

// Messages given to PlatformShowMessage since the program started.
uint64_t MessagesShownCount();

// One command's messages make one box. Main thread only. Between Begin and
// End, what PlatformShowMessage is given (and what other threads posted
// meanwhile) is gathered instead of shown, each line once; End shows the
// gathered lines joined in one box, or nothing. A command begun inside
// another (a dialog's button during a menu command) gathers on its own.
void BeginMessageGathering();
void EndMessageGathering();
// A command is gathering messages.
bool MessagesGathering();
// Shows what the current command has gathered so far and gathers on
// (before a question, so the box comes first, as raised).
void FlushGatheredMessages();

// Watches one command: its failure is reported once, by the routine that
// failed when that one already said why, else by the command.
class TMessageWatch {
public:
  TMessageWatch() : FStart(MessagesShownCount()) {}
  // A message was shown since the watch began.
  bool AnyShown() const { return MessagesShownCount() != FStart; }
  // Shows Text unless a message was shown since the watch began.
  void ShowUnlessShown(const std::string& Text) const {
    if (!AnyShown()) PlatformShowMessage(Text);
  }

private:
  uint64_t FStart;
};

// Standard error shared by messages and a progress line that is rewritten
// in place: hold StderrLock while writing; a writer that leaves its line
// open (no line feed yet) says so, and the next message first ends that
// line (EndOpenStderrLine, under the lock).
std::mutex& StderrLock();
void SetStderrLineOpen(bool Open);
void EndOpenStderrLine();
// A message line on standard error, after ending an open progress line.
void WriteStderrLine(const std::string& Text);

}  // namespace kromel
