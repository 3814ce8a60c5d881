#include <algorithm>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Recovery/BlockSegmentation.h"
#include "Engine/Recovery/StitchRecovery.h"

namespace qm {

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
    for (const recovery::HardPiece& piece : recovery::hardPieces(block)) {
        if (isCancelled())
            return std::nullopt;
        // Unrecovered neighbours are merged as they come, which bounds the units held to the
        // recovered ones and the gaps between them (merging first leaves the pairs that
        // centre-run underlays join unchanged: both of those are recovered).
        for (recovery::Unit& unit : recovery::units(piece, block.colorIndex))
            recovery::appendMergingUnrecovered(units, std::move(unit));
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
            regenerated = generateStitches(object, GenerationContext::defaultContext()).stitchCount();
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
