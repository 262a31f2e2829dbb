// A modal run for TWindowOpener::RunModal that answers the forms of one
// type: the way tests answer a window the opener runs.
#pragma once
#include <QDialog>
#include <functional>
#include <type_traits>

#include "windows/kromel_window.h"

namespace kromel {

// Shows forms of type TForm and answers them through Run (void: read as
// Cancel); any other runs as it would.
template <class TForm, class TRun>
std::function<bool(TKromelWindow&)> RunModalAs(TRun Run) {
  return [Run = std::move(Run)](TKromelWindow& W) mutable {
    auto* Form = dynamic_cast<TForm*>(&W);
    if (Form == nullptr) return W.exec() == QDialog::Accepted;
    Form->show();
    if constexpr (std::is_void_v<decltype(Run(*Form))>) {
      Run(*Form);
      return false;
    } else {
      return bool(Run(*Form));
    }
  };
}

}  // namespace kromel
