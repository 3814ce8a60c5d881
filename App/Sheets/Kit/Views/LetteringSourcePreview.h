#pragma once

#include <vector>

#include <QPainterPath>
#include <QWidget>

#include "Engine/Geometry/Polyline.h"

namespace qm {

// Source polylines (millimetres, y down) fitted into the widget, anchored 8 points in from its
// top-left corner, stroked once 1.5 points wide in the accent colour, with no background of
// its own; nothing without points. The lettering sheet's outline preview and the font screens'
// glyph previews.
class LetteringSourcePreview final : public QWidget {
public:
    explicit LetteringSourcePreview(int height, std::vector<Polyline> paths = {}, QWidget* parent = nullptr);
    void setPaths(std::vector<Polyline> paths);
    const std::vector<Polyline>& paths() const { return paths_; }
    // The stroked path in the widget's coordinates for a size; empty without points.
    static QPainterPath strokes(const std::vector<Polyline>& paths, QSizeF size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Polyline> paths_;
};

} // namespace qm
