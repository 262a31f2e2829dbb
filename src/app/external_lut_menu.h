// The external LUT commands in the window's menus: compile and swap in the
// Edit menu, the others in the external LUT's own menu.
#pragma once

class QMenu;
class QMenuBar;
class QWidget;

namespace kromel {

class TSessionRoot;
class TWindowOpener;

// The Edit menu's compile and swap items and its "External LUT" submenu.
void AddExternalLutMenus(QMenuBar* Bar, TSessionRoot& Root, QWidget* Parent, TWindowOpener& Windows);
// The external LUT's commands appended to Menu (the panel's popup or the
// submenu): delete and load its preset, extract, double, smooth, convert
// and statistics.
void AddExternalLutCommands(QMenu* Menu, TSessionRoot& Root, QWidget* Parent, TWindowOpener& Windows);

}  // namespace kromel
