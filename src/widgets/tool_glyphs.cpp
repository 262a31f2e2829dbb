/*
 * Turns tool codes into glyph resource names and builds icons from the pictures carried under
 * those names, tinted with a given ink. ToolGlyphIcon loads a 1x and an "@2x" picture for each
 * name and marks each pixmap with its device pixel ratio.
 */
#include "widgets/tool_glyphs.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "session/session_tools.h"

namespace kromel {

const char* ToolGlyphName(int32_t Code) {
  switch (Code) {
    case ToolMovePoint: return "MovePoint";
    case ToolMoveFour: return "MoveFour";
    case ToolPullIn: return "PullIn";
    case ToolPushOut: return "PushOut";
    case ToolMarquee: return "Marquee";
    case ToolAddSwatch: return "AddSwatch";
    case ToolZoomIn: return "ZoomIn";
    case ToolZoomOut: return "ZoomOut";
    case ToolZoomWindow: return "ZoomWindow";
    case ToolAlphaMarquee: return "AlphaMarquee";
    case ToolChartGrid: return "ChartGrid";
    // An empty name means the code has no glyph; ToolGlyphIcon returns a null icon for it.
    default: return "";
  }
}

QIcon ToolGlyphIcon(int32_t Code, const QColor& Ink) {
  const QString Name = QString::fromLatin1(ToolGlyphName(Code));
  if (Name.isEmpty()) return {};
  QIcon Icon;
  for (const auto& [Suffix, Ratio] : {std::pair{"", 1.0}, std::pair{"@2x", 2.0}}) {
    QImage Picture(QStringLiteral(":/tool_glyphs/") + Name + QString::fromLatin1(Suffix) + ".png");
    // A missing size is skipped, so an icon may hold one picture, both, or none.
    if (Picture.isNull()) continue;
    Picture = Picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
      // The picture's coverage, in the ink's colour.
      QPainter P(&Picture);
      // SourceIn keeps each pixel's alpha and replaces its colour with Ink, so only the picture's
      // shape survives.
      P.setCompositionMode(QPainter::CompositionMode_SourceIn);
      P.fillRect(Picture.rect(), Ink);
    }
    QPixmap Pixmap = QPixmap::fromImage(Picture);
    // The ratio lets QIcon choose the "@2x" pixmap on high-density screens.
    Pixmap.setDevicePixelRatio(Ratio);
    Icon.addPixmap(Pixmap);
  }
  return Icon;
}

}  // namespace kromel
