#include "Engine/Generation/GenerationPipeline.h"

#include <algorithm>
#include <optional>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/EntryExitTravel.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationOperations.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Generation/ResumableGeneration.h"
#include "Engine/Generation/SewingClipCutting.h"
#include "Engine/Generation/Ties.h"
#include "Engine/Model/Design.h"

namespace qm {

namespace {

// Stitches read from a machine file, which sew as the file has them.
bool isAsRead(const DesignObject& object)
{
    return object.as<ImportedStitchObject>() && object.base().provenance == Provenance::imported;
}

struct OwnTies {
    bool tieIn = false;
    bool tieOff = false;
};

OwnTies ownTies(const DesignObject& object)
{
    if (const auto* run = object.as<RunObject>())
        return {run->parameters.tieIn, run->parameters.tieOff};
    return {};
}

std::optional<Point> firstNeedlePoint(const std::vector<Stitch>& records)
{
    for (const auto& record : records)
        if (record.movesNeedle())
            return record.point;
    return std::nullopt;
}

std::optional<Point> lastNeedlePoint(const std::vector<Stitch>& records)
{
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (it->movesNeedle())
            return it->point;
    return std::nullopt;
}

// Working state of one generation run.
class Pipeline {
public:
    Pipeline(const Design& design, const GenerationContext& context, const KnownObjectStitches* known = nullptr)
        : design_(design), context_(context), known_(known),
          policy_(design.metadata.tiePolicy.value_or(TiePolicy::manual)),
          hiddenTravel_(design.metadata.hiddenTravel.value_or(false)), threshold_(context.jumpThresholdMM * 10)
    {
    }

    GeneratedDesignSequence run()
    {
        // A cancelled caller stops between objects rather than after the whole design.
        for (const auto& object : design_.objects) {
            checkCancellation();
            if (object.base().visible)
                add(object);
        }
        return finish();
    }

    // The run with the state before every object kept. With `earlier`, the objects before
    // `start` are not run again: the state `earlier` had before object `start` is taken over.
    ResumableGeneration runResumable(const ResumableGeneration* earlier, std::size_t start)
    {
        ResumableGeneration kept;
        kept.boundaries.reserve(design_.objects.size() + 1);
        if (earlier && start > 0) {
            resumeAt(*earlier, start);
            kept.boundaries.assign(earlier->boundaries.begin(),
                                   earlier->boundaries.begin() + static_cast<std::ptrdiff_t>(start));
            kept.resumedObjects = start;
            kept.resumedBlocks = earlier->boundaries[start].finishedBlocks;
        }
        for (std::size_t i = start; i < design_.objects.size(); ++i) {
            kept.boundaries.push_back(boundary());
            if (design_.objects[i].base().visible)
                add(design_.objects[i]);
        }
        kept.boundaries.push_back(boundary());
        kept.generated = finish();
        kept.tiePolicy = design_.metadata.tiePolicy;
        kept.hiddenTravel = design_.metadata.hiddenTravel;
        kept.context = context_;
        return kept;
    }

private:

    std::int64_t currentCount() const { return static_cast<std::int64_t>(current_->stitches().size()); }
    std::int64_t finishedCount() const { return static_cast<std::int64_t>(finished_.size()); }

    GeneratedDesignSequence finish()
    {
        if (current_) {
            appendPendingTieOff(policy_);
            current_->append(Stitch::end);
            finished_.push_back(std::move(*current_));
            current_.reset();
        }
        GeneratedDesignSequence result;
        result.sequence.colors = design_.colors;
        result.sequence.blocks = std::move(finished_);
        result.objectSpans = std::move(spans_);
        return result;
    }

    ResumableGeneration::Boundary boundary() const
    {
        ResumableGeneration::Boundary state;
        state.finishedBlocks = finished_.size();
        state.hasCurrent = current_.has_value();
        if (current_) {
            state.currentColor = current_->colorIndex;
            state.currentCount = currentCount();
        }
        state.spans = spans_.size();
        if (!spans_.empty())
            state.lastSpanEnd = spans_.back().records.upperBound;
        state.lastPoint = lastPoint_;
        state.tieOffPending = tieOffPending_;
        state.previousCoverage = previousCoverage_;
        return state;
    }

