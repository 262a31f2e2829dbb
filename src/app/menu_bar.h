// Menus shared by the parts of the main window that add items to them.
#pragma once
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <type_traits>

#include "widgets/guarded.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"

namespace kromel {

// The menu titled Title (English or translated, '&' ignored); a new one is
// placed before the Window and Help menus, Help itself last.
inline QMenu* FindOrAddMenu(QMenuBar* Bar, const char* Title) {
  auto Plain = [](QString Text) { return Text.remove('&'); };
  const QString English = Plain(QString::fromUtf8(Title));
  const QString Translated = Plain(QString::fromStdString(_(Title)));
  QAction* Before = nullptr;
  for (QAction* A : Bar->actions()) {
    if (!A->menu()) continue;
    const QString Text = Plain(A->text());
    if (Text == English || Text == Translated) return A->menu();
    if (Before == nullptr && (Text == Plain(QString::fromStdString(_("&Window"))) ||
                              Text == Plain(QString::fromStdString(_("&Help")))))
      Before = A;
  }
  if (English == "Help") Before = nullptr;
  auto* Menu = new QMenu(Bar);
  SetTranslatedText(Menu->menuAction(), Title);
  Bar->insertMenu(Before, Menu);
  return Menu;
}

// The submenu of Parent titled Title (English or translated, '&' ignored);
// a new one at Parent's end.
inline QMenu* FindOrAddSubmenu(QMenu* Parent, const char* Title) {
  const QString Translated = QString::fromStdString(_(Title)).remove('&');
  const QString English = QString::fromUtf8(Title).remove('&');
  for (QAction* A : Parent->actions())
    if (A->menu() != nullptr && (A->text().remove('&') == Translated || A->text().remove('&') == English))
      return A->menu();
  QMenu* Menu = Parent->addMenu(QString());
  SetTranslatedText(Menu->menuAction(), Title);
  return Menu;
}

// Moves the File menu's "Quit" (object "Exit1") and the separator above it
// to the menu's end, after the items other parts added.
inline void KeepQuitLast(QMenuBar* Bar) {
  for (QAction* M : Bar->actions()) {
    QMenu* Menu = M->menu();
    if (Menu == nullptr) continue;
    const QList<QAction*> Items = Menu->actions();
    for (qsizetype I = 0; I < Items.size(); ++I) {
      if (Items[I]->objectName() != "Exit1") continue;
      if (I > 0 && Items[I - 1]->isSeparator()) {
        Menu->removeAction(Items[I - 1]);
        Menu->addAction(Items[I - 1]);
      }
      Menu->removeAction(Items[I]);
      Menu->addAction(Items[I]);
      return;
    }
  }
}

// A menu item with a shortcut (none when empty) whose handler runs guarded;
// Fn takes the checked state or nothing.
template <class TFn>
QAction* AddMenuAction(QMenu* Menu, const char* Text, const QKeySequence& Key, QObject* Context, TFn Fn) {
  QAction* A = Menu->addAction(QString());
  SetTranslatedText(A, Text);
  if (!Key.isEmpty()) A->setShortcut(Key);
  QObject::connect(A, &QAction::triggered, Context, [Text, Fn](bool Checked) {
    Guarded(Text, [&] {
      if constexpr (std::is_invocable_v<TFn, bool>)
        Fn(Checked);
      else
        Fn();
    });
  });
  return A;
}

}  // namespace kromel
