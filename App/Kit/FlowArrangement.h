#pragma once

#include <optional>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace qm {

// Children side by side from the leading edge, a new row when the next child would run past
// the width; `spacing` between children and between rows. Children keep their ideal sizes.
struct FlowArrangement {
    double spacing = 0;

    // The width offered (300 when unspecified) and the height of the rows.
    QSizeF sizeThatFits(std::optional<double> proposedWidth, const std::vector<QSizeF>& children) const;
    // Each child's top-leading corner inside `bounds`.
    std::vector<QPointF> place(const QRectF& bounds, const std::vector<QSizeF>& children) const;
};

} // namespace qm
