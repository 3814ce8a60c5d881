/*
 * Turns one imported block of stitches into a single editable object. The block is reduced to
 * strokes, the short lock stitches at its ends are taken off, and a chain of detectors is tried in
 * a fixed order until one fits. The object found is then generated again as stitches; unless it
 * came from one of the simplest detectors, these are measured against the imported ones and a poor
 * match is refused. The remaining code lists, counts and sums up the pieces of a block recovered
 * in parts, and hashes proposals and pieces. Nothing is kept between calls.
 */
#include "Engine/Recovery/StitchRecovery.h"

#include <algorithm>
#include <functional>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Recovery/BlockSegmentation.h"
#include "Engine/Recovery/PathDeviation.h"
#include "Engine/Recovery/RecoveryAnalysis.h"
#include "Engine/Recovery/RowBandDetector.h"
#include "Engine/Recovery/RowFillDetectors.h"
#include "Engine/Recovery/RunDetectors.h"
#include "Engine/Recovery/SatinDetectors.h"

namespace qm {

namespace {

using recovery::Detection;
using recovery::Stroke;

// The limit is inclusive: 200,000 records are still tried, 200,001 are refused.
constexpr std::size_t recordLimit = 200'000;

// How far a detection must be proven before it is proposed. `unverified` needs only a regeneration
// with at least one stitch; `verified` also needs path deviation and stitch count within limits;
// `directionRows` adds two more comparisons of the paths, one in each direction.
enum class Check { unverified, verified, directionRows };

// The check travels with the detection because the object alone does not tell it: the row band
// detector is used with two different checks.
struct ChainResult {
    Detection detection;
    Check check;
};

// Returns the first detection that fits, so the order decides when several would. A single stroke
// is tried as a run or a satin, several strokes as rows; what is left is tried as connected row
// bands, first with the strokes as they are, then with strokes split into rows by direction.
std::optional<ChainResult> runChain(const std::vector<Stroke>& strokes, bool repeats, const ObjectBase& base)
{
    std::int64_t points = 0;
    for (const Stroke& stroke : strokes)
        points += static_cast<std::int64_t>(stroke.size());
    // Each detector looks at every point once or a few times; a stop is looked for before
    // each, and then no more are tried.
    auto attempt = [&](auto&& detect, Check check) -> std::optional<ChainResult> {
        if (isCancelled())
            return std::nullopt;
        // The full total is reported for each attempt: four detectors tried on 1,000 points report
        // 4,000.
        reportWork(points);
        std::optional<Detection> detection = detect();
        if (!detection) {
            return std::nullopt;
        }
        return ChainResult{std::move(*detection), check};
    };
    // Straight shapes come before curved ones. They are accepted without a path comparison, so
    // moving them down the chain changes which check an object gets.
    if (strokes.size() == 1) {
        const Stroke& stroke = strokes.front();
        if (auto r = attempt([&] { return recovery::detectStraightRun(stroke, base); }, Check::unverified)) {
            return r;
        }
        if (auto r = attempt([&] { return recovery::detectStraightRailSatin(stroke, base); }, Check::unverified)) {
            return r;
        }
        if (auto r = attempt([&] { return recovery::detectCurvedRailSatin(stroke, base); }, Check::verified)) {
            return r;
        }
        if (auto r = attempt([&] { return recovery::detectCurvedRun(stroke, base); }, Check::verified)) {
            return r;
        }
    } else {
        // With repeated penetrations the rectangular rows are passed over, as their result would
        // skip the path comparison; the detectors below are all checked.
        if (!repeats) {
            if (auto r = attempt([&] { return recovery::detectRectangularRows(strokes, base); }, Check::unverified)) {
                return r;
            }
        }
        if (auto r = attempt([&] { return recovery::detectRowsFollowingEnds(strokes, base); }, Check::verified)) {
            return r;
        }
    }
    // Reached by one stroke as well as by several when nothing above fitted.
    if (auto r = attempt([&] { return recovery::detectConnectedRowBands(strokes, base, 0.12); }, Check::verified)) {
        return r;
    }
    // Each stroke is replaced by the rows found in it or kept whole, in the same order. If A gives
    // three rows and B none, the list is A1, A2, A3, B.
    std::vector<Stroke> rows;
    for (const Stroke& stroke : strokes) {
        if (isCancelled())
            return std::nullopt;
        reportWork(static_cast<std::int64_t>(stroke.size()));
        if (auto found = recovery::directionRows(stroke)) {
            rows.insert(rows.end(), found->begin(), found->end());
        } else {
            rows.push_back(stroke);
        }
    }
    return attempt([&] { return recovery::detectConnectedRowBands(rows, base, 0.18); }, Check::directionRows);
}

// Our generators lock the thread where an object starts and ends with a short stitch out and
// back (the automatic ties: once, or twice for a compact lock); those are not part of the
// shape the detectors look for. Strips them from the first and the last stroke and tells
// which ends had them. A stroke keeps at least two points.
struct ObjectTies {
    bool leading = false;
    bool trailing = false;
};

ObjectTies strippingObjectTies(std::vector<Stroke>& strokes)
{
    ObjectTies found;
    if (strokes.empty())
        return found;
    // A tie goes out by at most 1.5 and returns to within 0.15 of the point it started from.
    auto isTie = [](const FPoint& anchor, const FPoint& out, const FPoint& back) {
        return out.distance(anchor) <= 1.5 && back.distance(anchor) <= 0.15;
    };
    Stroke& first = strokes.front();
    // The loop also takes off a doubled lock. Point 0 stays as the anchor: (0,0), (1,0), (0,0),
    // (5,0) becomes (0,0), (5,0), which is too short for another round.
    while (first.size() >= 4 && isTie(first[0], first[1], first[2])) {
        first.erase(first.begin() + 1, first.begin() + 3);
        found.leading = true;
    }
    // With a single stroke this is the same vector as `first`, perhaps already shortened, so its
    // size is tested afresh. The anchor is the third point from the end and becomes the last one.
    Stroke& last = strokes.back();
    while (last.size() >= 4 && isTie(last[last.size() - 3], last[last.size() - 2], last.back())) {
        last.resize(last.size() - 2);
        found.trailing = true;
    }
    return found;
}

} // namespace

// Cheap refusals come first. Detection works on the block without its leading trims and locks,
// while deviation and stitch counts are taken against the whole original.
std::optional<StitchRecovery::Proposal> StitchRecovery::propose(const ImportedStitchObject& imported)
{
    const StitchBlock& original = imported.block;
    if (imported.base.locked || imported.base.colorIndex != original.colorIndex ||
        original.stitches().size() > recordLimit) {
        return std::nullopt;
    }
    // Trims before the first needle record belong to the way into the object (a DST file
    // reads its long approach jumps as a trim): they are the object's trim before it, not a
    // break inside its stitches.
    std::size_t leadingTrims = 0;
    while (leadingTrims < original.stitches().size() &&
           original.stitches()[leadingTrims].kind == Stitch::Kind::trim) {
        ++leadingTrims;
    }
    // Without leading trims the block is used as it is, not copied.
    std::optional<StitchBlock> withoutLeadingTrims;
    if (leadingTrims > 0)
        withoutLeadingTrims.emplace(original.colorIndex,
                                    std::vector<Stitch>(original.stitches().begin() + static_cast<std::ptrdiff_t>(leadingTrims),
                                                        original.stitches().end()));
    const StitchBlock& sewn = withoutLeadingTrims ? *withoutLeadingTrims : original;
    // An empty list from the first reading is final. Only when it gives no list at all is the
    // block read again with repeated penetrations accepted, and then at least four strokes are
    // needed.
    bool repeats = false;
    auto strokes = recovery::strokes(sewn, false);
    if (strokes) {
        if (strokes->empty()) {
            return std::nullopt;
        }
    } else {
        strokes = recovery::strokes(sewn, true);
        if (!strokes || strokes->size() < 4) {
            return std::nullopt;
        }
        repeats = true;
    }
    if (isCancelled()) {
        return std::nullopt;
    }
    const ObjectTies ties = strippingObjectTies(*strokes);
    ObjectBase base = recovery::preparedBase(imported.base);
    if (leadingTrims > 0) {
        base.trimBefore = true;
    }
    auto chain = runChain(*strokes, repeats, base);
    // Asked again here because a detection that finished during a cancellation would otherwise go
    // on to generation.
    if (!chain || isCancelled()) {
        return std::nullopt;
    }
    Detection& detection = chain->detection;
    std::string reason = detection.reason;
    if (ties.leading || ties.trailing) {
        // A run carries the ties as settings, one for each end, and they must be set before the
        // object is regenerated below. For other kinds only the reason mentions them.
        if (RunObject* run = detection.object.as<RunObject>()) {
            run->parameters.tieIn = ties.leading;
            run->parameters.tieOff = ties.trailing;
            reason += recovery::runTieSentence;
        } else {
            reason += recovery::otherTieSentence;
        }
    }
    if (chain->check == Check::directionRows) {
        reason += " Rows were detected from stitch direction and staggered needle penetrations; turning stitches "
                  "are approximated. Both original and regenerated paths are checked, including samples between "
                  "needles.";
    }
    if (repeats) {
        reason += " Repeated penetrations at row ends were treated as securing stitches and are not reproduced.";
    }

    const GenerationContext& context = GenerationContext::defaultContext();
    std::optional<StitchBlock> regenerated;
    // No path comparison in this branch. Only a cancellation becomes an empty result; other
    // generation errors reach the caller.
    if (chain->check == Check::unverified) {
        try {
            regenerated = generateStitches(detection.object, context);
        } catch (const CancellationError&) {
            return std::nullopt;
        }
        reportWork(static_cast<std::int64_t>(regenerated->stitches().size()));
        if (regenerated->stitchCount() <= 0) {
            return std::nullopt;
        }
        // The empty last field says that no deviation was measured, and the detector's own fit
        // score is kept.
        return Proposal{imported,         std::move(detection.object), std::move(reason),
                        detection.fitScore, original.stitchCount(),      regenerated->stitchCount(),
                        std::nullopt};
    }

    try {
        // Unlike in the branch above, a standard exception from generation simply means no
        // proposal.
        regenerated = generateStitches(detection.object, context);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    reportWork(static_cast<std::int64_t>(regenerated->stitches().size()));
    if (regenerated->stitchCount() <= 0) {
        return std::nullopt;
    }
    const auto deviation = recovery::pathDeviation(*regenerated, original, false);
    if (!recovery::deviationWithinLimits(deviation)) {
        return std::nullopt;
    }
    // A path can lie close to the original and still be sewn with far more or fewer stitches,
    // which the deviation does not show.
    if (!recovery::stitchCountWithinLimits(regenerated->stitchCount(), original.stitchCount())) {
        return std::nullopt;
    }
    if (chain->check == Check::directionRows) {
        // Both orders are needed: one finds imported stitches far from the new path, the other
        // finds places where the new path strays from the imported one.
        if (!recovery::deviationWithinLimits(recovery::pathDeviation(*regenerated, original, true)) ||
            !recovery::deviationWithinLimits(recovery::pathDeviation(original, *regenerated, true))) {
            return std::nullopt;
        }
    }
    const double p95 = deviation->first;
    const double fitScore = recovery::verifiedFitScore(detection.fitScore, p95);
    return Proposal{imported, std::move(detection.object), std::move(reason), fitScore, original.stitchCount(),
                    regenerated->stitchCount(), p95};
}

std::vector<DesignObject> StitchRecovery::BlockRecovery::objects() const
{
    std::vector<DesignObject> result;
    result.reserve(pieces.size());
    for (const Piece& piece : pieces) {
        if (const Proposal* proposal = piece.proposal()) {
            result.push_back(proposal->object);
        } else {
            // A piece holds one of two alternatives, so without a proposal the stitches are there.
            result.emplace_back(*piece.stitches());
        }
    }
    return result;
}

std::int64_t StitchRecovery::BlockRecovery::recoveredCount() const
{
    return std::count_if(pieces.begin(), pieces.end(), [](const Piece& piece) { return piece.proposal() != nullptr; });
}

// Goes through `objects()`, so the kinds are listed in the order of the pieces. Without pieces
// nothing follows the colon.
std::string StitchRecovery::BlockRecovery::summary() const
{
    std::string text = formatInteger(recoveredCount()) + " of " +
                       formatInteger(static_cast<std::int64_t>(pieces.size())) + " pieces recovered: ";
    bool first = true;
    for (const DesignObject& object : objects()) {
        if (!first) {
            text += ", ";
        }
        first = false;
        switch (object.kind()) {
        case DesignObjectKind::run: text += "run"; break;
        case DesignObjectKind::satin: text += "satin"; break;
        case DesignObjectKind::fill: text += "fill"; break;
        case DesignObjectKind::motif: text += "motif"; break;
        case DesignObjectKind::footprint: text += "footprint"; break;
        case DesignObjectKind::applique: text += "applique"; break;
        case DesignObjectKind::lettering: text += "lettering"; break;
        case DesignObjectKind::importedStitches: text += "stitches"; break;
        }
    }
    return text;
}

} // namespace qm

namespace {

// Of the base only the id and name are used. Objects that differ in another base field hash alike,
// which a hash permits as long as equal objects agree.
std::size_t hashImported(const qm::ImportedStitchObject& imported)
{
    std::size_t seed = std::hash<qm::Uuid>{}(imported.base.id);
    seed = qm::detail::hashCombine(seed, std::hash<std::string>{}(imported.base.name));
    return qm::detail::hashCombine(seed, std::hash<qm::StitchBlock>{}(imported.block));
}

} // namespace

// The proposed object is hashed by its kind and identity only: equal proposals still hash alike.
std::size_t std::hash<qm::StitchRecovery::Proposal>::operator()(
    const qm::StitchRecovery::Proposal& proposal) const noexcept
{
    using qm::detail::hashCombine;
    using qm::detail::hashDouble;
    std::size_t seed = hashImported(proposal.original);
    seed = hashCombine(seed, static_cast<std::size_t>(proposal.object.kind()));
    seed = hashCombine(seed, std::hash<qm::Uuid>{}(proposal.object.id()));
    seed = hashCombine(seed, std::hash<std::string>{}(proposal.reason));
    seed = hashCombine(seed, hashDouble(proposal.fitScore));
    seed = hashCombine(seed, std::hash<std::int64_t>{}(proposal.originalStitches));
    seed = hashCombine(seed, std::hash<std::int64_t>{}(proposal.regeneratedStitches));
    // The marker tells a missing deviation from a measured one, even one of 0.
    seed = hashCombine(seed, proposal.verifiedDeviationMM ? 1 : 0);
    if (proposal.verifiedDeviationMM) {
        seed = hashCombine(seed, hashDouble(*proposal.verifiedDeviationMM));
    }
    return seed;
}

std::size_t std::hash<qm::StitchRecovery::BlockRecovery::Piece>::operator()(
    const qm::StitchRecovery::BlockRecovery::Piece& piece) const noexcept
{
    // The seeds 0 and 1 keep the two alternatives apart when their contents are otherwise alike.
    if (const auto* proposal = piece.proposal()) {
        return qm::detail::hashCombine(0, std::hash<qm::StitchRecovery::Proposal>{}(*proposal));
    }
    return qm::detail::hashCombine(1, hashImported(*piece.stitches()));
}

std::size_t std::hash<qm::StitchRecovery::BlockRecovery>::operator()(
    const qm::StitchRecovery::BlockRecovery& recovery) const noexcept
{
    std::size_t seed = hashImported(recovery.original);
    for (const auto& piece : recovery.pieces) {
        seed = qm::detail::hashCombine(seed, std::hash<qm::StitchRecovery::BlockRecovery::Piece>{}(piece));
    }
    return seed;
}
