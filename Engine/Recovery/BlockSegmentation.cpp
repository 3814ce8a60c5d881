/*
 * Cuts a stitch block into units, each holding its records and, where recognition succeeds, an
 * editable object. hardPieces() splits at jumps, trims and stops; units() strips the ties of a
 * piece, tries it whole through proposal(), and otherwise splits it with stretches() and
 * fillRows(). Afterwards attachingCentreRunUnderlays() joins a run to the satin sewn over it, and
 * the merging functions gather unrecognised neighbours. Points are in millimetres, and records are
 * rebuilt from the points of the piece with its ties, so those stitches stay in the unit.
 */
#include "Engine/Recovery/BlockSegmentation.h"

#include <algorithm>
#include <cmath>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Uuid.h"

namespace qm::recovery {

namespace {

double length(double x, double y)
{
    return std::hypot(x, y);
}

const char* const underlayReason = "Alternating needle positions form a satin column; the run sewn inside it first "
                                   "is recovered as its centre-run underlay. Compensation is not inferred.";

// A reversal: the path turns back by more than 120 degrees at point i.
bool isReversal(const std::vector<FPoint>& p, std::size_t i)
{
    // Reads both neighbours, so i must lie from 1 to size − 2.
    const double ax = p[i].x - p[i - 1].x;
    const double ay = p[i].y - p[i - 1].y;
    const double bx = p[i + 1].x - p[i].x;
    const double by = p[i + 1].y - p[i].y;
    // The dot product over this product is the cosine of the turn, and −0.5 is the cosine of 120
    // degrees. From (0, 0) to (3, 0) and on to (0, 0.4) it is about −0.99, a reversal. A step of
    // no length has no direction and never counts.
    const double product = length(ax, ay) * length(bx, by);
    return product > 0 && (ax * bx + ay * by) / product < -0.5;
}

} // namespace

const char* const runTieSentence = " The tie stitches at its ends are kept as the run's tie-in and tie-off.";
const char* const otherTieSentence =
    " Tie stitches at its ends are not reproduced; turn on automatic ties in the Sequence panel to lock it.";

std::vector<HardPiece> hardPieces(const StitchBlock& block)
{
    std::vector<HardPiece> pieces;
    HardPiece current;
    // Holds a trim until the next piece starts, even across a stop or colour change in between.
    bool pendingTrim = false;
    auto close = [&] {
        if (!current.points.empty()) {
            pieces.push_back(std::move(current));
            // A moved-from vector has no guaranteed content, and the test for an empty piece
            // relies on a clean start.
            current = HardPiece{};
        }
    };
    auto start = [&](const FPoint& p, bool sewn) {
        current.points.assign(1, p);
        current.firstSewn = sewn;
        current.trimBefore = pendingTrim;
        pendingTrim = false;
    };
    // A stop ends the cutting early; the caller looks for it before using the pieces.
    constexpr std::size_t kRecordsBetweenChecks = 4096;
    // Work is reported and cancellation polled once per 4096 records, which keeps the loop cheap;
    // the remainder is reported after it.
    std::size_t sinceCheck = 0;
    for (const Stitch& record : block.stitches()) {
        if (++sinceCheck == kRecordsBetweenChecks) {
            reportWork(static_cast<std::int64_t>(sinceCheck));
            sinceCheck = 0;
            if (isCancelled())
                return pieces;
        }
        const FPoint p = pointMM(record.point);
        switch (record.kind) {
        case Stitch::Kind::stitch:
            if (current.points.empty()) {
                // A stitch finds no open piece at the start of the block or after a trim or stop;
                // the piece then begins with a sewn point rather than a jump.
                start(p, true);
            } else {
                current.points.push_back(p);
            }
            break;
        case Stitch::Kind::jump:
            close();
            // The landing point becomes the first point of the new piece, so a jump followed
            // directly by another leaves a piece of one point.
            start(p, false);
            break;
        case Stitch::Kind::trim:
            close();
            pendingTrim = true;
            break;
        // These end a piece but leave no mark in the result, and reading goes on with the next
        // record.
        case Stitch::Kind::stop:
        case Stitch::Kind::colorChange:
        case Stitch::Kind::end:
            close();
            break;
        }
    }
    // The last piece has no record after it to close it.
    close();
    reportWork(static_cast<std::int64_t>(sinceCheck));
    return pieces;
}

// Removes tie stitches from both ends while always keeping p[0]. The caller uses the count in
// `lead` to map kept points back to the original: for k ≥ 1, kept point k is p[k + lead].
TieStrip strippingEndTies(const std::vector<FPoint>& p)
{
    TieStrip result;
    const std::size_t n = p.size();
    if (n < 3) {
        result.points = p;
        return result;
    }
    // The kept points are p[0] followed by p[begin … end − 1].
    std::size_t begin = 1;
    std::size_t end = n;
    auto count = [&] { return 1 + end - begin; };
    auto kept = [&] {
        std::vector<FPoint> points{p[0]};
        points.insert(points.end(), p.begin() + static_cast<std::ptrdiff_t>(begin),
                      p.begin() + static_cast<std::ptrdiff_t>(end));
        return points;
    };
    while (count() >= 3) {
        const FPoint& p0 = p[0];
        const FPoint& p1 = p[begin];
        const FPoint& p2 = p[begin + 1];
        // A stitch in place drops one point, a short step out and back drops two. Example: (0,0),
        // (1,0), (0,0), (5,0), (10,0) steps out 1 mm and returns, so begin becomes 3, lead 2, and
        // (0,0), (5,0), (10,0) remain. Asking for five points before dropping two leaves at least
        // three.
        if (p1.distance(p0) < 0.05) {
            begin += 1;
            result.lead += 1;
        } else if (count() >= 5 && p1.distance(p0) <= 1.5 && p2.distance(p0) <= 0.15) {
            begin += 2;
            result.lead += 2;
        } else {
            break;
        }
        result.leading = true;
        // Too little is left to look for a tie at the other end, so `trailing` stays false.
        if (count() < 3) {
            result.points = kept();
            return result;
        }
    }
    // Index of the k-th kept point.
    auto at = [&](std::size_t k) -> const FPoint& { return k == 0 ? p[0] : p[begin + k - 1]; };
    // The mirror image of the loop above, except that the outermost points go: the new last point
    // lies within 0.15 mm of the one dropped with each tie step. No count is kept, since units()
    // gives the last stretch everything up to the end of the piece.
    while (count() >= 3) {
        const std::size_t m = count();
        const FPoint& last = at(m - 1);
        if (at(m - 2).distance(last) < 0.05) {
            end -= 1;
        } else if (m >= 5 && at(m - 2).distance(last) <= 1.5 && at(m - 3).distance(last) <= 0.15) {
            end -= 2;
        } else {
            break;
        }
        result.trailing = true;
    }
    result.points = kept();
    return result;
}

// Splits a path into zigzag stretches and the parts between them. Needs at least one point,
// because n − 1 would wrap around for an empty path.
std::vector<Stretch> stretches(const std::vector<FPoint>& points)
{
    const std::size_t n = points.size();
    if (n < 3) {
        return {Stretch{0, n - 1, false, 0, n - 1}};
    }
    struct Candidate {
        std::size_t first;
        std::size_t last;
    };
    std::vector<Candidate> candidates;
    std::size_t i = 1;
    while (i + 1 < n) {
        if (!isReversal(points, i)) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 2 < n && isReversal(points, j + 1)) {
            ++j;
        }
        // Eight reversals in a row are the least that counts as satin; shorter zigzags stay in the
        // plain stretch around them.
        if (j - i + 1 >= 8) {
            candidates.push_back(Candidate{i, j + 1});
        }
        i = j + 1;
    }
    std::vector<Stretch> result;
    std::size_t b = 0;
    // The satin starts at its first reversal but owns the records from one point earlier, so the
    // stitch leading in is not lost. With 20 points and reversals at 5 to 14, the stretches are
    // 0–4, satin 5–15 with records 4–15, and 15–19. Neighbours share the boundary point.
    for (const Candidate& c : candidates) {
        const std::size_t m = std::max(b, c.first - 1);
        if (c.first - 1 > b) {
            result.push_back(Stretch{b, c.first - 1, false, b, c.first - 1});
        }
        result.push_back(Stretch{c.first, c.last, true, m, c.last});
        b = c.last;
    }
    if (b < n - 1) {
        result.push_back(Stretch{b, n - 1, false, b, n - 1});
    }
    return result;
}

