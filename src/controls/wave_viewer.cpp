/*
 * Model of the waveform viewer. It reads a Wave or, failing that, a Surround sound, and shows
 * frames ViewStart..ViewEnd in Width pixel columns; ViewEnd -1 means the whole sound. Rebuild
 * fills MinColumns and MaxColumns with each column's extremes, and ColumnEnds turns those into
 * pixel rows. Zoom, wheel, selection and play-cursor moves set a new view, and all but
 * ZoomToSelection then rebuild, either directly or through ClampAndRebuild. The mouse handlers
 * pick, add, drag and delete markers of MarkerList, keeping start/end pairs in order.
 */
#include "controls/wave_viewer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "audio/distortion.h"
#include "platform/message_sink.h"
#include "platform/translate.h"

namespace kromel {

namespace {

constexpr float ShapeDrive = 3.0f;

// Saturates at the Int32 ends instead of wrapping.
int32_t ToInt32(int64_t V) {
  return int32_t(std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()));
}

bool IsLoopOrSampleBound(TMarkerKind K) {
  return K == TMarkerKind::mkLoopStart || K == TMarkerKind::mkLoopEnd || K == TMarkerKind::mkSampleStart ||
         K == TMarkerKind::mkSampleEnd;
}

}  // namespace

TWaveFormView::TWaveFormView() = default;

TWaveFormView::~TWaveFormView() {
  if (FProfile) FProfile->Dispose();
  MinColumns.Dispose();
  MaxColumns.Dispose();
}

int32_t TWaveFormView::Length() const {
  if (Wave != nullptr) return std::max(Wave->Length(), 0);
  if (Surround != nullptr) return std::max(Surround->Length(), 0);
  // Without a sound, the length is the column count.
  return ToInt32(std::max<int64_t>(MinColumns.Count, 0));
}

bool TWaveFormView::HasSound() const {
  if (Wave != nullptr) return (Wave->Mono.HoldsData() || Wave->Stereo.Left.HoldsData()) && Wave->Length() > 0;
  return Surround != nullptr && Surround->NumChannels >= 1 && Surround->Channels[0].HoldsData() &&
         Surround->Length() > 0;
}

void TWaveFormView::SetSize(int32_t W, int32_t H) {
  Width = std::max(W, 0);
  Height = std::max(H, 0);
}

int32_t TWaveFormView::PixelToFrame(int32_t X) const {
  int64_t F = ViewStart;
  // Example: a view of 0..1600 on 801 pixels maps X 400 to frame 800. The result is then kept
  // within 0..Length-1.
  if (Width > 1) F += int64_t(ViewEnd - ViewStart) * X / (Width - 1);
  F = std::min<int64_t>(F, int64_t(Length()) - 1);
  return ToInt32(std::max<int64_t>(F, 0));
}

int32_t TWaveFormView::FrameToPixel(int32_t Frame) const {
  const int64_t Span = int64_t(ViewEnd) - ViewStart + 1;
  if (Length() == 0 || ViewEnd < 0 || Span <= 0) return 0;
  // Example: a view of 0..1599 on 801 pixels puts frame 800 at pixel 400. Frames outside the view
  // give pixels outside 0..Width-1, limited to ±1e9 before the cast.
  const double P = double(int64_t(Frame) - ViewStart) * double(std::max(Width - 1, 0)) / double(Span);
  return ToInt32(int64_t(std::clamp(std::nearbyint(P), -1e9, 1e9)));
}

void TWaveFormView::Repaint() {
  if (OnRepaint) OnRepaint();
}

