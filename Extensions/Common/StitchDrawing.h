#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

#include "Engine/Stitches/StitchSequence.h"

class QPainter;

namespace qm {

// The extension programs' drawing of a stitch sequence: every sewn stitch as a line in its
// thread colour, jumps and trims left out, fitted and centred into a rectangle. It stands in
// for the renderer's CPU stitch renderer until the programs draw through it.
struct StitchDrawing {
    StitchDrawing() = delete;

    // Draws into the painter's rectangle (logical units). Nothing for a sequence without
    // sewn stitches.
    static void draw(QPainter& painter, const StitchSequence& sequence, const QRectF& area);
    // A side × side pixel image filled with the background, the design fitted inside.
    static QImage render(const StitchSequence& sequence, int widthPixels, int heightPixels, const QColor& background);
};

} // namespace qm
