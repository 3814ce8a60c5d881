#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Foundation/Uuid.h"
#include "Engine/Geometry/MachineGeometry.h"
#include "Engine/Stitches/StitchSequence.h"
#include "Render/Scene/RenderMath.h"

namespace qm {

struct GeneratedDesignSequence;
struct GeneratedObjectSpan;

// One sewn thread piece in millimetres.
struct ThreadSegment {
    Float2 a;
    Float2 b;
    Float4 color;
    // Running number in the scene; equals the index in StitchScene::segments.
    std::uint32_t order = 0;
    // Block of the sequence whose stitch record made the segment.
    std::uint32_t blockIndex = 0;

    bool operator==(const ThreadSegment&) const = default;
};

// What the inspector shows about one colour block.
struct BlockInfo {
    std::int64_t colorIndex = 0;
    // "#RRGGBB" of the resolved colour.
    std::string hex;
    std::optional<std::string> colorName;
    // Brand, one blank, code.
    std::optional<std::string> thread;
    std::optional<std::string> objectLabel;

    bool operator==(const BlockInfo&) const = default;
};

// Half-open segment index range.
struct SegmentRange {
    std::int64_t lowerBound = 0;
    std::int64_t upperBound = 0;
    bool isEmpty() const { return upperBound <= lowerBound; }
    bool contains(std::int64_t i) const { return i >= lowerBound && i < upperBound; }
    bool operator==(const SegmentRange&) const = default;
};

// The segments that one generated design object produced.
struct SceneObjectRange {
    Uuid objectID;
    std::string name;
    SegmentRange segments;

    bool operator==(const SceneObjectRange&) const = default;
};

// A needle jump that moved the needle, in millimetres.
struct SceneJump {
    Float2 from;
    Float2 to;
    bool operator==(const SceneJump&) const = default;
};

// The render-ready form of a stitch sequence: thread segments in millimetres with one
// resolved colour per block, the jumps, bounds, block records and, for generated designs,
// the segment range of each object. Immutable once built; every build has a fresh id.
class StitchScene {
public:
    // An empty scene (no blocks) with a fresh id.
    StitchScene();
    // `objectLabels` is indexed by block; missing entries are nil, extra ones ignored.
    explicit StitchScene(const StitchSequence& sequence,
                         const std::vector<std::optional<std::string>>& objectLabels = {});
    // Labels each block from the object spans and fills objectRanges.
    explicit StitchScene(const GeneratedDesignSequence& generated);
    // The same scene as StitchScene(generated), with what `earlierScene` (built from
    // `earlier`) holds for the leading blocks both sequences share taken over instead of
    // being built again. A drag changes a few objects, and the blocks before them (often
    // hundreds of thousands of imported stitches) stay as they were. The first `knownSame`
    // blocks are copies of `earlier`'s, known to the caller, and are not compared again.
    StitchScene(const GeneratedDesignSequence& generated, const GeneratedDesignSequence& earlier,
                const StitchScene& earlierScene, std::size_t knownSame = 0);

    // Colours for blocks whose palette index is out of range, by block index modulo 12.
    static const std::array<Float4, 12>& defaultPalette();

    const Uuid& id() const { return id_; }
    const std::vector<ThreadSegment>& segments() const { return segments_; }
    const std::vector<SceneJump>& jumps() const { return jumps_; }
    const Bounds& bounds() const { return bounds_; }
    // One resolved colour per block, in block order.
    const std::vector<Float4>& colors() const { return colors_; }
    const std::vector<BlockInfo>& blocks() const { return blocks_; }
    const std::vector<SceneObjectRange>& objectRanges() const { return objectRanges_; }

    // The object range containing segment k, or nothing.
    const SceneObjectRange* objectAtSegment(std::int64_t k) const;
    std::optional<SceneObjectRange> object(std::int64_t atSegment) const
    {
        const auto* r = objectAtSegment(atSegment);
        return r ? std::optional<SceneObjectRange>(*r) : std::nullopt;
    }

    // "#RRGGBB" of a colour by the scene's rounding rule.
    static std::string hexOf(const Float4& color);

private:
    // Where the build stood when it reached a block.
    struct BlockStart {
        std::size_t segments = 0;
        std::size_t jumps = 0;
        std::size_t objectRanges = 0;
        std::size_t cursor = 0;
        std::optional<std::int64_t> openStart;
        Float2 previous;
        bool hasPrevious = false;
        Bounds bounds = Bounds::empty;
    };
    // The blocks' colours and records, found from the palette and labels.
    struct BlockLook {
        std::vector<Float4> colors;
        std::vector<BlockInfo> infos;
    };

    static BlockLook lookOf(const StitchSequence& sequence, const std::vector<std::optional<std::string>>& labels);
    static std::vector<std::optional<std::string>> labelsOf(const GeneratedDesignSequence& generated);
    // Builds from block `first` on, `earlier`'s parts before it taken over (none when 0).
    void build(const StitchSequence& sequence, BlockLook look, const std::vector<GeneratedObjectSpan>& spans,
               const StitchScene* earlier = nullptr, std::size_t first = 0);

    std::vector<BlockStart> blockStarts_;

    Uuid id_;
    std::vector<ThreadSegment> segments_;
    std::vector<SceneJump> jumps_;
    Bounds bounds_ = Bounds::empty;
    std::vector<Float4> colors_;
    std::vector<BlockInfo> blocks_;
    std::vector<SceneObjectRange> objectRanges_;
};

} // namespace qm
