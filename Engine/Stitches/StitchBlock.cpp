/*
 * Holds a block's stitch records together with running statistics: counts, thread length, bounds
 * and last needle position. Copies share one record vector until one of them is changed; changes
 * go through `writableRecords`, which detaches the vector first. Appending carries the statistics
 * on from where they stand, while changes in the middle run `rebuild`, which starts from zero.
 * Trims, stops, colour changes and ends take the position of the needle record before them, so
 * stored points can differ from those passed in. Merging and splitting build new blocks by the
 * same means.
 */
#include "Engine/Stitches/StitchBlock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qm {

namespace {

// A sewn segment of b's first stitch further than this from the merge point gets a jump.
constexpr double mergeJumpThreshold = 10.0; // units (1 mm)

} // namespace

// An empty list allocates nothing and leaves `records_` null, which `rebuild` accepts.
StitchBlock::StitchBlock(std::int64_t colorIndex, std::vector<Stitch> stitches) : colorIndex(colorIndex)
{
    if (!stitches.empty())
        records_ = std::make_shared<std::vector<Stitch>>(std::move(stitches));
    rebuild();
}

// One empty vector for the life of the program, so a reference to it stays valid for a block that
// has allocated none.
const std::vector<Stitch>& StitchBlock::noRecords()
{
    static const std::vector<Stitch> none;
    return none;
}

// Copy on write: returns a vector that this block alone holds, allocating or copying it if needed.
// Take the reference anew after the block has been copied, since writing through an older one
// would change both blocks.
std::vector<Stitch>& StitchBlock::writableRecords()
{
    if (!records_)
        records_ = std::make_shared<std::vector<Stitch>>();
    else if (records_.use_count() > 1)
        records_ = std::make_shared<std::vector<Stitch>>(*records_);
    else
        // The last other copy may just have been released on another thread: its reads of
        // the records happen before the writes that follow.
        std::atomic_thread_fence(std::memory_order_acquire);
    return *records_;
}

namespace {

// The same arithmetic as Point::distance and Bounds::include, kept here so that the
// statistics of every appended record cost no calls: readers append millions of records.
inline double segmentLength(const Point& a, const Point& b)
{
    // Widened to 64 bits before subtracting, as the difference of two 32-bit coordinates may not
    // fit in 32: 2,000,000,000 - (-2,000,000,000) is 4,000,000,000.
    const double dx = static_cast<double>(static_cast<std::int64_t>(b.x) - a.x);
    const double dy = static_cast<double>(static_cast<std::int64_t>(b.y) - a.y);
    return std::sqrt(dx * dx + dy * dy);
}

inline void include(Bounds& bounds, const Point& point)
{
    bounds.minX = std::min(bounds.minX, point.x);
    bounds.minY = std::min(bounds.minY, point.y);
    bounds.maxX = std::max(bounds.maxX, point.x);
    bounds.maxY = std::max(bounds.maxY, point.y);
}

} // namespace

// A jump adds no thread length but moves the point the next stitch is measured from: stitch (0,0),
// jump (100,0), stitch (100,30) gives a length of 30.
void StitchBlock::append(const Stitch& stitch)
{
    // Copied because the point may be replaced before the record is stored.
    Stitch record = stitch;
    switch (record.kind) {
    case Stitch::Kind::stitch:
        if (lastPosition_)
            threadLength_ += segmentLength(*lastPosition_, record.point);
        ++stitchCount_;
        include(bounds_, record.point);
        include(sewnBounds_, record.point);
        lastPosition_ = record.point;
        break;
    case Stitch::Kind::jump:
        ++jumpCount_;
        include(bounds_, record.point);
        lastPosition_ = record.point;
        break;
    case Stitch::Kind::trim:
    case Stitch::Kind::stop:
        // A comparison counts as 1 or 0, so one case serves both counters.
        trimCount_ += record.kind == Stitch::Kind::trim;
        stopCount_ += record.kind == Stitch::Kind::stop;
        [[fallthrough]];
    case Stitch::Kind::colorChange:
    case Stitch::Kind::end:
        // The point passed in is overwritten; before the first needle record it becomes (0,0).
        record.point = lastPosition_.value_or(Point::zero);
        break;
    }
    writableRecords().push_back(record);
}

