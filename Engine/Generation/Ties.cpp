/*
 * Builds the small back-and-forth stitches that lock a thread, and puts them at the start of a
 * run, at its end, or around a trim. A tie needs an anchor and a direction: insertTieIn looks
 * forward from the first stitch for them, tieOffFor looks back from the last record, and both hand
 * the pair to tieStitches. trimmingLongTravel uses the two together around the trims it adds.
 * Points are in tenths of a millimetre, distances in the policies and thresholds in millimetres.
 */
#include "Engine/Generation/Ties.h"

#include <algorithm>
#include <cmath>

#include "Engine/Stitches/StitchBlock.h"

namespace qm {

std::vector<Stitch> tieStitches(Point from, Point toward, TiePolicy policy)
{
    std::vector<Stitch> result;
    std::vector<double> pattern;
    switch (policy) {
    case TiePolicy::manual: return result;
    case TiePolicy::automatic: pattern = {1.0}; break;
    // Two pairs: out 0.6 mm and back, then out 0.3 mm and back, so four stitches where automatic
    // adds two.
    case TiePolicy::lockStitch: pattern = {0.6, 0.3}; break;
    }
    // Differences in 64 bits: two Int32 coordinates never overflow there.
    const double dx = static_cast<double>(static_cast<std::int64_t>(toward.x) - from.x);
    const double dy = static_cast<double>(static_cast<std::int64_t>(toward.y) - from.y);
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0)
        return result;
    for (double distanceMM : pattern) {
        // From (0, 0) toward (30, 40) the length is 50 units; 0.6 mm is 6 units, so f is 0.12 and
        // the step (3.6, 4.8) rounds to (4, 5). If the target is only 4 units away, 6 / 4 is
        // capped at 1 and the step lands on the target.
        const double f = std::min(distanceMM * 10 / length, 1.0);
        // With f ≤ 1 the step stays between the two Int32 points, so it fits Int32.
        const Point p(static_cast<std::int32_t>(std::round(from.x + dx * f)),
                      static_cast<std::int32_t>(std::round(from.y + dy * f)));
        if (p == from)
            continue;
        result.push_back(Stitch::stitchTo(p));
        // Returning to the anchor after each step lets the records that follow carry on as if no
        // tie had been added.
        result.push_back(Stitch::stitchTo(from));
    }
    return result;
}

TiePolicy trimTiePolicy(TiePolicy designPolicy)
{
    return designPolicy == TiePolicy::manual ? TiePolicy::automatic : designPolicy;
}

void insertTieIn(std::vector<Stitch>& records, TiePolicy policy)
{
    // Jumps or trims in front of the first stitch are passed over; the tie belongs where the
    // thread first enters the fabric.
    auto anchor = std::find_if(records.begin(), records.end(),
                               [](const Stitch& s) { return s.kind == Stitch::Kind::stitch; });
    if (anchor == records.end())
        return;
    const Point start = anchor->point;
    std::optional<Point> direction;
    // Repeated stitches on the anchor give no direction and are skipped. The search ends at the
    // first record of another kind, so a tie never points along a jump. For A, A, B the tie goes
    // after the first A, toward B.
    for (auto it = anchor + 1; it != records.end() && it->kind == Stitch::Kind::stitch; ++it) {
        if (it->point != start) {
            direction = it->point;
            break;
        }
    }
    if (!direction)
        return;
    auto tie = tieStitches(start, *direction, policy);
    records.insert(anchor + 1, tie.begin(), tie.end());
}

namespace {

// The tie-off back along the trailing run of stitches of `records`; empty when they do not
// end with a stitch that has a direction.
std::vector<Stitch> tieOffFor(const std::vector<Stitch>& records, TiePolicy policy)
{
    // After a closing trim or jump the thread no longer ends in a stitch, so there is nothing to
    // lock here.
    if (records.empty() || records.back().kind != Stitch::Kind::stitch)
        return {};
    const Point end = records.back().point;
    std::optional<Point> direction;
    // The decrement in the condition makes the first index looked at size - 2, the record before
    // the end; with a single record the body does not run and no direction is found.
    for (std::size_t i = records.size() - 1; i-- > 0;) {
        if (records[i].kind != Stitch::Kind::stitch)
            break;
        if (records[i].point != end) {
            direction = records[i].point;
            break;
        }
    }
    if (!direction)
        return {};
    return tieStitches(end, *direction, policy);
}

} // namespace

