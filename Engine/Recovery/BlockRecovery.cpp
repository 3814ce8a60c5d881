#include <algorithm>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Recovery/BlockSegmentation.h"
#include "Engine/Recovery/StitchRecovery.h"

namespace qm {

namespace {

// A piece our fill generator starts a row with: a jump and a stitch where it lands.
bool isRowEntry(const recovery::HardPiece& piece)
{
    return !piece.firstSewn && piece.points.size() >= 3 && piece.points[0] == piece.points[1];
}

// From piece `first` on, the rows of one fill as our generator sews them (each entered by a
// jump and a stitch where it lands, no trim between them), recovered as one fill, with the
// index of the piece after them. Nothing when fewer than three rows follow or they are not
// a fill. A lone jump just before the rows (the way into the object) belongs to them.
std::optional<std::pair<recovery::Unit, std::size_t>> rowsOfOneFill(const std::vector<recovery::HardPiece>& pieces,
                                                                    std::size_t first, std::int64_t colorIndex)
{
    std::size_t begin = first;
    if (begin + 1 < pieces.size() && pieces[begin].points.size() == 1 && !pieces[begin].firstSewn &&
        isRowEntry(pieces[begin + 1]) && !pieces[begin + 1].trimBefore)
        ++begin;
    std::size_t end = begin;
    while (end < pieces.size() && isRowEntry(pieces[end]) && (end == begin || !pieces[end].trimBefore))
        ++end;
    if (end - begin < 3)
        return std::nullopt;
    std::vector<recovery::Stroke> rows;
    std::vector<Stitch> records;
    std::vector<FPoint> points;
    for (std::size_t k = first; k < end; ++k) {
        const auto& piece = pieces[k];
        if (k >= begin)
            rows.push_back(piece.points);
        const auto pieceRecords = recovery::records(piece.points, piece.firstSewn);
        records.insert(records.end(), pieceRecords.begin(), pieceRecords.end());
        points.insert(points.end(), piece.points.begin(), piece.points.end());
    }
    auto found = recovery::proposal({}, colorIndex, rows);
    if (!found || found->object.kind() != DesignObjectKind::fill)
        return std::nullopt;
    recovery::Unit unit{std::move(records), pieces[first].trimBefore, found->object, std::move(found), std::nullopt,
                        std::move(points)};
    return std::make_pair(std::move(unit), end);
}

} // namespace

std::optional<StitchRecovery::BlockRecovery> StitchRecovery::recover(const ImportedStitchObject& imported)
{
    if (auto whole = propose(imported)) {
        return BlockRecovery{imported, {BlockRecovery::Piece::recovered(std::move(*whole))}};
    }
    const StitchBlock& block = imported.block;
    if (imported.base.locked || block.colorIndex != imported.base.colorIndex || block.stitches().size() > 200'000) {
        return std::nullopt;
    }
    const bool interrupted = std::any_of(block.stitches().begin(), block.stitches().end(), [](const Stitch& s) {
        return s.kind == Stitch::Kind::stop || s.kind == Stitch::Kind::colorChange;
    });
    if (interrupted) {
        return std::nullopt;
    }

    // A cancelled recovery gives nothing: detectors stopped part-way would leave pieces
    // unrecovered that look like an honest result.
    std::vector<recovery::Unit> units;
    const std::vector<recovery::HardPiece> pieces = recovery::hardPieces(block);
    for (std::size_t i = 0; i < pieces.size();) {
        if (isCancelled())
            return std::nullopt;
        // Unrecovered neighbours are merged as they come, which bounds the units held to the
        // recovered ones and the gaps between them (merging first leaves the pairs that
        // centre-run underlays join unchanged: both of those are recovered).
        if (auto fill = rowsOfOneFill(pieces, i, block.colorIndex)) {
            recovery::appendMergingUnrecovered(units, std::move(fill->first));
            i = fill->second;
            continue;
        }
        for (recovery::Unit& unit : recovery::units(pieces[i], block.colorIndex))
            recovery::appendMergingUnrecovered(units, std::move(unit));
        ++i;
    }
    units = recovery::mergingUnrecoveredUnits(recovery::attachingCentreRunUnderlays(std::move(units)));
    if (isCancelled())
        return std::nullopt;
    if (std::none_of(units.begin(), units.end(), [](const recovery::Unit& unit) { return unit.object.has_value(); })) {
        return std::nullopt;
    }

    BlockRecovery result{imported, {}};
    for (std::size_t i = 0; i < units.size(); ++i) {
        recovery::Unit& unit = units[i];
        ObjectBase base = imported.base;
        if (i > 0) {
            base.id = Uuid::random();
            base.name = imported.base.name + " \u00b7 " + formatInteger(static_cast<std::int64_t>(i + 1));
        }
        // The user's trim before the object stays in front of its first piece.
        const bool userTrim = i == 0 && imported.base.trimBefore == true;
        base.trimBefore = (unit.trimBefore || userTrim) ? std::optional<bool>(true) : std::nullopt;
        ImportedStitchObject stitches(base, StitchBlock(block.colorIndex, std::move(unit.records)));
        if (!unit.object || !unit.proposal) {
            result.pieces.push_back(BlockRecovery::Piece::unchanged(std::move(stitches)));
            continue;
        }
        DesignObject object = std::move(*unit.object);
        ObjectBase recoveredBase = base;
        recoveredBase.provenance = Provenance::recoveredFromStitches;
        object.setBase(recoveredBase);
        if (isCancelled())
            return std::nullopt;
        std::int64_t regenerated = unit.proposal->regeneratedStitches;
        try {
            const StitchBlock generated = generateStitches(object, GenerationContext::defaultContext());
            reportWork(static_cast<std::int64_t>(generated.stitches().size()));
            regenerated = generated.stitchCount();
        } catch (const std::exception&) {
        }
        const std::int64_t originalStitches = stitches.block.stitchCount();
        Proposal proposal{std::move(stitches),
                          std::move(object),
                          unit.reason ? *unit.reason : unit.proposal->reason,
                          unit.proposal->fitScore,
                          originalStitches,
                          regenerated,
                          unit.proposal->verifiedDeviationMM};
        result.pieces.push_back(BlockRecovery::Piece::recovered(std::move(proposal)));
    }
    if (isCancelled())
        return std::nullopt;
    return result;
}

} // namespace qm
