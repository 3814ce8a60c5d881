#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QObject>
#include <QPointer>

#include "Engine/Formats/Bytes.h"
#include "Engine/Geometry/FPoint.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Model/AppliqueObject.h"
#include "Render/Renderers/RasterRenderLayer.h"

namespace qm {

class DesignEditorModel;
class StitchScene;

// The assisted trace sheet without a display: points placed over a picture of the design taken
// when the sheet opened (its stitches and artwork, never updated) become a closed outline,
// straight or rounded, optionally mirrored about a vertical axis, grown by a fabric margin
// into the cut path shown live. "Create Appliqué" adds the traced appliqué as one step
// "Add Traced Appliqué"; the cut path can be exported as SVG or DXF. Main thread only.
class AssistedTraceModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Assisted Trace";
    static constexpr std::size_t maximumPoints = 128;
    static constexpr const char* pointRefusal = "Use finite coordinates and at most 128 points.";
    static constexpr const char* changedRefusal = "The design changed. Reopen Assisted Trace.";

    explicit AssistedTraceModel(DesignEditorModel* editor, QObject* parent = nullptr);

    // The picture under the points, as it was when the sheet opened.
    const std::shared_ptr<const StitchScene>& reference() const { return reference_; }
    const std::vector<RasterRenderLayer>& artwork() const { return artwork_; }

    const std::vector<FPoint>& anchors() const { return anchors_; }
    double smoothing() const { return smoothing_; }
    bool mirror() const { return mirror_; }
    double axis() const { return axis_; }
    double margin() const { return margin_; }
    double x() const { return x_; }
    double y() const { return y_; }
    const std::optional<std::string>& error() const { return error_; }

    // Appends a point, or refuses with pointRefusal (a 129th point, a coordinate not finite).
    bool addAnchor(double x, double y);
    void undoPoint();
    void clear();
    void setSmoothing(double value);
    void setMirror(bool on);
    void setAxis(double value);
    void setMargin(double value);
    void setX(double value);
    void setY(double value);

    // The traced appliqué in colour 0; throws the engine's sentence.
    AppliqueObject tracedApplique(std::int64_t colorIndex = 0) const;
    // The cut path (outline grown by the margin), or the sentence why there is none; computed
    // once per change of the points or settings.
    const std::variant<std::vector<PolygonGeometry::Region>, std::string>& preview() const { return preview_; }
    bool previewSucceeds() const { return std::holds_alternative<std::vector<PolygonGeometry::Region>>(preview_); }
    // The side panel's orange line: only from the third point on, while the shape is invalid.
    std::optional<std::string> previewLine() const;
    std::string countText() const; // "3 of 128 points"
    bool canUndoPoint() const { return !anchors_.empty(); }
    bool canExport() const { return previewSucceeds(); }
    bool canCreate() const;

    // Adds the appliqué (colour of the selected object) as one step; true when the sheet may
    // close, else error() holds the reason, also left in the editor's error line.
    bool create();
    // The cut file bytes; throws the export's failure.
    Bytes exportBytes(bool svg) const;
    // Writes the cut file atomically; a failure goes to error().
    bool exportTo(const std::filesystem::path& file, bool svg);
    void close();

signals:
    void changed();

private:
    void update();

    QPointer<DesignEditorModel> editor_;
    std::uint64_t openedRevision_ = 0;
    std::shared_ptr<const StitchScene> reference_;
    std::vector<RasterRenderLayer> artwork_;
    std::vector<FPoint> anchors_;
    double smoothing_ = 0.5;
    bool mirror_ = false;
    double axis_ = 0;
    double margin_ = 0;
    double x_ = 0;
    double y_ = 0;
    std::optional<std::string> error_;
    std::variant<std::vector<PolygonGeometry::Region>, std::string> preview_;
};

} // namespace qm
