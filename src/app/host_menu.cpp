/*
 * Adds the host-application items to the File menu. A single TSessionHostApps is shared by the
 * lambdas. Prepare refreshes it from the preferences and the plug-in state just before each import
 * or send, so any change made after the menu was built is seen. Both send items run the same Send.
 * The diagnostics item is created hidden and only shows a not-available message.
 */
#include "app/host_menu.h"

#include <QMenuBar>
#include <memory>

#include "app/main_form.h"
#include "app/menu_bar.h"
#include "app/online_menu.h"
#include "platform/message_sink.h"
#include "session/session_host_apps.h"
#include "session/session_plugin.h"

namespace kromel {

void AddHostMenus(TKromelMainForm& Form) {
  QMenu* File = FindOrAddMenu(Form.menuBar(), "&File");
  auto Host = std::make_shared<TSessionHostApps>(Form.Session());
  // Form is captured by reference; the actions are parented to it, so they go away with it.
  auto Prepare = [&Form, Host] {
    Host->HostItem = Form.Session().Preferences().MacPhotoshop;
    Host->PluginMode = Form.Session().Plugin != nullptr && Form.Session().Plugin->PluginMode;
  };
  File->addSeparator();
  QAction* Import = AddMenuAction(File, N_("Import image from Photoshop"), QKeySequence("Ctrl+I"), &Form,
                                  [Prepare, Host] {
                                    Prepare();
                                    Host->ImportImage(false);
                                  });
  Import->setObjectName("ImportimagefromPhotoshop1");
  // With the plug-in connected its host gets the preset and the window closes.
  auto Send = [&Form, Prepare, Host] {
    Prepare();
    // Without the plug-in, the LUT is sent. With it, the plug-in applies the preset, and the
    // window closes only when Apply reports success.
    if (!Host->PluginMode) {
      Host->SendLut();
    } else if (Form.Session().Plugin->Apply()) {  // says itself when it fails
      Form.close();
    }
  };
  AddMenuAction(File, N_("Send 3DLUT to Photoshop"), QKeySequence("Ctrl+P"), &Form, Send)
      ->setObjectName("Send3DLUTtoPhotoshop1");
  AddMenuAction(File, N_("Send 3DLUT to Photoshop with custom name"), QKeySequence("Ctrl+Alt+P"), &Form, Send)
      ->setObjectName("Send3DLUTtoPhotoshop2");
  AddMenuAction(File, N_("Import image from Kromel mobile"), {}, &Form, [&Form] {
    Form.Online().ImportMobileImage();
  })->setObjectName("ImportimagefromKromelmobile1");
  QAction* Diagnostics = AddMenuAction(File, N_("Photoshop diagnostics..."), {}, &Form, [] {
    PlatformShowMessage(HostNotAvailableText("Adobe Photoshop"));
  });
  Diagnostics->setObjectName("Photoshopdiagnostics1");
  Diagnostics->setVisible(false);
}

}  // namespace kromel