std::int64_t appendTieOff(StitchBlock& block, TiePolicy policy)
{
    // The whole tie is worked out before the first append, so its direction comes from the block's
    // own stitches and not from the tie's.
    const auto tie = tieOffFor(block.stitches(), policy);
    for (const auto& stitch : tie)
        block.append(stitch);
    return static_cast<std::int64_t>(tie.size());
}

// Goes through the records once. Anything but a travel is copied as it stands; a run of jumps and
// trims after a stitch is taken as a whole, measured, and copied with a tie-off and trim in front
// where it needs a cut.
std::vector<Stitch> trimmingLongTravel(const std::vector<Stitch>& records, double thresholdMM, TiePolicy policy)
{
    std::vector<Stitch> out;
    out.reserve(records.size());
    std::optional<Point> lastStitch;
    bool trimSinceStitch = false;
    for (std::size_t i = 0; i < records.size();) {
        const Stitch& record = records[i];
        // Jumps before the first stitch take this branch too: no sewn thread leads into them, so
        // there is nothing to cut.
        if (record.kind != Stitch::Kind::jump || !lastStitch) {
            if (record.kind == Stitch::Kind::stitch)
                lastStitch = record.point;
            // A trim copied here sets the flag, a stitch clears it and other kinds keep it. For
            // stitch, trim, jump the travel starts at the jump but already counts as trimmed, so
            // it gets no second trim.
            trimSinceStitch = record.kind == Stitch::Kind::trim || (trimSinceStitch && record.kind != Stitch::Kind::stitch);
            out.push_back(record);
            ++i;
            continue;
        }
        // The travel: every jump and trim up to the next record of another kind.
        std::size_t end = i;
        bool trimmed = trimSinceStitch;
        Point landing = record.point;
        for (; end < records.size() &&
               (records[end].kind == Stitch::Kind::jump || records[end].kind == Stitch::Kind::trim);
             ++end) {
            trimmed = trimmed || records[end].kind == Stitch::Kind::trim;
            if (records[end].kind == Stitch::Kind::jump)
                landing = records[end].point;
        }
        // Measured straight from the last stitch to the landing of the last jump, not along the
        // single jumps. From (0, 0) to (90, 120) is 150 units, or 15 mm, which is cut at a
        // threshold of 10; a span equal to the threshold is not.
        const double dx = double(landing.x) - lastStitch->x, dy = double(landing.y) - lastStitch->y;
        const bool cut = !trimmed && std::sqrt(dx * dx + dy * dy) / 10.0 > thresholdMM;
        if (cut) {
            // The tie must come before the trim, while the thread is still attached, and out still
            // ends with what was sewn before the travel.
            const auto tie = tieOffFor(out, policy);
            out.insert(out.end(), tie.begin(), tie.end());
            out.push_back(Stitch::trim);
        }
        out.insert(out.end(), records.begin() + std::ptrdiff_t(i), records.begin() + std::ptrdiff_t(end));
        i = end;
        if (!cut)
            continue;
        // The stitches sewn where the travel lands, locked at their start.
        std::size_t next = i;
        while (next < records.size() && records[next].kind == Stitch::Kind::stitch)
            ++next;
        // Taken out as a list of their own because insertTieIn anchors at the first stitch it
        // finds; run on the whole output it would tie the start of the design instead.
        std::vector<Stitch> landed(records.begin() + std::ptrdiff_t(i), records.begin() + std::ptrdiff_t(next));
        // These stitches bypass the copying branch above, so the start point for measuring the
        // next travel has to be updated here.
        if (!landed.empty())
            lastStitch = landed.back().point;
        insertTieIn(landed, policy);
        out.insert(out.end(), landed.begin(), landed.end());
        i = next;
    }
    return out;
}

} // namespace qm
