/*
 * Fits a stitch sequence to a format's limits and reports what is lost. Colour count, colour table
 * and design size are checked first and only reported. Each block is then tested with the needle
 * position carried over from the blocks before it, and only a block that must change is rewritten.
 * The record total, including pieces the writer will add, is held against the stitch limit last,
 * because splitting and dropping change it. The result refers either to the caller's sequence or
 * to a new one that it keeps alive itself.
 */
#include "Engine/Formats/CodecPreflight.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <unordered_set>

#include "Engine/Formats/BlockBuilder.h"
#include "Engine/Formats/FormatText.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

using LossKind = CompatibilityReport::LossKind;

// Callers pass differences of 32-bit coordinates widened to 64 bits, so the negation cannot
// overflow.
std::int64_t absolute(std::int64_t v)
{
    return v < 0 ? -v : v;
}

} // namespace

CodecPreflight::Prepared CodecPreflight::prepare(const StitchSequence& sequence, const MachineFormat& format,
                                                 const FormatCapabilities& capabilities, const WriteOptions& options,
                                                 LongMoves longMoves)
{
    const bool writerSplits = longMoves == LongMoves::leftToWriter;
    CompatibilityReport report(format);

    // Colour limit: reported, never merged.
    if (capabilities.maxColors) {
        // Blocks that share a colour index count once: indices 0, 1, 0 are two colours.
        std::unordered_set<std::int64_t> distinct;
        for (const auto& block : sequence.blocks)
            distinct.insert(block.colorIndex);
        auto used = static_cast<std::int64_t>(distinct.size());
        if (*capabilities.maxColors < used)
            report.add(LossKind::colorsExceedLimit, used - *capabilities.maxColors,
                       formatInteger(used) + " colors, format allows " + formatInteger(*capabilities.maxColors));
    }

    if (!capabilities.storesColorTable && !sequence.colors.empty())
        report.add(LossKind::colorTableNotStored, 1);

    // Design size: reported, never scaled or clipped.
    if (capabilities.maxDesignSizeMM) {
        Bounds sewn = sequence.sewnBounds();
        // Bounds whose maximum lies below the minimum enclose nothing and are not measured.
        if (sewn.maxX >= sewn.minX && sewn.maxY >= sewn.minY) {
            // Widened before subtracting, since the span of two 32-bit coordinates may not fit 32
            // bits. Units are tenths of a millimetre: a span of 1005 is 100.5 mm.
            double width = static_cast<double>(static_cast<std::int64_t>(sewn.maxX) - sewn.minX) / 10.0;
            double height = static_cast<double>(static_cast<std::int64_t>(sewn.maxY) - sewn.minY) / 10.0;
            const FSize& max = *capabilities.maxDesignSizeMM;
            if (max.width < width || max.height < height)
                report.add(LossKind::designExceedsMaxSize, 1,
                           formats::fixedDecimal(width, 1) + " \u00D7 " + formats::fixedDecimal(height, 1) + " mm, max " +
                               formats::fixedDecimal(max.width, 0) + " \u00D7 " + formats::fixedDecimal(max.height, 0));
        }
    }

    // Longest move in machine units (at least 1, so that a bad capability cannot divide by 0).
    std::optional<std::int64_t> longest;
    if (capabilities.maxStitchDeltaMM && std::isfinite(*capabilities.maxStitchDeltaMM)) {
        // A reach of 12.1 mm becomes 121 units; rounding absorbs the floating-point error of the
        // product. The upper clamp of 2^32 is more than any difference of two 32-bit coordinates,
        // so such a reach splits nothing, and the conversion to an integer stays in range.
        double rounded = std::round(*capabilities.maxStitchDeltaMM * 10.0);
        longest = rounded < 1.0 ? 1 : rounded > 4294967296.0 ? std::int64_t{4294967296} : static_cast<std::int64_t>(rounded);
    }

    // Record pass. A block that needs no change is used as it is; `adapted[k]` holds the
    // changed copy of block k, else nothing.
    std::vector<std::optional<StitchBlock>> adapted(sequence.blocks.size());
    bool anyChanged = false;
    // The needle position runs on through all blocks, because the first move of a block starts
    // where the previous block ended.
    Point position;
    // Records the writer adds when it splits long moves itself.
    std::int64_t writerPieces = 0;
    // Whether some record of the block might need a look: a move beyond the reach, a trim or
    // a stop the format lacks. One pass without a branch per record; most blocks have none.
    const bool trimsLack = !capabilities.supportsTrim, stopsLack = !capabilities.supportsStop;
    auto unusual = [&](const StitchBlock& source, Point at) {
        // Without a reach the quick scan is skipped, and the exact pass in `changes` looks for
        // trims and stops.
        if (!longest)
            return true;
        const std::int64_t reach = *longest;
        std::int64_t x = at.x, y = at.y;
        bool found = false;
        for (const auto& record : source.stitches()) {
            // This needs stitch and jump to be ordered before the other kinds in the enum; a kind
            // placed before jump would be taken for a move.
            const bool moves = record.kind <= Stitch::Kind::jump;
            const std::int64_t nx = record.point.x, ny = record.point.y;
            // With a reach of 121, a move of 122 gives 243 against 242 and is beyond it; -122
            // gives -1, which wraps to a huge unsigned value and is beyond it too, while -121
            // gives 0 and fits.
            found |= moves && beyondReach(nx - x, reach);
            found |= moves && beyondReach(ny - y, reach);
            found |= trimsLack && record.kind == Stitch::Kind::trim;
            found |= stopsLack && record.kind == Stitch::Kind::stop;
            x = moves ? nx : x;
            y = moves ? ny : y;
        }
        return found;
    };
    // Whether the record pass would change any record of the block. A long move changes it
    // only when the preflight splits moves; otherwise its pieces are counted and reported here.
    auto changes = [&](const StitchBlock& source, Point at) {
        if (!unusual(source, at))
            return false;
        // Counted locally and published only when the block stays as it is. If a later trim or
        // stop forces a rewrite, these counts are dropped and the rewrite loop counts the same
        // moves again, so nothing is reported twice.
        std::int64_t pieces = 0, splitStitches = 0;
        for (const auto& record : source.stitches()) {
            switch (record.kind) {
            case Stitch::Kind::stitch:
            case Stitch::Kind::jump:
                if (longest && std::max(absolute(static_cast<std::int64_t>(record.point.x) - at.x),
                                        absolute(static_cast<std::int64_t>(record.point.y) - at.y)) > *longest) {
                    if (!writerSplits)
                        return true;
                    // The record itself is already in the block's size, so only the extra pieces
                    // count: a move of 300 with reach 121 takes (300 + 120) / 121 = 3 pieces and
                    // adds 2.
                    pieces += pieceCount(std::int64_t(record.point.x) - at.x, std::int64_t(record.point.y) - at.y,
                                         *longest) - 1;
                    // Long jumps add pieces to the total but are not reported as split stitches.
                    if (record.kind == Stitch::Kind::stitch)
                        ++splitStitches;
                }
                at = record.point;
                break;
            case Stitch::Kind::trim:
                if (!capabilities.supportsTrim)
                    return true;
                break;
            case Stitch::Kind::stop:
                if (!capabilities.supportsStop)
                    return true;
                break;
            case Stitch::Kind::colorChange:
            case Stitch::Kind::end: break;
            }
        }
        writerPieces += pieces;
        if (splitStitches > 0)
            report.add(LossKind::longStitchesSplit, splitStitches);
        return false;
    };
    for (std::size_t k = 0; k < sequence.blocks.size(); ++k) {
        const StitchBlock& source = sequence.blocks[k];
        if (!changes(source, position)) {
            // A block used as it is must still move the needle on, or the next block's first move
            // would be measured from the wrong place. A block without a position leaves the needle
            // where it was.
            if (const auto& last = source.lastPosition())
                position = *last;
            continue;
        }
        anyChanged = true;
        // Statistics once per block, after its records.
        DecodedBlock block(source.colorIndex);
        block.reserve(source.stitches().size());
        for (const auto& record : source.stitches()) {
            switch (record.kind) {
            case Stitch::Kind::stitch:
            case Stitch::Kind::jump: {
                const Point target = record.point;
                if (longest) {
                    const std::int64_t n = pieceCount(std::int64_t(target.x) - position.x,
                                                      std::int64_t(target.y) - position.y, *longest);
                    if (n >= 2) {
                        if (record.kind == Stitch::Kind::stitch)
                            report.add(LossKind::longStitchesSplit, 1);
                        if (writerSplits) {
                            writerPieces += n - 1;
                            block.append(record);
                        } else {
                            // Every piece keeps the kind of the original record. From x = 0 to 300
                            // in 3 pieces the points are 100, 200 and 300. `position` must still
                            // be the start of the move here, so it is updated afterwards.
                            splitMove(position, target, n,
                                      [&](Point piece) { block.append(Stitch(record.kind, piece)); });
                        }
                        position = target;
                        break;
                    }
                }
                block.append(record);
                position = target;
                break;
            }
            case Stitch::Kind::trim:
                if (capabilities.supportsTrim) {
                    block.append(record);
                } else if (options.trimsBecomeJumps) {
                    report.add(LossKind::trimsBecameJumps, 1);
                    // The jump goes to where the needle already is, so the record count stays the
                    // same and later moves are unaffected.
                    block.append(Stitch::jumpTo(position));
                } else {
                    report.add(LossKind::trimsDropped, 1);
                }
                break;
            case Stitch::Kind::stop:
                if (capabilities.supportsStop)
                    block.append(record);
                else
                    report.add(LossKind::stopsDropped, 1);
                break;
            case Stitch::Kind::colorChange:
            case Stitch::Kind::end: block.append(record); break;
            }
        }
        // The colour index passed here is not used, as each rewritten block starts its own
        // DecodedBlock.
        adapted[k] = block.take(0);
    }
    auto blockAt = [&](std::size_t k) -> const StitchBlock& { return adapted[k] ? *adapted[k] : sequence.blocks[k]; };

    // Stitch limit: blocks past it are left out, the block it falls in is cut.
    std::optional<std::int64_t> budget;
    if (capabilities.maxStitches) {
        std::int64_t total = 0;
        for (std::size_t k = 0; k < sequence.blocks.size(); ++k)
            total += static_cast<std::int64_t>(blockAt(k).stitches().size());
        // Pieces the writer will add count against the limit now, so both ways of splitting reach
        // the same total.
        total += writerPieces;
        const std::int64_t limit = *capabilities.maxStitches;
        if (limit < total) {
            if (!options.truncateToStitchLimit)
                throw CodecError::limitExceeded(CodecError::Limit::maxStitches, limit, total);
            // Cutting at the limit needs the pieces in place.
            if (writerSplits)
                return prepare(sequence, format, capabilities, options, LongMoves::split);
            // Reached only when the preflight splits the moves itself. A run that left them to the
            // writer starts again above with a new report, and that second run cannot restart.
            budget = limit;
            report.add(LossKind::stitchesTruncated, total - limit);
        }
    }
    // Losses that change no record, such as too many colours, may still be in the report here.
    if (!anyChanged && !budget)
        return Prepared(sequence, std::move(report));

    StitchSequence result;
    result.colors = sequence.colors;
    result.blocks.reserve(sequence.blocks.size());
    for (std::size_t k = 0; k < sequence.blocks.size(); ++k) {
        if (budget && *budget <= 0)
            break;
        const StitchBlock& block = blockAt(k);
        const auto count = static_cast<std::int64_t>(block.stitches().size());
        // The budget counts records of every kind. With a limit of 1000 and blocks of 600, 300 and
        // 200 records, it falls to 400, then 100, and the third block keeps its first 100 records.
        if (budget && count > *budget) {
            const auto& records = block.stitches();
            result.blocks.emplace_back(block.colorIndex, std::vector<Stitch>(records.begin(),
                                                                             records.begin() + static_cast<std::ptrdiff_t>(*budget)));
            break;
        }
        if (budget)
            *budget -= count;
        // `block` refers to this same adapted copy, so its size has to be read before the move.
        if (adapted[k])
            result.blocks.push_back(std::move(*adapted[k]));
        else
            result.blocks.push_back(block);
    }
    return Prepared(std::make_shared<const StitchSequence>(std::move(result)), std::move(report));
}

