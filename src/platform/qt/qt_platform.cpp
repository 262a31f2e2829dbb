/*
 * Ties the platform services to Qt. InstallQtPlatform makes main-thread wakeups queue a drain on
 * the application object. It installs two application-wide event filters: one tracks the modifiers
 * of each input event for QtKeyState, and one lifts each modal window as it shows. When modal
 * dialogs are wanted, it also puts the Qt sink and prompt in place. These build a QMessageBox or
 * QFileDialog on the main thread, parented to DialogParent, and map the pressed button back to a
 * TPromptAnswer. UninstallQtPlatform undoes these steps and drops the sink and prompt only while
 * they are still the Qt ones.
 */
#include "platform/qt/qt_platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <QWindow>
#include <atomic>

#include "platform/main_thread.h"
#include "platform/ui_state.h"

namespace kromel {

namespace {

// A function-local static keeps one address for the life of the process, which UninstallQtPlatform
// compares against the sink in use.
TQtMessageSink& QtSink() {
  static TQtMessageSink S;
  return S;
}

TQtPrompt& QtPrompt() {
  static TQtPrompt P;
  return P;
}

// Passes the explicit length, so the bytes are read as UTF-8 without scanning for a terminating
// null.
QString Q(const std::string& S) { return QString::fromUtf8(S.data(), qsizetype(S.size())); }

// Runs Fn on the main thread (at once when already there) and returns its value.
template <class T, class F>
T OnMain(F Fn) {
  // Result is value-initialised, so a bool starts false. The lambda captures by reference, which
  // holds only because RunOnMainThreadBlocking waits for Fn to finish.
  T Result{};
  RunOnMainThreadBlocking([&] { Result = Fn(); });
  return Result;
}

// The modifiers of the last input event the application delivered, so
// that a key-state test agrees with the event being handled (the window
// system's state may already be a later one). A modifier key's own press
// and release count as held and let go.
std::atomic<int> GModifiers{0};

class TModifierWatch : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        const auto* K = static_cast<QKeyEvent*>(Event);
        int M = int(K->modifiers());
        // Own is the modifier bit of the key itself. It is set on a press and cleared on a
        // release, so a lone Shift press reads as held and its release reads as let go, whatever
        // modifiers() reported.
        const int Own = K->key() == Qt::Key_Shift     ? int(Qt::ShiftModifier)
                        : K->key() == Qt::Key_Control ? int(Qt::ControlModifier)
                        : K->key() == Qt::Key_Alt     ? int(Qt::AltModifier)
                        : K->key() == Qt::Key_Meta    ? int(Qt::MetaModifier)
                                                      : 0;
        // Example: releasing Ctrl while Shift is held turns Shift|Ctrl into Shift.
        M = Event->type() == QEvent::KeyPress ? M | Own : M & ~Own;
        GModifiers = M;
        break;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
        // Mouse and wheel events replace the whole state with the modifiers they carry.
        GModifiers = int(static_cast<QInputEvent*>(Event)->modifiers());
        break;
      default: break;
    }
    // The filter never consumes an event; it only watches, and delivery goes on.
    return QObject::eventFilter(Watched, Event);
  }
};

// A QPointer turns null when Qt deletes the watcher, for example with its parent application, so a
// later InstallQtPlatform builds a new one.
QPointer<TModifierWatch>& ModifierWatch() {
  static QPointer<TModifierWatch> W;
  return W;
}

// A modal window shown while a window of the program stays on top goes
// above it as well; one without a parent belongs to the active window.
class TModalAbove : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // Only the Show event of a widget that is both a top-level window and modal is handled; every
    // other event passes unchanged.
    if (Event->type() == QEvent::Show && Watched->isWidgetType()) {
      auto* W = static_cast<QWidget*>(Watched);
      if (W->isWindow() && W->isModal()) LiftModalWindow(*W);
    }
    return QObject::eventFilter(Watched, Event);
  }
};

QPointer<TModalAbove>& ModalAbove() {
  static QPointer<TModalAbove> W;
  return W;
}

