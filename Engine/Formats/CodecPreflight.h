#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "Engine/Formats/CompatibilityReport.h"
#include "Engine/Formats/FormatCapabilities.h"
#include "Engine/Formats/FormatCodec.h"
#include "Engine/Formats/MachineFormat.h"
#include "Engine/Formats/WriteOptions.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

// Adapts a stitch sequence to what a format can hold before a writer encodes it, and records
// every change: long moves split, trims dropped or made jumps, stops dropped, records cut at
// the stitch limit (when allowed). Colour and size limits are only reported.
struct CodecPreflight {
    // Who splits moves longer than the format's reach: the preflight, into fresh blocks, or the
    // writer while it encodes (`splitMove`), so that a design with a few long jumps is not
    // copied record by record. The report and the stitch limit count the pieces either way.
    enum class LongMoves { split, leftToWriter };

    struct Prepared {
        // What the writer encodes: the caller's sequence itself when no record needed a change
        // (a large design is not copied), else the adapted copy. Valid while the sequence
        // handed to prepare lives.
        const StitchSequence& sequence;
        CompatibilityReport report;

        Prepared(const StitchSequence& unchanged, CompatibilityReport report);
        Prepared(std::shared_ptr<const StitchSequence> adapted, CompatibilityReport report);
        Prepared(const Prepared& other);
        Prepared(Prepared&& other) noexcept;
        Prepared& operator=(const Prepared&) = delete;

    private:
        // Holds the adapted copy at a fixed address, so that moving a Prepared keeps
        // `sequence` valid.
        std::shared_ptr<const StitchSequence> adapted_;
    };

    // Throws CodecError::limitExceeded(maxStitches, limit, actual) when the records exceed the
    // stitch limit and truncation is off; nothing else.
    static Prepared prepare(const StitchSequence& sequence, const MachineFormat& format,
                            const FormatCapabilities& capabilities, const WriteOptions& options,
                            LongMoves longMoves = LongMoves::split);
    // The result may refer to the sequence: a temporary would not outlive it.
    static Prepared prepare(StitchSequence&& sequence, const MachineFormat& format,
                            const FormatCapabilities& capabilities, const WriteOptions& options,
                            LongMoves longMoves = LongMoves::split) = delete;

    // The same with a codec type's static format and capabilities.
    template <class Codec>
    static Prepared prepare(const StitchSequence& sequence, const WriteOptions& options,
                            LongMoves longMoves = LongMoves::split)
    {
        return prepare(sequence, Codec::staticFormat(), Codec::staticCapabilities(), options, longMoves);
    }
    template <class Codec>
    static Prepared prepare(StitchSequence&& sequence, const WriteOptions& options,
                            LongMoves longMoves = LongMoves::split) = delete;

    // Whether a move of `d` along one axis goes past `reach` either way: one unsigned
    // comparison, no branch (runs of records are scanned with it).
    static constexpr bool beyondReach(std::int64_t d, std::int64_t reach)
    {
        return static_cast<std::uint64_t>(d + reach) > static_cast<std::uint64_t>(2 * reach);
    }

    // The number of pieces a move of (dx, dy) becomes when no piece may be longer than
    // `longest` (at least 1) on either axis: 1 when it fits.
    static std::int64_t pieceCount(std::int64_t dx, std::int64_t dy, std::int64_t longest)
    {
        const std::int64_t m = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
        return m <= longest ? 1 : (m + longest - 1) / longest;
    }

    // Calls `emit(Point)` for each of the `n` pieces of the move from `from` to `to`, the
    // last one at `to`: evenly spaced, each within the reach `pieceCount` was given.
    template <class Emit>
    static void splitMove(Point from, Point to, std::int64_t n, Emit&& emit)
    {
        const std::int64_t dx = std::int64_t(to.x) - from.x;
        const std::int64_t dy = std::int64_t(to.y) - from.y;
        for (std::int64_t k = 1; k < n; ++k)
            emit(Point(static_cast<std::int32_t>(from.x + dx * k / n), static_cast<std::int32_t>(from.y + dy * k / n)));
        emit(to);
    }

    // For writers that split long moves as they encode: calls `move(to, false)` when the
    // move from `from` fits `reach` on both axes; else `split(n)` with its number of pieces,
    // then `move(piece, true)` for each piece as `splitMove` gives them.
    template <class Split, class Move>
    [[gnu::always_inline]] static inline void moveWithin(Point from, Point to, std::int64_t reach, Split&& split,
                                                         Move&& move)
    {
        const std::int64_t dx = std::int64_t(to.x) - from.x;
        const std::int64_t dy = std::int64_t(to.y) - from.y;
        if (beyondReach(dx, reach) || beyondReach(dy, reach)) [[unlikely]] {
            const std::int64_t n = pieceCount(dx, dy, reach);
            split(n);
            splitMove(from, to, n, [&move](Point piece) __attribute__((always_inline)) { move(piece, true); });
        } else {
            move(to, false);
        }
    }

    // The report of prepare; never throws. A failed run gives a report holding only
    // stitchesTruncated with count 0 and detail "stitch limit exceeded".
    static CompatibilityReport report(const StitchSequence& sequence, const MachineFormat& format,
                                      const FormatCapabilities& capabilities, const WriteOptions& options);
};

} // namespace qm
