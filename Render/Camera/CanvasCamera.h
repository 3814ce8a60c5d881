#pragma once

#include <array>

#include "Engine/Geometry/MachineGeometry.h"
#include "Render/Scene/RenderOptions.h"

namespace qm {

// Zoom and pan of the design canvas: the design point at the view centre and the zoom in
// percent of a fixed pixel density. Sizes are view sizes in pixels.
struct CanvasCamera {
    static constexpr float minZoomPercent = 1;
    static constexpr float maxZoomPercent = 6400;
    static constexpr std::array<float, 20> steps{1,   2,   5,   10,  25,  50,   75,   100,  150,  200,
                                                 300, 400, 600, 800, 1200, 1600, 2400, 3200, 4800, 6400};

    float pixelsPerMMAt100 = 1;
    Float2 center;
    float zoomPercent = 100;

    CanvasCamera() = default;
    explicit CanvasCamera(float pixelsPerMMAt100) : pixelsPerMMAt100(pixelsPerMMAt100) {}

    float scale() const { return pixelsPerMMAt100 * zoomPercent / 100.0f; }
    void setZoom(float percent);
    Viewport viewport(double width, double height) const;
    // Zooms by a factor keeping the design point under the anchor pixel.
    void zoom(float factor, Float2 anchor, double width, double height);
    // direction > 0: next ladder step in; otherwise the previous step out.
    void stepZoom(int direction, Float2 anchor, double width, double height);
    void pan(Float2 deltaPixels);
    // Centres the bounds and zooms so they fill the view less the padding on each side.
    void fit(const Bounds& bounds, double width, double height, double padding);
    void actualSize() { zoomPercent = 100; }

    static float clampZoom(float percent);

    bool operator==(const CanvasCamera&) const = default;
};

} // namespace qm