    // Takes over the state `earlier` had before object `index`. Records only ever get
    // appended to the open block, so its first records then are the first records of the
    // block it became; appending them again gives the same statistics.
    void resumeAt(const ResumableGeneration& earlier, std::size_t index)
    {
        const auto& state = earlier.boundaries[index];
        const auto& blocks = earlier.generated.sequence.blocks;
        finished_.assign(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(state.finishedBlocks));
        if (state.hasCurrent) {
            const auto& records = blocks[state.finishedBlocks].stitches();
            current_.emplace(state.currentColor);
            current_->reserve(records.size());
            current_->append(records.data(), records.data() + state.currentCount);
        }
        const auto& spans = earlier.generated.objectSpans;
        spans_.assign(spans.begin(), spans.begin() + static_cast<std::ptrdiff_t>(state.spans));
        if (!spans_.empty())
            spans_.back().records.upperBound = state.lastSpanEnd;
        lastPoint_ = state.lastPoint;
        tieOffPending_ = state.tieOffPending;
        previousCoverage_ = state.previousCoverage;
    }

    StitchBlock generate(const DesignObject& object) const
    {
        GenerationContext objectContext = context_;
        const auto kind = object.kind();
        if (kind == DesignObject::Kind::footprint || kind == DesignObject::Kind::lettering) {
            objectContext.hideLetteringTravel = hiddenTravel_;
            objectContext.tiePolicy = policy_;
        }
        if (known_ && known_->objectID == object.id() && known_->context == objectContext)
            return known_->block;
        const auto& clip = object.base().sewingClip;
        if (!clip && kind != DesignObject::Kind::footprint)
            return generateObjectStitches(object, objectContext);
        DesignObject unclipped = object;
        unclipped.modifyBase([](ObjectBase& base) { base.sewingClip.reset(); });
        StitchBlock block = generateObjectStitches(unclipped, objectContext);
        return clip ? cutToSewingClip(block, *clip, trimTiePolicy(policy_)) : block;
    }

    // The tie-off of `policy` of the previous object (unless it ties off itself), counted into
    // its span.
    void appendPendingTieOff(TiePolicy policy)
    {
        if (policy == TiePolicy::manual || !tieOffPending_)
            return;
        const std::int64_t added = appendTieOff(*current_, policy);
        if (added > 0 && !spans_.empty() && spans_.back().blockIndex == finishedCount())
            spans_.back().records.upperBound += added;
    }

    // Appends an object's records. Where it starts on the very point the previous one ended,
    // its first stitch would be zero-length and is left out; where it starts nearer than a
    // stitch the machine sews cleanly and goes on stitching, that first penetration is left
    // out too, so the thread does not pile up in one hole where two objects meet. Stitches
    // read from a machine file keep every penetration they were read with.
    void appendAll(const std::vector<Stitch>& records, bool asRead)
    {
        auto it = records.begin();
        const auto& sewn = current_->stitches();
        if (it != records.end() && it->kind == Stitch::Kind::stitch && !sewn.empty() &&
            sewn.back().kind == Stitch::Kind::stitch) {
            const bool goesOn = it + 1 != records.end() && (it + 1)->kind == Stitch::Kind::stitch;
            if (sewn.back().point == it->point ||
                (!asRead && goesOn && sewn.back().point.distance(it->point) < 10 * kShortStitchMM))
                ++it;
        }
        current_->append(records.data() + (it - records.begin()), records.data() + records.size());
    }

    // Travel stitches inside the coverage of the previous object and this one; false when
    // there is no route. A route search stopped by cancellation ends the whole run.
    bool appendHiddenTravel(Point from, Point to, const std::vector<Polyline>& coverage,
                            const std::vector<Stitch>& records)
    {
        auto route = routeHiddenTravel(from, to, TravelCoverage{previousCoverage_, coverage});
        if (!route) {
            checkCancellation();
            return false;
        }
        // The object's own first stitch lands on the route's last point; sewing that point
        // twice would leave a zero-length stitch.
        if (!records.empty() && records.front() == Stitch::stitchTo(to) && !route->empty() && route->back() == to)
            route->pop_back();
        for (const auto& point : *route)
            current_->append(Stitch::stitchTo(point));
        return true;
    }

