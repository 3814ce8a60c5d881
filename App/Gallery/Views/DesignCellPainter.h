#pragma once

#include <optional>

#include <QImage>
#include <QPalette>
#include <QRectF>

#include "App/Gallery/DesignCellText.h"

class QPainter;

namespace qm {

// Draws one design cell of the gallery into its 176-point-wide rectangle: the thumbnail box
// with the selection and cursor rings, the name row and the badge row.
class DesignCellPainter {
public:
    struct Cell {
        const DesignRecord* record = nullptr;
        // Absent while loading; present and null when no thumbnail could be made.
        std::optional<QImage> thumbnail;
        // The thumbnail already scaled to its place (see thumbnailTarget), drawn as it is.
        QImage scaled;
        bool loaded = false;
        bool isSelected = false;
        bool isCursor = false;
    };

    static void paint(QPainter& painter, const QRectF& rect, const Cell& cell, const QPalette& palette);
    static QColor labelColor(ColorLabel label);
    // Where a thumbnail of `imageSize` pixels goes in a cell at `cell`: drawn at scale 2 and
    // fitted, aspect kept, into the box inset by 6.
    static QRectF thumbnailTarget(const QRectF& cell, QSize imageSize);
    // The capsules of the badge row, for drawing elsewhere (the info panel uses none).
    static void paintBadge(QPainter& painter, QPointF origin, const DesignCellText::Badge& badge,
                           const QPalette& palette, double* width = nullptr);
    // The scribble of the stitch badge, which no icon theme has.
    static void paintScribble(QPainter& painter, const QRectF& box, const QColor& color);
};

} // namespace qm