void TWaveFormView::Rebuild() {
  // While UpdateLock is raised the rebuild is dropped, not deferred.
  if (UpdateLock > 0) return;
  try {
    const int32_t N = Wave != nullptr ? Wave->Length() : Surround != nullptr ? Surround->Length() : 0;
    TWave Whole;
    InitSampleRecord(Whole);
    bool Shows = false;
    if (Wave != nullptr) {
      Shows = Wave->Mono.HoldsData() || Wave->Stereo.Left.HoldsData();
      // Whole takes frames 0..N of the source; the view only chooses which of them the columns
      // summarise.
      if (Shows) Whole.AssignRange(*Wave, 0, N);
    } else if (Surround != nullptr && Surround->NumChannels >= 1) {
      Shows = Surround->Channels[0].HoldsData();
      if (Shows) {
        TWave All;
        // A surround sound is first merged into one wave by ToWave.
        Surround->ToWave(All);
        Whole.AssignRange(All, 0, N);
      }
    }
    // With nothing to show, the columns still get Width entries, all cleared, so ColumnEnds places
    // both ends of every column on the zero row.
    if (!Shows || N <= 0) {
      MinColumns.SetLength(Width);
      MaxColumns.SetLength(Width);
      if (MinColumns.HoldsData()) MinColumns.Clear();
      if (MaxColumns.HoldsData()) MaxColumns.Clear();
      Repaint();
      return;
    }
    // ViewEnd -1, as ZoomFull leaves it, selects the whole sound; a later line trims the end to
    // N-1.
    if (ViewEnd == -1) {
      ViewStart = 0;
      ViewEnd = N;
    }
    // A failed allocation is raised so that the catch below reports it.
    if (!MinColumns.SetLength(Width) || !MaxColumns.SetLength(Width)) throw std::bad_alloc();
    if (ViewEnd >= N) ViewEnd = N - 1;
    // A column no frame reaches reads 0, not what an earlier view left there.
    if (MinColumns.HoldsData()) MinColumns.Clear();
    if (MaxColumns.HoldsData()) MaxColumns.Clear();
    // The profile describes the mono wave only.
    const TWaveProfile* P = Wave != nullptr && !Wave->IsStereo ? FProfile.get() : nullptr;
    WaveMinMaxProfileRange(Whole, MinColumns, MaxColumns, ViewStart, ViewEnd, P);
    if (ShapeColumns && MinColumns.HoldsData()) {
      DistortionAtanNormalized32(MinColumns, ShapeDrive);
      DistortionAtanNormalized32(MaxColumns, ShapeDrive);
    }
    Repaint();
  } catch (...) {
    PlatformShowMessage(_("Waveform viewer update error"));
  }
}

void TWaveFormView::SetView(int64_t Start, int64_t End) {
  ViewStart = ToInt32(Start);
  ViewEnd = ToInt32(End);
}

void TWaveFormView::ClampAndRebuild() {
  const int64_t N = Length();
  int64_t S = ViewStart, E = ViewEnd;
  // Example: 1000 frames and a view of 900..1200 slide to 699..999, keeping the width.
  if (E >= N) {
    S -= E - (N - 1);
    E = N - 1;
  }
  // A view narrower than Width frames is widened to Width first; the clamps that follow can narrow
  // it again on a short sound.
  if (E - S < Width) E = S + Width;
  S = std::max<int64_t>(S, 0);
  E = std::min<int64_t>(E, N - 1);
  SetView(S, E);
  Rebuild();
  if (OnScroll) OnScroll();
}

void TWaveFormView::ZoomIn() { ZoomAboutCentre(2, 3); }

void TWaveFormView::ZoomOut() { ZoomAboutCentre(3, 2); }

void TWaveFormView::ZoomAboutCentre(int64_t Times, int64_t Parts) {
  if (Length() <= 0 || ViewEnd < 0) return;
  // Zooming in divides first, as the view's width may be near the 64-bit end.
  int64_t W = int64_t(ViewEnd) - ViewStart;
  // Example: a view of 0..999 zoomed in becomes 999 / 3 x 2 = 666 wide about centre 499, giving
  // 166..832. Zoomed out, it becomes 1498 wide.
  W = Times < Parts ? W / Parts * Times : W * Times / Parts;
  W = std::max<int64_t>(W, Width);
  const int64_t C = (int64_t(ViewStart) + ViewEnd) / 2;
  int64_t S = C - W / 2, E = C + W / 2;
  if (S < 0) {
    // Near the start the view is anchored at 0 and keeps its width, rounded down to even.
    S = 0;
    E = W / 2 * 2;
  }
  SetView(S, E);
  ClampAndRebuild();
}

void TWaveFormView::ZoomFull() {
  ViewStart = 0;
  ViewEnd = -1;
  Rebuild();
}

void TWaveFormView::MouseWheel(bool Ctrl, int32_t Delta) {
  if (Delta == 0 || Length() <= 0 || ViewEnd < 0) return;
  if (Ctrl) {
    if (Delta > 0)
      ZoomIn();
    else
      ZoomOut();
    return;
  }
  // Example: a view 1000 wide and a notch of 120 move 120 frames toward the start; a negative
  // delta moves the view toward the end.
  const int64_t D = (int64_t(ViewEnd) - ViewStart) * Delta / 1000;
  int64_t S = int64_t(ViewStart) - D, E = int64_t(ViewEnd) - D;
  // A view pushed past the start slides right and keeps its width.
  if (S < 0) {
    E -= S;
    S = 0;
  }
  SetView(S, E);
  ClampAndRebuild();
}