    void add(const DesignObject& object)
    {
        const StitchBlock block = generate(object);
        if (block.isEmpty())
            return;
        const ObjectBase& base = object.base();
        const OwnTies own = ownTies(object);
        std::vector<Polyline> coverage;
        if (hiddenTravel_)
            coverage = clippedCoverageRings(object);

        std::vector<Stitch> records;
        records.reserve(block.stitches().size());
        for (const auto& record : block.stitches())
            if (record.kind != Stitch::Kind::end)
                records.push_back(record);
        const std::optional<Point> first = firstNeedlePoint(records);
        const bool jumpBefore = base.jumpBefore.value_or(false);
        const bool trimBefore = base.trimBefore.value_or(false);

        if (current_ && current_->colorIndex == block.colorIndex) {
            std::int64_t start = currentCount();
            const bool needsConnection =
                first && lastPoint_ && (jumpBefore || trimBefore || lastPoint_->distance(*first) > threshold_);
            if (needsConnection) {
                const bool hidden = hiddenTravel_ && !jumpBefore && !trimBefore &&
                                    appendHiddenTravel(*lastPoint_, *first, coverage, records);
                if (!hidden) {
                    // A trim cuts the thread: both sides are locked even where the design
                    // leaves ties to the user, as a cut end that is not locked pulls out.
                    const TiePolicy ties = trimBefore ? trimTiePolicy(policy_) : policy_;
                    appendPendingTieOff(ties);
                    start = currentCount();
                    if (trimBefore)
                        current_->append(Stitch::trim);
                    current_->append(Stitch::jumpTo(*first));
                    if (ties != TiePolicy::manual && !own.tieIn)
                        insertTieIn(records, ties);
                }
            }
            appendAll(records, isAsRead(object));
            spans_.push_back({base.id, base.name, finishedCount(), {start, currentCount()}});
        } else {
            // The trim the program puts before a colour change cuts the thread like any other
            // it decides on: both sides are locked whatever the design's policy. Stitches read
            // from a machine file sew as the file has them, so that a file opened and written
            // again sews the same.
            const bool trimmed = current_ && context_.trimBeforeColorChange;
            const bool asRead = isAsRead(object);
            const TiePolicy ties = trimmed && !asRead ? trimTiePolicy(policy_) : policy_;
            if (current_) {
                appendPendingTieOff(ties);
                if (trimmed)
                    current_->append(Stitch::trim);
                finished_.push_back(std::move(*current_));
            }
            current_.emplace(block.colorIndex);
            if (first)
                current_->append(Stitch::jumpTo(*first));
            if (ties != TiePolicy::manual && !own.tieIn)
                insertTieIn(records, ties);
            appendAll(records, asRead);
            spans_.push_back({base.id, base.name, finishedCount(), {0, currentCount()}});
        }

        if (const auto last = lastNeedlePoint(block.stitches()))
            lastPoint_ = *last;
        tieOffPending_ = !own.tieOff;
        previousCoverage_ = std::move(coverage);
    }

    const Design& design_;
    const GenerationContext& context_;
    const KnownObjectStitches* known_;
    const TiePolicy policy_;
    const bool hiddenTravel_;
    const double threshold_;

    std::vector<StitchBlock> finished_;
    std::vector<GeneratedObjectSpan> spans_;
    std::optional<StitchBlock> current_;
    std::optional<Point> lastPoint_;
    // The previous object does not tie off itself: a tie-off is added where one is needed.
    bool tieOffPending_ = false;
    std::vector<Polyline> previousCoverage_;
};

} // namespace

GeneratedDesignSequence generateDetailedSequence(const Design& design, const GenerationContext& context)
{
    return Pipeline(design, context).run();
}

namespace {

// Objects the design shares with `earlier` from the first on, when the settings match.
std::size_t sharedObjects(const Design& design, const GenerationContext& context, const ResumableGeneration* earlier)
{
    std::size_t shared = 0;
    if (earlier && earlier->context == context && earlier->tiePolicy == design.metadata.tiePolicy &&
        earlier->hiddenTravel == design.metadata.hiddenTravel) {
        const std::size_t limit = std::min(design.objects.size(), earlier->objects.size());
        while (shared < limit && design.objects[shared] == earlier->objects[shared])
            ++shared;
    }
    return shared;
}

} // namespace

ResumableGeneration generateResumable(const Design& design, const GenerationContext& context,
                                      const ResumableGeneration* earlier)
{
    auto kept = Pipeline(design, context).runResumable(earlier, sharedObjects(design, context, earlier));
    kept.objects = design.objects;
    return kept;
}

ResumableGeneration generateResumable(Design&& design, const GenerationContext& context,
                                      const ResumableGeneration* earlier, const KnownObjectStitches* known)
{
    auto kept = Pipeline(design, context, known).runResumable(earlier, sharedObjects(design, context, earlier));
    kept.objects = std::move(design.objects);
    return kept;
}

StitchSequence generateSequence(const Design& design, const GenerationContext& context)
{
    return generateDetailedSequence(design, context).sequence;
}

} // namespace qm

std::size_t std::hash<qm::GeneratedObjectSpan>::operator()(const qm::GeneratedObjectSpan& span) const noexcept
{
    std::size_t seed = std::hash<qm::Uuid>()(span.objectID);
    seed = qm::detail::hashCombine(seed, std::hash<std::string>()(span.name));
    seed = qm::detail::hashCombine(seed, std::hash<std::int64_t>()(span.blockIndex));
    seed = qm::detail::hashCombine(seed, std::hash<std::int64_t>()(span.records.lowerBound));
    return qm::detail::hashCombine(seed, std::hash<std::int64_t>()(span.records.upperBound));
}
