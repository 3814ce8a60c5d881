#pragma once

#include <QImage>
#include <QSizeF>
#include <QTransform>
#include <optional>
#include <vector>

#include "Engine/Foundation/Error.h"
#include "Render/Renderers/RasterRenderLayer.h"
#include "Render/Scene/RenderOptions.h"
#include "Render/Scene/StitchScene.h"

namespace qm {

// Draws a scene into an image with QPainter, no GPU needed: background, artwork layers,
// dashed jumps when asked, and every visible thread segment as a flat round-capped stroke.
// Keeps no state; calls may run on any thread at the same time.
class CPUStitchRenderer {
public:
    class Error : public qm::Error {
    public:
        enum class Case { contextUnavailable, imageUnavailable };
        explicit Error(Case c) : case_(c) {}
        Case kind() const { return case_; }
        std::string caseText() const override;
        bool operator==(const Error& other) const { return case_ == other.case_; }

    private:
        Case case_;
    };

    CPUStitchRenderer() = default;

    // An image of the rounded size (each side at least 1 pixel), premultiplied ARGB. Fails
    // with Error, or with the artwork validation error of a drawn layer.
    QImage render(const StitchScene& scene, QSizeF size, const RenderOptions& options = RenderOptions::defaults(),
                  std::optional<Viewport> viewport = std::nullopt,
                  const std::vector<RasterRenderLayer>& artwork = {}) const;

    // The tilt as a projective map of pixels (origin top left) in a view of the given size;
    // the identity when flat.
    static QTransform tiltTransform(const TiltProjection& tilt, double width, double height);
};

} // namespace qm
