/*
 * Looks for a sewing order with fewer colour changes or less travel and returns it as a list of
 * object ids. suggest generates each object's stitches once, boils them down to a Summary and
 * searches on those summaries. Pairs whose order must hold become edges from the lower to the
 * higher design index, and greedy walks over that graph build up to eight candidate orders.
 * metrics scores the candidates against the design order, which stays the answer unless one beats
 * it. applying later replays the chosen order on a design equal to the one analysed.
 */
#include "Engine/Editing/SequenceOptimizer.h"

#include <cmath>
#include <set>
#include <unordered_set>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"

namespace qm {

namespace {

using Failure = SequenceOptimizer::Failure;
using Metrics = SequenceOptimizer::Metrics;

// What the search keeps of one object's stitches. first holds the whole stitch because
// shortConnection asks for its kind, while last needs only the point.
struct Summary {
    bool active = false;
    std::int64_t color = 0;
    Bounds bounds = Bounds::empty;
    std::optional<Stitch> first;
    std::optional<Point> last;
    std::int64_t inlineChanges = 0;
    bool hasStitches = false;
    bool leadingChange = false;
    bool trailingChange = false;
    bool hasContent = false;
    bool barrier = false;
};

// Coordinates count tenths of a millimetre: offsets of 30 and 40 units give 50 units, or 5 mm.
// Widening before the subtraction keeps far-apart points from overflowing.
double distanceMM(const Point& a, const Point& b)
{
    const double dx = static_cast<double>(static_cast<std::int64_t>(b.x) - a.x);
    const double dy = static_cast<double>(static_cast<std::int64_t>(b.y) - a.y);
    return std::sqrt(dx * dx + dy * dy) / 10.0;
}

Summary summarize(const DesignObject& object, std::int64_t& records)
{
    Summary s;
    s.color = object.base().colorIndex;
    // A hidden object is not generated and adds no records. It stays inactive, so metrics skips
    // it, yet as a barrier it still holds its index.
    if (!object.base().visible) {
        s.barrier = true;
        return s;
    }
    StitchBlock block = generateStitches(object, GenerationContext::defaultContext());
    if (block.colorIndex != object.base().colorIndex)
        throw Failure(Failure::Case::invalidPalette);
    const auto& stitches = block.stitches();
    records += static_cast<std::int64_t>(stitches.size());
    if (records > SequenceOptimizer::maxRecords)
        throw Failure(Failure::Case::tooManyRecords);

    s.active = !stitches.empty();
    s.color = block.colorIndex;
    s.bounds = block.bounds();
    s.hasStitches = block.stitchCount() > 0;
    bool control = false;
    bool stitchSeen = false;
    for (const auto& stitch : stitches) {
        switch (stitch.kind) {
        case Stitch::Kind::stitch:
        case Stitch::Kind::jump:
            if (!s.first)
                s.first = stitch;
            s.last = stitch.point;
            break;
        case Stitch::Kind::colorChange:
            ++s.inlineChanges;
            if (!stitchSeen)
                s.leadingChange = true;
            control = true;
            break;
        case Stitch::Kind::trim:
        case Stitch::Kind::stop:
        case Stitch::Kind::end: control = true; break;
        }
        if (stitch.kind == Stitch::Kind::stitch)
            stitchSeen = true;
        if (stitch.kind != Stitch::Kind::end)
            s.hasContent = true;
    }
    // Walks back to the last real stitch; a colour change met on the way comes after all sewing.
    // An object with a change but no stitch is both leading and trailing.
    for (auto it = stitches.rbegin(); it != stitches.rend(); ++it) {
        if (it->kind == Stitch::Kind::stitch)
            break;
        if (it->kind == Stitch::Kind::colorChange) {
            s.trailingChange = true;
            break;
        }
    }
    // Any trim, stop, end or colour change pins the object, as do a lock and empty bounds.
    s.barrier = control || object.base().locked || s.bounds.isEmpty();
    return s;
}

bool shortConnection(const Summary& a, const Summary& b)
{
    if (a.color != b.color || !a.last || !b.first || b.first->kind != Stitch::Kind::stitch)
        return false;
    const double d = distanceMM(*a.last, b.first->point);
    return d > 0 && d <= 1.0;
}

// Splits the active objects into runs of one colour and charges one change per border between
// runs, unless a colour change already ends the earlier run or starts the later one. Colours 0, 0,
// 1, 0 without inline changes have two borders, so two changes. Travel adds the gaps between one
// object's last point and the next one's first, not the movement inside objects.
Metrics metrics(const std::vector<Summary>& summaries, const std::vector<std::size_t>& order)
{
    std::int64_t changes = 0;
    double travel = 0;
    std::optional<Point> position;
    std::optional<std::int64_t> previousColor;
    bool boundarySeen = false;
    bool previousTrail = false;
    bool runStitches = false, runLead = false, runTrail = false, runContent = false;
    bool visited = false;
    for (std::size_t index : order) {
        const Summary& s = summaries[index];
        if (!s.active)
            continue;
        const bool carries = s.hasStitches || s.inlineChanges > 0;
        if (visited && s.color != *previousColor) {
            // The border counted here is the one before the run that just ended, since runLead is
            // settled only once that run is complete. The border just reached waits for the next
            // colour or the end of the loop.
            if (boundarySeen && !previousTrail && !runLead)
                ++changes;
            previousTrail = runTrail;
            boundarySeen = true;
            runStitches = s.hasStitches;
            runLead = s.leadingChange;
            runTrail = carries ? s.trailingChange : false;
            runContent = s.hasContent;
        } else {
            if (carries)
                runTrail = s.trailingChange;
            runContent = runContent || s.hasContent;
            // Until the run has sewn something, a later object's leading change still stands at
            // the start of the run.
            if (!runStitches) {
                runLead = runLead || s.leadingChange;
                runStitches = s.hasStitches;
            }
        }
        changes += s.inlineChanges;
        if (position && s.first)
            travel += distanceMM(*position, s.first->point);
        if (s.last)
            position = s.last;
        previousColor = s.color;
        visited = true;
    }
    // No further run settles the border before the last one, so it is settled here, and only if
    // that run holds a record other than an end.
    if (visited && runContent && boundarySeen && !previousTrail && !runLead)
        ++changes;
    return Metrics{changes, travel};
}

// Boxes up to 10 units, or 1 mm, apart on each axis count as overlapping: with l.maxX at 100, a
// box starting at 110 does and one at 111 does not. The 64-bit sums keep the added 10 from
// wrapping near the int32 limit.
bool overlaps(const Bounds& l, const Bounds& m)
{
    if (l.isEmpty() || m.isEmpty())
        return false;
    auto w = [](std::int32_t v) { return static_cast<std::int64_t>(v); };
    return w(m.maxX) + 10 >= l.minX && w(l.maxX) + 10 >= m.minX && w(m.maxY) + 10 >= l.minY &&
           w(l.maxY) + 10 >= m.minY;
}

} // namespace

std::optional<std::string> SequenceOptimizer::Failure::errorDescription() const
{
    switch (case_) {
    case Case::tooManyObjects:
        return std::string(
            "Sequence suggestions support up to 1,000 objects. Split the design into smaller projects first.");
    case Case::tooManyRecords:
        return std::string("Sequence analysis exceeded one million generated records. Simplify the design first.");
    case Case::duplicateObjectIDs:
        return std::string("This design contains duplicate object identifiers and cannot be reordered safely.");
    case Case::invalidPalette:
        return std::string(
            "An object references an invalid or inconsistent thread color. Repair the palette before reordering.");
    case Case::staleProposal:
        return std::string("The design changed after this suggestion was prepared. Analyze it again before applying.");
    }
    return std::nullopt;
}

std::string SequenceOptimizer::Failure::caseText() const
{
    switch (case_) {
    case Case::tooManyObjects: return "tooManyObjects";
    case Case::tooManyRecords: return "tooManyRecords";
    case Case::duplicateObjectIDs: return "duplicateObjectIDs";
    case Case::invalidPalette: return "invalidPalette";
    case Case::staleProposal: return "staleProposal";
    }
    return "unknown";
}

bool SequenceOptimizer::Proposal::hasChanges() const
{
    if (order.size() != original.objects.size())
        return true;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (original.objects[i].id() != order[i])
            return true;
    return false;
}

Design SequenceOptimizer::Proposal::applying(const Design& design) const
{
    if (!(design == original))
        throw Failure(Failure::Case::staleProposal);
    Design copy = design;
    // Slots fill from the front, so when object i is placed the ones before it are already final.
    for (std::size_t i = 0; i < order.size(); ++i)
        copy.move(order[i], static_cast<std::int64_t>(i));
    return copy;
}

SequenceOptimizer::Proposal SequenceOptimizer::suggest(const Design& design)
{
    const auto& objects = design.objects;
    const std::size_t n = objects.size();
    if (n > maxObjects)
        throw Failure(Failure::Case::tooManyObjects);
    {
        std::unordered_set<Uuid> ids;
        for (const auto& object : objects)
            ids.insert(object.id());
        if (ids.size() < n)
            throw Failure(Failure::Case::duplicateObjectIDs);
    }
    for (const auto& object : objects) {
        const auto index = object.base().colorIndex;
        if (index < 0 || static_cast<std::uint64_t>(index) >= design.colors.size())
            throw Failure(Failure::Case::invalidPalette);
    }

    std::vector<Summary> summaries;
    summaries.reserve(n);
    std::int64_t records = 0;
    for (const auto& object : objects) {
        checkCancellation();
        summaries.push_back(summarize(object, records));
    }

    // Short sewn connections between neighbours of the design order pin both ends.
    std::vector<std::size_t> active;
    for (std::size_t i = 0; i < n; ++i)
        if (summaries[i].active)
            active.push_back(i);
    // Neighbours are taken among active objects only, so an inactive one in between does not
    // separate a pair: active 0, 2, 3 gives (0, 2) and (2, 3).
    std::set<std::pair<std::size_t, std::size_t>> neighbourPairs;
    for (std::size_t k = 0; k + 1 < active.size(); ++k)
        neighbourPairs.emplace(active[k], active[k + 1]);
    for (const auto& [a, b] : neighbourPairs)
        if (shortConnection(summaries[a], summaries[b])) {
            summaries[a].barrier = true;
            summaries[b].barrier = true;
        }

    // Order constraints, all pointing forward in design order.
    std::vector<std::vector<std::size_t>> successors(n);
    std::vector<std::int64_t> predecessors(n, 0);
    std::int64_t overlapConstraints = 0;
    for (std::size_t l = 0; l < n; ++l) {
        checkCancellation();
        for (std::size_t m = l + 1; m < n; ++m) {
            const bool overlap = overlaps(summaries[l].bounds, summaries[m].bounds);
            if (overlap)
                ++overlapConstraints;
            // A barrier gets an edge to or from every other object, which fixes its index. Edges
            // run from l to the larger m, so there can be no cycle.
            if (overlap || summaries[l].barrier || summaries[m].barrier) {
                successors[l].push_back(m);
                ++predecessors[m];
            }
        }
    }

    std::vector<std::size_t> designOrder(n);
    for (std::size_t i = 0; i < n; ++i)
        designOrder[i] = i;
    const Metrics before = metrics(summaries, designOrder);
    std::vector<std::size_t> best = designOrder;
    Metrics bestMetrics = before;

    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < n && starts.size() < 8; ++i)
        if (predecessors[i] == 0)
            starts.push_back(i);

