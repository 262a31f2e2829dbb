// The mask page on screen: the channel, method and destination selectors,
// invert, preview, randomise, reset and the page's menu, the reference
// colour with its picker and hue and saturation steps, the three mask
// curves with their switches over the mask histograms, and for the 3D HSL
// mask its commands and its turning picture. Every command goes to the
// page's model.
#pragma once
#include <array>
#include <memory>
#include <vector>

#include "app/pages/page_registry.h"
#include "app/pages/page_view.h"
#include "session/pages/mask_page.h"

class QLabel;
class QMenu;
class QToolButton;

namespace kromel {

class TViewContext;

class TCurveEditorWidget;
class TVelImageDraggable;

class TMaskView : public TPageView {
 public:
  TMaskView(TMaskPage& Page, QWidget* Parent);
  ~TMaskView() override;

  void Retranslate() override;
  void AddMenus(QMenuBar* Bar) override;
  // ---- TSessionView: the histograms follow the source image.
  void SourceImageChanged() override;

  TMaskPage& Page() const { return FPage; }
  TCurveEditorWidget& Curve(int32_t Index) const { return *FCurves[size_t(Index)]; }
  TVelImageDraggable& HSLImage() const { return *FHSLImage; }
  QMenu& PopupMenu() const { return *FMenu; }
  // Shows what the channel and destination ask for.
  void Sync();
  // The histograms again and the curve boxes' backgrounds from them.
  void RefreshHistograms();
  // The HSL picture from the 3D mask.
  void UpdateHSLImage();

 protected:
  void PresetEdited(const TPresetEdit& Edit) override;

  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  // The HSL picture is drawn again at its new size.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Build();
  void UpdateBackgrounds();

  TMaskPage& FPage;
  std::array<TCurveEditorWidget*, 3> FCurves{};
  // The curve boxes show the page's curves through these.
  std::array<std::unique_ptr<TCurveLink>, 3> FLinks;
  std::array<QWidget*, 3> FCurveSwitches{};
  std::array<QWidget*, 3> FCurveRows{};
  QWidget* FMethod = nullptr;
  QLabel* FMethodLabel = nullptr;
  QWidget* FReferenceRow = nullptr;
  QToolButton* FPicker = nullptr;
  QWidget* FPanel3D = nullptr;
  TVelImageDraggable* FHSLImage = nullptr;
  QMenu* FMenu = nullptr;
  // The widgets over the session's controls (they go before it does).
  std::vector<QWidget*> FBound;
  // Bound switches and their English captions (retranslated).
  std::vector<std::pair<QWidget*, const char*>> FCaptioned;
  std::vector<std::pair<QLabel*, const char*>> FLabels;
};

TPageView* MakeMaskView(TPageModel& Model, const TPageRow& Row, TViewContext& Context, QWidget* Parent);

}  // namespace kromel
