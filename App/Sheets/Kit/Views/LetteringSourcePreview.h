#pragma once

#include <vector>

#include <QPainterPath>
#include <QWidget>

#include "Engine/Geometry/Polyline.h"

namespace qm {

// Source polylines (millimetres, y down) fitted into the widget, anchored 8 points in from its
// top-left corner, stroked once 1.5 points wide in the accent colour; nothing without points.
// It has no background of its own unless a backdrop is asked for. The lettering sheet's outline
// preview and the font screens' glyph previews.
class LetteringSourcePreview final : public QWidget {
public:
    explicit LetteringSourcePreview(int height, std::vector<Polyline> paths = {}, QWidget* parent = nullptr);
    void setPaths(std::vector<Polyline> paths);
    const std::vector<Polyline>& paths() const { return paths_; }
    // With a backdrop the preview lies on a rounded rectangle (8-point corners) in the faint
    // label colour at 30 % opacity, and the strokes are clipped to it. Off by default.
    void setBackdrop(bool on);
    bool hasBackdrop() const { return backdrop_; }
    // The stroked path in the widget's coordinates for a size; empty without points.
    static QPainterPath strokes(const std::vector<Polyline>& paths, QSizeF size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Polyline> paths_;
    bool backdrop_ = false;
};

} // namespace qm