// Cuts the path at turns of more than 60 degrees and keeps the long legs as rows. Rows of 10 mm
// joined by steps of 0.4 mm leave the rows alone, as a leg must reach 0.3 × 10 = 3 mm.
std::optional<std::vector<Stroke>> fillRows(const std::vector<FPoint>& points)
{
    if (points.size() < 8) {
        return std::nullopt;
    }
    std::vector<Stroke> legs;
    Stroke leg{points.front()};
    for (std::size_t i = 1; i < points.size(); ++i) {
        const FPoint& q = points[i];
        if (leg.size() >= 2) {
            // A copy, because the leg is moved away below and this point then opens the next one.
            const FPoint e = leg.back();
            const FPoint g = leg[leg.size() - 2];
            const double ax = e.x - g.x;
            const double ay = e.y - g.y;
            const double bx = q.x - e.x;
            const double by = q.y - e.y;
            const double product = length(ax, ay) * length(bx, by);
            if (product > 0 && (ax * bx + ay * by) / product < 0.5) {
                legs.push_back(std::move(leg));
                leg = Stroke{e};
            }
        }
        leg.push_back(q);
    }
    legs.push_back(std::move(leg));
    double longest = 0;
    for (const Stroke& l : legs) {
        longest = std::max(longest, l.front().distance(l.back()));
    }
    // All legs end where they began, so there is no length to compare rows with.
    if (!(longest > 0)) {
        return std::nullopt;
    }
    std::vector<Stroke> rows;
    for (Stroke& l : legs) {
        if (l.size() > 1 && l.front().distance(l.back()) >= 0.3 * longest) {
            rows.push_back(std::move(l));
        }
    }
    // Fewer than four rows are not taken as a fill.
    if (rows.size() <= 3) {
        return std::nullopt;
    }
    return rows;
}

