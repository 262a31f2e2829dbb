// Translated texts of Qt windows. Each helper shows the translation of its
// English text and keeps the English on the object; on QEvent::LanguageChange
// a window calls RetranslateWindow, which sets every kept text again in the
// language now selected. scripts/update-pot extracts the English texts given
// to these helpers as literals.
#pragma once
#include <QString>
#include <QtGlobal>
#include <string>

class QAbstractButton;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QTabWidget;
class QWidget;

namespace kromel {

// Where the English is kept: properties of the object, roles of combo items.
inline constexpr const char* SourceTextProperty = "KromelSourceText";
inline constexpr const char* SourceToolTipProperty = "KromelSourceToolTip";
inline constexpr const char* SourceTitleProperty = "KromelSourceTitle";
inline constexpr int SourceTextRole = Qt::UserRole + 90;
inline constexpr int SourceToolTipRole = Qt::UserRole + 91;

// The translation of Text as a QString.
QString TranslatedText(const char* Text);

void SetTranslatedText(QAction* A, const char* Text);
void SetTranslatedText(QAbstractButton* B, const char* Text);
void SetTranslatedText(QLabel* L, const char* Text);
void SetTranslatedText(QGroupBox* G, const char* Text);
void SetTranslatedToolTip(QWidget* W, const char* Text);
void SetTranslatedToolTip(QAction* A, const char* Text);
// The window title of W.
void SetTranslatedTitle(QWidget* W, const char* Text);
// A submenu (or a menu of the bar) titled Text.
QMenu* AddTranslatedMenu(QMenu* Parent, const char* Text);
QMenu* AddTranslatedMenu(QMenuBar* Bar, const char* Text);
// An item of C and the tooltip of its item Index.
void AddTranslatedItem(QComboBox* C, const char* Text);
void SetTranslatedItemToolTip(QComboBox* C, int Index, const char* Text);
// The caption of the page Index of Tabs.
void SetTranslatedTabText(QTabWidget* Tabs, int Index, const char* Text);

// Sets every kept text of Window and of its children again, except those
// inside another window (a dialog or tool window retranslates itself).
void RetranslateWindow(QWidget* Window);

// Selects the catalogue of the language Code (see SelectLanguage) and Qt's
// own translation of its dialog texts (qtbase_<language>.qm from Qt's
// translations folder), then delivers QEvent::LanguageChange to every window
// before it returns. True when a catalogue was found.
bool SwitchApplicationLanguage(const std::string& Code);

// The language of Qt's own texts: the catalogue name Name ("fr", "ru_RU"),
// English for "". True when Qt's translation of it was loaded.
bool SelectQtTranslation(const std::string& Name);

}  // namespace kromel
