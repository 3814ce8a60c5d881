#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/MachineGeometry.h"
#include "Engine/Stitches/Stitch.h"

namespace qm {

// The records of one thread colour in sewing order, with statistics kept up to date.
//
// Records change only through the block's operations, so the statistics are always what
// appending the records one by one to an empty block yields. Whenever a trim, stop,
// colour-change or end record enters the block, its point becomes the block's last needle
// position, or (0, 0) before the first needle record.
//
// Copies share their records until one of them changes its own (copy on write): copying a
// block of a million records costs no copy of them, and a copy handed to another thread is
// only ever read there. A block is still a plain value: changing one copy never changes
// another.
class StitchBlock {
public:
    // Index into the palette of the block's sequence or design; may lie outside it.
    // Changing it touches nothing else.
    std::int64_t colorIndex = 0;

    StitchBlock() = default;
    // An empty block to which every record is appended in order.
    explicit StitchBlock(std::int64_t colorIndex, std::vector<Stitch> stitches = {});

    const std::vector<Stitch>& stitches() const { return records_ ? *records_ : noRecords(); }
    // Covers the points of stitch and jump records.
    const Bounds& bounds() const { return bounds_; }
    // Covers the points of stitch records only.
    const Bounds& sewnBounds() const { return sewnBounds_; }
    std::int64_t stitchCount() const { return stitchCount_; }
    std::int64_t jumpCount() const { return jumpCount_; }
    std::int64_t trimCount() const { return trimCount_; }
    std::int64_t stopCount() const { return stopCount_; }
    // Sewn thread length in units.
    double threadLength() const { return threadLength_; }
    double threadLengthMM() const { return threadLength_ / 10.0; }
    // Needle position after the last stitch or jump record; nothing before the first.
    const std::optional<Point>& lastPosition() const { return lastPosition_; }
    // True when the block holds no record at all.
    bool isEmpty() const { return !records_ || records_->empty(); }

    // Reserves room for `count` records (appending stays amortised O(1) without it).
    void reserve(std::size_t count) { writableRecords().reserve(count); }

    // Normalises the record, appends it and updates the statistics.
    void append(const Stitch& stitch);
    // Appends the records [first, last) in order: the same as appending them one by one, in
    // one pass (imported blocks append hundreds of thousands of records at once).
    void append(const Stitch* first, const Stitch* last);

    // This block followed by `other`'s records without their end records; a jump is put in
    // front when `other` starts sewing more than 1 mm from this block's last position.
    StitchBlock merged(const StitchBlock& other) const;
    // (records before index, records from index) with the right block starting by a jump to
    // the left block's last needle position; nothing unless 0 < index < number of records.
    std::optional<std::pair<StitchBlock, StitchBlock>> split(std::int64_t index) const;
    // Inserts at the index clamped to 0 … number of records, then rebuilds.
    void insert(const Stitch& stitch, std::int64_t index);
    // Switches one record between stitch and jump and rebuilds; anything else does nothing.
    void setKind(Stitch::Kind kind, std::int64_t index);
    // Removes one record and rebuilds; an index outside the records does nothing.
    void remove(std::int64_t index);

    // Blocks are equal when their colour index and records are equal.
    bool operator==(const StitchBlock& other) const
    {
        return colorIndex == other.colorIndex && (records_ == other.records_ || stitches() == other.stitches());
    }

    // {"colorIndex", "stitches"}; decoding rebuilds the statistics (and normalises).
    Json toJson() const;
    static StitchBlock fromJson(const Json& json);

    // The same coding straight to and from text, without a JSON tree (large blocks code
    // many times faster). The text is exactly dumpJson(toJson()) or, pretty,
    // dumpJsonPretty(toJson()); reading gives what fromJson(parseJson(text)) gives and fails
    // as it fails.
    std::string jsonText(bool pretty = false) const;
    static StitchBlock fromJsonText(std::string_view text);
    // Bytes of the records' part of jsonText() (everything between the brackets of the
    // "stitches" array), counted without writing it.
    std::int64_t compactRecordsTextSize() const;

private:
    static const std::vector<Stitch>& noRecords();
    // The records, made this block's own first when another copy shares them.
    std::vector<Stitch>& writableRecords();
    void rebuild();
    // Adds the statistics of the records from index `from` on to those of the records before
    // it, normalising them in place.
    void summarise(std::size_t from);

    // Shared by copies and never changed while shared; none when the block holds no record.
    std::shared_ptr<std::vector<Stitch>> records_;
    Bounds bounds_;
    Bounds sewnBounds_;
    std::int64_t stitchCount_ = 0;
    std::int64_t jumpCount_ = 0;
    std::int64_t trimCount_ = 0;
    std::int64_t stopCount_ = 0;
    double threadLength_ = 0.0;
    std::optional<Point> lastPosition_;
};

} // namespace qm

template <>
struct std::hash<qm::StitchBlock> {
    std::size_t operator()(const qm::StitchBlock& block) const noexcept;
};