// Turns points back into records in machine units. When the first point was not sewn it becomes a
// jump; all later points are stitches.
std::vector<Stitch> records(const std::vector<FPoint>& points, bool firstSewn)
{
    std::vector<Stitch> result;
    result.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Stitch::Kind kind = (i == 0 && !firstSewn) ? Stitch::Kind::jump : Stitch::Kind::stitch;
        result.emplace_back(kind, points[i].quantized());
    }
    return result;
}

std::optional<StitchRecovery::Proposal> proposal(const std::vector<FPoint>& points, std::int64_t colorIndex,
                                                 const std::optional<std::vector<Stroke>>& rows)
{
    // A cancelled task asks for no more proposals: the rest stays as stitches.
    if (isCancelled()) {
        return std::nullopt;
    }
    // The piece's identity never outlives the proposal (a recovered object takes the
    // imported object's base), so one per thread serves every piece: drawing a random one
    // for each of many small pieces took most of the time of a jump-heavy block.
    static thread_local const Uuid pieceID = Uuid::random();
    ObjectBase base(pieceID, "piece", colorIndex, Provenance::imported, true, false);
    StitchBlock block(colorIndex);
    try {
        // Given rows replace `points`, which is then not read. Each row opens with a jump, so the
        // connecting steps that fillRows() dropped are not sewn.
        if (rows) {
            for (const Stroke& row : *rows) {
                for (const Stitch& record : records(row, false)) {
                    block.append(record);
                }
            }
        } else {
            for (const Stitch& record : records(points, false)) {
                block.append(record);
            }
        }
        return StitchRecovery::propose(ImportedStitchObject(std::move(base), std::move(block)));
    } catch (const std::exception&) {
        // A failure while building or recognising the piece counts as not recognised, and its
        // stitches stay as they are.
        return std::nullopt;
    }
}