void TWaveFormView::ZoomToSelection() {
  if (ViewEnd < 0) return;
  const int64_t N = Length();
  // M, a sixth of the selection, is the margin kept on each side.
  const int64_t Sel = int64_t(SelEnd) - SelStart, M = Sel / 6;
  int64_t S = ViewStart, E = ViewEnd;
  const int64_t W = E - S;
  // A view narrower than four thirds of the selection becomes the selection plus both margins.
  // Otherwise the view keeps its width and only slides until the selection's uncovered end lies M
  // inside it.
  if (double(W) < double(Sel) * 4.0 / 3.0) {
    S = SelStart - M;
    E = SelEnd + M;
  } else if (SelStart < S) {
    S = SelStart - M;
    E = S + W;
  } else if (SelEnd > E) {
    E = SelEnd + M;
    S = E - W;
  }
  // The view is then slid back within 0..N-1 and clamped. Unlike the other moves, this one sets
  // the view without a rebuild.
  if (S < 0) {
    E -= S;
    S = 0;
  }
  if (E >= N) {
    S -= E - (N - 1);
    E = N - 1;
  }
  S = std::max<int64_t>(S, 0);
  E = std::min<int64_t>(E, std::max<int64_t>(N - 1, 0));
  SetView(S, E);
}

void TWaveFormView::CenterOnPlayCursor() {
  if (ViewEnd < 0) return;
  const int64_t Last = std::max<int64_t>(int64_t(Length()) - 1, 0);
  const int64_t W = int64_t(ViewEnd) - ViewStart;
  ++UpdateLock;
  // Example: a width of 100 and a cursor at 30 give -20..80, which becomes 0..100 after the start
  // clamp; the end clamp works the same way at the last frame.
  int64_t S = PlayCursor - W / 2, E = PlayCursor + (W + 1) / 2;
  if (S < 0) {
    S = 0;
    E = W;
  }
  if (E >= Length()) {
    S = Last - W;
    E = Last;
  }
  S = std::max<int64_t>(S, 0);
  SetView(S, E);
  --UpdateLock;
  Rebuild();
}

void TWaveFormView::UpdatePeakProfile() {
  if (CreateProfile) {
    // The profile is created and initialised only on first use, and rebuilt from the mono wave on
    // each call.
    if (!FProfile) {
      FProfile = std::make_unique<TWaveProfile>();
      FProfile->Init();
    }
    if (Wave != nullptr) {
      if (Wave->IsStereo)
        PlatformShowMessage(_("Create profile for stereo files is not implemented"));
      else
        FProfile->Build(Wave->Mono);
    }
  } else if (FProfile) {
    // Turning CreateProfile off frees the profile, and Rebuild then works without one.
    FProfile->Dispose();
    FProfile.reset();
  }
  Rebuild();
  if (OnScroll) OnScroll();
}

void TWaveFormView::SetPlayCursor(int32_t Frame) {
  PlayCursor = Frame;
  Repaint();
}

bool TWaveFormView::MouseDown(TPressButton Button, int32_t X, int32_t Y) {
  // The middle button does nothing and returns false.
  if (!EditsMarkers() || Button == TPressButton::Middle) return false;
  DraggedMarker = -1;
  // The hit window covers the frames under X - 4 .. X + 4 pixels, widened by a further 4 frames
  // each way.
  const int64_t Lo = int64_t(PixelToFrame(X - 4)) - 4, Hi = int64_t(PixelToFrame(X + 4)) + 4;
  for (int32_t I = 0; I < MarkerList->Count(); ++I) {
    const TWaveMarker* M = MarkerList->GetMarker(I);
    if (M->Time < Lo || M->Time > Hi) continue;
    switch (M->Kind) {
      case TMarkerKind::mkGeneric:
      case TMarkerKind::mkAutoBeatMarker:
        // Generic and beat markers are hit in the band 10 pixels clear of the top and bottom. The
        // search goes on, so a later hit replaces this one.
        if (Y >= 10 && Y <= Height - 10) DraggedMarker = I;
        break;
      case TMarkerKind::mkSampleStart:
      case TMarkerKind::mkSampleEnd:
        if (Y > Height - 10) {
          DraggedMarker = I;
          // Sample bounds are hit in the bottom 10 pixels and loop bounds in the top 10; either
          // hit ends the search.
          I = MarkerList->Count();
        }
        break;
      case TMarkerKind::mkLoopStart:
      case TMarkerKind::mkLoopEnd:
        if (Y < 10) {
          DraggedMarker = I;
          I = MarkerList->Count();
        }
        break;
      default:
        break;
    }
  }
  MarkerMoved = false;
  if (Button == TPressButton::Right) {
    // A right press deletes the hit marker unless it is a loop or sample bound, and never starts a
    // drag.
    if (DraggedMarker >= 0 && !IsLoopOrSampleBound(MarkerList->GetMarker(DraggedMarker)->Kind))
      MarkerList->Delete(DraggedMarker);
    DraggedMarker = -1;
    Repaint();
    return false;
  }
  if (DraggedMarker < 0)
    DraggedMarker = MarkerList->Add(PixelToFrame(X), -1, TMarkerKind::mkGeneric, 0, 0, {});
  Repaint();
  return DraggedMarker >= 0;
}