// Recomputes the statistics from the records, normalising them in place: the same as
// appending every record to an empty block.
void StitchBlock::rebuild()
{
    // `summarise` continues from these members, so one not reset here would carry its old value
    // into the new totals.
    bounds_ = Bounds::empty;
    sewnBounds_ = Bounds::empty;
    stitchCount_ = 0;
    jumpCount_ = 0;
    trimCount_ = 0;
    stopCount_ = 0;
    threadLength_ = 0.0;
    lastPosition_ = std::nullopt;
    summarise(0);
}

// Adds a range in one pass, summarising only the new records. The range must not point into this
// block's own records, which the insertion may move. An empty range returns before anything is
// allocated or detached.
void StitchBlock::append(const Stitch* first, const Stitch* last)
{
    if (first == last)
        return;
    std::vector<Stitch>& records = writableRecords();
    const std::size_t from = records.size();
    records.insert(records.end(), first, last);
    summarise(from);
}

// One pass over the records with the running values in locals. Records before the first
// needle record only take the origin; from it on, the bounds are kept as one vector
// (minX, minY, ~maxX, ~maxY) whose lanes all shrink by a minimum, the sewn bounds likewise.
#if defined(__SSE2__)
void StitchBlock::summarise(std::size_t from)
{
    std::int64_t stitches = stitchCount_;
    std::int64_t jumps = jumpCount_;
    std::int64_t trims = trimCount_;
    std::int64_t stops = stopCount_;
    double length = threadLength_;
    if (!records_)
        return;
    std::vector<Stitch>& records = writableRecords();
    Stitch* record = records.data() + from;
    Stitch* const end = records.data() + records.size();
    // Without a position, the records up to the first needle record are handled apart, so that the
    // main loop can rely on `last`. If no needle record follows, bounds, length and last position
    // stay as they were.
    if (!lastPosition_) {
        for (; record != end && !record->movesNeedle(); ++record) {
            trims += record->kind == Stitch::Kind::trim;
            stops += record->kind == Stitch::Kind::stop;
            record->point = Point::zero;
        }
        if (record == end) {
            trimCount_ = trims;
            stopCount_ = stops;
            return;
        }
    }
    static_assert(sizeof(Point) == 2 * sizeof(std::int32_t), "a point is loaded as (x, y)");
    // Flips the two upper lanes. A complement reverses the order, so a minimum finds the largest
    // value: for 3 and 7 the complements are -4 and -8, the minimum is -8, and its complement is
    // 7. Unlike negation it cannot overflow.
    const __m128i flip = _mm_set_epi32(-1, -1, 0, 0);
    auto lanes = [&](const Point& point) {
        // Loads just the 8 bytes of one point and doubles them to (x, y, x, y).
        const __m128i xy = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&point));
        return _mm_xor_si128(_mm_shuffle_epi32(xy, _MM_SHUFFLE(1, 0, 1, 0)), flip);
    };
    // SSE2 has no minimum for signed 32-bit lanes, so a mask does it: where a > b the lane comes
    // from b, otherwise from a.
    auto minimum = [](__m128i a, __m128i b) {
        const __m128i greater = _mm_cmpgt_epi32(a, b);
        return _mm_or_si128(_mm_and_si128(greater, b), _mm_andnot_si128(greater, a));
    };
    // The arguments run from the highest lane down, so minX ends up in lane 0.
    auto start = [](const Bounds& b) { return _mm_set_epi32(~b.maxY, ~b.maxX, b.minY, b.minX); };
    __m128i bounds = start(bounds_);
    __m128i sewn = start(sewnBounds_);
    // Before the first needle record there is no last position: that record adds no length.
    Point last = lastPosition_.value_or(record->point);
    for (; record != end; ++record) {
        switch (record->kind) {
        case Stitch::Kind::stitch: {
            const Point point = record->point;
            const double dx = static_cast<double>(static_cast<std::int64_t>(point.x) - last.x);
            const double dy = static_cast<double>(static_cast<std::int64_t>(point.y) - last.y);
            length += std::sqrt(dx * dx + dy * dy);
            ++stitches;
            const __m128i v = lanes(point);
            bounds = minimum(bounds, v);
            sewn = minimum(sewn, v);
            last = point;
            break;
        }
        case Stitch::Kind::jump:
            ++jumps;
            // A jump widens the overall bounds but not the sewn ones, as no thread is laid there.
            bounds = minimum(bounds, lanes(record->point));
            last = record->point;
            break;
        case Stitch::Kind::trim:
            ++trims;
            [[fallthrough]];
        case Stitch::Kind::colorChange:
        case Stitch::Kind::end:
            record->point = last;
            break;
        case Stitch::Kind::stop:
            ++stops;
            record->point = last;
            break;
        }
    }
    // The aligned store needs 16-byte addresses. The upper two lanes are complemented back below.
    alignas(16) std::int32_t b[4];
    alignas(16) std::int32_t s[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(b), bounds);
    _mm_store_si128(reinterpret_cast<__m128i*>(s), sewn);
    bounds_ = Bounds(b[0], b[1], ~b[2], ~b[3]);
    sewnBounds_ = Bounds(s[0], s[1], ~s[2], ~s[3]);
    stitchCount_ = stitches;
    jumpCount_ = jumps;
    trimCount_ = trims;
    stopCount_ = stops;
    threadLength_ = length;
    lastPosition_ = last;
}
#else
// The same rules as in the version above and in the single `append`; a change to one of the three
// must be made in the others, or the statistics depend on platform and call.
void StitchBlock::summarise(std::size_t from)
{
    Bounds bounds = bounds_;
    Bounds sewn = sewnBounds_;
    std::int64_t stitches = stitchCount_;
    std::int64_t jumps = jumpCount_;
    std::int64_t trims = trimCount_;
    std::int64_t stops = stopCount_;
    double length = threadLength_;
    // Until a needle record sets this flag, no length is added and `last` gives (0,0) to the
    // records in front.
    bool positioned = lastPosition_.has_value();
    Point last = lastPosition_.value_or(Point::zero);
    if (!records_)
        return;
    std::vector<Stitch>& records = writableRecords();
    for (auto it = records.begin() + static_cast<std::ptrdiff_t>(from); it != records.end(); ++it) {
        Stitch& record = *it;
        switch (record.kind) {
        case Stitch::Kind::stitch:
            if (positioned)
                length += segmentLength(last, record.point);
            ++stitches;
            include(bounds, record.point);
            include(sewn, record.point);
            last = record.point;
            positioned = true;
            break;
        case Stitch::Kind::jump:
            ++jumps;
            include(bounds, record.point);
            last = record.point;
            positioned = true;
            break;
        case Stitch::Kind::trim:
            ++trims;
            [[fallthrough]];
        case Stitch::Kind::colorChange:
        case Stitch::Kind::end:
            record.point = last;
            break;
        case Stitch::Kind::stop:
            ++stops;
            record.point = last;
            break;
        }
    }
    bounds_ = bounds;
    sewnBounds_ = sewn;
    stitchCount_ = stitches;
    jumpCount_ = jumps;
    trimCount_ = trims;
    stopCount_ = stops;
    threadLength_ = length;
    // Stays empty rather than (0,0) without a needle record, so that the next stitch appended adds
    // no length from the origin.
    lastPosition_ = positioned ? std::optional<Point>(last) : std::nullopt;
}
#endif

