/*
 * Collects the figures of a stitch-out worksheet while it is constructed; afterwards the object is
 * only read. The constructor checks the thread settings, generates the stitches, estimates their
 * time, then walks the blocks once to gather the sewn bounds and the length, blocks and trims per
 * colour. The metres of thread come last, because they need the finished totals of each colour.
 */
#include "Engine/Production/Sewing/StitchOutReport.h"

#include <algorithm>
#include <cmath>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationPipeline.h"

namespace qm {

StitchOutReport::StitchOutReport(const Design& design, double threadMultiplier, double tailMeters,
                                 const SewSpeedProfile& profile)
    : design_(design), threadMultiplier_(threadMultiplier), tailMeters_(tailMeters)
{
    if (!std::isfinite(threadMultiplier) || threadMultiplier < 1 || !std::isfinite(tailMeters) || tailMeters < 0)
        throw GenerationError::invalidParameter(
            "Thread multiplier must be at least 1 and tail allowance nonnegative; both must be finite.");
    sequence_ = generateDetailedSequence(design, GenerationContext{}).sequence;
    // Needs the sequence generated just above, and is also where the profile gets validated.
    estimate_ = SewTimeEstimator::estimate(sequence_, profile);
    profileName_ = profile.name;

    std::int32_t x = 0, y = 0;
    // This flag and the position outlive each block, so the first stitch of a block is measured
    // from where the previous block left off and its length goes to the new colour.
    bool awaitingFirstPoint = true;
    Bounds box;
    auto take = [&](std::int32_t px, std::int32_t py) {
        box.minX = std::min(box.minX, px);
        box.minY = std::min(box.minY, py);
        box.maxX = std::max(box.maxX, px);
        box.maxY = std::max(box.maxY, py);
    };
    const auto paletteSize = static_cast<std::int64_t>(design.colors.size());
    for (const auto& block : sequence_.blocks) {
        std::int64_t c = block.colorIndex;
        if (c < 0 || c >= paletteSize)
            throw GenerationError::invalidParameter("A stitch block refers to a missing thread color.");
        double length = 0;
        for (const auto& record : block.stitches()) {
            if (record.kind == Stitch::Kind::stitch) {
                take(record.point.x, record.point.y);
                // With no earlier position there is no start to measure from: the point enters the
                // bounds but adds no length.
                if (!awaitingFirstPoint) {
                    double dx = static_cast<double>(record.point.x) - x;
                    double dy = static_cast<double>(record.point.y) - y;
                    length += std::sqrt(dx * dx + dy * dy) / 10;
                    // The start may be where a jump landed, which no stitch has put into the
                    // bounds yet.
                    take(x, y);
                }
                awaitingFirstPoint = false;
                x = record.point.x;
                y = record.point.y;
            } else if (record.kind == Stitch::Kind::jump) {
                // A jump moves the position without adding thread length or widening the bounds.
                awaitingFirstPoint = false;
                x = record.point.x;
                y = record.point.y;
            }
        }
        // A search through the short list, rather than a map, keeps the colours in order of first
        // use.
        auto found = std::find_if(threads_.begin(), threads_.end(),
                                  [&](const ThreadUsage& usage) { return usage.colorIndex == c; });
        if (found != threads_.end()) {
            found->sewnLengthMM += length;
            found->blocks += 1;
            found->trims += block.trimCount();
        } else {
            threads_.push_back(
                ThreadUsage{c, design.colors[static_cast<std::size_t>(c)], length, 1, block.trimCount(), 0});
        }
    }
    for (auto& usage : threads_) {
        // Each block and each trim costs one tail. Example: 10,000 mm at multiplier 1.2 is 12 m; 2
        // blocks and 3 trims at 0.05 m add 0.25 m, giving 12.25 m.
        usage.estimatedMeters = threadMultiplier * (usage.sewnLengthMM / 1000) +
                                tailMeters * static_cast<double>(usage.blocks + usage.trims);
        if (!std::isfinite(usage.estimatedMeters))
            throw GenerationError::invalidParameter("Thread estimate exceeds the supported range.");
    }
    sewnBounds_ = box;
}

} // namespace qm
