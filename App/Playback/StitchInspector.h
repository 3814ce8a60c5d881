#pragma once

#include <memory>
#include <optional>

#include <QObject>

#include "App/Kit/LatestJobs.h"
#include "Render/Scene/StitchHitTester.h"

namespace qm {


// Finds the stitch under the canvas pointer. The hit tester of each scene is built in the
// background (latest scene only); until it arrives nothing is hovered. Main thread only.
class StitchInspector final : public QObject {
    Q_OBJECT
public:
    struct Hover {
        StitchInfo info;
        // Pointer position in backing pixels.
        Float2 pointPx;
        bool operator==(const Hover&) const = default;
    };

    explicit StitchInspector(std::shared_ptr<Executor> executor = poolExecutor(), QObject* parent = nullptr);
    ~StitchInspector() override;

    const std::optional<Hover>& hover() const { return hover_; }
    const std::shared_ptr<const StitchScene>& scene() const { return scene_; }
    bool hasHitTester() const { return tester_ != nullptr; }

    // Drops the hit tester and the hover and builds a new hit tester for the scene.
    void setScene(std::shared_ptr<const StitchScene> scene);
    // The stitch within `withinMM` of `pointMM`, the design point under the pointer at `pixel`
    // (nothing at either clears the hover).
    void updateHover(std::optional<Float2> pixel, std::optional<Float2> pointMM, float withinMM,
                     std::optional<std::int64_t> visible);
    void clearHover() { setHover(std::nullopt); }

signals:
    void hoverChanged();
    void hitTesterReady();

private:
    void setHover(std::optional<Hover> hover);

    std::shared_ptr<const StitchScene> scene_;
    std::shared_ptr<const StitchHitTester> tester_;
    std::optional<Hover> hover_;
    LatestJobs jobs_;
};

} // namespace qm