// Appends the other block to a copy of this one, keeping this colour index. If the other sews its
// first needle record more than 10 units away, a jump to that point goes in first: from (0,0) to
// (0,11) it is added, to (0,10) it is not.
StitchBlock StitchBlock::merged(const StitchBlock& other) const
{
    StitchBlock result = *this;
    result.reserve(stitches().size() + other.stitches().size() + 1);
    if (lastPosition_) {
        for (const Stitch& record : other.stitches()) {
            // The other block begins with its own jump, so none is needed.
            if (record.kind == Stitch::Kind::jump)
                break;
            if (record.kind == Stitch::Kind::stitch) {
                if (lastPosition_->distance(record.point) > mergeJumpThreshold)
                    result.append(Stitch::jumpTo(record.point));
                break;
            }
        }
    }
    // The other block's end records are dropped; those of this block stay.
    for (const Stitch& record : other.stitches())
        if (record.kind != Stitch::Kind::end)
            result.append(record);
    return result;
}

// Cuts before `index`, which must leave at least one record on each side; otherwise there is no
// result. For stitch A, stitch B, trim, stitch C cut at 3, the left part is A, B, trim and the
// right part is a jump to B, then C.
std::optional<std::pair<StitchBlock, StitchBlock>> StitchBlock::split(std::int64_t index) const
{
    const std::vector<Stitch>& records = stitches();
    const auto count = static_cast<std::int64_t>(records.size());
    if (index < 1 || index >= count)
        return std::nullopt;
    const auto cut = records.begin() + index;

    StitchBlock right(colorIndex);
    right.reserve(static_cast<std::size_t>(count - index) + 1);
    // The jump puts the needle where it stood at the cut, so the right part still counts the
    // length of its first stitch. A part that begins with a jump needs no other, and without an
    // earlier needle record there is no position to restore.
    if (cut->kind != Stitch::Kind::jump) {
        auto latest = std::find_if(std::make_reverse_iterator(cut), records.rend(),
                                   [](const Stitch& s) { return s.movesNeedle(); });
        if (latest != records.rend())
            right.append(Stitch::jumpTo(latest->point));
    }
    for (auto it = cut; it != records.end(); ++it)
        right.append(*it);

    StitchBlock left(colorIndex, std::vector<Stitch>(records.begin(), cut));
    return std::make_pair(std::move(left), std::move(right));
}

