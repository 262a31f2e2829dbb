// The view's colour management in the window: read from the settings at
// start, the preview drawn through its display transforms, the View
// menu's "Color Management" items and proofing switches, and "Export image
// profile..." in the Image menu. It works on the root's colour management
// and the preview it is given; main thread only.
#pragma once
#include <QObject>
#include <functional>
#include <string>

class QAction;
class QMenu;

namespace kromel {

class TImageWithZoom;
class TKromelSession;
class TSessionRoot;
class TSessionView;
class TViewColourManagement;

class TViewColourMenu : public QObject {
 public:
  // Preview and Notices (which shows the export's notices) outlive this.
  TViewColourMenu(TSessionRoot& Root, TImageWithZoom& Preview, TSessionView& Notices);
  ~TViewColourMenu() override;

  // A change the caption shows.
  std::function<void()> OnCaption;

  void AddViewItems(QMenu& View);
  void AddImageItems(QMenu& Image);
  // The items, the stored mode and the preview after a change.
  void Changed();
  // The texts composed in code, in the language now shown.
  void Retranslate();
  bool ExportImageProfile(const std::string& FileName);

 private:
  QAction* Add(QMenu& Menu, const char* Text, const char* Key, std::function<void(bool)> Fn);
  TViewColourManagement& FColour;
  TKromelSession& FSession;
  TImageWithZoom& FPreview;
  TSessionView& FNotices;
  QAction* FMonitorItem = nullptr;
  QAction* FLoadProofing = nullptr;
  QAction* FSoftProofing = nullptr;
  QAction* FGamut = nullptr;
  QAction* FBlackPoint = nullptr;
};

}  // namespace kromel
