/*
 * Shows each window text in the selected language while keeping its English source on the object,
 * so the text can be set again after a language switch. The SetTranslated* and AddTranslated*
 * helpers translate through TranslatedText and store the English in a property or a combo item
 * role. RetranslateWindow later walks a window's objects, and RetranslateObject applies each kept
 * text again. SwitchApplicationLanguage selects the catalogue and Qt's own translator, then
 * delivers LanguageChange so that windows can call RetranslateWindow.
 */
#include "platform/qt/qt_translate.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTranslator>
#include <memory>

#include "platform/language.h"
#include "platform/translate.h"

namespace kromel {

namespace {

// The kept English is stored as a QString, so it goes back through UTF-8 to the char-based lookup.
QString Translated(const QVariant& Source) { return TranslatedText(Source.toString().toUtf8().constData()); }

// A window of its own: a dialog or tool window, not a menu or popup.
bool OwnWindow(const QWidget* W) {
  // Popups and tooltips count as windows to Qt but are retranslated with the window that owns
  // them; menus are popups.
  const Qt::WindowType T = W->windowType();
  return W->isWindow() && T != Qt::Popup && T != Qt::ToolTip;
}

// True when O sits inside a window other than Window.
bool InsideOtherWindow(const QObject* O, const QWidget* Window) {
  // Walks up from O itself and stops at Window, so a nested dialog is skipped together with
  // everything inside it.
  for (; O != nullptr && O != Window; O = O->parent())
    if (O->isWidgetType() && OwnWindow(static_cast<const QWidget*>(O))) return true;
  return false;
}

// Each kept property is applied only to the types listed under it, and an object with none of the
// properties is left untouched. A submenu's title is reached through its menuAction, which is a
// QAction.
void RetranslateObject(QObject* O) {
  if (const QVariant S = O->property(SourceTextProperty); S.isValid()) {
    if (auto* A = qobject_cast<QAction*>(O))
      A->setText(Translated(S));
    else if (auto* B = qobject_cast<QAbstractButton*>(O))
      B->setText(Translated(S));
    else if (auto* L = qobject_cast<QLabel*>(O))
      L->setText(Translated(S));
    else if (auto* G = qobject_cast<QGroupBox*>(O))
      G->setTitle(Translated(S));
  }
  if (const QVariant S = O->property(SourceToolTipProperty); S.isValid()) {
    // QAction is not a widget, so its tooltip needs its own branch.
    if (auto* A = qobject_cast<QAction*>(O))
      A->setToolTip(Translated(S));
    else if (O->isWidgetType())
      static_cast<QWidget*>(O)->setToolTip(Translated(S));
  }
  if (const QVariant S = O->property(SourceTitleProperty); S.isValid() && O->isWidgetType())
    static_cast<QWidget*>(O)->setWindowTitle(Translated(S));
  if (auto* C = qobject_cast<QComboBox*>(O)) {
    for (int I = 0; I < C->count(); ++I) {
      // Combo items are not objects, so their English lives in item roles rather than in
      // properties.
      if (const QVariant S = C->itemData(I, SourceTextRole); S.isValid()) C->setItemText(I, Translated(S));
      if (const QVariant S = C->itemData(I, SourceToolTipRole); S.isValid())
        C->setItemData(I, Translated(S), Qt::ToolTipRole);
    }
  }
  if (auto* Tabs = qobject_cast<QTabWidget*>(O)) {
    // Tab captions are kept on each page widget, where SetTranslatedTabText stores them.
    for (int I = 0; I < Tabs->count(); ++I)
      if (const QVariant S = Tabs->widget(I)->property(SourceTextProperty); S.isValid())
        Tabs->setTabText(I, Translated(S));
  }
}

// Shows the translation of Text through Set and keeps Text in Property.
template <class TObject, class TSetter>
void SetKept(TObject* O, const char* Property, const char* Text, TSetter Set) {
  (O->*Set)(TranslatedText(Text));
  // The property is what RetranslateObject reads back on a language change.
  O->setProperty(Property, QString::fromUtf8(Text));
}

// Holds the installed Qt translator between calls, so SelectQtTranslation can remove it before
// installing the next one.
std::unique_ptr<QTranslator>& QtTranslator() {
  static std::unique_ptr<QTranslator> T;
  return T;
}

}  // namespace

// Looks the text up through the catalogue function _ and converts the std::string result.
QString TranslatedText(const char* Text) { return QString::fromStdString(_(Text)); }

void SetTranslatedText(QAction* A, const char* Text) { SetKept(A, SourceTextProperty, Text, &QAction::setText); }

void SetTranslatedText(QAbstractButton* B, const char* Text) {
  SetKept(B, SourceTextProperty, Text, &QAbstractButton::setText);
}

void SetTranslatedText(QLabel* L, const char* Text) { SetKept(L, SourceTextProperty, Text, &QLabel::setText); }

void SetTranslatedText(QGroupBox* G, const char* Text) { SetKept(G, SourceTextProperty, Text, &QGroupBox::setTitle); }

void SetTranslatedToolTip(QWidget* W, const char* Text) {
  SetKept(W, SourceToolTipProperty, Text, &QWidget::setToolTip);
}

void SetTranslatedToolTip(QAction* A, const char* Text) {
  SetKept(A, SourceToolTipProperty, Text, &QAction::setToolTip);
}

void SetTranslatedTitle(QWidget* W, const char* Text) {
  SetKept(W, SourceTitleProperty, Text, &QWidget::setWindowTitle);
}

QMenu* AddTranslatedMenu(QMenu* Parent, const char* Text) {
  // The menu is created with an empty title, and the kept text goes on its menu action, which
  // RetranslateObject handles as a QAction.
  QMenu* M = Parent->addMenu(QString());
  SetTranslatedText(M->menuAction(), Text);
  return M;
}

QMenu* AddTranslatedMenu(QMenuBar* Bar, const char* Text) {
  QMenu* M = Bar->addMenu(QString());
  SetTranslatedText(M->menuAction(), Text);
  return M;
}

void AddTranslatedItem(QComboBox* C, const char* Text) {
  C->addItem(TranslatedText(Text));
  // count() - 1 is the item that addItem has just appended.
  C->setItemData(C->count() - 1, QString::fromUtf8(Text), SourceTextRole);
}

void SetTranslatedItemToolTip(QComboBox* C, int Index, const char* Text) {
  C->setItemData(Index, TranslatedText(Text), Qt::ToolTipRole);
  C->setItemData(Index, QString::fromUtf8(Text), SourceToolTipRole);
}

void SetTranslatedTabText(QTabWidget* Tabs, int Index, const char* Text) {
  Tabs->setTabText(Index, TranslatedText(Text));
  Tabs->widget(Index)->setProperty(SourceTextProperty, QString::fromUtf8(Text));
}

void RetranslateWindow(QWidget* Window) {
  // The window itself comes first, then every descendant found recursively, except those that
  // belong to a nested dialog or tool window.
  RetranslateObject(Window);
  for (QObject* O : Window->findChildren<QObject*>())
    if (!InsideOtherWindow(O, Window)) RetranslateObject(O);
}

bool SelectQtTranslation(const std::string& Name) {
  std::unique_ptr<QTranslator>& Current = QtTranslator();
  // The old translator is removed first, so a failed or empty selection leaves Qt's texts in
  // English rather than in the previous language.
  if (Current) {
    QCoreApplication::removeTranslator(Current.get());
    Current.reset();
  }
  if (Name.empty()) return false;
  auto T = std::make_unique<QTranslator>();
  // For Name "fr" this looks for qtbase_fr.qm, or a variant of the locale's name, in Qt's
  // translations folder.
  if (!T->load(QLocale(QString::fromStdString(Name)), "qtbase", "_",
               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  QCoreApplication::installTranslator(T.get());
  // Ownership moves to the static holder only after a successful install.
  Current = std::move(T);
  return true;
}

bool SwitchApplicationLanguage(const std::string& Code) {
  const bool Found = SelectLanguage(Code);
  // Qt's translation follows the catalogue actually selected, not Code, and its result does not
  // affect the returned value.
  SelectQtTranslation(SelectedCatalogue());
  // The application hands the event on to every window; deliver it now.
  QEvent Change(QEvent::LanguageChange);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &Change);
  // With nullptr, the posted LanguageChange events of every receiver are delivered now, so windows
  // have retranslated before the return.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
  return Found;
}

}  // namespace kromel
