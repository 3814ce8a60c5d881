/*
 * Converts a hoop split plan into shapes that can be painted in view points. Each section and
 * registration mark is mapped through the canvas camera, which can fail for a point, so every
 * mapped result is checked before use. Sections come out in plan order, but a skipped one leaves
 * no gap, so a section is known by its id and not by its index.
 */
#include "App/Canvas/HoopSplitOverlay.h"

#include <algorithm>
#include <cmath>

#include "App/Canvas/CanvasViewModel.h"

namespace qm {

const std::array<RGB, 8>& HoopSplitOverlay::sectionColours()
{
    static const std::array<RGB, 8> colours{RGB(255, 149, 0),  RGB(0, 122, 255),  RGB(52, 199, 89),
                                            RGB(175, 82, 222), RGB(255, 45, 85),  RGB(255, 204, 0),
                                            RGB(50, 173, 230), RGB(88, 86, 214)};
    return colours;
}

RGB HoopSplitOverlay::markColour()
{
    return sectionColours()[4];
}

HoopSplitOverlay HoopSplitOverlay::of(const HoopSplitPlan& plan, const CanvasViewModel& canvas)
{
    const auto map = [&canvas](double x, double y) {
        return canvas.viewPoint(Float2{static_cast<float>(x), static_cast<float>(y)});
    };
    HoopSplitOverlay drawing;
    for (const auto& section : plan.sections) {
        const auto a = map(section.rectMM.minX, section.rectMM.minY);
        const auto b = map(section.rectMM.maxX, section.rectMM.maxY);
        // Both corners are needed for the frame; without them the section's rings and label are
        // left out too.
        if (!a || !b)
            continue;
        Section out;
        out.id = section.id;
        const auto count = static_cast<std::int64_t>(sectionColours().size());
        // The second modulo keeps the index in range for negative ids: with 8 colours, id 9 gives
        // 1, and id -1 gives -1, then 7.
        out.colour = sectionColours()[static_cast<std::size_t>(((section.id % count) + count) % count)];
        // The camera may swap which corner is left or top, so the minimum and the absolute
        // difference give an upright box with a non-negative size.
        out.origin = Float2{std::min(a->x, b->x), std::min(a->y, b->y)};
        out.size = Float2{std::fabs(b->x - a->x), std::fabs(b->y - a->y)};
        out.label = std::to_string(section.id + 1);
        out.labelCentre = Float2{out.origin.x + float(labelOffset), out.origin.y + float(labelOffset)};
        if (section.sewingClip)
            for (const auto& ring : section.sewingClip->rings) {
                std::vector<Float2> points;
                // Points that do not map are dropped one by one, so the ring joins their
                // neighbours directly.
                for (const auto& point : ring.points)
                    if (const auto view = map(point.x, point.y))
                        points.push_back(*view);
                if (!points.empty())
                    out.rings.push_back(std::move(points));
            }
        drawing.sections.push_back(std::move(out));
    }
    for (const auto& point : plan.alignmentPointsMM)
        if (const auto view = map(point.x, point.y))
            drawing.dots.push_back(*view);
    return drawing;
}

} // namespace qm
