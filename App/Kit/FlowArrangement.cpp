/*
 * Wraps boxes into rows with a running cursor. Measuring and placing apply the same wrap rule and
 * must change together, or the reported height would not match the rows.
 */
#include "App/Kit/FlowArrangement.h"

#include <algorithm>

namespace qm {

QSizeF FlowArrangement::sizeThatFits(std::optional<double> proposedWidth, const std::vector<QSizeF>& children) const
{
    const double width = proposedWidth.value_or(300.0);
    double x = 0, y = 0, row = 0;
    for (const auto& child : children) {
        // With width 100 and spacing 10, children 40, 40 and 30 wide put the third at x = 100, so
        // it wraps. The x > 0 test lets an overwide child stay first in its row.
        if (x > 0 && width < x + child.width()) {
            y += spacing + row;
            x = 0;
            row = 0;
        }
        row = std::max(row, child.height());
        x += child.width() + spacing;
    }
    return {width, y + row};
}

std::vector<QPointF> FlowArrangement::place(const QRectF& bounds, const std::vector<QSizeF>& children) const
{
    std::vector<QPointF> origins;
    origins.reserve(children.size());
    double x = bounds.left(), y = bounds.top(), row = 0;
    for (const auto& child : children) {
        if (x > bounds.left() && bounds.right() < x + child.width()) {
            x = bounds.left();
            y += spacing + row;
            row = 0;
        }
        origins.emplace_back(x, y);
        row = std::max(row, child.height());
        x += child.width() + spacing;
    }
    return origins;
}

} // namespace qm
