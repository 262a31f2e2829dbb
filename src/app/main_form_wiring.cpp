/*
 * Connects the main window's widgets to the session's tool, picker, reference and analyzer state.
 * The constructor hooks the preview's mouse callbacks, the page context's callbacks and the
 * analyzer's swatch callbacks to this object's handlers. It then builds the tools bar and menus,
 * subscribes to the session and selects tool 0 for the shown page. Presses and drags from the
 * preview, swatches, analyzer panels and panel plates reach the page set as TColourPress records,
 * and the same moves refresh the shared picker state and its status-bar readout. Tool changes go
 * through TToolSelection and then SyncToolControls, which writes the state back into the bar's
 * widgets with their signals blocked.
 */
#include "app/main_form_wiring.h"
#include "session/pages/ab_grid_page.h"
#include "session/window_view_settings.h"
#include "widgets/guarded.h"
#include "app/menu_bar.h"
#include "app/window_opener.h"
#include "app/analyzer_menu.h"
#include "app/view_colour_menu.h"

#include <QAction>
#include <QCheckBox>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "windows/analyzer_window.h"
#include "app/main_form.h"
#include "app/main_form_shell.h"
#include "app/pages/basic_corrections_view.h"
#include "app/pages/page_view.h"
#include "engine/kromel_preset.h"
#include "analysis/colour_readouts.h"
#include "colour/log_gamma.h"
#include "foundation/debug_log.h"
#include "engine/mask_unit.h"
#include "engine/model_curves.h"
#include "engine/rgb_curves.h"
#include "fileio/file_dialogs.h"
#include "platform/qt/qt_translate.h"
#include "foundation/platform_helpers.h"
#include "images/image32.h"
#include "images/owned_image.h"
#include "lut/lut.h"
#include "platform/main_thread.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/session_core.h"
#include "session/session_presets.h"
#include "session/pages/curves_page.h"
#include "session/window_commands.h"
#include "widgets/cursors.h"
#include "widgets/image_with_zoom.h"
#include "widgets/tool_glyphs.h"
#include "widgets/vel_color_controls.h"

