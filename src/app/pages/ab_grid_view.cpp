/*
 * Builds the A/B grid page's view: a structure row, two dot-grid editors over the page's upper and
 * lower grids, a lightness strip, a balance bar, copy buttons, and hue, saturation and luminance
 * boxes. User input goes through Guarded calls into TABGridPage. The page calls back through the
 * hooks set in the constructor, and the destructor clears them. LayOut places every control from
 * the widget's size and from ABGridLayout. The density drawn behind the grids comes from a
 * background job: RequestDistribution packs its input, a 250 ms timer asks again when the session
 * or stage changes, and Delivered copies the result into the editors.
 */
#include "app/pages/ab_grid_view.h"

#include <QApplication>
#include <cmath>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

#include "app/menu_bar.h"
#include "app/pages/cl_grid_view.h"
#include "app/pages/page_registry.h"
#include "app/pages/value_dialog.h"
#include "app/view_context.h"
#include "colour/colour_models.h"
#include "engine/kromel_preset.h"
#include "fileio/file_dialogs.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "session/pages/ab_grid_operations.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/cl_grid_page.h"
#include "session/session_core.h"
#include "session/session_presets.h"
#include "widgets/control_binder.h"
#include "platform/canvas.h"
#include "widgets/dot_grid_editor_widget.h"
#include "widgets/glyph_scroll_bar.h"
#include "widgets/glyph_switch.h"
#include "widgets/style_gui.h"
#include "widgets/vel_widget.h"
#include "widgets/label_box.h"
#include "widgets/editor_input_map.h"
#include "windows/progress_dialog.h"

namespace kromel {

namespace {

// Reads the modifiers held right now and maps each Qt flag to the program's bit. The page calls
// this through KeyState, and the copy buttons use it to read Shift.
TModifiers KeysNow() {
  const Qt::KeyboardModifiers M = QApplication::keyboardModifiers();
  TModifiers K = 0;
  if (M & Qt::ShiftModifier) K |= modShift;
  if (M & Qt::AltModifier) K |= modAlt;
  if (M & Qt::ControlModifier) K |= modCtrl;
  if (M & Qt::MetaModifier) K |= modMeta;
  return K;
}

// The strip beside the grids: the picked colour's lightness ramp and where
// the grids take it, with a mark at the picked lightness.
class TGradientStrip : public QWidget {
 public:
  TGradientStrip(TABGridPage& Page, QWidget* Parent) : QWidget(Parent), FPage(Page) {}

 protected:
  // Paints the page's gradient into an image the widget's size, then draws a line at the picked
  // lightness. GridL is clamped to 0..100 and mapped to Y = round((height-1)(1-L/100)), so L 100
  // is the top row. For example, height 101 and L 25 give Y 75. The line is white over dark values
  // (L below 50) and black otherwise.
  void paintEvent(QPaintEvent*) override {
    TImage32 Strip;
    Strip.Alloc(width(), height());
    FPage.DrawGradient(Strip);
    // Nothing reaches the screen when the allocation gave no pixels or the strip is under two rows
    // tall.
    if (Strip.Pixels == nullptr || height() < 2) return;
    QPainter P(this);
    P.drawImage(0, 0, PaintReady(QImageOver(Strip, true)));
    const float L = std::clamp(FPage.PageContext().Picker.GridL, 0.0f, 100.0f);
    const int Y = int(std::nearbyint((height() - 1) * (1 - L / 100)));
    P.setPen(L < 50 ? Qt::white : Qt::black);
    P.drawLine(0, Y, width(), Y);
  }

