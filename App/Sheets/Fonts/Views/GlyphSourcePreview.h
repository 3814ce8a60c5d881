#pragma once

#include <vector>

#include <QWidget>

#include "Engine/Geometry/Polyline.h"

namespace qm {

// Draws source polylines (millimetres, y down) fitted into the widget with an 8-point margin,
// stroked 1.5 wide in the accent colour on a faint rounded background; nothing without points.
class GlyphSourcePreview final : public QWidget {
public:
    explicit GlyphSourcePreview(int height, QWidget* parent = nullptr);
    void setPaths(std::vector<Polyline> paths);
    const std::vector<Polyline>& paths() const { return paths_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Polyline> paths_;
};

} // namespace qm