// Returns one unit when the piece is too short or is recognised whole, otherwise one per stretch
// in sewing order.
std::vector<Unit> units(const HardPiece& piece, std::int64_t colorIndex)
{
    const TieStrip strip = strippingEndTies(piece.points);
    if (strip.points.size() < 2) {
        return {Unit{records(piece.points, piece.firstSewn), piece.trimBefore, std::nullopt, std::nullopt,
                     std::nullopt, piece.points}};
    }
    // Recognition sees the path without ties, while the unit's records come from piece.points and
    // so still contain them.
    if (auto whole = proposal(strip.points, colorIndex, std::nullopt)) {
        std::string reason = whole->reason;
        if (strip.leading || strip.trailing) {
            // A run can express its ties as parameters; for other kinds the reason tells the user
            // that they are not reproduced.
            if (RunObject* run = whole->object.as<RunObject>()) {
                run->parameters.tieIn = strip.leading;
                run->parameters.tieOff = strip.trailing;
                reason += runTieSentence;
            } else {
                reason += otherTieSentence;
            }
        }
        // Copied after the tie flags are set, so the unit's object and the one inside its proposal
        // both carry them.
        DesignObject object = whole->object;
        return {Unit{records(piece.points, piece.firstSewn), piece.trimBefore, std::move(object), std::move(whole),
                     std::move(reason), strip.points}};
    }

    std::vector<Unit> result;
    const std::vector<Stretch> parts = stretches(strip.points);
    const std::size_t lastTieFree = strip.points.size() - 1;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const Stretch& stretch = parts[k];
        std::vector<FPoint> points(strip.points.begin() + static_cast<std::ptrdiff_t>(stretch.first),
                                   strip.points.begin() + static_cast<std::ptrdiff_t>(stretch.last) + 1);
        std::optional<StitchRecovery::Proposal> found;
        // A plain stretch of two or three points is left as stitches without asking.
        if (stretch.isSatin || points.size() >= 4) {
            found = proposal(points, colorIndex, std::nullopt);
        }
        if (!found && !stretch.isSatin) {
            if (auto rows = fillRows(points)) {
                found = proposal(points, colorIndex, rows);
                // The path was cut into rows on the assumption of a fill, so another kind of
                // result is discarded.
                if (found && found->object.kind() != DesignObjectKind::fill) {
                    found.reset();
                }
            }
        }
        // Maps tie-free indices to the piece. With lead 2, a stretch whose records begin at 4
        // starts at piece point 6, while one beginning at 0 starts at 0 and so takes the leading
        // tie. In the same way the last stretch takes the trailing tie.
        const std::size_t lower = stretch.recordsFirst == 0 ? 0 : stretch.recordsFirst + strip.lead;
        const std::size_t upper =
            stretch.recordsLast == lastTieFree ? piece.points.size() - 1 : stretch.recordsLast + strip.lead;
        const std::vector<FPoint> owned(piece.points.begin() + static_cast<std::ptrdiff_t>(lower),
                                        piece.points.begin() + static_cast<std::ptrdiff_t>(upper) + 1);
        // Only the first stretch inherits how the piece was entered. Later ones begin with a jump
        // onto the point shared with their predecessor, which appendMergingUnrecovered() drops
        // when both stay unrecognised.
        Unit unit{records(owned, k == 0 ? piece.firstSewn : false), k == 0 ? piece.trimBefore : false,
                  std::nullopt, std::nullopt, std::nullopt, std::move(points)};
        if (found) {
            unit.object = found->object;
            unit.proposal = std::move(found);
        }
        result.push_back(std::move(unit));
    }
    return result;
}