QMessageBox::Icon IconOf(TMsgDlgType Type) {
  switch (Type) {
    case TMsgDlgType::Warning: return QMessageBox::Warning;
    case TMsgDlgType::Error: return QMessageBox::Critical;
    case TMsgDlgType::Information: return QMessageBox::Information;
    case TMsgDlgType::Confirmation: return QMessageBox::Question;
    case TMsgDlgType::Custom: break;
  }
  // Custom, and any value outside the enum, show no icon.
  return QMessageBox::NoIcon;
}

}  // namespace

TQtPlatformOptions DefaultQtPlatformOptions() {
  TQtPlatformOptions O;
  const QString Name = QGuiApplication::platformName();
  // Under the offscreen and minimal plug-ins no Qt boxes are used, and the recording headless sink
  // and prompt stay.
  O.ModalDialogs = Name != QLatin1String("offscreen") && Name != QLatin1String("minimal");
  return O;
}

void InstallQtPlatform(const TQtPlatformOptions& Options) {
  // Any thread may queue a call; the queued invocation drains on the loop.
  SetMainThreadWakeup([] {
    // With no application object, the wakeup does nothing; the drain at the end of
    // InstallQtPlatform serves calls queued before then.
    if (QCoreApplication* App = QCoreApplication::instance())
      QMetaObject::invokeMethod(App, [] { DrainMainThreadCalls(); }, Qt::QueuedConnection);
  });
  SetKeyStateQuery(&QtKeyState);
  // The isNull guards keep a repeated install from adding a second filter. Modifiers are reset so
  // a new watcher starts from none held.
  if (ModifierWatch().isNull()) {
    GModifiers = 0;
    ModifierWatch() = new TModifierWatch(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(ModifierWatch());
  }
  if (ModalAbove().isNull()) {
    ModalAbove() = new TModalAbove(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(ModalAbove());
  }
  // With the option off, whatever sink and prompt are already installed stay in place.
  if (Options.ModalDialogs) {
    SetMessageSink(&QtSink());
    SetPrompt(&QtPrompt());
  }
  // Calls queued before the loop existed.
  DrainMainThreadCalls();
}

void UninstallQtPlatform() {
  SetMainThreadWakeup({});
  SetKeyStateQuery({});
  // Deleting a QObject takes it out of the application's filter list, and deleting a null pointer
  // does nothing, so an uninstall without an install is harmless.
  delete ModifierWatch().data();
  delete ModalAbove().data();
  // Compares addresses, so a sink or prompt installed by other code after InstallQtPlatform is
  // kept.
  if (&MessageSink() == &QtSink()) SetMessageSink(nullptr);
  if (&Prompt() == &QtPrompt()) SetPrompt(nullptr);
}

QWidget* DialogParent() {
  // A modal window in front wins, so a box raised from a dialog belongs to that dialog rather than
  // to the main window.
  if (QWidget* Modal = QApplication::activeModalWidget()) return Modal;
  return QApplication::activeWindow();
}

void LiftModalWindow(QWidget& Window) {
  QWindow* Handle = Window.windowHandle();
  if (Handle == nullptr) return;
  // Only a window without a transient parent gets one. Owner != &Window keeps a window from
  // becoming its own parent.
  if (Handle->transientParent() == nullptr) {
    QWidget* Owner = DialogParent();
    if (Owner != nullptr && Owner != &Window && Owner->windowHandle() != nullptr)
      Handle->setTransientParent(Owner->windowHandle());
  }
  // A window already on top needs nothing more. Otherwise, the first other visible stay-on-top
  // window is enough to give it the flag too.
  if (Handle->flags() & Qt::WindowStaysOnTopHint) return;
  for (QWidget* Top : QApplication::topLevelWidgets())
    if (Top != &Window && Top->isVisible() && (Top->windowFlags() & Qt::WindowStaysOnTopHint)) {
      Handle->setFlags(Handle->flags() | Qt::WindowStaysOnTopHint);
      return;
    }
}

// Example: with Alt held, key 18 gives int16_t(0x8000 | 0x80), which is 0x8080 and negative as a
// signed value. Keys 17, 91 and 92 all read the Ctrl modifier. Any other key always reads as up.
int16_t QtKeyState(int32_t VirtualKey) {
  // Without an application, every key reads as up.
  if (QGuiApplication::instance() == nullptr) return 0;
  const Qt::KeyboardModifiers M(GModifiers.load());
  constexpr int16_t Down = int16_t(0x8000);
  switch (VirtualKey) {
    case 16: return (M & Qt::ShiftModifier) ? Down : 0;
    case 17:
    case 91:
    case 92: return (M & Qt::ControlModifier) ? Down : 0;
    case 18: return (M & Qt::AltModifier) ? int16_t(Down | 0x80) : 0;
    default: return 0;
  }
}

void TQtMessageSink::ShowMessage(const std::string& Text) {
  // Wrapped so that a call from a worker thread waits until the box is closed. The sink raises the
  // modal level itself, since PlatformShowMessage adds no scope of its own. The box title is the
  // application name.
  RunOnMainThreadBlocking([&] {
    TModalScope Modal;
    QMessageBox Box(QMessageBox::NoIcon, QApplication::applicationName(), Q(Text),
                    QMessageBox::Ok, DialogParent());
    Box.exec();
  });
}

TPromptAnswer TQtPrompt::AskOkCancel(const std::string& Title, const std::string& Text) {
  return OnMain<TPromptAnswer>([&] {
    QMessageBox Box(QMessageBox::Question, Q(Title), Q(Text),
                    QMessageBox::Ok | QMessageBox::Cancel, DialogParent());
    const int R = Box.exec();
    if (R == QMessageBox::Ok) return TPromptAnswer::OK;
    if (R == QMessageBox::Cancel) return TPromptAnswer::Cancel;
    // Any exec result other than the two buttons, such as a window closed by other means, maps to
    // Closed.
    return TPromptAnswer::Closed;
  });
}

TCheckBoxAnswer TQtPrompt::AskYesNoCheckBox(const TCheckBoxQuestion& Question) {
  return OnMain<TCheckBoxAnswer>([&] {
    QMessageBox Box(IconOf(Question.DlgType), Q(Question.Title), Q(Question.Text),
                    QMessageBox::Yes | QMessageBox::No, DialogParent());
    // setCheckBox gives the box ownership of the check box, so Check is deleted with Box when the
    // lambda ends.
    auto* Check = new QCheckBox(Q(Question.CheckBoxCaption));
    Box.setCheckBox(Check);
    TCheckBoxAnswer A;
    const int R = Box.exec();
    A.Button = R == QMessageBox::Yes  ? TPromptAnswer::Yes
               : R == QMessageBox::No ? TPromptAnswer::No
                                      : TPromptAnswer::Closed;
    // Read before Box, and the check box with it, is destroyed at the end of the lambda.
    A.Checked = Check->isChecked();
    return A;
  });
}

TPromptAnswer TQtPrompt::AskYesCancel(const std::string& Title, const std::string& Text,
                                      TMsgDlgType DlgType) {
  return OnMain<TPromptAnswer>([&] {
    QMessageBox Box(IconOf(DlgType), Q(Title), Q(Text), QMessageBox::Yes | QMessageBox::Cancel,
                    DialogParent());
    const int R = Box.exec();
    if (R == QMessageBox::Yes) return TPromptAnswer::Yes;
    if (R == QMessageBox::Cancel) return TPromptAnswer::Cancel;
    return TPromptAnswer::Closed;
  });
}

TPromptAnswer TQtPrompt::AskYesNoCancel(const std::string& Title, const std::string& Text,
                                        TMsgDlgType DlgType) {
  return OnMain<TPromptAnswer>([&] {
    QMessageBox Box(IconOf(DlgType), Q(Title), Q(Text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, DialogParent());
    const int R = Box.exec();
    if (R == QMessageBox::Yes) return TPromptAnswer::Yes;
    if (R == QMessageBox::No) return TPromptAnswer::No;
    if (R == QMessageBox::Cancel) return TPromptAnswer::Cancel;
    return TPromptAnswer::Closed;
  });
}

bool TQtPrompt::ChooseFileToOpen(std::string& FileName) {
  std::string Picked;
  const bool OK = OnMain<bool>([&] {
    // The dialog starts at FileName and returns an empty string on cancel. Building the path into
    // Picked means FileName is written only after a pick succeeds.
    const QString F = QFileDialog::getOpenFileName(DialogParent(), QString(), Q(FileName));
    if (F.isEmpty()) return false;
    Picked = F.toStdString();
    return true;
  });
  if (OK) FileName = Picked;
  return OK;
}

}  // namespace kromel