    for (std::size_t start : starts) {
        checkCancellation();
        std::vector<std::int64_t> remaining = predecessors;
        std::set<std::size_t> available;
        for (std::size_t i = 0; i < n; ++i)
            if (remaining[i] == 0)
                available.insert(i);
        std::vector<std::size_t> order;
        order.reserve(n);
        std::optional<std::int64_t> color;
        std::optional<Point> position;
        bool firstPick = true;
        while (!available.empty()) {
            std::size_t pick = start;
            if (!firstPick) {
                checkCancellation();
                bool found = false;
                bool bestMatches = false;
                double bestDistance = 0;
                // Same colour beats distance, and distance beats index: a match 40 mm away is
                // taken before another colour 2 mm away. A candidate without a starting point
                // counts as 0 mm away.
                for (std::size_t candidate : available) {
                    const Summary& s = summaries[candidate];
                    const bool matches = color && s.active && s.color == *color;
                    const double d = position && s.first ? distanceMM(*position, s.first->point) : 0.0;
                    // `available` is ordered by index, so the first of equals wins.
                    if (!found || (matches && !bestMatches) || (matches == bestMatches && d < bestDistance)) {
                        pick = candidate;
                        bestMatches = matches;
                        bestDistance = d;
                        found = true;
                    }
                }
            }
            firstPick = false;
            available.erase(pick);
            order.push_back(pick);
            const Summary& s = summaries[pick];
            if (s.active)
                color = s.color;
            if (s.last)
                position = s.last;
            // An object becomes available once the last of its predecessors is placed; without
            // cycles, the walk ends with all n objects in the order.
            for (std::size_t next : successors[pick])
                if (--remaining[next] == 0)
                    available.insert(next);
        }

        bool rejected = false;
        std::optional<std::size_t> previous;
        for (std::size_t index : order) {
            if (!summaries[index].active)
                continue;
            // Drops an order that brings a short sewn connection between objects that did not
            // follow each other in the design, since thread would now join them.
            if (previous && shortConnection(summaries[*previous], summaries[index]) &&
                !neighbourPairs.contains({*previous, index})) {
                rejected = true;
                break;
            }
            previous = index;
        }
        if (rejected)
            continue;
        const Metrics candidate = metrics(summaries, order);
        // Fewer colour changes win even at the price of more travel. At equal changes the gain
        // must exceed 0.1 mm: from 120 mm, 119.95 is turned down and 119.8 is taken.
        if (candidate.colorChanges < bestMetrics.colorChanges ||
            (candidate.colorChanges == bestMetrics.colorChanges && candidate.travelMM < bestMetrics.travelMM - 0.1)) {
            best = std::move(order);
            bestMetrics = candidate;
        }
    }

    Proposal proposal;
    proposal.original = design;
    proposal.order.reserve(n);
    for (std::size_t index : best)
        proposal.order.push_back(objects[index].id());
    proposal.before = before;
    proposal.after = bestMetrics;
    proposal.overlapConstraints = overlapConstraints;
    for (const auto& s : summaries)
        proposal.barrierCount += s.barrier;
    return proposal;
}

} // namespace qm