namespace kromel {

namespace {

// Passed unchanged to NewOpenFileDialog by the "Load reference image" item: the listed image
// extensions, then an all-files entry.
const char* const ReferenceFilter =
    "*.jpg;*.jpeg;*.tif;*.tiff;*.png;*.bmp;*.exr|*.jpg;*.jpeg;*.tif;*.tiff;*.png;*.bmp;*.exr|*.*|*.*";


}  // namespace

// Tools is declared before FSelection, so it is already bound when FSelection is built from it and
// the page set.
TMainFormWiring::TMainFormWiring(TKromelMainForm& Form)
    : QObject(&Form), Tools(Form.Root().Tools), Picker(Form.Root().Picker),
      Colour(*Form.Root().ViewColour), Reference(*Form.Root().Reference),
      FForm(Form), FSession(Form.Session()), FPresets(Form.Presets()), FSelection(Tools, *Form.Root().Pages),
      FReferenceCommands(Form.Root()) {
  FReferenceCommands.OnChanged = [this] { ReferenceChanged(); };
  FReferenceCommands.OnCaption = [this] { FForm.UpdateCaption(); };
  FReferenceCommands.OnShow = [this] { ShowReference(true); };
  // Every context and page-set callback below captures this; the destructor clears only
  // OnToolsChanged among them.
  TPageContext& Context = Pages().Context;
  Context.ImageColorSpace = [this] { return this->Colour.GetImageColorSpace(); };
  Context.OnBrushColor = [this](uint32_t C) { SetBrushColor(C); };
  Context.OnCursorChanged = [this] { UpdateToolCursor(); };
  Context.OnToolsChanged = [this] { SyncToolControls(); };
  Pages().OnAddSwatch = [this](uint32_t C, bool Global) { AddColorSwatch(C, Global); };
  TImageWithZoom& P = FForm.Preview();
  P.OnMouseDown = [this](QWidget*, TMouseButton B, TShiftState S, int32_t X, int32_t Y) {
    PreviewMouseDownEvent(B, S, X, Y);
  };
  P.OnMouseMove = [this](QWidget*, TShiftState S, int32_t X, int32_t Y) { PreviewMouseMoveEvent(S, X, Y); };
  P.OnMouseUp = [this](QWidget*, TMouseButton B, TShiftState S, int32_t X, int32_t Y) {
    PreviewMouseUpEvent(B, S, X, Y);
  };
  // The selection runs under Guarded, like the other widget-driven handlers here, each with its
  // own name.
  P.OnSelection = [this] { Guarded("ImageWithZoom1Selection", [&] { PreviewSelection(); }); };
  P.OnMouseLeave = [this](QWidget*) {
    // With all three readout flags false, UpdatePicker passes an empty string to ShowPickerText,
    // so leaving the preview blanks the status-bar readout.
    Picker.PointerOverPreview = Picker.PlaneReadout = Picker.GridReadout = false;
    UpdatePicker();
  };
  FColourMenu = std::make_unique<TViewColourMenu>(FForm.Root(), P, FForm);
  FColourMenu->OnCaption = [this] { FForm.UpdateCaption(); };
  FAnalyzerMenu = std::make_unique<TAnalyzerMenu>(FForm.Root(), FForm.Windows());
  FAnalyzerMenu->OnOpenFile = [this](const std::string& F) { FForm.LoadAnyFile(F); };
  // A raw pointer into the analyzer menu; the destructor nulls it before the menu it points into
  // is reset.
  FAnalyzer = &FAnalyzerMenu->Analyzer();
  FAnalyzer->OnSwatchColorDown = [this](uint32_t C, bool Global, TMouseButton B, TShiftState S, int32_t X,
                                        int32_t Y) { SwatchColourDown(C, Global, B, S, X, Y); };
  FAnalyzer->OnSwatchColorMove = [this](uint32_t C, TShiftState S, int32_t X, int32_t Y) {
    SwatchColourMove(C, S, X, Y);
  };
  FAnalyzer->OnSwatchColorUp = [this] { SwatchColourUp(); };
  // A colour of the analyzer's sort strip or circle is a colour source too.
  FAnalyzer->OnPanelColour = [this](uint32_t Color, int32_t Phase) {
    // Phase 0 is a press, 1 a move, and any other value the release. The press counts as global
    // when the analyzer's source combo has index 1 selected.
    if (Phase == 0)
      SwatchColourDown(Color, FAnalyzer->SourceCombo->currentIndex() == 1, mbLeft, 0, 0, 0);
    else if (Phase == 1)
      SwatchColourMove(Color, 0, 0, 0);
    else
      SwatchColourUp();
  };
  // Passes Unprocessed = true, so the picker marks this colour as read unprocessed.
  FForm.BasicPanel().OnLogMaximumMove = [this](uint32_t Color, TShiftState Shift, int32_t X, int32_t Y) {
    SwatchColourMove(Color, Shift, X, Y, true);
  };
  FAnalyzer->OnSwatchesChanged = [this] {
    // The grid pictures mark the global swatches.
    FSession.BackgroundStale(TBackground::ABDistribution);
    FSession.BackgroundStale(TBackground::CLDistribution);
    UpdatePicker();
  };
  // Fetches the LUT only on first use, then returns whatever FMainLut holds; the pointer stays
  // valid until the next RefreshMainLut replaces it.
  FAnalyzer->MainLutSource = [this]() -> const T3DLut* {
    if (!FMainLut) RefreshMainLut();
    return FMainLut.get();
  };
  FPickerLabel = new QLabel(&FForm);
  FPickerLabel->setObjectName("PickerLabel");
  // Fixed in size: a readout that only changed its numbers lays nothing out
  // again (ShowPickerText widens it when it must).
  FPickerLabel->setFixedSize(340, FPickerLabel->fontMetrics().height());
  FForm.statusBar()->addPermanentWidget(FPickerLabel);
  BuildToolBar();
  // As tall as with every page's controls shown, so that turning pages
  // moves nothing below it.
  FToolBar->setMinimumHeight(FToolBar->sizeHint().height());
  BuildMenus();
  FAnalyzerMenu->AddMenus(*FForm.menuBar());
  FForm.Shell().OnSelectTool = [this](int32_t Item, bool Next) { SelectToolKey(Item, Next); };
  // Registers this as a TSessionView for SourceImageChanged, LutCalculated and UpdatePicker; the
  // destructor unsubscribes before anything else.
  FSession.Subscribe(this);
  // SetTool(0) selects the first tool; PageChanged(false) then shows the type selectors that
  // belong to the current page.
  SetTool(0);
  PageChanged(false);
}

// Unsubscribes first, then clears the preview's callbacks and the context's tool callback, all of
// which capture this. It resets the analyzer menu last, after nulling FAnalyzer.
TMainFormWiring::~TMainFormWiring() {
  FSession.Unsubscribe(this);
  Pages().Context.OnToolsChanged = nullptr;
  TImageWithZoom& P = FForm.Preview();
  P.OnMouseDown = nullptr;
  P.OnMouseMove = nullptr;
  P.OnMouseUp = nullptr;
  P.OnSelection = nullptr;
  P.OnMouseLeave = nullptr;
  FAnalyzer = nullptr;
  FAnalyzerMenu.reset();
}

// ---- tools

void TMainFormWiring::BuildToolBar() {
  FToolBar = FForm.addToolBar(QString());
  SetTranslatedTitle(FToolBar, "Tools");
  FToolBar->setObjectName("ToolsPanel");
  FToolBar->setIconSize(QSize(20, 20));
  // The exclusive group keeps one tool checked at a time; SyncToolControls still sets every check
  // explicitly.
  FToolGroup = new QActionGroup(this);
  FToolGroup->setExclusive(true);
  // The table's order is the bar's button order; each code is stored both as the action's data and
  // in FToolActions.
  const struct {
    int32_t Code;
    const char* Hint;
  } Items[] = {{ToolMovePoint, N_("Move single point")},
               {ToolMoveFour, N_("Move four points around current color")},
               {ToolPullIn, N_("Pull points into current color")},
               {ToolPushOut, N_("Push points away from current color")},
               {ToolMarquee, N_("Select grid points by marquee selection over image")},
               {ToolAddSwatch, N_("Add color to color swatches palette")},
               {ToolZoomIn, N_("Zoom in")},
               {ToolZoomOut, N_("Zoom out")},
               {ToolZoomWindow, N_("Zoom window")},
               {ToolAlphaMarquee, N_("Alpha channel marquee selection")},
               {ToolChartGrid, N_("Color chart grid tool")}};
  for (const auto& I : Items) {
    // The glyph shows; the hint is its name too (menus of the bar, screen readers).
    QAction* A = FToolBar->addAction(QString());
    SetTranslatedText(A, I.Hint);
    SetTranslatedToolTip(A, I.Hint);
    A->setCheckable(true);
    A->setData(I.Code);
    A->setIcon(ToolGlyphIcon(I.Code, FToolBar->palette().color(QPalette::ButtonText)));
    FToolGroup->addAction(A);
    const int32_t Code = I.Code;
    QObject::connect(A, &QAction::triggered, this,
                     [this, Code] { Guarded("ToolVelRadioGroupChange", [&] { SetTool(Code); }); });
    FToolActions.emplace_back(Code, A);
  }
  FToolBar->addSeparator();
  FReplaceCombo = new QComboBox(FToolBar);
  FReplaceCombo->setObjectName("ABGridTATTypeRadioGroup");
  // Wide enough for its choices in every language.
  FReplaceCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // Combo index is type + 1: index 0 "No replace" is type -1, and "Exact" at index 1 is type 0.
  for (const char* T : {N_("No replace"), N_("Exact"), N_("Color"), N_("Hue"), N_("Luminance")})
    AddTranslatedItem(FReplaceCombo, T);
  SetTranslatedToolTip(FReplaceCombo, "Color replace tool");
  FReplaceItem = FToolBar->addWidget(FReplaceCombo);
  // Index 2 ("Color") calls SetABReplaceType(1); index 0 calls it with -1.
  QObject::connect(FReplaceCombo, &QComboBox::currentIndexChanged, this, [this](int I) {
    Guarded("ABGridTATTypeRadioGroupClick", [&] { SetABReplaceType(I - 1); });
  });
  FCurvesTatCombo = new QComboBox(FToolBar);
  FCurvesTatCombo->setObjectName("CurvesTATTypeRadioGroup");
  FCurvesTatCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  const struct {
    const char* Caption;
    const char* Hint;
  } TatTypes[] = {{N_("No target"), N_("Curves without target adjustment")},
                  {N_("Grey"), N_("Grey curve target adjustment tool")},
                  {N_("Exact"), N_("Exact curve target adjustment tool")},
                  {N_("Color"), N_("Color curve target adjustment tool")},
                  {N_("Hue"), N_("Hue curve target adjustment tool")},
                  {N_("Sat"), N_("Saturation curve target adjustment tool")},
                  {N_("Lum"), N_("Luminance curve target adjustment tool")}};
  // Same offset as the replace combo: index 0 "No target" is type -1, index 1 "Grey" is type 0,
  // index 6 "Lum" is type 5.
  for (const auto& T : TatTypes) {
    AddTranslatedItem(FCurvesTatCombo, T.Caption);
    SetTranslatedItemToolTip(FCurvesTatCombo, FCurvesTatCombo->count() - 1, T.Hint);
  }
  FCurvesTatItem = FToolBar->addWidget(FCurvesTatCombo);
  QObject::connect(FCurvesTatCombo, &QComboBox::currentIndexChanged, this, [this](int I) {
    Guarded("CurvesTATTypeRadioGroupChange", [&] { SetCurvesTatType(I - 1); });
  });
  FBrushPlate = new TVelColorWatch(FToolBar);
  FBrushPlate->setObjectName("BrushColor");
  FBrushPlate->setFixedSize(32, 24);
  FBrushPlate->Watch.ColorRectWidth = 22;
  FBrushPlate->Watch.PlateMargin = 3;
  FBrushPlate->Watch.ShowSecondColorPlate = false;
  // The watch's bounds match the plate's fixed 32 by 24 size.
  FBrushPlate->Watch.SetBounds(32, 24);
  SetTranslatedToolTip(FBrushPlate, "Reference color used for replace color tools");
  // A colour chosen on the plate itself becomes the reference colour.
  FBrushPlate->Watch.OnChanged = [this](void*) {
    FBrushPlate->update();
    // Keeps the low 24 bits, so the stored reference colour never carries the top byte.
    Pages().Context.BrushColor = uint32_t(FBrushPlate->Watch.Color1) & 0xFFFFFFu;
  };
  FBrushItem = FToolBar->addWidget(FBrushPlate);
  // Shows the reference colour held by the context at start-up.
  SetBrushColor(BrushColor());
  FMaskPickerAction = FToolBar->addAction(QString());
  SetTranslatedText(FMaskPickerAction, "Mask picker");
  SetTranslatedToolTip(FMaskPickerAction, "Pick the mask color from the image");
  FMaskPickerAction->setCheckable(true);
  // setChecked in SyncToolControls runs under a signal blocker, so only a click here reaches
  // SetMaskPicker.
  QObject::connect(FMaskPickerAction, &QAction::toggled, this,
                   [this](bool On) { Guarded("ToolsMask1ColorPickerButtonClick", [&] { SetMaskPicker(On); }); });
}

TPageSet& TMainFormWiring::Pages() { return *FForm.Root().Pages; }

uint32_t TMainFormWiring::BrushColor() const { return FForm.Root().PageContext->BrushColor; }

const TCurvesPickerMarkers& TMainFormWiring::CurvesMarkers() const {
  return FForm.Root().PageContext->CurvesMarkers;
}

const std::array<int32_t, 3>& TMainFormWiring::MaskMarkers() const {
  return FForm.Root().PageContext->MaskMarkers;
}

void TMainFormWiring::SetBrushColor(uint32_t Color) {
  // Masked to 24 bits, e.g. 0xFF123456 is stored as 0x123456. The plate check covers calls made
  // before BuildToolBar has created it.
  Pages().Context.BrushColor = Color & 0xFFFFFFu;
  if (FBrushPlate) {
    FBrushPlate->Watch.SetColor1(int32_t(BrushColor()));
    FBrushPlate->update();
  }
}

void TMainFormWiring::SyncToolPage() { FSelection.FollowPage(); }

// Each setter below lets TToolSelection change the state first, then SyncToolControls redraws the
// bar from it.
void TMainFormWiring::SetTool(int32_t Code) {
  FSelection.SelectTool(Code);
  SyncToolControls();
}

void TMainFormWiring::SelectToolKey(int32_t Item, bool NextSubTool) {
  FSelection.SelectToolKey(Item, NextSubTool);
  SyncToolControls();
}

void TMainFormWiring::SetMaskPicker(bool Down) {
  FSelection.SetMaskPicker(Down);
  SyncToolControls();
}

void TMainFormWiring::SetABReplaceType(int32_t Type) {
  FSelection.SetABReplaceType(Type);
  SyncToolControls();
}

void TMainFormWiring::SetCurvesTatType(int32_t Type) {
  FSelection.SetCurvesTatType(Type);
  SyncToolControls();
}

void TMainFormWiring::PageChanged(bool ByUser) {
  FSelection.PageChanged(ByUser);
  // The replace combo shows only on the A/B grid page and the curves combo only on the curves
  // page. The brush plate shows on either.
  const bool Replace = Tools.Page == TABGridPage::Id, Curves = Tools.Page == TCurvesPage::Id;
  if (FReplaceItem) FReplaceItem->setVisible(Replace);
  if (FCurvesTatItem) FCurvesTatItem->setVisible(Curves);
  if (FBrushItem) FBrushItem->setVisible(Replace || Curves);
  SyncToolControls();
}

void TMainFormWiring::SyncToolControls() {
  const auto SetIndex = [](QComboBox* Combo, int32_t Type) {
    if (Combo == nullptr) return;
    const QSignalBlocker Block(Combo);
    // Any type below -1 maps to index 0: type -3 gives index 0 and type 2 gives index 3. The
    // blocker stops currentIndexChanged from calling SetABReplaceType or SetCurvesTatType back.
    Combo->setCurrentIndex(std::max(Type, -1) + 1);
  };
  SetIndex(FReplaceCombo, Tools.ABTatType);
  SetIndex(FCurvesTatCombo, Tools.CurvesTatType);
  if (FMaskPickerAction) {
    const QSignalBlocker Block(FMaskPickerAction);
    FMaskPickerAction->setChecked(Tools.MaskPicker);
  }
  if (FForm.HasBasicPanel()) {
    // Blocked like the others, so the basic panel's switch follows WhiteBalancePicker without
    // running its own handler.
    QToolButton& Picker = FForm.BasicPanel().PickerSwitch();
    const QSignalBlocker Block(&Picker);
    Picker.setChecked(Tools.WhiteBalancePicker);
  }
  const int32_t Now = Tools.Code();
  for (auto& [C, A] : FToolActions) {
    const QSignalBlocker Block(A);
    A->setChecked(C == Now);
  }
  // Preview rubber-band selection needs a non-negative tool code, so a parked selector never
  // selects, and also needs the tool state's SelectionMode.
  FForm.Preview().SelectionEnabled = Now >= 0 && Tools.SelectionMode;
  UpdateToolCursor();
  if (TPageView* V = FForm.PageView(Pages().CurrentId())) V->ToolsChanged();
  // Called last, after the bar, cursor and page view already reflect the new state.
  if (OnToolsSynced) OnToolsSynced();
}

void TMainFormWiring::UpdateToolCursor() {
  SyncToolPage();
  // Null unless the current page is the curves page; only then can SameColourDrag affect the
  // cursors.
  const auto* Curves = dynamic_cast<const TCurvesPage*>(Pages().Current());
  const TToolCursors C =
      ToolCursors(Tools, IsAltKeyDown(), IsShiftKeyDown(), Curves != nullptr && Curves->SameColourDrag());
  int32_t Image = C.Image;
  // The mask picker overrides the tool's cursor with index 5, and a held Space overrides both with
  // index 14. The index applied is kept for PreviewCursor.
  if (Tools.MaskPicker) Image = 5;
  FPreviewCursor = IsSpaceKeyDown() ? 14 : Image;
  SetCursorIndex(FForm.Preview(), FPreviewCursor);
}

void TMainFormWiring::PreviewMouseDownEvent(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  Guarded("TMainForm.Image1MouseDown", [&] {
    SyncToolPage();
    const int32_t Code = Tools.Code();
    // The alpha marquee acts on the finished rectangle in PreviewSelection, not on the press.
    if (Code == ToolAlphaMarquee) return;
    if (FSession.Image.IsEmpty()) return;
    const bool Alt = (Shift & ssAlt) != 0;
    // Set before the zoom branch, so a zoom click also counts as a press until the mouse-up clears
    // it.
    FPreviewMouseDown = true;
    if (!Tools.MaskPicker && (Code == ToolZoomIn || Code == ToolZoomOut)) {
      FForm.Preview().ZoomAt(X, Y, ZoomFactorOfPress(Code, Alt));
      return;
    }
    // Rows above or below the preview are ignored; X is not checked here.
    if (Y < 0 || Y >= FForm.Preview().height()) return;
    bool FromReference = false;
    // The sampling radius is limited to 0..5: a PickerArea of 8 samples with radius 5, and -2 with
    // radius 0.
    const int32_t Radius = std::clamp(FSession.Preferences().PickerArea, 0, 5);
    const uint32_t C = FForm.Preview().GetColorAt(X, Y, Radius, FromReference);
    ColorSourceMouseDown(C, Button, Shift, FromReference, X, Y);
  });
}

void TMainFormWiring::ColorSourceMouseDown(uint32_t Colour, TMouseButton Button, TShiftState Shift,
                                           bool FromReference, int32_t X, int32_t Y) {
  Guarded("ColorSourceMouseDown", [&] {
    SyncToolPage();
    TColourPress Press;
    Press.Colour = Colour;
    // Converts by value, so TMouseButton and TPressButton must keep matching numbering.
    Press.Button = static_cast<TPressButton>(Button);
    Press.Shift = Shift;
    Press.FromReference = FromReference;
    Press.X = X;
    Press.Y = Y;
    Pages().ColourPress(Press);
  });
}

bool TMainFormWiring::DragActive() const { return FForm.Root().Pages->DragActive(); }

void TMainFormWiring::ColorSourceMouseMove(uint32_t Colour, TShiftState Shift, int32_t X, int32_t Y) {
  Guarded("ColorSourceMouseMove", [&] {
    TColourPress Drag;
    Drag.Colour = Colour;
    Drag.Shift = Shift;
    Drag.X = X;
    Drag.Y = Y;
    Pages().ColourDrag(Drag);
  });
}

void TMainFormWiring::ColorSourceMouseUp() {
  Guarded("ColorSourceMouseUp", [&] { Pages().ColourRelease(); });
}

void TMainFormWiring::PreviewMouseMoveEvent(TShiftState Shift, int32_t X, int32_t Y) {
  // While the preview is being panned, moves neither drag nor refresh the picker.
  if (FForm.Preview().Layout.Panning()) return;
  const TImageWithZoom& P = FForm.Preview();
  const int32_t Radius = std::clamp(FSession.Preferences().PickerArea, 0, 5);
  bool Unprocessed = false;
  if (DragActive()) {
    // Past the preview's edge the drag goes on with the edge's colour.
    const int32_t Cx = std::clamp(X, 0, std::max(0, P.width() - 1));
    const int32_t Cy = std::clamp(Y, 0, std::max(0, P.height() - 1));
    ColorSourceMouseMove(P.GetColorAt(Cx, Cy, Radius, Unprocessed), Shift, X, Y);
    return;
  }
  Guarded("TMainForm.Image1MouseMove", [&] {
    // Cleared on every move, even one outside the test below, which then leaves the rest of the
    // picker state and the readout as they were.
    Picker.PickerUnprocessed = false;
    // Strict bounds: row 0 and column 0 do not update the picker.
    if (X > 0 && X < P.width() && Y > 0 && Y < P.height()) {
      Picker.PickerColor = P.GetColorAt(X, Y, Radius, Unprocessed);
      // With the before view shown, the sampled colour is marked unprocessed whatever GetColorAt
      // reported.
      Picker.PickerUnprocessed = Unprocessed || P.Layout.ShowBefore;
      Picker.PointerOverPreview = true;
      Picker.PlaneReadout = Picker.GridReadout = false;
      // The waveform's cursor line follows the pointer across the preview.
      if (FAnalyzer) FAnalyzer->SetPickerPosition(X, P.width());
      UpdatePicker();
    }
  });
}

void TMainFormWiring::PreviewMouseUpEvent(TMouseButton, TShiftState, int32_t, int32_t) {
  // Every release ends the press and the drag, whichever tool or button was used.
  FPreviewMouseDown = false;
  ColorSourceMouseUp();
}

void TMainFormWiring::PreviewSelection() {
  TImageWithZoom& P = FForm.Preview();
  const TRect R = P.Layout.SelectionRect();
  // Width and height are taken as absolute values, so a rectangle dragged up or left measures the
  // same as one dragged down or right.
  const int32_t W = std::abs(R.Right - R.Left), H = std::abs(R.Bottom - R.Top);
  const int32_t Code = Tools.Code();
  if (Code == ToolZoomWindow) {
    // ZoomWindowRefits decides between fitting the whole image and zooming to the dragged
    // rectangle.
    if (ZoomWindowRefits(W, H))
      P.ZoomFit();
    else
      P.Layout.ZoomToRect({R.Left, R.Top}, {R.Right, R.Bottom});
    P.update();
  } else if (Code == ToolAlphaMarquee) {
    // The rectangle's image pixels become opaque (Alt: transparent); Shift
    // adds to the selection, otherwise the rest becomes transparent.
    TAlphaMarquee M;
    // Nothing is edited when the rectangle does not resolve to image pixels, or when
    // AlphaMarqueeEdit reports no change.
    if (!AlphaMarqueeOf(P.Layout, R, FSession, M)) return;
    TImage64& I = M.OnReference ? FSession.ReferenceImage : FSession.Image;
    if (!AlphaMarqueeEdit(FPresets, I, M.X1, M.Y1, M.X2, M.Y2, IsAltKeyDown(), IsShiftKeyDown())) return;
    if (M.OnReference) ReferenceChanged();
    // Looked up by object name. When the item exists and is unticked, the user is told and the
    // item is triggered, which ticks it on.
    auto* UseAlpha = FForm.findChild<QAction*>("MenuImageUseAlphaChannel");
    if (UseAlpha != nullptr && !UseAlpha->isChecked()) {
      PlatformShowMessage(
          _("You are editing alpha channel, but alpha channel usage is disabled. It will be enabled now. "
            "You can disable it again using Image - Use Alpha channel menu"));
      UseAlpha->trigger();
    }
  }
}

// ---- picker

void TMainFormWiring::RefreshMainLut() {
  // Shared, not copied: a copy of the largest LUT is a stall of its own.
  FMainLut = FSession.SharedMainLut();
}

// Formats the shared picker state in PickerFormat, using the view's RGB-to-Lab transform and the
// session's image gamma.
std::string TMainFormWiring::PickerText() const {
  return PickerReadout(Picker, PickerFormat, Colour.RGB8ToLabTransform(), FSession.ImageGamma);
}

void TMainFormWiring::UpdatePicker() {
  // Without a main LUT there is nothing to map the picked colour through, so nothing is updated.
  if (!FMainLut) RefreshMainLut();
  if (!FMainLut) return;
  Guarded("UpdatePicker", [&] {
    // Plane readouts skip the recomputation from the LUT, so the after-colour stays as last set.
    if (!Picker.PlaneReadout) Picker.UpdateAfter(*FMainLut);
    SyncToolPage();
    Pages().PickerMoved();
    FPickerGrids.Show(Picker);
    // Text only while the pointer is over the preview or a plane or grid readout is active;
    // otherwise an empty string blanks the label.
    ShowPickerText(Picker.PointerOverPreview || Picker.PlaneReadout || Picker.GridReadout
                       ? QString::fromStdString(PickerText())
                       : QString());
    // A hidden analyzer is not fed picker colours.
    if (FAnalyzer && FAnalyzer->isVisible()) FAnalyzer->SetPickerColours(Picker.PickerColor, Picker.PickerColorAfter);
  });
}

namespace {

// Text with every digit a 0, and the spaces that pad a number too: every
// readout its numbers can turn it into has this shape.
QString NumberShape(QString Text) {
  for (QChar& C : Text)
    if (C.isDigit()) C = u'0';
  // Walks from the end so runs of padding turn to zeros: "   7" becomes "   0" after the digit
  // pass, then " 000", with the run's first space kept since it has no space before it.
  for (qsizetype I = Text.size() - 2; I >= 1; --I)
    if (Text[I] == u' ' && Text[I - 1] == u' ' && Text[I + 1] == u'0') Text[I] = u'0';
  return Text;
}

}  // namespace

void TMainFormWiring::ShowPickerText(const QString& Text) {
  // Identical text returns at once, so a still pointer costs no relabel and no measuring.
  if (FPickerLabel == nullptr || FPickerLabel->text() == Text) return;
  FPickerLabel->setText(Text);
  // Widened for a readout of a new shape, and never narrowed: the status
  // bar would otherwise be laid out and painted again, and the readout
  // would move, at every move of the pointer. Measured once a shape.
  QString Shape = NumberShape(Text);
  if (Shape == FPickerShape) return;
  FPickerShape = std::move(Shape);
  // Three digits spare for the glyphs that are wider than a 0.
  const QFontMetrics Font = FPickerLabel->fontMetrics();
  const QMargins M = FPickerLabel->contentsMargins();
  // Measures the shape plus three more zeros, then adds the label's contents margins and twice its
  // margin on both sides.
  const int32_t Need = Font.horizontalAdvance(FPickerShape + QStringLiteral("000")) + M.left() + M.right() +
                       2 * FPickerLabel->margin();
  // setFixedWidth raises the minimum too, so later narrower shapes fail this test and the label
  // keeps its widest width.
  if (Need > FPickerLabel->minimumWidth()) FPickerLabel->setFixedWidth(Need);
}

// ---- analyzer

void TMainFormWiring::AddColorSwatch(uint32_t Color, bool Global) {
  // The analyzer menu stores the swatch; the cursor is refreshed after it.
  FAnalyzerMenu->AddColorSwatch(Color, Global);
  UpdateToolCursor();
}

void TMainFormWiring::SwatchColourDown(uint32_t Color, bool Global, TMouseButton Button, TShiftState Shift,
                                       int32_t X, int32_t Y) {
  // The swatch's colour as an opaque BGRA value; drags measure from here.
  const uint32_t C = ColorToBGRA(Color) | 0xFF000000u;
  ColorSourceMouseDown(C, Button, Shift, Global, X, Y);
}

void TMainFormWiring::SwatchColourMove(uint32_t Color, TShiftState Shift, int32_t X, int32_t Y,
                                       bool Unprocessed) {
  Guarded("ColorSwatchColorMouseMove", [&] {
    // Stored the same way as SwatchColourDown, so the drag below continues with the opaque colour
    // the press started from.
    Picker.PickerColor = ColorToBGRA(Color) | 0xFF000000u;
    Picker.PickerUnprocessed = Unprocessed;
    Picker.PointerOverPreview = true;
    Picker.PlaneReadout = Picker.GridReadout = false;
    UpdatePicker();
  });
  // Outside the Guarded block, and only while a drag is under way; a plain hover updates only the
  // readout.
  if (DragActive()) ColorSourceMouseMove(Picker.PickerColor, Shift, X, Y);
}

void TMainFormWiring::SwatchColourUp() { ColorSourceMouseUp(); }

// ---- colour management

void TMainFormWiring::ColourChanged() { FColourMenu->Changed(); }

bool TMainFormWiring::ExportImageProfile(const std::string& FileName) {
  return FColourMenu->ExportImageProfile(FileName);
}

// ---- reference

void TMainFormWiring::ReferenceChanged() {
  // Nothing is handed on for a reference without pixels, so preview and analyzer get null rather
  // than an empty image.
  Reference.Remember();
  TImageWithZoom& P = FForm.Preview();
  P.SetReferenceImage(FSession.ReferenceImage.Pixels ? &FSession.ReferenceImage : nullptr);
  P.Layout.RefitViews(true, false);
  P.InvalidateBefore();
  FSession.SetAnalyzerReference(FSession.ReferenceImage.Pixels ? &FSession.ReferenceImage : nullptr);
  // A hidden analyzer is not told; FAnalyzer is set for this object's whole life.
  if (FAnalyzer->isVisible()) FAnalyzer->SettingsChanged();
  P.update();
}

bool TMainFormWiring::LoadReference(const std::string& FileName) { return FReferenceCommands.Load(FileName); }

bool TMainFormWiring::SnapshotReference() { return FReferenceCommands.Snapshot(); }

bool TMainFormWiring::SwapReference() { return FReferenceCommands.Swap(); }

void TMainFormWiring::ShowReference(bool Show) { FForm.SetShowReference(Show); }

void TMainFormWiring::ReferenceShownChanged(bool Show) {
  Reference.ShowReference = Show;
  // Ticked only when it differs, and with signals blocked, so whatever is connected to the action
  // does not call ShowReference back.
  if (FShowReferenceAction && FShowReferenceAction->isChecked() != Show) {
    const QSignalBlocker Block(FShowReferenceAction);
    FShowReferenceAction->setChecked(Show);
  }
  if (Show) {
    // ReferenceShown adjusts the tool state for a visible reference; SetTool then reapplies the
    // current code so the bar and cursor follow.
    ReferenceShown(Tools);
    SetTool(Tools.Code());
  }
  UpdatePicker();
}

// ---- session events

void TMainFormWiring::SourceImageChanged() {
  // Two separate Guarded calls: the reference follows the work image first, and the input profile
  // is then loaded as its own step.
  Guarded("ConvertImageProfile", [&] { Reference.FollowWorkImage(); });
  Guarded("LoadInputProfile", [&] {
    Colour.LoadInputProfile(FSession.ImageProfileData, FSession.ImageProfileSourceFile);
    // The analyzer's reference is set again after the profile load, and is null when the reference
    // has no pixels.
    FSession.SetAnalyzerReference(FSession.ReferenceImage.Pixels ? &FSession.ReferenceImage : nullptr);
    FForm.Preview().InvalidateBefore();
    FForm.Preview().ReferenceChanged();
  });
}

void TMainFormWiring::LutCalculated(bool Succeeded) {
  // After a failed calculation the previous LUT stays in use.
  if (!Succeeded) return;
  RefreshMainLut();
  FAnalyzer->MainLutChanged();
  UpdatePicker();
}

// ---- menus

void TMainFormWiring::BuildMenus() {
  QMenuBar* Bar = FForm.menuBar();
  // FindOrAddMenu reuses a menu already on the bar with that title, so the items below go after
  // what is already there.
  auto MenuOf = [Bar](const char* Title) { return FindOrAddMenu(Bar, Title); };
  auto Add = [this](QMenu* Menu, const char* Text, const char* Key, auto Fn) {
    // A null key gives an empty shortcut.
    return AddMenuAction(Menu, Text, QKeySequence(QString::fromLatin1(Key ? Key : "")), this, Fn);
  };
  QMenu* File = MenuOf("&File");
  QMenu* Edit = MenuOf("&Edit");
  QMenu* View = MenuOf("&View");
  QMenu* Image = MenuOf(N_("&Image"));

  File->addSeparator();
  Add(File, N_("Load reference image"), "Ctrl+Shift+R", [this](bool) {
    std::string Folder;
    // The dialog opens in the current reference's folder; with no reference the folder string
    // stays empty.
    if (!Reference.FileName.empty()) Folder = std::filesystem::path(Reference.FileName).parent_path().string();
    const std::string F = NewOpenFileDialog(ReferenceFilter, Folder);
    // An empty name is a cancelled dialog: nothing loads.
    if (F.empty()) return;
    // The reference is shown only when the load succeeds.
    if (LoadReference(F)) ShowReference(true);
  });
  Add(File, N_("Load next reference image in folder"), "Alt+Shift+Right", [this](bool) {
    // false loads the next image in the folder and true the previous one, as the two items'
    // captions say.
    FReferenceCommands.LoadAdjacent(false);
  });
  Add(File, N_("Load previous reference image in folder"), "Alt+Shift+Left", [this](bool) {
    FReferenceCommands.LoadAdjacent(true);
  });

  Add(Edit, N_("Paste image as reference"), "Ctrl+Shift+V", [this](bool) {
    TImage32 C;
    // Converts whatever the clipboard holds and passes the result to Paste whether or not it
    // contains an image.
    Image32FromQImage(QApplication::clipboard()->image(), C);
    FReferenceCommands.Paste(C);
  });

  View->addSeparator();
  // Kept so that ReferenceShownChanged can set the tick when the view state changes.
  FShowReferenceAction = Add(View, N_("Show Reference"), "=", [this](bool On) { ShowReference(On); });
  FShowReferenceAction->setCheckable(true);
  // The view-colour items come after Show Reference; the image-colour items likewise go after the
  // separator below.
  FColourMenu->AddViewItems(*View);

  Add(Image, N_("Snapshot processed image as reference"), "", [this](bool) { SnapshotReference(); });
  Add(Image, N_("Swap work and reference images"), "Alt+=", [this](bool) { SwapReference(); });
  Image->addSeparator();
  FColourMenu->AddImageItems(*Image);
}

}  // namespace kromel
