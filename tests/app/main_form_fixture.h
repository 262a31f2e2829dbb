// A main window over a root of its own, as the start-up code builds them:
// the root is built first and goes last, so the window's views go before
// the models they show.
#pragma once
#include <memory>

#include "app/main_form.h"
#include "app/window_start.h"
#include "platform/settings_store.h"
#include "session/session_root.h"

namespace kromel::testing {

struct TWindowRootHolder {
  TSessionRoot WindowRoot;
};

class TRootedMainForm : private TWindowRootHolder, public TKromelMainForm {
 public:
  explicit TRootedMainForm(std::shared_ptr<TSettingsFile> Settings)
      : TKromelMainForm((BuildWindowRoot(WindowRoot, std::move(Settings)), WindowRoot)) {}
};

// A main window on the settings store Settings (the user's when null).
inline std::unique_ptr<TKromelMainForm> MakeMainForm(std::shared_ptr<TSettingsFile> Settings = nullptr) {
  return std::make_unique<TRootedMainForm>(std::move(Settings));
}

}  // namespace kromel::testing
