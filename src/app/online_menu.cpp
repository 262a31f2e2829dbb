/*
 * Adds the Help menu's site item and installs the window host's hooks for the LUT library, the
 * upload and the terms page. Each hook reaches the online commands and the storage service only
 * through the commands' shared handle.
 */
#include "app/online_menu.h"

#include <QMenuBar>

#include "app/main_form.h"
#include "app/menu_bar.h"
#include "app/window_opener.h"
#include "windows/online/lut_library.h"

namespace kromel {

void AddOnlineMenus(TKromelMainForm& Form, TProgramOnline& Online) {
  QMenu* Help = FindOrAddMenu(Form.menuBar(), "&Help");
  AddMenuAction(Help, N_("Visit site..."), {}, &Form, [&Online] { Online.Commands.VisitSite(); })
      ->setObjectName("Visitsite1");
  // The LUT manager's online folders and the upload go through these
  // commands and the service's client.
  TWindowHost& Host = Form.Windows().Host();
  // The hooks capture this handle instead of the commands. Once it holds null, every hook answers
  // null or false and never touches the commands or the service.
  const std::shared_ptr<TOnlineCommands* const> Handle = Online.Commands.Handle();
  TLutStorageService& Service = Online.Service;
  // Each call builds a new library whose link checks the handle again on every use. A library made
  // earlier therefore stops reaching the service as soon as the handle turns null.
  Host.MakeLutLibrary = [Handle, &Form, &Service]() -> std::unique_ptr<TLutLibrary> {
    TLutStorageLink Link;
    Link.Client = [Handle, &Service]() -> TLutStorageClient* {
      return *Handle != nullptr ? &Service.Client() : nullptr;
    };
    Link.Http = [Handle, &Service]() -> THttpRequests* { return *Handle != nullptr ? &Service.Http() : nullptr; };
    Link.OpenWebPage = [Handle](const std::string& Url) { return *Handle != nullptr && (*Handle)->OpenWebPage(Url); };
    return std::make_unique<TLutStorageLibrary>(Form.Root(), std::move(Link));
  };
  Host.BeginUpload = [Handle] { return *Handle != nullptr && (*Handle)->BeginUpload(); };
  Host.FinishUpload = [Handle](const TLutSubmitModel& Submit) {
    return *Handle != nullptr && (*Handle)->FinishUpload(Submit);
  };
  Host.OpenTerms = [Handle] { return *Handle != nullptr && (*Handle)->OpenTerms(); };
}

}  // namespace kromel