// Even-odd test of the polygon, then a tolerance of 0.3 mm around its edges for points just
// outside.
bool isInsideOrNear(const FPoint& point, const std::vector<FPoint>& polygon)
{
    const std::size_t n = polygon.size();
    if (n == 0) {
        return false;
    }
    bool inside = false;
    for (std::size_t j = 0, k = n - 1; j < n; k = j++) {
        const FPoint& pj = polygon[j];
        const FPoint& pk = polygon[k];
        // The first condition holds only when the edge ends differ in y, so the division never
        // meets a zero.
        if ((pj.y > point.y) != (pk.y > point.y) &&
            point.x < pj.x + (point.y - pj.y) * (pk.x - pj.x) / (pk.y - pj.y)) {
            inside = !inside;
        }
    }
    if (inside) {
        return true;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const FPoint& a = polygon[i];
        const FPoint& b = polygon[(i + 1) % n];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double lengthSquared = dx * dx + dy * dy;
        double distance = 0;
        if (!(lengthSquared > 0)) {
            distance = point.distance(a);
        } else {
            // Clamped so that the nearest point stays on the edge: for the edge (0,0)–(10,0) and
            // the point (12,0), t is 1.2, becomes 1, and the distance is 2 mm.
            const double t =
                std::clamp(((point.x - a.x) * dx + (point.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
            distance = point.distance(FPoint{a.x + t * dx, a.y + t * dy});
        }
        if (distance <= 0.3) {
            return true;
        }
    }
    return false;
}

std::vector<Unit> attachingCentreRunUnderlays(std::vector<Unit> input)
{
    std::vector<Unit> output;
    output.reserve(input.size());
    for (Unit& u : input) {
        const SatinObject* satin = u.object ? u.object->as<SatinObject>() : nullptr;
        // A trim between the two means they were not sewn as one object, so the run stays
        // separate.
        if (satin != nullptr && !output.empty() && !u.trimBefore) {
            Unit& v = output.back();
            std::vector<FPoint> polygon = satin->rails.left.points;
            // The right rail is appended backwards so that both rails form one closed outline.
            polygon.insert(polygon.end(), satin->rails.right.points.rbegin(), satin->rails.right.points.rend());
            // The unit before must be a recognised run lying wholly within or near the column, and
            // the satin must not have an underlay already.
            const bool qualifies =
                v.object && v.object->kind() == DesignObjectKind::run && satin->parameters.underlay.kinds.empty() &&
                polygon.size() > 2 &&
                std::all_of(v.points.begin(), v.points.end(),
                            [&](const FPoint& p) { return isInsideOrNear(p, polygon); });
            if (qualifies) {
                SatinObject merged = *satin;
                merged.parameters.underlay.kinds = {UnderlayKind::centerRun};
                Unit result;
                // The run's records come first, as they were sewn, and the merged unit takes its
                // trim from the run.
                result.records = v.records;
                result.records.insert(result.records.end(), u.records.begin(), u.records.end());
                result.trimBefore = v.trimBefore;
                result.object = DesignObject(std::move(merged));
                // The proposal is that of the satin alone; the object with the underlay is in
                // result.object.
                result.proposal = std::move(u.proposal);
                result.reason = underlayReason;
                result.points = v.points;
                result.points.insert(result.points.end(), u.points.begin(), u.points.end());
                // Replaces the run in place. The last unit is now a satin, so a following satin
                // cannot absorb it.
                v = std::move(result);
                continue;
            }
        }
        output.push_back(std::move(u));
    }
    return output;
}

void appendMergingUnrecovered(std::vector<Unit>& units, Unit u)
{
    // Only two neighbours without an object are joined; a recognised unit always keeps its place
    // as a separate entry.
    if (u.object || units.empty() || units.back().object) {
        units.push_back(std::move(u));
        return;
    }
    Unit& v = units.back();
    std::vector<Stitch> appended = std::move(u.records);
    // The merged unit has one trim flag, that of its first part, so a later trim has to become a
    // record inside it. Otherwise a jump to the spot where the needle already stands is dropped,
    // which rejoins stretches cut from one path.
    if (u.trimBefore) {
        appended.insert(appended.begin(), Stitch::trim);
    } else if (!appended.empty() && !v.records.empty() && appended.front().kind == Stitch::Kind::jump &&
               appended.front().point == v.records.back().point) {
        appended.erase(appended.begin());
    }
    v.records.insert(v.records.end(), appended.begin(), appended.end());
    v.points.insert(v.points.end(), u.points.begin(), u.points.end());
}

std::vector<Unit> mergingUnrecoveredUnits(std::vector<Unit> input)
{
    std::vector<Unit> output;
    output.reserve(input.size());
    // Order is kept, and a list that is already merged passes through unchanged.
    for (Unit& u : input)
        appendMergingUnrecovered(output, std::move(u));
    return output;
}

} // namespace qm::recovery
