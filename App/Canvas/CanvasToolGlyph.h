#pragma once

#include <QPainterPath>
#include <QRectF>

#include "App/Canvas/CanvasTool.h"

namespace qm {

// The line art of the nodes, curve, run and fill tools in a rectangle; an empty path for the
// tools drawn with a symbol.
QPainterPath stitchToolShape(CanvasTool tool, const QRectF& rect);

// Line art for the symbols the canvas uses that the icon set lacks ("cursorarrow",
// "rectangle.dashed", "scissors", "ruler", "textformat", the transport symbols), drawn in an
// 18 × 18 box; filled is set for the solid transport symbols.
struct CanvasSymbolArt {
    QPainterPath path;
    bool filled = false;
};
CanvasSymbolArt canvasSymbolArt(std::string_view symbol, const QRectF& rect);

} // namespace qm
