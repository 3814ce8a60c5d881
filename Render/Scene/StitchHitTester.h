#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Render/Scene/StitchScene.h"

namespace qm {

struct StitchHit {
    std::int64_t index = 0;
    float distanceMM = 0;
    Float2 pointMM;
    bool operator==(const StitchHit&) const = default;
};

// A uniform grid over the thread segments of one scene, as a compressed cell list: finds the
// nearest segment to a point and counts the segments near a point. Immutable once built.
class StitchHitTester {
public:
    static constexpr std::int64_t maxCellsPerSide = 4096;

    // Without a cell size (or with one that is not positive and finite) the size is chosen
    // for about four segments per cell.
    explicit StitchHitTester(const StitchScene& scene, std::optional<float> cellMM = std::nullopt);

    // The nearest eligible segment within the radius; among near-equal distances the one
    // sewn last. `visible` limits the eligible segments to the first n.
    std::optional<StitchHit> nearest(Float2 point, float withinMM, std::optional<std::int64_t> visible = {}) const;
    // Distinct eligible segments within the radius.
    std::int64_t count(float withinMM, Float2 point, std::optional<std::int64_t> visible = {}) const;

    const std::vector<ThreadSegment>& segments() const { return segments_; }
    Float2 origin() const { return origin_; }
    float cellMM() const { return cellMM_; }
    std::int64_t cols() const { return cols_; }
    std::int64_t rows() const { return rows_; }
    const std::vector<std::int32_t>& cellStart() const { return cellStart_; }
    const std::vector<std::int32_t>& entries() const { return entries_; }

private:
    struct CellRange {
        std::int64_t c0, c1, r0, r1;
    };
    CellRange queryRange(Float2 p, float r) const;
    std::int64_t limit(std::optional<std::int64_t> visible) const;

    std::vector<ThreadSegment> segments_;
    Float2 origin_;
    float cellMM_ = 1;
    std::int64_t cols_ = 0;
    std::int64_t rows_ = 0;
    std::vector<std::int32_t> cellStart_{0};
    std::vector<std::int32_t> entries_;
};

// What the stitch inspector shows for one segment.
struct StitchInfo {
    std::optional<Uuid> objectID;
    std::int64_t index = 0;
    std::int64_t blockIndex = 0;
    BlockInfo block;
    float lengthMM = 0;
    float angleDegrees = 0;
    float densityPerMM2 = 0;
    std::string densityNote;

    // `index` must be a segment of the scene (as returned by nearest); throws
    // std::out_of_range otherwise.
    StitchInfo(const StitchScene& scene, const StitchHitTester& tester, std::int64_t index,
               std::optional<std::int64_t> visible = {});

    // The density class text for a density and a segment length.
    static std::string note(float densityPerMM2, float lengthMM);

    bool operator==(const StitchInfo&) const = default;
};

} // namespace qm
