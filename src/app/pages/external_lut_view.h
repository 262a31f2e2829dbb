// The external LUT and grand master panel on the tools page: "Load LUT...",
// the folder browsing switches, the LUT's switch, position and blend, the
// panel's popup menu, and the master's switch, blend mode, colour model,
// smoothing, reset and four bars.
#pragma once
#include <QWidget>

#include "session/pages/external_lut_panel.h"

class QMenu;
class QMenuBar;

namespace kromel {

class TKromelSession;

class TExternalLutView : public QWidget {
 public:
  TExternalLutView(TExternalLutPanel& Model, TKromelSession& Session, QWidget* Parent);
  ~TExternalLutView() override;

  TExternalLutPanel& Model() const { return FModel; }
  // "ExternalLutPopupMenu": other commands on the external LUT add their
  // items here.
  QMenu* PopupMenu() const { return FMenu; }
  // "Select next/previous Ext. LUT" and "Reset External LUT" in the Edit
  // menu, once.
  void AddMenus(QMenuBar* Bar);
  // "Load LUT...": the dialog, then the file it gave.
  void LoadLutClick();
  // The file dialog (tests answer it).
  std::function<std::string(const std::string& Folder)> AskLutFile;

 protected:
  void changeEvent(QEvent* Event) override;

 private:
  void Retranslate();
  TExternalLutPanel& FModel;
  TKromelSession& FSession;
  QMenu* FMenu = nullptr;
  QMenu* FRecent = nullptr;
};

}  // namespace kromel
