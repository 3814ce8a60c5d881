/*
 * Turns a stitch sequence into thread segments and jumps in millimetres, with colours, inspector
 * records and bounds. The constructors that take a sequence first resolve the look of the blocks
 * and then hand it to build, which walks the records once and joins each needle position to the
 * one before. On the way, build moves a cursor through the object spans and notes its state at
 * each block start. The constructor that takes an earlier scene uses those notes to copy the
 * leading blocks both designs share and resume behind them.
 */
#include "Render/Scene/StitchScene.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "Engine/Generation/GenerationPipeline.h"

namespace qm {

namespace {

// Segments and blocks are numbered in 32 bits; the scene stops growing at that limit.
constexpr std::uint64_t kMaxNumbered = std::numeric_limits<std::uint32_t>::max();

Float4 colorOf(const RGB& rgb)
{
    return {static_cast<float>(rgb.r) / 255.0f, static_cast<float>(rgb.g) / 255.0f,
            static_cast<float>(rgb.b) / 255.0f, 1.0f};
}

// A large design's segments take tens of megabytes, written once, front to back. In 4 KiB
// pages, the kernel's page faults would cost more than the build itself; transparent huge
// pages, where the system allows them, cut their number 512-fold. Only a hint: the memory
// stays the vector's, and nothing changes where huge pages are off or unavailable.
void preferHugePages(void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
    if (bytes < 4 * huge)
        return;
    // The begin is rounded up and the end down to 2 MiB, so only whole huge pages inside the
    // buffer are named: 10 MiB starting at address 5 MiB gives 6 to 14 MiB.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(huge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

// Rounds a channel from 0 to 1 to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. A byte that
// colorOf divided by 255 comes back unchanged.
int channelByte(float v)
{
    float scaled = v * 255.0f;
    scaled = scaled + 0.5f;
    return static_cast<int>(scaled);
}

} // namespace

const std::array<Float4, 12>& StitchScene::defaultPalette()
{
    static const std::array<Float4, 12> palette{{
        {0.85f, 0.15f, 0.15f, 1.0f},
        {0.15f, 0.30f, 0.80f, 1.0f},
        {0.15f, 0.60f, 0.25f, 1.0f},
        {0.95f, 0.75f, 0.10f, 1.0f},
        {0.60f, 0.20f, 0.70f, 1.0f},
        {0.95f, 0.50f, 0.10f, 1.0f},
        {0.10f, 0.65f, 0.70f, 1.0f},
        {0.45f, 0.30f, 0.15f, 1.0f},
        {0.90f, 0.40f, 0.60f, 1.0f},
        {0.35f, 0.35f, 0.35f, 1.0f},
        {0.55f, 0.75f, 0.20f, 1.0f},
        {0.10f, 0.10f, 0.10f, 1.0f},
    }};
    return palette;
}

std::string StitchScene::hexOf(const Float4& color)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "#";
    for (float channel : {color.r, color.g, color.b}) {
        const int v = channelByte(channel) & 0xFF;
        text += digits[v >> 4];
        text += digits[v & 15];
    }
    return text;
}

StitchScene::StitchScene() : id_(Uuid::random()) {}

StitchScene::StitchScene(const StitchSequence& sequence, const std::vector<std::optional<std::string>>& objectLabels)
{
    build(sequence, lookOf(sequence, objectLabels), {});
}

StitchScene::StitchScene(const GeneratedDesignSequence& generated)
{
    build(generated.sequence, lookOf(generated.sequence, labelsOf(generated)), generated.objectSpans);
}

StitchScene::StitchScene(const GeneratedDesignSequence& generated, const GeneratedDesignSequence& earlier,
                         const StitchScene& earlierScene, std::size_t knownSame)
{
    // Found for all blocks, shared ones too, because a changed palette or label can alter a block
    // whose stitches are the same.
    BlockLook look = lookOf(generated.sequence, labelsOf(generated));
    const auto& blocks = generated.sequence.blocks;
    const auto& earlierBlocks = earlier.sequence.blocks;
    // A block is taken over when its records, colour and record in the inspector are the
    // same, and so are the spans of the blocks before it.
    std::size_t shared = 0;
    // Resuming needs one start per block plus the one at the end, which a default-constructed
    // scene lacks, and as many earlier blocks as that scene was built from.
    if (earlierScene.blockStarts_.size() == earlierScene.colors_.size() + 1 &&
        earlierScene.colors_.size() == std::min<std::size_t>(earlierBlocks.size(), kMaxNumbered)) {
        const std::size_t limit = std::min(look.colors.size(), earlierScene.colors_.size());
        // The long comparison of stitches runs last, and only from knownSame on. The first
        // difference ends the shared prefix.
        while (shared < limit && look.colors[shared] == earlierScene.colors_[shared] &&
               look.infos[shared] == earlierScene.blocks_[shared] &&
               (shared < knownSame || blocks[shared] == earlierBlocks[shared]))
            ++shared;
    }
    // Counts the leading spans that lie in shared blocks: with shared = 3 and span blocks 0, 1, 1,
    // 3 the result is 3.
    const auto before = [shared](const std::vector<GeneratedObjectSpan>& spans) {
        return static_cast<std::size_t>(
            std::find_if(spans.begin(), spans.end(),
                         [shared](const GeneratedObjectSpan& span) {
                             return span.blockIndex < 0 || static_cast<std::uint64_t>(span.blockIndex) >= shared;
                         }) -
            spans.begin());
    };
    const std::size_t spanCount = before(generated.objectSpans);
    // The copied ranges carry the ids and names of their spans. A block with several objects is
    // labelled only with their number, so a renamed object is noticed here and not in the block
    // comparison.
    if (spanCount != before(earlier.objectSpans) ||
        !std::equal(generated.objectSpans.begin(), generated.objectSpans.begin() + static_cast<std::ptrdiff_t>(spanCount),
                    earlier.objectSpans.begin()))
        shared = 0;
    build(generated.sequence, std::move(look), generated.objectSpans, &earlierScene, shared);
}

StitchScene::BlockLook StitchScene::lookOf(const StitchSequence& sequence,
                                           const std::vector<std::optional<std::string>>& labels)
{
    BlockLook look;
    const auto& palette = sequence.colors;
    const std::size_t blockLimit = std::min<std::size_t>(sequence.blocks.size(), kMaxNumbered);
    look.colors.reserve(blockLimit);
    look.infos.reserve(blockLimit);
    for (std::size_t i = 0; i < blockLimit; ++i) {
        const auto& block = sequence.blocks[i];
        // An index outside the palette falls back to the block's position: block 14 gets default
        // colour 14 % 12 = 2. Its record keeps the raw index but has no colour name or thread.
        const bool inRange = block.colorIndex >= 0 && static_cast<std::uint64_t>(block.colorIndex) < palette.size();
        const Float4 color = inRange ? colorOf(palette[static_cast<std::size_t>(block.colorIndex)].rgb)
                                     : defaultPalette()[i % 12];
        look.colors.push_back(color);
        BlockInfo info;
        info.colorIndex = block.colorIndex;
        info.hex = hexOf(color);
        if (inRange) {
            const auto& entry = palette[static_cast<std::size_t>(block.colorIndex)];
            info.colorName = entry.name;
            if (entry.thread)
                info.thread = entry.thread->brand + " " + entry.thread->code;
        }
        if (i < labels.size())
            info.objectLabel = labels[i];
        look.infos.push_back(std::move(info));
    }
    return look;
}

// One span gives a block that span's name, three give "3 objects", and none leaves it unlabelled.
// Spans that point outside the sequence are skipped.
std::vector<std::optional<std::string>> StitchScene::labelsOf(const GeneratedDesignSequence& generated)
{
    const auto blockCount = generated.sequence.blocks.size();
    std::vector<std::vector<const GeneratedObjectSpan*>> byBlock(blockCount);
    for (const auto& span : generated.objectSpans) {
        if (span.blockIndex >= 0 && static_cast<std::uint64_t>(span.blockIndex) < blockCount)
            byBlock[static_cast<std::size_t>(span.blockIndex)].push_back(&span);
    }
    std::vector<std::optional<std::string>> labels(blockCount);
    for (std::size_t i = 0; i < blockCount; ++i) {
        if (byBlock[i].size() == 1)
            labels[i] = byBlock[i].front()->name;
        else if (byBlock[i].size() > 1)
            labels[i] = std::to_string(byBlock[i].size()) + " objects";
    }
    return labels;
}

// The blocks before `first`, and their spans, must be the same in both designs, since their
// stitches are not read again here. Spans must come in order of block and record, because the
// cursor never goes back.
void StitchScene::build(const StitchSequence& sequence, BlockLook look, const std::vector<GeneratedObjectSpan>& spans,
                        const StitchScene* earlier, std::size_t first)
{
    id_ = Uuid::random();
    // A record makes at most one segment, so this total is an upper bound and the appends below
    // never reallocate.
    std::size_t total = 0;
    for (const auto& block : sequence.blocks)
        total += block.stitches().size();
    segments_.reserve(std::min<std::size_t>(total, kMaxNumbered));
    // Has to come after the reserve and before the first write, as pages already touched have had
    // their faults.
    preferHugePages(segments_.data(), segments_.capacity() * sizeof(ThreadSegment));
    colors_ = std::move(look.colors);
    blocks_ = std::move(look.infos);
    const std::size_t blockLimit = colors_.size();
    blockStarts_.reserve(blockLimit + 1);

    // The needle's last position and the bounds stay in locals: the loop below runs once per
    // stitch record.
    bool hasPrevious = false;
    Float2 previous;
    Bounds bounds = bounds_;
    std::size_t cursor = 0;
    std::optional<std::int64_t> openStart;
    const bool tracking = !spans.empty();

    if (earlier && first > 0) {
        const BlockStart& start = earlier->blockStarts_[first];
        const auto& from = earlier->segments_;
        segments_.insert(segments_.end(), from.begin(), from.begin() + static_cast<std::ptrdiff_t>(start.segments));
        jumps_.assign(earlier->jumps_.begin(), earlier->jumps_.begin() + static_cast<std::ptrdiff_t>(start.jumps));
        objectRanges_.assign(earlier->objectRanges_.begin(),
                             earlier->objectRanges_.begin() + static_cast<std::ptrdiff_t>(start.objectRanges));
        // Takes the starts of blocks 0 to first - 1; the loop adds that of `first`, so the vector
        // stays indexed by block.
        blockStarts_.assign(earlier->blockStarts_.begin(), earlier->blockStarts_.begin() + static_cast<std::ptrdiff_t>(first));
        // With the needle position restored, the first stitch of the resumed block still joins to
        // the end of the block before.
        hasPrevious = start.hasPrevious;
        previous = start.previous;
        bounds = start.bounds;
        cursor = start.cursor;
        openStart = start.openStart;
    } else {
        first = 0;
    }

    // A span in which no record was reached has no open start and gets the empty range n to n, so
    // it still has its entry.
    auto emitCursor = [&](std::int64_t n) {
        const auto& span = spans[cursor];
        objectRanges_.push_back({span.objectID, span.name, {openStart.value_or(n), n}});
        openStart.reset();
        ++cursor;
    };
    // openStart is part of the state because a span that runs to the end of its block is still
    // open when the next block starts.
    auto keepStart = [&] {
        blockStarts_.push_back({segments_.size(), jumps_.size(), objectRanges_.size(), cursor, openStart, previous,
                                hasPrevious, bounds});
    };

    for (std::size_t i = first; i < blockLimit; ++i) {
        keepStart();
        const auto& block = sequence.blocks[i];
        const Float4 color = colors_[i];
        const auto blockNumber = static_cast<std::uint32_t>(i);
        const auto& records = block.stitches();
        const Stitch* record = records.data();
        const std::size_t count = records.size();
        for (std::size_t j = 0; j < count; ++j, ++record) {
            // Comes before the check of the kind because span bounds count every record. Example:
            // 5 stitches in block 0 make 4 segments, so a span over records 0 to 5 (end excluded)
            // closes as 0 to 4 at the first record of block 1. A span that begins there opens at 4
            // and so owns the stitch joining the two blocks.
            if (tracking) {
                const auto n = static_cast<std::int64_t>(segments_.size());
                const auto bi = static_cast<std::int64_t>(i);
                const auto rj = static_cast<std::int64_t>(j);
                while (cursor < spans.size()
                       && (spans[cursor].blockIndex < bi
                           || (spans[cursor].blockIndex == bi && rj >= spans[cursor].records.upperBound)))
                    emitCursor(n);
                if (cursor < spans.size() && spans[cursor].blockIndex == bi && rj >= spans[cursor].records.lowerBound
                    && rj < spans[cursor].records.upperBound && !openStart)
                    openStart = n;
            }
            const Stitch::Kind kind = record->kind;
            if (kind != Stitch::Kind::stitch && kind != Stitch::Kind::jump)
                continue;
            const Point point = record->point;
            // The bounds stay in the units of the record, and jumps widen them too; only the
            // scene's points are divided by 10, so 25 becomes 2.5 mm.
            bounds.minX = std::min(bounds.minX, point.x);
            bounds.minY = std::min(bounds.minY, point.y);
            bounds.maxX = std::max(bounds.maxX, point.x);
            bounds.maxY = std::max(bounds.maxY, point.y);
            const Float2 p{static_cast<float>(point.x) / 10.0f, static_cast<float>(point.y) / 10.0f};
            // The first position has nothing to join to, so a run of n stitches at the start makes
            // n - 1 segments. Stitches of zero length are kept.
            if (hasPrevious) {
                if (kind == Stitch::Kind::stitch) {
                    // Past the limit segments are dropped, but the needle position still moves on,
                    // so later jumps start at the right place.
                    if (segments_.size() < kMaxNumbered) {
                        segments_.push_back({previous, p, color, static_cast<std::uint32_t>(segments_.size()),
                                             blockNumber});
                    }
                } else if (p.x != previous.x || p.y != previous.y) {
                    jumps_.push_back({previous, p});
                }
            }
            previous = p;
            hasPrevious = true;
        }
    }
    // This extra start lets a later design share all blocks and add more. It is taken before the
    // remaining spans are closed below, so that a resumed build can close them at its own segment
    // count.
    keepStart();
    bounds_ = bounds;
    if (cursor < spans.size()) {
        const auto n = static_cast<std::int64_t>(segments_.size());
        emitCursor(n);
        while (cursor < spans.size()) {
            const auto& span = spans[cursor++];
            objectRanges_.push_back({span.objectID, span.name, {n, n}});
        }
    }
}

const SceneObjectRange* StitchScene::objectAtSegment(std::int64_t k) const
{
    if (k < 0 || k >= static_cast<std::int64_t>(segments_.size()) || objectRanges_.empty())
        return nullptr;
    // Ranges are in order and do not overlap, because segment numbers only grow during the build.
    // The last range that starts at or before k is therefore the only candidate: with 0 to 4, 4 to
    // 4 and 4 to 9, k = 4 finds the third. A k in a gap between ranges gives null.
    auto it = std::upper_bound(objectRanges_.begin(), objectRanges_.end(), k,
                               [](std::int64_t value, const SceneObjectRange& r) { return value < r.segments.lowerBound; });
    if (it == objectRanges_.begin())
        return nullptr;
    --it;
    return k < it->segments.upperBound ? &*it : nullptr;
}

} // namespace qm