CodecPreflight::Prepared::Prepared(const StitchSequence& unchanged, CompatibilityReport report)
    : sequence(unchanged), report(std::move(report))
{
}

// Members are initialised in the order they are declared, with `sequence` before `adapted_`, so
// the pointer is dereferenced before it is moved from.
CodecPreflight::Prepared::Prepared(std::shared_ptr<const StitchSequence> adapted, CompatibilityReport report)
    : sequence(*adapted), report(std::move(report)), adapted_(std::move(adapted))
{
}

// The copy shares the adapted sequence instead of duplicating it, so its reference stays valid
// after the other object is gone.
CodecPreflight::Prepared::Prepared(const Prepared& other)
    : sequence(other.sequence), report(other.report), adapted_(other.adapted_)
{
}

CodecPreflight::Prepared::Prepared(Prepared&& other) noexcept
    : sequence(other.sequence), report(std::move(other.report)), adapted_(std::move(other.adapted_))
{
}

// Runs all of prepare, with the preflight splitting moves, and keeps just the report. When the
// stitch limit is exceeded and truncation is off, the exception discards the entries gathered so
// far.
CompatibilityReport CodecPreflight::report(const StitchSequence& sequence, const MachineFormat& format,
                                           const FormatCapabilities& capabilities, const WriteOptions& options)
{
    try {
        return prepare(sequence, format, capabilities, options).report;
    } catch (...) {
        CompatibilityReport report(format);
        report.add(LossKind::stitchesTruncated, 0, std::string("stitch limit exceeded"));
        return report;
    }
}

} // namespace qm
