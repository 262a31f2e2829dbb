// The online commands in the main window: the program's service under the
// commands, their menu items, and the window host's hooks of the LUT
// manager's library and the upload's dialog.
#pragma once
#include "session/online_commands.h"
#include "windows/online/lut_storage_service.h"

namespace kromel {

class TKromelMainForm;
class TSessionRoot;

// The commands over the program's HTTPS service: the service is made
// first and goes last, so it lives while the commands' handle answers.
struct TProgramOnline {
  explicit TProgramOnline(TSessionRoot& Root) : Service(Root), Commands(Root, Service) {}
  TLutStorageService Service;
  TOnlineCommands Commands;
};

// The menu items of the online commands in the window's menus and the
// host's hooks.
void AddOnlineMenus(TKromelMainForm& Form, TProgramOnline& Online);

}  // namespace kromel