void TWaveFormView::MouseMove(int32_t X, int32_t) {
  if (!EditsMarkers() || DraggedMarker < 0) return;
  TWaveMarker* M = MarkerList->GetMarker(DraggedMarker);
  if (M == nullptr) {  // the list changed under the drag
    DraggedMarker = -1;
    return;
  }
  M->Time = PixelToFrame(X);
  MarkerMoved = true;
  // Start and end of a pair stay in order: the one moved takes the other.
  const auto Keep = [&](TMarkerKind Other, bool OtherAfter) {
    // The partner is the marker IndexOfKind finds for the other kind; a null result means there is
    // no partner and nothing else moves.
    TWaveMarker* O = MarkerList->GetMarker(MarkerList->IndexOfKind(0, Other));
    if (O == nullptr) return;
    // Example: dragging a sample start to 500, past its end at 400, sets the end to 500 too.
    if (OtherAfter ? O->Time < M->Time : O->Time > M->Time) O->Time = M->Time;
  };
  switch (M->Kind) {
    case TMarkerKind::mkSampleStart: Keep(TMarkerKind::mkSampleEnd, true); break;
    case TMarkerKind::mkSampleEnd: Keep(TMarkerKind::mkSampleStart, false); break;
    case TMarkerKind::mkLoopStart: Keep(TMarkerKind::mkLoopEnd, true); break;
    case TMarkerKind::mkLoopEnd: Keep(TMarkerKind::mkLoopStart, false); break;
    default: break;
  }
  Repaint();
}

void TWaveFormView::MouseUp(int32_t X, int32_t Y) {
  if (!EditsMarkers()) {
    DraggedMarker = -1;
    return;
  }
  if (MarkerMoved) {
    // The release position is applied once more, then the list is sorted, since a drag can carry a
    // marker past its neighbours. OnMarkersChange fires only after a real move.
    MouseMove(X, Y);
    MarkerMoved = false;
    MarkerList->Sort();
    if (OnMarkersChange) OnMarkersChange();
  }
  DraggedMarker = -1;
}

void TWaveFormView::ColumnEnds(int32_t X, int32_t& YMin, int32_t& YMax) const {
  float Lo = 0, Hi = 0;
  // Pixel X reads column ColumnOffset + X x ColumnStep. A K outside the buffers, or buffers
  // holding no data, read as 0.
  const int64_t K = int64_t(ColumnOffset) + int64_t(X) * ColumnStep;
  const int64_t Count = std::min(MinColumns.Count, MaxColumns.Count);
  if (K >= 0 && K < Count && MinColumns.HoldsData() && MaxColumns.HoldsData()) {
    Lo = MinColumns.Data[K];
    Hi = MaxColumns.Data[K];
  }
  const auto Rounded = [](float V) {
    // NaN reads as 0; other values are rounded and limited to ±1e8 before the cast.
    return std::isnan(V) ? 0 : int32_t(std::clamp(std::nearbyint(double(V)), -1e8, 1e8));
  };
  const float A = float(Amp());
  // Bipolar draws about the middle row: Height 100, Amp 50 and a maximum of 0.5 give row 50 - 25 =
  // 25. Otherwise the baseline is the bottom row, at twice the scale.
  if (Bipolar) {
    YMin = Height / 2 - Rounded(A * Lo);
    YMax = Height / 2 - Rounded(A * Hi);
  } else {
    YMin = Height - Rounded(A * Lo * 2);
    YMax = Height - Rounded(A * Hi * 2);
  }
}

TColor MarkerColor(TMarkerKind Kind) {
  switch (Kind) {
    case TMarkerKind::mkGeneric: return 0x00FFFF;
    case TMarkerKind::mkLoopStart:
    case TMarkerKind::mkLoopEnd: return 0x90FF90;
    case TMarkerKind::mkSampleStart:
    case TMarkerKind::mkSampleEnd:
    case TMarkerKind::mkAutoBeatMarker:
    case TMarkerKind::mkAutoBeatMarkerDisabled:
    case TMarkerKind::mkNoteSplit: return 0xFFB040;
    case TMarkerKind::mkRedGridMarker: return 0x7050B0;
    case TMarkerKind::mkQuantizeMarker: return 0x0000FF;
    case TMarkerKind::mkGridMarker: return 0x705050;
    case TMarkerKind::mkGridMarkerMedium: return 0x502828;
    case TMarkerKind::mkGridMarkerLight: return 0x300B0B;
    case TMarkerKind::mkGridMarkerVeryLight: return 0x200808;
    case TMarkerKind::mkBPMMarker: return 0x000000;
  }
  // Kinds the switch does not list take the generic marker's colour.
  return 0x00FFFF;
}

}  // namespace kromel
