#pragma once

// The steps of block recovery: hard pieces of a block, end ties, stretches of plain running
// and zigzag, rows of a fill joined by sewn turns, the units that become pieces, centre-run
// underlays and the merge of unrecovered neighbours. Internal to stitch recovery.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Recovery/RecoveryAnalysis.h"
#include "Engine/Recovery/StitchRecovery.h"

namespace qm::recovery {

// A stretch of needle points the machine sews without interruption.
struct HardPiece {
    std::vector<FPoint> points;
    // A trim record lies between the previous piece and this one.
    bool trimBefore = false;
    // The first point was reached by a stitch (true) or a jump (false).
    bool firstSewn = false;
    bool operator==(const HardPiece&) const = default;
};

struct TieStrip {
    std::vector<FPoint> points;
    bool leading = false;
    bool trailing = false;
    // Points removed at the start.
    std::size_t lead = 0;
};

// Closed index ranges into the tie-free points.
struct Stretch {
    std::size_t first = 0;
    std::size_t last = 0;
    bool isSatin = false;
    // The points whose records the stretch owns; may begin one point before `first`.
    std::size_t recordsFirst = 0;
    std::size_t recordsLast = 0;
    bool operator==(const Stretch&) const = default;
};

// The records that become one piece.
struct Unit {
    std::vector<Stitch> records;
    bool trimBefore = false;
    std::optional<DesignObject> object;
    std::optional<StitchRecovery::Proposal> proposal;
    std::optional<std::string> reason;
    std::vector<FPoint> points;
};

// The sentences added to a recovered object's reason when tie stitches were found at its ends.
extern const char* const runTieSentence;
extern const char* const otherTieSentence;

std::vector<HardPiece> hardPieces(const StitchBlock& block);
TieStrip strippingEndTies(const std::vector<FPoint>& points);
std::vector<Stretch> stretches(const std::vector<FPoint>& points);
std::optional<std::vector<Stroke>> fillRows(const std::vector<FPoint>& points);
// Points to records in tenths of a millimetre; the first is a stitch when `firstSewn`, else a jump.
std::vector<Stitch> records(const std::vector<FPoint>& points, bool firstSewn);
// A proposal for the points alone (or for rows, each entered by a jump); errors count as none.
std::optional<StitchRecovery::Proposal> proposal(const std::vector<FPoint>& points, std::int64_t colorIndex,
                                                 const std::optional<std::vector<Stroke>>& rows);
std::vector<Unit> units(const HardPiece& piece, std::int64_t colorIndex);
std::vector<Unit> attachingCentreRunUnderlays(std::vector<Unit> units);
std::vector<Unit> mergingUnrecoveredUnits(std::vector<Unit> units);
// Appends one unit, merging it into the last one when neither was recovered, so that a block
// of many small unrecoverable pieces (a jump after every stitch) holds one unit, not one a piece.
void appendMergingUnrecovered(std::vector<Unit>& units, Unit unit);
bool isInsideOrNear(const FPoint& point, const std::vector<FPoint>& polygon);

} // namespace qm::recovery
