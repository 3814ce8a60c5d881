/*
 * Draws a stitch sequence as coloured polylines, scaled evenly and centred in a rectangle. Each
 * colour block is cut into runs of consecutive sewn stitches, and a run is drawn when another kind
 * of stitch or the end of the block closes it. The image version prepares a filled canvas and
 * hands its whole area to the same drawing code.
 */
#include "Extensions/Common/StitchDrawing.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPen>

namespace qm {

void StitchDrawing::draw(QPainter& painter, const StitchSequence& sequence, const QRectF& area)
{
    const Bounds bounds = sequence.sewnBounds();
    // Bounds with a maximum below the minimum mean there is nothing sewn to fit.
    if (bounds.maxX < bounds.minX || bounds.maxY < bounds.minY || area.width() <= 0 || area.height() <= 0)
        return;
    // Widening to 64 bits before subtracting avoids overflow at extreme coordinates. The minimum
    // of 1 avoids dividing by zero when the design is a single vertical or horizontal line.
    const double width = std::max<double>(1.0, static_cast<double>(static_cast<std::int64_t>(bounds.maxX) - bounds.minX));
    const double height = std::max<double>(1.0, static_cast<double>(static_cast<std::int64_t>(bounds.maxY) - bounds.minY));
    // The margin is 4% of the shorter side. A 1000 by 500 design in a 256 by 256 area gets a
    // margin of 10.24 and a scale of 235.52 / 1000 = 0.23552; centring then leaves 69.12 above and
    // below it.
    const double margin = std::min(area.width(), area.height()) * 0.04;
    const double scale = std::min((area.width() - 2 * margin) / width, (area.height() - 2 * margin) / height);
    // Written as a negation so that a scale that is not a number is turned away too.
    if (!(scale > 0))
        return;
    const double offsetX = area.left() + (area.width() - width * scale) / 2 - bounds.minX * scale;
    const double offsetY = area.top() + (area.height() - height * scale) / 2 - bounds.minY * scale;
    auto map = [&](const Point& p) { return QPointF(offsetX + p.x * scale, offsetY + p.y * scale); };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Thread about 0.4 mm wide, at least a hairline.
    const double threadWidth = std::max(0.6, 4.0 * scale);
    for (const auto& block : sequence.blocks) {
        // Dark grey is used when the block's index has no entry in the colour list.
        QColor colour(40, 40, 40);
        if (block.colorIndex >= 0 && static_cast<std::size_t>(block.colorIndex) < sequence.colors.size()) {
            const RGB& rgb = sequence.colors[static_cast<std::size_t>(block.colorIndex)].rgb;
            colour = QColor(rgb.r, rgb.g, rgb.b);
        }
        QPen pen(colour, threadWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        // The last needle position within this block. It starts empty for each block, so no line
        // joins two blocks.
        std::optional<Point> previous;
        QPolygonF run;
        auto flush = [&] {
            if (run.size() >= 2)
                painter.drawPolyline(run);
            run.clear();
        };
        for (const auto& stitch : block.stitches()) {
            if (stitch.kind == Stitch::Kind::stitch) {
                // After a jump the run starts where the needle landed: stitch A, jump to B, stitch
                // C draws B to C and nothing from A to B.
                if (run.isEmpty() && previous)
                    run << map(*previous);
                run << map(stitch.point);
                previous = stitch.point;
            } else {
                flush();
                // A trim that does not move the needle forgets the position, so the next stitch
                // only starts a run and draws no line by itself.
                if (movesNeedle(stitch.kind))
                    previous = stitch.point;
                else if (stitch.kind == Stitch::Kind::trim)
                    previous.reset();
            }
        }
        flush();
    }
    painter.restore();
}

QImage StitchDrawing::render(const StitchSequence& sequence, int widthPixels, int heightPixels, const QColor& background)
{
    // Sizes below 1 are raised to 1, because an empty image could not be painted on.
    QImage image(std::max(1, widthPixels), std::max(1, heightPixels), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    draw(painter, sequence, QRectF(0, 0, image.width(), image.height()));
    painter.end();
    return image;
}

} // namespace qm
