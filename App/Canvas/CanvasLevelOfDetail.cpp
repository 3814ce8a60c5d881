/*
 * Thins a stitch scene by writing it out as a new sequence with fewer needle points and building a
 * StitchScene from that. Runs are cut at block changes and at gaps, so no kept stitch bridges two
 * of them.
 */
#include "App/Canvas/CanvasLevelOfDetail.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// Rounds millimetres to whole tenths: 1.26 becomes 13.
Point tenths(Float2 mm)
{
    return {static_cast<std::int32_t>(std::lround(mm.x * 10.0f)), static_cast<std::int32_t>(std::lround(mm.y * 10.0f))};
}

std::uint8_t channel(float value)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

} // namespace

std::shared_ptr<const StitchScene> decimatedScene(const StitchScene& scene, std::size_t targetSegments)
{
    const auto& segments = scene.segments();
    // Division rounded up: 1000 segments with a target of 300 give a stride of 4 and about 250
    // segments. A target of 0 keeps them all.
    const std::size_t stride =
        targetSegments == 0 ? 1 : std::max<std::size_t>(1, (segments.size() + targetSegments - 1) / targetSegments);
    StitchSequence sequence;
    for (std::size_t b = 0; b < scene.colors().size(); ++b) {
        const Float4& c = scene.colors()[b];
        sequence.colors.push_back(ColorStop{RGB(channel(c.r), channel(c.g), channel(c.b))});
        sequence.blocks.emplace_back(static_cast<std::int64_t>(b));
    }
    std::size_t i = 0;
    while (i < segments.size()) {
        // One connected run of one block.
        const std::uint32_t block = segments[i].blockIndex;
        // A segment whose block has no colour entry has nowhere to go and is left out.
        if (block >= sequence.blocks.size()) {
            ++i;
            continue;
        }
        auto& out = sequence.blocks[block];
        out.append(Stitch::jumpTo(tenths(segments[i].a)));
        std::size_t j = i;
        std::size_t sinceKept = 0;
        // The first segment always belongs to the run; later ones must start exactly where the
        // previous one ended.
        while (j < segments.size() && segments[j].blockIndex == block && (j == i || segments[j].a == segments[j - 1].b)) {
            if (++sinceKept >= stride) {
                out.append(Stitch::stitchTo(tenths(segments[j].b)));
                sinceKept = 0;
            }
            ++j;
        }
        // Adds the run's last point when the stride did not fall on it.
        if (sinceKept > 0)
            out.append(Stitch::stitchTo(tenths(segments[j - 1].b)));
        i = j;
    }
    return std::make_shared<const StitchScene>(sequence);
}

} // namespace qm
