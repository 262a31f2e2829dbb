// The C/L grid page on screen: the tool panel (resets, smoothing, pins, the
// grid size and the axis bar) and the two colour-against-lightness grids.
#pragma once
#include <array>
#include <memory>
#include <vector>

#include "app/pages/page_view.h"
#include "session/pages/page_model.h"
#include "engine/stage_readouts.h"
#include "session/pages/cl_distribution.h"

#include <QRect>

class QComboBox;
class QFontMetrics;
class QToolButton;
class QAction;
class QMenu;
class QTimer;

namespace kromel {

class TCLAxisPicture;
class TCLGridPage;
class TDotGridEditorWidget;
class TKromelSession;

// Where the axis picture of Picture's size writes "1+" and "2+" for the
// axis angle Angle (radians): each text's top left at 35 pixels from the
// centre along its axis, moved in where the text would pass an edge.
std::array<QRect, 2> CLAxisLabelRects(const QFontMetrics& Metrics, double Angle, QSize Picture);

class TCLGridView : public TPageView {
 public:
  // The grid boxes bind to the session's C/L grids; the session's preset
  // goes before the view (the window closes the session first).
  TCLGridView(TCLGridPage& Model, TKromelSession& Session, QWidget* Parent);
  void AddMenus(QMenuBar* Bar) override;

  TDotGridEditorWidget& GridBox(int32_t Index) const { return *FGrids[size_t(Index)]; }
  TCLGridPage& Page() const { return FPage; }
  QMenu& PopupMenu() const { return *FMenu; }
  // The grids drawn again from the model (a selection changed).
  void Refresh();
  // The backgrounds' worker (tests wait on it).
  TCLDistributionJob& Distribution() { return FJob; }
  // Asks for new backgrounds now (a newer request abandons an older one).
  void RequestDistribution();
  // Times the axis picture drew its colour plane.
  int64_t AxisPlaneFills() const;
  // The View menu's switches (shared with the A/B page, whose items set them).
  bool& ColourPlane;
  bool& ColourDistribution;

 protected:
  void PresetEdited(const TPresetEdit& Edit) override;

  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  TCLGridPage& FPage;
  TKromelSession& FSession;
  std::array<TDotGridEditorWidget*, 2> FGrids{};
  std::array<std::unique_ptr<TEditorLink>, 2> FLinks;
  QComboBox* FSize = nullptr;
  QToolButton* FPinAll = nullptr;
  QToolButton* FPicker = nullptr;  // "P"
  TCLAxisPicture* FAxisPicture = nullptr;
  QMenu* FMenu = nullptr;
  std::vector<QAction*> FPinAllItems;  // Pin All of the popup and the menu bar
  // Fills Menu with the page's menu items.
  void FillMenu(QMenu* Menu);
  void Connect();
  void CheckBackgrounds();
  void Delivered(const TCLDistributionResult& Result);
  QTimer* FTimer = nullptr;
  TCLDistributionJob FJob;
  // What the latest request showed: a change asks again.
  struct TShown {
    int32_t Width = 0, Height = 0, SourceW = 0, SourceH = 0;
    float Angle = 0, Scale = 0;
    double Ratio = 1;  // device pixels per box pixel
    const void* Model = nullptr;
    bool Chart = false, Plane = true, Density = true;
    bool operator==(const TShown&) const = default;
  } FShown;
  TShown Wanted() const;
  TStageWatch FStage{2};  // the stage the density is drawn through
};

}  // namespace kromel