 private:
  TABGridPage& FPage;
};

// Makes a tool button with a translated caption and an optional tooltip. NoFocus stops the button
// from taking keyboard focus, so focus stays on the grid boxes that FocusedBox reports.
QToolButton* Button(QWidget* Parent, const char* Text, const char* Tip) {
  auto* B = new QToolButton(Parent);
  SetTranslatedText(B, Text);
  if (Tip != nullptr) SetTranslatedToolTip(B, Tip);
  B->setFocusPolicy(Qt::NoFocus);
  return B;
}

}  // namespace

TABGridView::TABGridView(TABGridPage& Model, TViewContext& Context, QWidget* Parent)
    : TPageView(Model, Parent),
      ColourPlane(Model.PageContext().GridView.ColourPlane),
      ColourDistribution(Model.PageContext().GridView.Distribution),
      FPage(Model),
      FContext(Context) {
  TKromelSession& S = FPage.PageContext().Session;
  TControlBinder Binder(S);
  FPage.KeyState = KeysNow;
  // Reports which grid box holds keyboard focus: 0 or 1, or -1 when neither does.
  FPage.FocusedBox = [this] {
    for (int32_t I = 0; I < 2; ++I)
      if (FBoxes[size_t(I)]->hasFocus()) return I;
    return -1;
  };
  // These hooks let the page refresh the view. The destructor resets all five, so the page never
  // calls into a destroyed view.
  FPage.OnStructureChanged = [this] { StructureChanged(); };
  FPage.OnHueSatChanged = [this] { ShowHueSat(); };
  FPage.OnPickerMoved = [this] { ShowPicked(); };

  // The structure row.
  FSize = new QComboBox(this);
  // The item index, not the number shown, is what SwitchGridSize receives and what
  // StructureChanged selects again.
  for (int32_t N : ABGridSizes) FSize->addItem(QString::number(N));
  SetTranslatedToolTip(FSize, N_("A/B grid division"));
  FShape = new QComboBox(this);
  FShape->addItem(QString::fromUtf8("\u25a6"));
  FShape->addItem(QString::fromUtf8("\u25ce"));
  // Size and shape are applied together. A change to either passes the size index and whether the
  // second, circular shape is chosen.
  auto Resize = [this](int) {
    Guarded("GridSizeRadioGroupClick", [&] {
      FPage.SwitchGridSize(FSize->currentIndex(), FShape->currentIndex() > 0);
    });
  };
  // The colour model the grids work in.
  FModel = new QComboBox(this);
  FModel->setObjectName("ColorModelComboBox");
  // ColorModelItems is split on ';'. Each item's index is the model number given to SetColorModel
  // and restored by StructureChanged.
  for (const QString& Item : QString(ColorModelItems).split(';')) FModel->addItem(Item);
  SetTranslatedToolTip(FModel, N_("Color model"));
  QObject::connect(FModel, QOverload<int>::of(&QComboBox::activated), this, [this](int Index) {
    Guarded("ColorModelRadioGroupClick", [&] { FPage.SetColorModel(Index); });
    // A new colour model changes the density behind the grids, so the density is requested again.
    RequestDistribution();
  });
  QObject::connect(FSize, QOverload<int>::of(&QComboBox::activated), this, Resize);
  QObject::connect(FShape, QOverload<int>::of(&QComboBox::activated), this, Resize);
  FDouble = Binder.Make("DoubleCheckBox", this);
  // The caption is set only when the binder produced a glyph switch.
  if (auto* D = dynamic_cast<TGlyphSwitch*>(FDouble)) D->SetCaption(_("Double"));
  SetTranslatedToolTip(FDouble, N_("Enable separate A/B grids for highlights (upper grid) and shadows (lower grid)"));
  FPin = Button(this, N_("Pin All"),
                N_("Pin all points on the grids. When all points are pinned, they don't follow "
                   "their neighbors, and each point can be moved individually"));
  FPin->setCheckable(true);
  QObject::connect(FPin, &QToolButton::clicked, this,
                   [this](bool On) { Guarded("PinAllButtonClick", [&] { FPage.SetPinAll(On); }); });
  FTools[0] = Button(this, N_("Smooth"),
                     N_("Smooth selected points positions. Shift-click to smooth only brightness "
                        "values. Ctrl-click to smooth only tensions"));
  FTools[1] = Button(this, N_("Reset"),
                     N_("Reset selected or all grid points to their default location. Alt-click "
                        "to partially restore."));
  QObject::connect(FTools[0], &QToolButton::clicked, this,
                   [this] { Guarded("SmoothButtonClick", [&] { FPage.Smooth(); }); });
  QObject::connect(FTools[1], &QToolButton::clicked, this,
                   [this] { Guarded("ResetGridButtonClick", [&] { FPage.Reset(); }); });
  FLumaMode = Binder.Make("ABLumaModeComboBox", this);
  const struct {
    const char* Caption;
    const char* Hint;
  } TatTypes[4] = {{N_("Exact"), N_("Exact color replace tool")},
                   {N_("Color"), N_("Color replace tool")},
                   {N_("Hue"), N_("Hue replace tool")},
                   {N_("Luminance"), N_("Luminance replace tool")}};
  // The four replace types act as one radio group. A click sets the page's type, then ShowTatType
  // checks only the matching button.
  for (int32_t I = 0; I < 4; ++I) {
    QToolButton* B = Button(this, TatTypes[I].Caption, TatTypes[I].Hint);
    B->setCheckable(true);
    B->setObjectName(QString("ABGridTATTypeRadioGroup%1").arg(I));
    QObject::connect(B, &QToolButton::clicked, this, [this, I] {
      Guarded("ABGridTATTypeRadioGroupChange", [&] { FPage.SetTatType(I); });
      ShowTatType();
    });
    FTatTypes[size_t(I)] = B;
  }
  SetTranslatedToolTip(FLumaMode, N_("Mode of luminance curve applied when brightness changed on A/B grid"));

  // The grid boxes over the unit's two grids.
  for (int32_t I = 0; I < 2; ++I) {
    auto* B = new TDotGridEditorWidget(this);
    B->setObjectName(I == 0 ? "DisplacementGridBox1" : "DisplacementGridBox2");
    TDotGridEditor& E = B->Model;
    FLinks[size_t(I)] = FPage.LinkEditor(I, E);
    E.SetMargin(3);
    E.ShowStartDotsPos = true;
    E.ShowStartDotsPosOnlyTouched = true;
    E.RulerShowCenter = E.RulerShowDiagonal = true;
    E.OnChange = [this, I, &E](void*) {
      Guarded("DisplacementGridBox1Change", [&] { FPage.GridChanged(I, E.Proposal()); });
    };
    E.OnSelectionChange = [this, I, &E](void*) { FPage.GridSelected(I, E.Proposal()); };
    E.OnChangeEnd = [this, I](void*) {
      Guarded("DisplacementGridBox1ChangeEnd", [&] {
        // The end of a drag is passed on only while the session holds no update lock. It tells the
        // page whether the drag moved brightness.
        if (FPage.PageContext().Session.UpdateLockCount() == 0)
          FPage.GridChangeEnd(I, FBoxes[size_t(I)]->Model.LastDragWasBrightness);
      });
    };
    // Selecting dots in one box clears manual focus in the other. It also makes this box the
    // active one that the grid menu's active-box items act on.
    E.OnSelectDots = [this, I, &E](void*) {
      FPage.GridSelected(I, E.Proposal());
      FBoxes[size_t(1 - I)]->Model.SetManualFocus(false);
      FPage.ActiveBox = I;
      FPage.UpdateHueSat();
    };
    B->OnMouseDown = [this, I](QWidget*, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
      FPage.GridPressed(I);
      // Alt without Shift goes to GridAltPress. Otherwise a left press turns widget pixels into
      // grid coordinates (Calibrate with false) and tries a pull/push with Shift as its flag,
      // repainting only when that returns true.
      if ((Shift & modAlt) != 0 && (Shift & modShift) == 0) {
        Guarded("DisplacementGridBox1MouseDown", [&] { FPage.GridAltPress(I); });
      } else if (Button == mbLeft) {
        Guarded("DisplacementGridBox1MouseDown", [&] {
          const TPoint G = FBoxes[size_t(I)]->Model.Calibrate(X, Y, false);
          if (FPage.GridPullPush(I, G.X, G.Y, (Shift & modShift) != 0)) RepaintBoxes();
        });
      }
    };
    B->OnMouseUp = [this](QWidget*, TMouseButton, TShiftState, int32_t, int32_t) {
      Guarded("DisplacementGridBox1MouseUp", [&] { FPage.EndDragPreview(); });
    };
    // Overlay points are in grid coordinates, and Calibrate with true maps them back to the box's
    // pixels.
    B->OnOverlay = [this, I](TCanvas& Canvas) {
      const TDotGridEditor& M = FBoxes[size_t(I)]->Model;
      PaintGridOverlay(Canvas, FPage.Overlay(I), TGridOverlayStyle::AB,
                       [&M](TPoint P) { return M.Calibrate(P.X, P.Y, true); });
    };
    B->OnMouseMove = [this, I](QWidget*, TShiftState, int32_t X, int32_t Y) {
      const TPoint G = FBoxes[size_t(I)]->Model.Calibrate(X, Y, false);
      FPage.GridHover(G.X, G.Y);
      // The strip is repainted because hovering can move the mark it draws.
      FStrip->update();
    };
    FBoxes[size_t(I)] = B;
  }

  // Beside the grids.
  FStrip = new TGradientStrip(FPage, this);
  // The bar exists only when the session has this control, so FBar may stay null. Place and
  // showEvent both allow for that.
  if (auto* Bar = S.Controls.Get<TScrollBarControl>("ShadowsHighlightsBalanceScrollBar")) {
    auto* W = new TGlyphScrollBar(*Bar, this, sbVertical);
    W->setObjectName("ShadowsHighlightsBalanceScrollBar");
    W->OnMouseDown = [this](QWidget*, TMouseButton, TShiftState Shift, int32_t, int32_t) {
      // Alt on the press is passed to BalancePress, whose tooltip describes showing the
      // shadows/highlights distribution.
      Guarded("ShadowsHighlightsBalanceScrollBarMouseDown", [&] { FPage.BalancePress((Shift & modAlt) != 0); });
    };
    W->OnMouseUp = [this](QWidget*, TMouseButton, TShiftState, int32_t, int32_t) {
      Guarded("ShadowsHighlightsBalanceScrollBarChangeEnd", [&] { FPage.EndDragPreview(); });
    };
    SetTranslatedToolTip(W, N_("Shadows/Highlight separation threshold slider. Alt-Click to "
                               "visualize shadows/highlights distribution."));
    FBar = W;
  }
  FAffectHighlights = Binder.Make("AffectHighlightsCheckBox", this);
  FAffectShadows = Binder.Make("AffectShadowsCheckBox", this);
  if (auto* D = dynamic_cast<TGlyphSwitch*>(FAffectHighlights)) D->SetCaption("H");
  if (auto* D = dynamic_cast<TGlyphSwitch*>(FAffectShadows)) D->SetCaption("S");
  SetTranslatedToolTip(FAffectHighlights, N_("Highlights: Turn on/off grid effect on highlights"));
  SetTranslatedToolTip(FAffectShadows, N_("Shadows: Turn on/off grid effect on shadows"));
  const char* CopyTexts[3] = {N_("Copy Down"), N_("Copy Up"), N_("Swap")};
  for (int32_t I = 0; I < 3; ++I) FCopy[size_t(I)] = Button(this, CopyTexts[I], nullptr);
  QObject::connect(FCopy[0], &QToolButton::clicked, this, [this] {
    // Shift held at the click, read through KeysNow, is passed to the copy.
    Guarded("DoubleGridCopyDownGlyphSwitchClick", [&] { FPage.CopyDown((KeysNow() & modShift) != 0); });
  });
  QObject::connect(FCopy[1], &QToolButton::clicked, this, [this] {
    Guarded("DoubleGridCopyUpGlyphSwitchClick", [&] { FPage.CopyUp((KeysNow() & modShift) != 0); });
  });
  QObject::connect(FCopy[2], &QToolButton::clicked, this,
                   [this] { Guarded("DoubleGridSwapGlyphSwitchClick", [&] { FPage.Swap(); }); });

  // The hue, saturation and luminance boxes with their resets.
  const int32_t Ranges[3][2] = {{-3600, 3600}, {0, 1500}, {-128, 128}};
  // Hue spans -3600..3600 and drags horizontally inverted, saturation spans 0..1500, and luminance
  // spans -128..128. Double-click opens EditLabel instead of resetting to the default.
  for (int32_t I = 0; I < 3; ++I) {
    auto* L = new TLabelBox(this);
    TLabelBoxControl& C = L->Box();
    C.Min = Ranges[I][0];
    C.Max = Ranges[I][1];
    C.ChangeDirection = I == 0 ? cdHorizontalInverted : cdHorizontal;
    C.ResetOnDoubleClick = false;
    L->setObjectName(I == 0 ? "HueLabelBox" : I == 1 ? "SatLabelBox" : "LumLabelBox");
    L->OnMouseDown = [this, I](QWidget*, TMouseButton, TShiftState, int32_t, int32_t) {
      // A press records the value the drag is measured from.
      FLabelStart[size_t(I)] = FLabels[size_t(I)]->Box().Value;
      FPage.LabelPress();
    };
    C.OnChange = [this, I](void*) {
      // Skipped while ShowHueSat writes values in, so showing the page's state is not sent back as
      // an edit.
      if (FShowingHueSat) return;
      Guarded("HueLabelBoxChange", [&] {
        TLabelBoxControl& B = FLabels[size_t(I)]->Box();
        // During a drag each change is measured from the value at the press; otherwise from the
        // last value sent. For example, a press at 100 followed by drags to 130 and 150 sends
        // (100,130) then (100,150). A later step from 150 to 160 sends (150,160).
        const int32_t Start = B.Dragging ? FLabelStart[size_t(I)] : FLabelLast[size_t(I)];
        if (I == 0) FPage.HueChange(Start, B.Value, B.Dragging);
        if (I == 1) FPage.SatChange(Start, B.Value, B.Dragging);
        if (I == 2) FPage.LumChange(Start, B.Value, B.Dragging);
        FLabelLast[size_t(I)] = B.Value;
        ShowCaptions();
      });
    };
    C.OnChangeEnd = [this, I](void*) {
      if (FShowingHueSat) return;
      Guarded("HueLabelBoxChangeEnd", [&] {
        if (I == 0) FPage.HueChangeEnd();
        if (I == 1) FPage.SatChangeEnd();
        if (I == 2) FPage.LumChangeEnd();
      });
    };
    L->OnDblClick = [this, I](QWidget*) { EditLabel(I); };
    FLabels[size_t(I)] = L;
  }
  FResets[0] = Button(this, "\u21ba", N_("Reset selected or all grid points hue angle, retaining their current saturation"));
  FResets[1] = Button(this, "\u21ba", N_("Reset selected or all grid points saturation, retaining their current hue angle"));
  FResets[2] = Button(this, "\u21ba", N_("Reset selected or all grid points luminance changes"));
  QObject::connect(FResets[0], &QToolButton::clicked, this,
                   [this] { Guarded("TransformResetHueGlyphSwitchClick", [&] { FPage.ResetHue(); }); });
  QObject::connect(FResets[1], &QToolButton::clicked, this, [this] {
    Guarded("TransformResetSaturationGlyphSwitchClick", [&] { FPage.ResetSaturation(); });
  });
  QObject::connect(FResets[2], &QToolButton::clicked, this, [this] {
    Guarded("TransformResetDotLumGlyphSwitchClick", [&] { FPage.ResetLuminance(); });
  });

  // The job calls Delivered with each finished density picture.
  FJob.OnDone = [this](const TABDistributionResult& R) { Delivered(R); };
  // Polls every 250 ms for reasons to redraw the density, since no event reports them.
  FTimer = new QTimer(this);
  FTimer->setInterval(250);
  QObject::connect(FTimer, &QTimer::timeout, this, [this] { CheckBackgrounds(); });
  FTimer->start();
  // Brings the controls and layout into line with the page before the first show, then fills the
  // hue, saturation and luminance boxes.
  StructureChanged();
  FPage.UpdateHueSat();
}

TABGridView::~TABGridView() {
  FPage.KeyState = nullptr;
  FPage.FocusedBox = nullptr;
  FPage.OnStructureChanged = nullptr;
  FPage.OnHueSatChanged = nullptr;
  FPage.OnPickerMoved = nullptr;
}

void TABGridView::ShowPicked() {
  // The overlay marks the picked colour.
  for (TDotGridEditorWidget* B : FBoxes) B->update();
  FStrip->update();
}

void TABGridView::ToolsChanged() { ShowTatType(); }

void TABGridView::ShowTatType() {
  const int32_t Type = FPage.TatType();
  for (int32_t I = 0; I < 4; ++I) FTatTypes[size_t(I)]->setChecked(I == Type);
}

void TABGridView::PresetEdited(const TPresetEdit& Edit) {
  // A non-final edit only repaints the strip. A final edit resyncs all controls through
  // StructureChanged.
  if (!Edit.Final()) {
    FStrip->update();
    return;
  }
  StructureChanged();
}

void TABGridView::Retranslate() {
  ShowCaptions();
  if (auto* D = dynamic_cast<TGlyphSwitch*>(FDouble)) D->SetCaption(_("Double"));
  // The bound selectors take their new captions after the page: placed then.
  QTimer::singleShot(0, this, [this] { LayOut(); });
}

void TABGridView::AddMenus(QMenuBar* Bar) {
  QMenu* View = FindOrAddMenu(Bar, N_("&View"));
  View->addSeparator();
  auto Check = [&](const char* Text, const QKeySequence& Key, bool On, auto Fn) {
    QAction* A = AddMenuAction(View, Text, Key, this, Fn);
    A->setCheckable(true);
    A->setChecked(On);
    return A;
  };
  // The first two items start checked to agree with the editor flags set in the constructor.
  Check(N_("A/B and C/L Show start points"), QKeySequence(Qt::Key_S), true, [this](bool On) {
    for (TDotGridEditorWidget* B : FBoxes) {
      B->Model.ShowStartDotsPos = On;
      B->update();
    }
  });
  Check(N_("   Start points only for pinned points"), {}, true, [this](bool On) {
    for (TDotGridEditorWidget* B : FBoxes) {
      B->Model.ShowStartDotsPosOnlyTouched = On;
      B->update();
    }
  });
  Check(N_("A/B and C/L color change arrow"), {}, true, [this](bool On) {
    FPage.PageContext().GridView.ChangeArrow = On;
    for (TDotGridEditorWidget* B : FBoxes) B->update();
  });
  Check(N_("Color Chart points"), {}, false, [this](bool On) {
    TKromelSession& S = FPage.PageContext().Session;
    FPage.PageContext().GridView.ChartPoints = On;
    // Chart points also appear on the C/L page, so its distribution is marked stale as well.
    S.BackgroundStale(TBackground::CLDistribution);
    RequestDistribution();
    for (TDotGridEditorWidget* B : FBoxes) B->update();
  });
  // The C/L page follows these on its own.
  Check(N_("Color plane"), QKeySequence(Qt::Key_F6), true, [this](bool On) {
    ColourPlane = On;
    RequestDistribution();
  });
  Check(N_("A/B and C/L color distribution"), {}, true, [this](bool On) {
    ColourDistribution = On;
    RequestDistribution();
  });
  QMenu* EditMenu = FindOrAddMenu(Bar, N_("&Edit"));
  EditMenu->addSeparator();
  // Runs its action only while this page is visible, because the same shortcut items stay in the
  // window's menu.
  auto OnGrid = [this](auto Fn) {
    return [this, Fn] {
      if (isVisible()) Fn();
    };
  };
  // The C/L page shares these items: they act on its active grid there.
  auto CLShown = [this]() -> TCLGridView* {
    auto* CL = dynamic_cast<TCLGridView*>(FContext.PageView(TCLGridPage::Id));
    return CL != nullptr && CL->isVisible() ? CL : nullptr;
  };
  // Select All and Inverse selection act on the grid page on show.
  const auto OnShownGrid = [this, CLShown](const auto& Act) {
    if (isVisible()) {
      Act(FPage);
      RepaintBoxes();
    } else if (TCLGridView* CL = CLShown()) {
      Act(CL->Page());
      CL->Refresh();
    }
  };
  AddMenuAction(EditMenu, N_("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A), this,
                [OnShownGrid] { OnShownGrid([](auto& Page) { Page.SelectAll(); }); });
  AddMenuAction(EditMenu, N_("Inverse selection"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_I), this,
                [OnShownGrid] { OnShownGrid([](auto& Page) { Page.InvertSelection(); }); });
  // Runs when either page is shown. It always deselects through the A/B page, then refreshes the
  // C/L view if that view is visible.
  AddMenuAction(EditMenu, N_("Deselect"), QKeySequence(Qt::CTRL | Qt::Key_D), this, [this, CLShown] {
    TCLGridView* CL = CLShown();
    if (!isVisible() && CL == nullptr) return;
    FPage.Deselect();
    RepaintBoxes();
    if (CL != nullptr) CL->Refresh();
  });
  // The action is kept so StructureChanged can keep its check mark equal to PinAllState.
  FPinAction = AddMenuAction(EditMenu, N_("Pin All"), QKeySequence(Qt::CTRL | Qt::Key_F), this,
                             OnGrid([this] {
                               FPage.SetPinAll(!FPage.PinAllState);
                               StructureChanged();
                             }));
  FPinAction->setCheckable(true);
  FillGridMenu(FindOrAddMenu(Bar, N_("A/B grid")));
}

void TABGridView::RepaintBoxes() {
  // Each link first pushes the page's grids into its editor, then hue and saturation are
  // recomputed from the new selection before repainting.
  for (const auto& Link : FLinks)
    if (Link) Link->Show();
  FPage.UpdateHueSat();
  for (TDotGridEditorWidget* B : FBoxes) B->update();
}

void TABGridView::FillGridMenu(QMenu* Menu) {
  // Several items capture P by reference, so the presets must outlive the menu.
  TSessionPresets& P = FPage.PageContext().Presets();
  auto Item = [&](const char* Text, const QKeySequence& Key, auto Fn) { AddMenuAction(Menu, Text, Key, this, Fn); };
  Item(N_("Reset all"), {}, [this, &P] { ResetABGrids(P, FPage.PinAllState); });
  Item(N_("Reset Luma changes"), {}, [&P] { ResetABLuma(P); });
  Menu->addSeparator();
  // Ctrl+F belongs to the Edit menu's Pin All.
  FGridPinAction = AddMenuAction(Menu, N_("Pin All"), {}, this, [this] {
    FPage.SetPinAll(!FPage.PinAllState);
    StructureChanged();
  });
  FGridPinAction->setCheckable(true);
  Item(N_("Pin All Selected Points"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F),
       [this, &P] { PinSelectedABDots(P, FPage.ActiveBox); });
  // Applies an editor member function to the box at ActiveBox, which must be 0 or 1, then
  // repaints.
  auto OnActive = [this](void (TDotGridEditor::*Fn)()) {
    return [this, Fn] {
      (FBoxes[size_t(FPage.ActiveBox)]->Model.*Fn)();
      RepaintBoxes();
    };
  };
  Item(N_("Select All Pinned Points"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_A),
       OnActive(&TDotGridEditor::SelectAllPinnedDots));
  Item(N_("Select All Moved Points"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A),
       OnActive(&TDotGridEditor::SelectAllMovedDots));
  QMenu* Colour = AddTranslatedMenu(Menu, N_("Select color"));
  static const char* const Hues[] = {N_("Red"),    N_("Orange"), N_("Yellow"),  N_("Green"), N_("Aqua"),
                                     N_("Blue"),   N_("Purple"), N_("Magenta"), N_("Warm"),  N_("Cold")};
  for (int32_t I = 0; I < 10; ++I) {
    if (I == int32_t(TABHueRange::Warm)) Colour->addSeparator();
    AddMenuAction(Colour, Hues[I], {}, this, [this, I] {
      FPage.SelectHue(TABHueRange(I));
      RepaintBoxes();
    });
  }
  Colour->addSeparator();
  static const char* const Saturations[] = {N_("Neutrals"), N_("Mid saturation"), N_("High saturation")};
  for (int32_t I = 0; I < 3; ++I)
    AddMenuAction(Colour, Saturations[I], {}, this, [this, I] {
      FPage.SelectSaturation(TABSaturationRange(I));
      RepaintBoxes();
      // Focus goes to the first box after a saturation pick.
      FBoxes[0]->setFocus();
    });
  Item(N_("Expand selection"), {}, OnActive(&TDotGridEditor::ExpandSelection));
  Item(N_("Save selection"), {}, [this] {
    for (TDotGridEditorWidget* B : FBoxes) B->Model.SaveSelection();
  });
  Item(N_("Restore selection"), {}, [this] {
    for (TDotGridEditorWidget* B : FBoxes) B->Model.LoadSelection();
    RepaintBoxes();
  });
  Menu->addSeparator();
  Item(N_("Smooth tensions"), {}, [&P] { SmoothABTensions(P); });
  Item(N_("Equalize Hue"), {}, [this, &P] {
    EqualizeABHue(P);
    RepaintBoxes();
  });
  Item(N_("Equalize A/B"), {}, [this, &P] {
    TImage32 Stage1;
    // Equalizing uses the pipeline's stage-1 image.
    StageImage(P.Session, 1, Stage1);
    EqualizeAB(P, Stage1);
    RepaintBoxes();
  });
  Item(N_("Match A/B to Reference"), {}, [this, &P] {
    // The progress dialog lives on the stack for the length of the match.
    TProgressDialog Progress(FContext.DialogParent());
    MatchABToReference(P, &Progress);
    RepaintBoxes();
  });
  Item(N_("Remove overlappings"), {}, [&P] { RemoveABOverlappings(P); });
  Item(N_("Randomize A/B grid"), {}, [&P] { RandomizeABGrid(P); });
  Item(N_("Save A/B grid preset to file..."), {}, [&P] {
    std::string FilterName;
    const std::string File = NewSaveFileDialog("Text presets|*.lux", {}, "ABGrid.lux", -1, FilterName);
    // An empty name means the dialog was cancelled, and nothing is saved.
    if (!File.empty()) SaveABGridPreset(P, File);
  });
}

void TABGridView::resizeEvent(QResizeEvent*) { LayOut(); }

void TABGridView::showEvent(QShowEvent* Event) {
  TPageView::showEvent(Event);
  LayOut();
  // The window's style draws the page's switches and bars.
  TStyleGui* Skin = FContext.Style();
  // The style is applied only once, and only after the context has one; the density is requested
  // again on every show.
  if (!FStyled && Skin != nullptr) {
    for (QWidget* W : {FDouble, FAffectHighlights, FAffectShadows, FLumaMode, FBar})
      if (W != nullptr) Skin->UpdateGui(W, false, Skin->BackgroundColor);
    FStyled = true;
  }
  RequestDistribution();
}

void TABGridView::LayOut() {
  // The structure row above the grids; what does not fit goes on a second
  // row, and the grids' panel starts below it.
  int32_t X = 5, Row = 0;
  // Places the structure row left to right from X 5. A control wraps to a new row 26 px lower when
  // it is not first on its row and would pass width-5. For example, at width 300 with X at 280, a
  // 30 px control (310 > 295) starts row 1 at X 5.
  for (QWidget* W : std::initializer_list<QWidget*>{FSize, FShape, FModel, FDouble, FPin, FTools[0], FTools[1], FLumaMode,
                                                    FTatTypes[0], FTatTypes[1], FTatTypes[2], FTatTypes[3]}) {
    // Our switches as wide as their captions need in the language shown.
    const auto* Glyph = dynamic_cast<const TGlyphSwitch*>(W);
    // Double needs at least 64 px and the luma mode 86 px, or more when their glyph-switch
    // captions need it. Every other control takes its size hint, but at least 30 px.
    const int32_t Least = W == FDouble ? 64 : W == FLumaMode ? 86 : 0;
    const int32_t Wd = Least > 0 ? std::max(Least, Glyph != nullptr ? GlyphSwitchCaptionsNeed(*Glyph) : 0)
                                 : std::max(W->sizeHint().width(), 30);
    if (X > 5 && X + Wd > width() - 5) {
      X = 5;
      ++Row;
    }
    W->setGeometry(X, 2 + 26 * Row, Wd, 22);
    X += Wd + (W == FLumaMode ? 9 : 3);
  }
  // Every extra row pushes the grids' panel down 26 px. The layout is computed for the remaining
  // height, then each rectangle is shifted by that amount.
  const int32_t Down = 26 * Row;
  const bool Square = FPage.PageContext().Session.Preferences().SquareAB;
  TABGridLayout L = ABGridLayout(width(), height() - Down, FPage.Double(), Square, 20);
  for (TABGridRect* R : std::initializer_list<TABGridRect*>{&L.Box1, &L.Box2, &L.Strip, &L.Bar, &L.AffectHighlights, &L.AffectShadows}) R->Top += Down;
  L.SwitchTop += Down;
  auto Place = [](QWidget* W, const TABGridRect& R) {
    if (W != nullptr) W->setGeometry(R.Left, R.Top, std::max(R.Width, 0), std::max(R.Height, 0));
  };
  Place(FBoxes[0], L.Box1);
  Place(FBoxes[1], L.Box2);
  // The second box and the copy buttons show only for double grids.
  FBoxes[1]->setVisible(L.Double);
  Place(FStrip, L.Strip);
  Place(FBar, L.Bar);
  Place(FAffectHighlights, L.AffectHighlights);
  Place(FAffectShadows, L.AffectShadows);
  for (int32_t I = 0; I < 3; ++I) {
    QToolButton* B = FCopy[size_t(I)];
    B->setVisible(L.Double);
    // The copy buttons sit 80 px apart, starting under Box1 when the grids are stacked and under
    // Box2 otherwise.
    const int32_t Left = L.Stacked ? L.Box1.Left + I * 80 : L.Box2.Left + I * 80;
    B->setGeometry(Left, L.SwitchTop + 1, 76, 22);
  }
  // The hue, saturation and luminance boxes below.
  const int32_t Top = height() - 27;
  // Each cell is (width-10)/3, but at least 60 px. The box takes Cell-28 px and its reset 22 px at
  // the cell's right. For example, width 400 gives Cell 130, boxes at 5, 135 and 265 each 102 px
  // wide, and resets at 109, 239 and 369.
  const int32_t Cell = std::max((width() - 10) / 3, 60);
  for (int32_t I = 0; I < 3; ++I) {
    FLabels[size_t(I)]->setGeometry(5 + I * Cell, Top, Cell - 28, 22);
    FResets[size_t(I)]->setGeometry(5 + I * Cell + Cell - 26, Top, 22, 22);
  }
}

void TABGridView::StructureChanged() {
  // A negative size item is shown as the first item, and the colour model is clamped into the
  // list's range.
  FSize->setCurrentIndex(std::max(FPage.GridSizeItem(), 0));
  FShape->setCurrentIndex(FPage.Circular() ? 1 : 0);
  FModel->setCurrentIndex(std::clamp(FPage.PageContext().Session.Preset().ColorModel->Value, 0, ColorModelCount - 1));
  FPin->setChecked(FPage.PinAllState);
  ShowTatType();
  for (QAction* A : {FPinAction, FGridPinAction})
    if (A != nullptr) A->setChecked(FPage.PinAllState);
  for (TDotGridEditorWidget* B : FBoxes) {
    // A grid of a new structure needs its zoom and calibration rebuilt before repainting.
    B->Model.ResetZoom();
    B->Model.UpdateCalibration();
    B->update();
  }
  LayOut();
  FStrip->update();
  // A new density is requested only when the page is visible and the session marks it dirty.
  if (isVisible() && FPage.PageContext().Session.Dirty.ABDistributionDirty) RequestDistribution();
}

void TABGridView::ShowHueSat() {
  const TABGridPage::THueSat& H = FPage.HueSat;
  // The flag mutes the boxes' change handlers while the page's values are written in. Resetting
  // FLabelLast makes the next step measure from the shown value.
  FShowingHueSat = true;
  const int32_t Values[3] = {H.Hue, H.Sat, H.Lum};
  const int32_t Defaults[3] = {H.HueDefault, H.SatDefault, 0};
  for (int32_t I = 0; I < 3; ++I) {
    TLabelBoxControl& C = FLabels[size_t(I)]->Box();
    C.SetDefaultValue(Defaults[I]);
    C.SetValue(Values[I]);
    FLabelLast[size_t(I)] = C.Value;
    FLabels[size_t(I)]->setEnabled(H.Enabled);
  }
  FShowingHueSat = false;
  ShowCaptions();
}

void TABGridView::ShowCaptions() {
  const TABGridPage::THueSat& H = FPage.HueSat;
  // With hue/sat disabled, each box shows its label with "-" in place of a value.
  if (!H.Enabled) {
    FLabels[0]->SetCaption(_("Hue ") + "-");
    FLabels[1]->SetCaption(_("Sat ") + "-");
    FLabels[2]->SetCaption(_("Lum ") + "-");
  } else {
    FLabels[0]->SetCaption(HueCaption(H.HueDefault, FLabels[0]->Box().Value));
    FLabels[1]->SetCaption(SatCaption(H.SatDefault, FLabels[1]->Box().Value));
    FLabels[2]->SetCaption(LumCaption(FLabels[2]->Box().Value));
  }
  for (TLabelBox* L : FLabels) L->update();
}

void TABGridView::EditLabel(int32_t Which) {
  Guarded("HueLabelBoxDblClick", [&] {
    // Does nothing while hue/sat is disabled. The typed text goes to the page unparsed.
    if (!FPage.HueSat.Enabled) return;
    const char* Titles[3] = {N_("Enter Hue Value"), N_("Enter Saturation Value"), N_("Enter Lum Value")};
    std::string T = Which == 0 ? FPage.HueText() : Which == 1 ? FPage.SatText() : FPage.LumText();
    if (!AskValueText(this, _(Titles[Which]), T)) return;
    if (Which == 0) FPage.TypeHue(T);
    if (Which == 1) FPage.TypeSat(T);
    if (Which == 2) FPage.TypeLum(T);
  });
}

void TABGridView::RequestDistribution() {
  TKromelSession& S = FPage.PageContext().Session;
  const TDotGridEditorWidget& B = *FBoxes[0];
  // Skipped until the first box has a size, since the picture is sized from it.
  if (B.width() <= 0 || B.height() <= 0) return;
  S.BackgroundDrawn(TBackground::ABDistribution);
  // Drawn in device pixels; the image is read on the worker.
  const TPaintScale Scale = B.PaintScale();
  TABDistributionInput In;
  In.Ratio = Scale.Ratio;
  In.Width = Scale.Length(B.width());
  In.Height = Scale.Length(B.height());
  In.ZoomX = B.Model.ZoomX;
  In.ZoomY = B.Model.ZoomY;
  In.Double = FPage.Double();
  In.ColourPlane = ColourPlane;
  In.Distribution = ColourDistribution;
  In.BorderPlanes = S.Preferences().BorderColorPlanes;
  In.Split = float(FPage.Threshold());
  // The source is read only when the distribution is shown and an image exists. Its size is kept
  // so CheckBackgrounds can notice a new source.
  if (In.Distribution && S.SourceImage().GetWidth() > 0) In.ReadSource = SessionSourceReader(S);
  FSourceW = S.SourceImage().GetWidth();
  FSourceH = S.SourceImage().GetHeight();
  In.Stage = FStage.Take(S.Pipeline().Readouts());
  for (const TABGridPage::TChartCross& C : FPage.ChartCrosses()) {
    // Chart crosses go from grid coordinates to box pixels, then into device pixels, keeping their
    // lower-grid flag.
    const TPoint P = Scale(B.Model.Calibrate(C.X, C.Y, true));
    In.ChartCrosses.push_back({P.X, P.Y, C.Lower});
  }
  for (const TPoint& C : FPage.SwatchCrosses()) {
    const TPoint P = Scale(B.Model.Calibrate(C.X, C.Y, true));
    In.SwatchCrosses.push_back({P.X, P.Y, false});
  }
  FJob.Request(std::move(In));
}

void TABGridView::CheckBackgrounds() {
  if (!isVisible()) return;
  // The tool bar's replace selector may have changed the type.
  ShowTatType();
  TKromelSession& S = FPage.PageContext().Session;
  // A different source size counts as a new image.
  const bool NewSource = S.SourceImage().GetWidth() != FSourceW || S.SourceImage().GetHeight() != FSourceH;
  // After an edit before the A/B stage, once more when a run published the
  // stage the density is drawn through changed (never for an A/B edit).
  if (S.Dirty.ABDistributionDirty || NewSource ||
      (ColourDistribution && FStage.Changed(S.Pipeline().Readouts())))
    RequestDistribution();
}

void TABGridView::Delivered(const TABDistributionResult& R) {
  // Without a lower picture both boxes get the upper one.
  const TImage32* Pictures[2] = {&R.Upper, R.Lower.Pixels != nullptr ? &R.Lower : &R.Upper};
  for (int32_t I = 0; I < 2; ++I) {
    TDotGridEditor& E = FBoxes[size_t(I)]->Model;
    E.Background = TRawBitmap(Pictures[I]->Width, Pictures[I]->Height, pf32bit);
    Pictures[I]->CopyTo(E.Background);
    FBoxes[size_t(I)]->update();
  }
}

TPageView* MakeABGridView(TPageModel& Model, const TPageRow&, TViewContext& Context, QWidget* Parent) {
  // The registry must pass a TABGridPage, since the cast is unchecked.
  return new TABGridView(static_cast<TABGridPage&>(Model), Context, Parent);
}

}  // namespace kromel
