/*
 * Tracks which stitch lies under the pointer. setScene() starts a background build of a hit
 * tester, and updateHover() asks the finished tester for the nearest stitch and publishes it.
 * Until the tester is there, every update clears the hover.
 */
#include "App/Playback/StitchInspector.h"


namespace qm {

StitchInspector::StitchInspector(std::shared_ptr<Executor> executor, QObject* parent)
    : QObject(parent), jobs_(this, std::move(executor))
{
}

StitchInspector::~StitchInspector() = default;

void StitchInspector::setHover(std::optional<Hover> hover)
{
    if (hover_ == hover)
        return;
    hover_ = std::move(hover);
    emit hoverChanged();
}

void StitchInspector::setScene(std::shared_ptr<const StitchScene> scene)
{
    scene_ = std::move(scene);
    // The old tester goes together with its scene, since updateHover() combines the two through a
    // stitch index.
    tester_.reset();
    setHover(std::nullopt);
    if (!scene_) {
        jobs_.cancel("hitTester");
        return;
    }
    // The job shares ownership, so the scene stays alive during the build even if it is replaced
    // meanwhile.
    auto input = scene_;
    jobs_.start(
        "hitTester", [input] { return std::make_shared<const StitchHitTester>(*input); },
        [this, input](std::shared_ptr<const StitchHitTester> tester) {
            // A build for a scene that has since been replaced is dropped.
            if (!scene_ || scene_->id() != input->id())
                return;
            tester_ = std::move(tester);
            emit hitTesterReady();
        });
}

void StitchInspector::updateHover(std::optional<Float2> pixel, std::optional<Float2> pointMM, float withinMM,
                                  std::optional<std::int64_t> visible)
{
    if (!pixel || !pointMM || !scene_ || !tester_) {
        setHover(std::nullopt);
        return;
    }
    const auto hit = tester_->nearest(*pointMM, withinMM, visible);
    if (!hit) {
        setHover(std::nullopt);
        return;
    }
    // On the same stitch the existing info is reused and only the pointer position moves.
    if (hover_ && hover_->info.index == hit->index) {
        Hover moved = *hover_;
        moved.pointPx = *pixel;
        setHover(std::move(moved));
        return;
    }
    setHover(Hover{StitchInfo(*scene_, *tester_, hit->index, visible), *pixel});
}

} // namespace qm

#include "moc_StitchInspector.cpp"
