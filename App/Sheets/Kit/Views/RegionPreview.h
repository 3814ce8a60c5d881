#pragma once

#include <vector>

#include <QWidget>

#include "Engine/Geometry/PolygonGeometry.h"

namespace qm {

// Areas drawn to fit from the top-left corner (8 points in, y not flipped), filled in the
// accent colour at 20 % under the even-odd rule so holes stay open, and outlined. A span
// below `minimumSpanMM` counts as that much; with no minimum a flat drawing shows nothing.
class RegionPreview final : public QWidget {
public:
    RegionPreview(double minimumSpanMM, int height, QWidget* parent = nullptr);
    void setRegions(std::vector<PolygonGeometry::Region> regions);
    const std::vector<PolygonGeometry::Region>& regions() const { return regions_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double minimumSpanMM_;
    std::vector<PolygonGeometry::Region> regions_;
};

} // namespace qm
