#pragma once

// The road from a design to machine stitches: generateDetailedSequence and generateSequence
// join the blocks of the sewn objects into colour blocks with jumps, trims, automatic ties,
// hidden travel and the end record.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Engine/Foundation/Uuid.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

// A half-open range of record indices [lowerBound, upperBound).
struct RecordRange {
    std::int64_t lowerBound = 0;
    std::int64_t upperBound = 0;

    std::int64_t count() const { return upperBound - lowerBound; }
    bool operator==(const RecordRange&) const = default;
};

// The records one object produced: the connection leading to it (trim, jump or travel), its
// automatic tie-in, its own records and its automatic tie-off.
struct GeneratedObjectSpan {
    Uuid objectID;
    std::string name;
    // Index of the block in sequence.blocks.
    std::int64_t blockIndex = 0;
    RecordRange records;

    bool operator==(const GeneratedObjectSpan&) const = default;
};

// A design's stitches with one span per object that produced records, in sewing order;
// the spans of one block follow each other without gaps or overlaps.
struct GeneratedDesignSequence {
    StitchSequence sequence;
    std::vector<GeneratedObjectSpan> objectSpans;

    bool operator==(const GeneratedDesignSequence&) const = default;
};

struct Design;
struct GenerationContext;

// The whole design as machine stitches, with the record range each sewn object produced.
// Fails with the first generator error.
GeneratedDesignSequence generateDetailedSequence(const Design& design, const GenerationContext& context);
// The sequence of generateDetailedSequence without the spans.
StitchSequence generateSequence(const Design& design, const GenerationContext& context);

} // namespace qm

template <>
struct std::hash<qm::GeneratedObjectSpan> {
    std::size_t operator()(const qm::GeneratedObjectSpan& span) const noexcept;
};
