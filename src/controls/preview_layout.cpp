/*
 * Lays out the preview's two viewports for a single view, side-by-side compare and split compare,
 * attaches one of the three zooms (after, before, reference) to each, and turns presses, drags and
 * zoom commands into changes of those zooms. ArrangeViewports must run with the window size before
 * hit tests or pixel reads mean anything, since it sets each viewport's place, visibility and
 * zoom. The after and before zooms are kept equal: when one changes through its OnChange, a pan or
 * a refit, the other is assigned from it. MouseDown starts a pan or a selection, which MouseMove
 * extends and MouseUp finishes.
 */
#include "controls/preview_layout.h"

#include <algorithm>

#include "platform/translate.h"
#include <cmath>

#include "images/image64.h"

namespace kromel {

TPreviewLayout::TPreviewLayout() {
  MainZoom.Caption = N_("After");
  BeforeZoom.Caption = N_("Before");
  ReferenceZoom.Caption = N_("Reference");
  // After and Before move together; every view change ends in OnChange.
  MainZoom.OnChange = [this](TViewZoom&) {
    if (OnVisiblePartNeeded) OnVisiblePartNeeded();
    BeforeZoom.Assign(MainZoom);
    Changed();
  };
  BeforeZoom.OnChange = [this](TViewZoom&) {
    MainZoom.Assign(BeforeZoom);
    if (OnVisiblePartNeeded) OnVisiblePartNeeded();
    Changed();
  };
  ReferenceZoom.OnChange = [this](TViewZoom&) {
    if (OnReferencePartNeeded) OnReferencePartNeeded();
    Changed();
  };
}

void TPreviewLayout::Changed() {
  if (OnChange) OnChange();
}

// Side by side, each viewport takes half and the first starts one pixel past the middle: with W =
// 800 and no vertical compare, ViewPort1 starts at x 401 and ViewPort2 at 0. Split compare and the
// single view give both viewports the whole area.
void TPreviewLayout::ArrangeViewports(int32_t W, int32_t H) {
  FWidth = W;
  FHeight = H;
  if (Compare && !CompareSplit) {
    if (CompareVertical) {
      ViewPort1.Init(0, H / 2 + 1, std::max(10, W), H / 2 - 1);
      ViewPort2.Init(0, 0, std::max(10, W), H / 2 - 1);
    } else {
      ViewPort1.Init(W / 2 + 1, 0, std::max(10, W / 2) + 1, H);
      ViewPort2.Init(0, 0, std::max(10, W / 2) + 1, H);
    }
  } else {
    ViewPort1.Init(0, 0, std::max(10, W), H);
    ViewPort2.Init(0, 0, std::max(10, W), H);
  }
  if (Compare) {
    Divider = CompareVertical ? TRect{0, H / 2, W, H / 2} : TRect{W / 2, 0, W / 2, H};
    ViewPort1.Visible = true;
    ViewPort2.Visible = true;
    // CompareSwap only exchanges which viewport shows which zoom. The first zoom is the result, or
    // the before view while ShowBefore is set; the second is the reference or, without one, the
    // before view.
    TViewPort& First = CompareSwap ? ViewPort2 : ViewPort1;
    TViewPort& Second = CompareSwap ? ViewPort1 : ViewPort2;
    First.AttachZoom(ShowBefore ? &BeforeZoom : &MainZoom);
    Second.AttachZoom(ShowReference ? &ReferenceZoom : &BeforeZoom);
    // In split mode both viewports cover the whole area, and their clip rectangles cut them at the
    // middle so that one image shows on each side of the divider.
    if (CompareSplit) {
      if (CompareVertical) {
        ViewPort1.ClipRect.Top = H / 2;
        ViewPort2.ClipRect.Bottom = H / 2;
      } else {
        ViewPort1.ClipRect.Left = W / 2;
        ViewPort2.ClipRect.Right = W / 2;
      }
    }
  } else {
    // Outside compare the second viewport holds the reference, and only one viewport is visible.
    ViewPort2.AttachZoom(&ReferenceZoom);
    if (ShowReference) {
      ViewPort1.Visible = false;
      ViewPort2.Visible = true;
    } else {
      ViewPort1.AttachZoom(ShowBefore ? &BeforeZoom : &MainZoom);
      ViewPort1.Visible = true;
      ViewPort2.Visible = false;
    }
    Divider = {0, 0, 0, 0};
  }
  // The before zoom is copied after the fit, so both views show the same part.
  MainZoom.Fit(true, true);
  ReferenceZoom.Fit(true, true);
  BeforeZoom.Assign(MainZoom);
}

// A negative X picks the first visible viewport without mapping a point, leaving ImageX and ImageY
// at -1.
TViewPort* TPreviewLayout::ViewPortAt(int32_t X, int32_t Y, int32_t& ImageX, int32_t& ImageY) {
  ImageX = -1;
  ImageY = -1;
  for (TViewPort* P : {&ViewPort1, &ViewPort2}) {
    if (!P->Visible) continue;
    if (X < 0) return P;
    if (P->Contains(X, Y)) {
      ImageX = P->ViewToImageX(X);
      ImageY = P->ViewToImageY(Y);
      return P;
    }
  }
  return nullptr;
}

IWZViewport TPreviewLayout::PaneAt(int32_t X, int32_t Y, int32_t& ImageX, int32_t& ImageY) {
  ImageX = -1;
  ImageY = -1;
  // A negative X names the pane that a command applies to: the reference only when it is shown
  // alone.
  if (X < 0) return !Compare && ShowReference ? IWZViewport::vpReference : IWZViewport::vpResult;
  if (Compare && CompareSplit) {
    // The split halves follow the viewports' clip rectangles.
    const bool Second = CompareVertical ? Y > ViewPort1.ClipRect.Top : X > ViewPort1.ClipRect.Left;
    return Second ? IWZViewport::vpReference : IWZViewport::vpResult;
  }
  if (ViewPort1.Visible && ViewPort1.Contains(X, Y)) {
    ImageX = ViewPort1.ViewToImageX(X);
    ImageY = ViewPort1.ViewToImageY(Y);
    return IWZViewport::vpResult;
  }
  if (ViewPort2.Contains(X, Y)) {
    if (ViewPort2.Zoom == &ReferenceZoom) {
      ImageX = ViewPort2.ViewToImageX(X);
      ImageY = ViewPort2.ViewToImageY(Y);
      return IWZViewport::vpReference;
    }
    // The before pane is mapped through the first viewport, shifted by the offset between the two
    // viewports.
    ImageX = ViewPort1.ViewToImageX(X + ViewPort1.Left - ViewPort2.Left);
    ImageY = ViewPort1.ViewToImageY(Y + ViewPort1.Top - ViewPort2.Top);
    return IWZViewport::vpBefore;
  }
  return IWZViewport::vpResult;
}

TPreviewPress TPreviewLayout::MouseDown(bool RightButton, bool HasPopup, bool SpaceDown,
                                        bool SelectionEnabled, int32_t X, int32_t Y) {
  // Any press ends a held before view and restores the layout.
  if (ShowBefore) {
    ShowBefore = false;
    ArrangeViewports(FWidth, FHeight);
  }
  if (RightButton) {
    (void)HasPopup;
    return TPreviewPress::Popup;
  }
  int32_t IX, IY;
  if (SpaceDown) {
    FPanStartPoint = {X, Y};
    FPanning = true;
    FActivePort = ViewPortAt(X, Y, IX, IY);
    // The pan starts from the zoom's current rectangle. The move at zero offset leaves that
    // rectangle as it is and syncs the main and before zooms.
    if (FActivePort && FActivePort->Zoom) {
      FPanStartRect = FActivePort->Zoom->Rect;
      MouseMove(X, Y);
    }
    return TPreviewPress::Pan;
  }
  if (SelectionEnabled) {
    FSelecting = true;
    FActivePort = ViewPortAt(X, Y, IX, IY);
    FSelectionRect = {X, Y, X, Y};
    return TPreviewPress::Select;
  }
  return TPreviewPress::Forward;
}

bool TPreviewLayout::MouseMove(int32_t X, int32_t Y) {
  if (FSelecting) {
    FSelectionRect.Right = X;
    FSelectionRect.Bottom = Y;
    return true;
  }
  if (FPanning && FActivePort && FActivePort->Zoom) {
    TViewZoom& V = *FActivePort->Zoom;
    const float dx = float(X - FPanStartPoint.X);
    const float dy = float(Y - FPanStartPoint.Y);
    // The drag in view pixels is scaled by Zoom and clamped before the cast, so the cast cannot
    // overflow. Dragging 10 pixels right at Zoom 2 gives mx = 20, which moves Left from 100 to 80.
    const int32_t mx = static_cast<int32_t>(std::clamp(std::nearbyint(dx * V.Zoom), -1e9f, 1e9f));
    const int32_t my = static_cast<int32_t>(std::clamp(std::nearbyint(dy * V.Zoom), -1e9f, 1e9f));
    V.Rect = {FPanStartRect.Left - mx, FPanStartRect.Top - my, FPanStartRect.Right - mx,
              FPanStartRect.Bottom - my};
    if (&V == &MainZoom) BeforeZoom.Assign(MainZoom);
    if (&V == &BeforeZoom) MainZoom.Assign(BeforeZoom);
  }
  return false;
}

bool TPreviewLayout::MouseUp(int32_t X, int32_t Y) {
  if (FSelecting) {
    FSelectionRect.Right = X;
    FSelectionRect.Bottom = Y;
    FSelecting = false;
    return true;
  }
  if (FPanning) {
    FPanning = false;
    if (FActivePort && FActivePort->Zoom) {
      TViewZoom& V = *FActivePort->Zoom;
      // The zoom's own OnChange runs after the fit, so for the main and before zooms it requests
      // the visible part and copies one zoom into the other.
      V.Fit(false, false);
      ResultReady = false;
      if (&V == &ReferenceZoom && OnReferencePartNeeded) OnReferencePartNeeded();
      if (V.OnChange) V.OnChange(V);
      Changed();
    }
  }
  return false;
}

void TPreviewLayout::ZoomFit() {
  int32_t IX, IY;
  if (TViewPort* P = ViewPortAt(-1, -1, IX, IY); P && P->Zoom) P->Zoom->Refit();
  Changed();
}

void TPreviewLayout::Zoom100() {
  // Only the reference, when shown alone, gets its own 100%; otherwise the main and before zooms
  // do.
  if (Compare || !ShowReference) {
    MainZoom.Zoom100();
    BeforeZoom.Assign(MainZoom);
  } else {
    ReferenceZoom.Zoom100();
  }
  RefitViews(true, false);
  Changed();
}

void TPreviewLayout::ZoomAt(int32_t X, int32_t Y, float Factor) {
  int32_t IX, IY;
  TViewPort* P = ViewPortAt(X, Y, IX, IY);
  if (!P || !P->Zoom) return;
  if (X < 0)
    P->Zoom->ZoomBy(-1, -1, Factor);
  else
    P->Zoom->ZoomBy(IX, IY, Factor);
}

void TPreviewLayout::ZoomReferenceFit() {
  ReferenceZoom.Refit();
  if (OnReferencePartNeeded) OnReferencePartNeeded();
}

void TPreviewLayout::ZoomReferenceAt(int32_t X, int32_t Y, float Factor) {
  int32_t IX = -1, IY = -1;
  // View coordinates go through the reference zoom's viewport. A negative X, or no viewport,
  // leaves -1, -1.
  if (X >= 0 && ReferenceZoom.ViewPort) {
    IX = ReferenceZoom.ViewPort->ViewToImageX(X);
    IY = ReferenceZoom.ViewPort->ViewToImageY(Y);
  }
  ReferenceZoom.ZoomBy(IX, IY, Factor);
  if (OnReferencePartNeeded) OnReferencePartNeeded();
  RefitViews(true, false);
  Changed();
}

void TPreviewLayout::RefitViews(bool KeepAspect, bool Center) {
  MainZoom.Fit(KeepAspect, Center);
  BeforeZoom.Assign(MainZoom);
  ReferenceZoom.Fit(KeepAspect, Center);
}

void TPreviewLayout::RefitZoom(TViewPort* ViewPort) {
  if (!ViewPort || !ViewPort->Zoom) return;
  ViewPort->Zoom->Refit();
  Changed();
}

void TPreviewLayout::ZoomToRect(TPoint P1, TPoint P2) {
  // Both corners are mapped through the main zoom's viewport, so the rectangle applies to the
  // result view.
  TViewPort* P = MainZoom.ViewPort;
  if (!P) return;
  MainZoom.SetRect({P->ViewToImageX(P1.X), P->ViewToImageY(P1.Y)},
                   {P->ViewToImageX(P2.X), P->ViewToImageY(P2.Y)});
  Changed();
}

TPixel64 TPreviewLayout::GetResultPixel16(int32_t X, int32_t Y, int32_t Radius,
                                          bool& IsReference) const {
  // The pixel stays zero when no viewport contains the point or when its zoom has no image with an
  // area, and IsReference is left unchanged when neither viewport contains the point. Where both
  // contain it, the first viewport wins, and the average is taken at the point relative to that
  // viewport's origin.
  TPixel64 Pixel{0, 0, 0, 0};
  auto Read = [&](const TViewPort& P) {
    if (P.Zoom && P.Zoom->Image && HasArea(*P.Zoom->Image)) {
      int32_t Spread = 0;
      P.Zoom->Image->GetAverageColor(X - P.Left, Y - P.Top, Radius, Pixel, Spread);
    }
    IsReference = P.Zoom == &ReferenceZoom;
  };
  if (ViewPort1.Visible && ViewPort1.Contains(X, Y))
    Read(ViewPort1);
  else if (ViewPort2.Contains(X, Y))
    Read(ViewPort2);
  return Pixel;
}

uint32_t TPreviewLayout::GetColorAt(int32_t X, int32_t Y, int32_t Radius, bool& IsReference) const {
  return PackPixel64(GetResultPixel16(X, Y, Radius, IsReference));
}

// Keeps the high byte of each 16-bit channel, with blue lowest and alpha highest: A 0xFFFF, R
// 0x8000, G 0 and B 0x0100 pack to 0xFF800001.
uint32_t PackPixel64(const TPixel64& P) {
  return uint32_t(P.B >> 8) | uint32_t(P.G >> 8) << 8 | uint32_t(P.R >> 8) << 16 |
         uint32_t(P.A >> 8) << 24;
}

}  // namespace kromel
