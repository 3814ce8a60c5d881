/*
 * Creates the camera and playback models as children of the workspace; only playback receives the
 * clock.
 */
#include "App/Canvas/CanvasWorkspace.h"

namespace qm {

CanvasWorkspace::CanvasWorkspace(std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), canvas_(new CanvasViewModel(this)), playback_(new PlaybackModel(std::move(clock), this))
{
}

} // namespace qm

#include "moc_CanvasWorkspace.cpp"
