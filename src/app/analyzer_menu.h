// The analyzer window beside the main window: its form from the window
// catalogue, the Window menu's panel switches that mirror its check boxes,
// "Swatches points" in the View menu, the recent swatch files in the File
// menu and the analyzer's popup, the swatch file loader, and its panels
// stored in the settings and shown again. Main thread only.
#pragma once
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>

class QMenuBar;

namespace kromel {

class TAnalyzerWindow;
class TSessionRoot;
class TWindowOpener;

class TAnalyzerMenu : public QObject {
 public:
  // Windows outlives this; the analyzer's form goes with this.
  TAnalyzerMenu(TSessionRoot& Root, TWindowOpener& Windows);
  ~TAnalyzerMenu() override;

  TAnalyzerWindow& Analyzer() { return *FAnalyzer; }
  // A recent swatch file chosen in a menu.
  std::function<void(const std::string& FileName)> OnOpenFile;

  void AddMenus(QMenuBar& Bar);
  // Showing computes the pictures (the window's show event); hiding stores
  // the switches.
  void Show(bool Visible);
  // A colour swatch (TColor): shows the analyzer and its swatches.
  void AddColorSwatch(uint32_t Color, bool Global);
  // The view shows the unprocessed image: so does the analyzer.
  void SetShowBefore(bool Before);
  // The panels and the view's colour management into the session's
  // settings; the panels back from there, the window shown once the main
  // window is up when it was.
  void StoreView();
  void ShowStoredView();

 private:
  TSessionRoot& FRoot;
  TWindowOpener& FWindows;
  TAnalyzerWindow* FAnalyzer = nullptr;
};

}  // namespace kromel
