/*
 * Loads the custom tool cursors from Qt resources and hands out cursors by index. LoadCursors
 * reads each picture named in GCursors and checks its size against the table. It then stores a
 * QCursor in a lazily created static array, indexed by the entry's Index, with slot 0 unused.
 * CursorOf returns a stored cursor for 1 to CustomCursorCount once it is loaded; otherwise it maps
 * the index to a Qt standard shape, falling back to the arrow. Until LoadCursors has run, the
 * custom indices get the arrow.
 */
#include "widgets/cursors.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QWidget>
#include <array>
#include <optional>

#include "platform/message_sink.h"

namespace kromel {

namespace {

// Each entry's Index is its position plus one and addresses its slot in Loaded().
constexpr TCursorInfo GCursors[CustomCursorCount] = {
    {1, "3", 32, 32, 15, 16},
    {2, "ZoomIn", 32, 32, 6, 6},
    {3, "ZoomOut", 32, 32, 6, 6},
    {4, "ZoomMarquee", 32, 32, 6, 6},
    {5, "Picker", 32, 32, 1, 30},
    {6, "PickerPlus", 32, 32, 1, 28},
    {7, "PushOut", 32, 32, 10, 10},
    {8, "PushOutHue", 32, 32, 10, 10},
    {9, "PushOutHor", 32, 32, 11, 10},
    {10, "PushIn", 32, 32, 10, 10},
    {11, "PushInHue", 32, 32, 10, 10},
    {12, "PushInHor", 32, 32, 11, 10},
    {13, "Marquee", 32, 32, 6, 9},
    {14, "HandOpen", 32, 32, 13, 10},
    {15, "HandClosed", 32, 32, 14, 9},
    {16, "TATSet", 7, 17, 3, 8},
    {17, "TATShift", 17, 17, 8, 8},
    {18, "TATSetGrey", 32, 32, 4, 9},
    {19, "TATSetExact", 32, 32, 4, 9},
    {20, "TATSetColor", 32, 32, 4, 9},
    {21, "TATSetHue", 32, 32, 4, 9},
    {22, "TATSetSat", 32, 32, 4, 9},
    {23, "TATSetLum", 32, 32, 4, 9},
    {24, "TATShiftHue", 32, 32, 4, 9},
    {25, "TATShiftSat", 32, 32, 4, 9},
    {26, "TATShiftLum", 32, 32, 4, 9},
    {27, "AlphaMarquee", 32, 32, 8, 8},
    {28, "AlphaMarqueePlus", 32, 32, 8, 8},
    {29, "AlphaMarqueeMinus", 32, 32, 8, 8},
};

// A function-local static, created on first use. It has CustomCursorCount + 1 slots so that Index
// 1 to 29 can index it directly.
std::array<std::optional<QCursor>, CustomCursorCount + 1>& Loaded() {
  static std::array<std::optional<QCursor>, CustomCursorCount + 1> L;
  return L;
}

}  // namespace

const TCursorInfo* CursorTable() { return GCursors; }

bool LoadCursors() {
  // The highest ratio of the screens; a denser picture is shown reduced on
  // an ordinary screen, never the other way.
  const int32_t Ratio = QGuiApplication::instance() != nullptr && qGuiApp->devicePixelRatio() > 1.0 ? 2 : 1;
  for (const TCursorInfo& C : GCursors) {
    QPixmap Picture(QStringLiteral(":/cursors/") + QString::fromLatin1(C.Name) +
                    (Ratio == 2 ? QStringLiteral("@2x.png") : QStringLiteral(".png")));
    // A missing picture, or one whose size is not Width x Height times Ratio, ends the loop.
    // Cursors stored earlier in this call stay in Loaded().
    if (Picture.isNull() || Picture.width() != C.Width * Ratio || Picture.height() != C.Height * Ratio) {
      PlatformShowMessage("Exception in reading cursors");
      return false;
    }
    // Marking the picture's density makes the cursor show at its logical size. HotX and HotY are
    // passed exactly as the table gives them.
    Picture.setDevicePixelRatio(Ratio);
    Loaded()[size_t(C.Index)] = QCursor(Picture, C.HotX, C.HotY);
  }
  return true;
}

QCursor CursorOf(int32_t Index) {
  // A custom index yields its picture only after LoadCursors stored it. An unloaded one falls
  // through to the switch and gets the arrow.
  if (Index >= 1 && Index <= CustomCursorCount && Loaded()[size_t(Index)])
    return *Loaded()[size_t(Index)];
  // Several indices share a Qt shape: -12 and -16 give drag-move, -13 and -18 give forbidden, -17
  // and -19 give busy. Index 0, -2, -5 and any index not listed, including values above
  // CustomCursorCount, give the arrow.
  switch (Index) {
    case -1: return QCursor(Qt::BlankCursor);
    case -3: return QCursor(Qt::CrossCursor);
    case -4: return QCursor(Qt::IBeamCursor);
    case -6: return QCursor(Qt::SizeBDiagCursor);
    case -7: return QCursor(Qt::SizeVerCursor);
    case -8: return QCursor(Qt::SizeFDiagCursor);
    case -9: return QCursor(Qt::SizeHorCursor);
    case -10: return QCursor(Qt::UpArrowCursor);
    case -11: return QCursor(Qt::WaitCursor);
    case -12:
    case -16: return QCursor(Qt::DragMoveCursor);
    case -13:
    case -18: return QCursor(Qt::ForbiddenCursor);
    case -14: return QCursor(Qt::SplitHCursor);
    case -15: return QCursor(Qt::SplitVCursor);
    case -17:
    case -19: return QCursor(Qt::BusyCursor);
    case -20: return QCursor(Qt::WhatsThisCursor);
    case -21: return QCursor(Qt::PointingHandCursor);
    case -22: return QCursor(Qt::SizeAllCursor);
    default: return QCursor(Qt::ArrowCursor);
  }
}

void SetCursorIndex(QWidget& Widget, int32_t Index) {
  // Index 0 clears the widget's own cursor so it shows its parent's, instead of forcing the arrow
  // that CursorOf(0) would return.
  if (Index == 0)
    Widget.unsetCursor();
  else
    Widget.setCursor(CursorOf(Index));
}

}  // namespace kromel