// An index below 0 inserts at the front, one past the end appends. In the middle all statistics
// are redone, since a new needle record also changes the next stitch's length and the points of
// trims behind it.
void StitchBlock::insert(const Stitch& stitch, std::int64_t index)
{
    const auto count = static_cast<std::int64_t>(stitches().size());
    const auto at = std::clamp<std::int64_t>(index, 0, count);
    if (at == count) {
        // Appending gives the same block as a rebuild, without redoing the others.
        append(stitch);
        return;
    }
    std::vector<Stitch>& records = writableRecords();
    records.insert(records.begin() + at, stitch);
    rebuild();
}

// Switches a record between stitch and jump. Other kinds are ignored on either side, because their
// points are derived and could not serve as needle targets.
void StitchBlock::setKind(Stitch::Kind kind, std::int64_t index)
{
    if (index < 0 || index >= static_cast<std::int64_t>(stitches().size()))
        return;
    if (!movesNeedle(kind))
        return;
    if (!stitches()[static_cast<std::size_t>(index)].movesNeedle())
        return;
    writableRecords()[static_cast<std::size_t>(index)].kind = kind;
    rebuild();
}

// An index out of range does nothing. After a needle record is removed, the rebuild moves the
// trims and stops that followed it to the needle position before.
void StitchBlock::remove(std::int64_t index)
{
    if (index < 0 || index >= static_cast<std::int64_t>(stitches().size()))
        return;
    std::vector<Stitch>& records = writableRecords();
    records.erase(records.begin() + index);
    rebuild();
}

Json StitchBlock::toJson() const
{
    return JsonWriter().set("colorIndex", colorIndex).set("stitches", stitches()).take();
}

// Built through the constructor, so statistics are computed anew and the points of trims, stops,
// colour changes and ends are normalised whatever the JSON holds.
StitchBlock StitchBlock::fromJson(const Json& json)
{
    JsonReader reader(json);
    auto colorIndex = reader.required<std::int64_t>("colorIndex");
    return StitchBlock(colorIndex, reader.required<std::vector<Stitch>>("stitches"));
}

} // namespace qm

// The statistics are left out, as they follow from the records.
std::size_t std::hash<qm::StitchBlock>::operator()(const qm::StitchBlock& block) const noexcept
{
    std::size_t h = std::hash<std::int64_t>()(block.colorIndex);
    h = qm::detail::hashCombine(h, block.stitches().size());
    for (const qm::Stitch& s : block.stitches())
        h = qm::detail::hashCombine(h, std::hash<qm::Stitch>()(s));
    return h;
}
