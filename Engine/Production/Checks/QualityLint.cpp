/*
 * Walks the visible objects in sewing order, generates their stitches and collects findings on
 * size, spacing, travel, stitch length and trims. The needle position, color and coverage of the
 * last object with stitches are carried forward to judge the travel into the next one. Underlays
 * are gathered on the way and compared with each other once the walk is done. A failure in one
 * object's stitches becomes a finding and the walk goes on; other failures end the check with a
 * notice that it is incomplete, and cancellation discards the result.
 */
#include "Engine/Production/Checks/QualityLint.h"

#include <cmath>
#include <limits>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/EntryExitTravel.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationOperations.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Lettering/SatinWidth.h"
#include "Engine/Production/Checks/FabricPreset.h"
#include "Engine/Production/Checks/LetteringComponents.h"
#include "Engine/Production/Checks/UnderlayOverlap.h"

namespace qm {

namespace {

// The jump and stitch messages below spell out 10 mm and 12 mm as text, and the fixes hold their
// own copies of the travel and stitch limits, so a changed value must be changed there too.
constexpr double kLongJumpMM = 10.0;
constexpr double kLongTravelMM = 10.0;
constexpr double kLongStitchMM = 12.0;
constexpr std::size_t kCancellationStride = 4096;

double distanceMM(const Point& a, const Point& b)
{
    double dx = static_cast<double>(a.x) - static_cast<double>(b.x);
    double dy = static_cast<double>(a.y) - static_cast<double>(b.y);
    // Coordinates count tenths of a millimetre: offsets of 30 and 40 make a distance of 50, which
    // is 5 mm.
    return std::hypot(dx, dy) / 10.0;
}

// Returns the spacings to compare with the fabric. Cross-stitch fills and kinds without a row
// spacing return an empty list and so get no spacing finding.
std::vector<double> spacingValues(const DesignObject& object)
{
    if (const auto* fill = object.as<FillObject>()) {
        if (fill->parameters.crossStitchCellSizeMM)
            return {};
        return {fill->parameters.spacing};
    }
    // Without an end density the start value appears twice, which is harmless because the caller
    // stops at its first finding.
    if (const auto* satin = object.as<SatinObject>())
        return {satin->parameters.density, satin->parameters.endDensity.value_or(satin->parameters.density)};
    return {};
}

std::string plural(std::int64_t n, const char* one, const char* many)
{
    return n == 1 ? one : many;
}

// A lock: three stitches that step at most this far from a point and back to it.
constexpr double kLockStepMM = 1.5;

bool isLock(const std::vector<Stitch>& records, std::size_t first)
{
    // Fewer than three records left cannot form a lock; this also keeps the reads below within the
    // list.
    if (first + 2 >= records.size())
        return false;
    for (std::size_t i = first; i <= first + 2; ++i)
        if (records[i].kind != Stitch::Kind::stitch)
            return false;
    const Point anchor = records[first].point;
    const double step = distanceMM(anchor, records[first + 1].point);
    // The third stitch must return exactly to the first point. Stitches at (0, 0), (10, 0) and (0,
    // 0) step 1 mm and count as a lock; three on one spot do not, because the step must be above
    // zero.
    return records[first + 2].point == anchor && step > 0 && step <= kLockStepMM;
}

// Trims between two stitches of the records that lack a lock on either side: the stitches
// right before the trim, or the first stitches where the needle lands after it.
std::int64_t untiedTrims(const std::vector<Stitch>& records)
{
    std::int64_t untied = 0;
    bool stitched = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].kind == Stitch::Kind::stitch)
            stitched = true;
        // A trim before the first stitch has no sewn thread to secure, so it is passed over.
        if (records[i].kind != Stitch::Kind::trim || !stitched)
            continue;
        std::size_t landing = i + 1;
        // Finds where sewing resumes, treating further jumps and trims as part of the same cut.
        while (landing < records.size() &&
               (records[landing].kind == Stitch::Kind::jump || records[landing].kind == Stitch::Kind::trim))
            ++landing;
        // A trim with no stitch where the travel ends, such as one closing the object, is not
        // counted.
        if (landing >= records.size() || records[landing].kind != Stitch::Kind::stitch)
            continue;
        // The lock must fill the three records right before the trim: for a trim at index 3 that
        // is 0 to 2. The test on i comes first so that the unsigned subtraction cannot wrap.
        const bool tiedOff = i >= 3 && isLock(records, i - 3);
        // A cut lacking both locks still counts once.
        if (!tiedOff || !isLock(records, landing))
            ++untied;
        // The loop's increment then moves to the landing stitch, so several trims within one
        // travel are not counted again.
        i = landing - 1;
    }
    return untied;
}

} // namespace

// Adds no cancellation points of its own, but a CancellationError thrown by stitch generation or
// hidden routing still reaches the caller.
std::vector<QualityIssue> QualityLint::inspect(const Design& design)
{
    return check(design, false);
}

std::vector<QualityIssue> QualityLint::inspectCancellable(const Design& design)
{
    return check(design, true);
}

std::vector<QualityIssue> QualityLint::check(const Design& design, bool cancellable)
{
    auto cancellationPoint = [&] {
        if (cancellable)
            checkCancellation();
    };
    cancellationPoint();

    std::vector<QualityIssue> issues;
    UnderlayOverlap::Input underlays;
    // Names the object being checked so that the outer handler can attach an unexpected failure to
    // it; null outside the walk.
    const Uuid* current = nullptr;
    try {
        const FabricPreset& preset = FabricPreset::named(design.metadata.fabricPresetID);
        const bool hiddenTravel = design.metadata.hiddenTravel.value_or(false);
        GenerationContext context;
        context.trimBeforeColorChange = true;
        context.jumpThresholdMM = 1.0;
        context.hideLetteringTravel = hiddenTravel;
        // Lettering and footprints lock the trims they make under the design's tie policy.
        context.tiePolicy = design.metadata.tiePolicy.value_or(TiePolicy::manual);

        // These three describe the last object that produced stitches. Hidden, failing and empty
        // objects leave them alone, so travel is measured across such objects.
        std::optional<std::int64_t> previousColor;
        std::vector<Polyline> previousRings;
        std::optional<Point> previousNeedle;

        for (const auto& object : design.objects) {
            const ObjectBase& base = object.base();
            if (!base.visible)
                continue;
            cancellationPoint();
            current = &base.id;
            auto add = [&](QualityIssue::Kind kind, const std::string& text) {
                issues.push_back(QualityIssue{kind, base.id, base.name + ": " + text});
            };

            if (const auto* lettering = object.as<LetteringObject>()) {
                LetteringSize size = assessLetteringSize(*lettering);
                if (size.conservativeHeightMM < preset.minimumTextHeightMM)
                    add(QualityIssue::Kind::smallText,
                        "text may fall below the " + formatNumber(preset.minimumTextHeightMM) + " mm starting size for " +
                            preset.name +
                            ", including Arrange compression. This conservative bound requires a sew-out check.");
            }

            if (const auto* satin = object.as<SatinObject>()) {
                // No finding is made when the width cannot be determined.
                if (auto width = satinNarrowestWidthMM(*satin); width && *width < preset.minimumSatinWidthMM)
                    add(QualityIssue::Kind::narrowSatin, "satin narrows to " + formatFixed(*width, 2) + " mm; " +
                                                             preset.name + " starts at " +
                                                             formatFixed(preset.minimumSatinWidthMM, 2) +
                                                             " mm. Widen the rails or use a run stitch.");
            }

            for (double spacing : spacingValues(object)) {
                // With a preset of 0.40 mm the accepted range runs from 0.24 to 0.64 mm. The
                // finite test is needed because NaN would pass both comparisons.
                if (!std::isfinite(spacing) || spacing < 0.6 * preset.spacingMM || spacing > 1.6 * preset.spacingMM) {
                    add(QualityIssue::Kind::spacing, "row spacing is outside the starting range for " + preset.name +
                                                         ". Suggested spacing: " + formatFixed(preset.spacingMM, 2) +
                                                         " mm.");
                    // One spacing finding per object is enough, and a second would repeat the same
                    // issue id.
                    break;
                }
            }

            StitchBlock block;
            try {
                // The underlay is built in the same try block, so its failure also counts as a
                // generation failure and skips the remaining checks of this object.
                block = generateStitches(object, context);
                StitchBlock underlay = UnderlayOverlap::underlayBlock(object);
                if (!underlay.isEmpty())
                    underlays.emplace_back(base.id, std::move(underlay));
            } catch (const CancellationError&) {
                throw;
            } catch (const std::exception& error) {
                // The user sees the error's own sentence, never its case name.
                add(QualityIssue::Kind::generation, "cannot generate stitches: " + userFacingMessage(error));
                continue;
            }

            const auto& records = block.stitches();
            const Stitch* first = nullptr;
            // Looks for the first record that moves the needle, since leading records such as
            // trims give no landing point.
            for (const auto& record : records)
                if (record.movesNeedle()) {
                    first = &record;
                    break;
                }
            if (first) {
                Point p = first->point;
                bool trimBefore = base.trimBefore.value_or(false);
                // Travel matters just when the thread runs on uncut: there must be an earlier
                // needle position, the same color and no trim requested before this object.
                if (previousNeedle && previousColor && *previousColor == block.colorIndex && !trimBefore) {
                    double travel = distanceMM(*previousNeedle, p);
                    bool hidden = false;
                    // Travel may be hidden under the stitching of the previous object and this
                    // one, but not when the object asks for a jump before it.
                    if (hiddenTravel && !base.jumpBefore.value_or(false)) {
                        TravelCoverage coverage{previousRings, clippedCoverageRings(object)};
                        hidden = routeHiddenTravel(*previousNeedle, p, coverage).has_value();
                        // Routing gives up quietly when cancelled; that must not read as a finding.
                        if (!hidden && isCancelled())
                            throw CancellationError();
                    }
                    if (!hidden && travel > kLongTravelMM)
                        add(QualityIssue::Kind::longTravel,
                            "travel from the previous object of this color is " + formatFixed(travel, 0) +
                                " mm with no trim. Trim before it, or sew it nearer.");
                }
                // Moving the needle to the landing point keeps the travel into this object out of
                // the counts below; its first needle move then measures zero.
                previousNeedle = p;
            }

            if (!records.empty()) {
                previousColor = block.colorIndex;
                std::vector<Polyline> rings = clippedCoverageRings(object);
                std::int64_t longJumps = 0, shortStitches = 0, longStitches = 0;
                // A travel is every jump record between two stitches, however the writer or
                // generator split it: its length is the distance from where the needle left
                // the fabric to where it lands. A trim anywhere in it cuts the thread, so a
                // trimmed travel leaves no loose thread to report.
                std::optional<Point> travelStart;
                bool travelTrimmed = false;
                // Ends an open travel and judges its whole length. Two jumps of 6 mm in a straight
                // line count as one of 12 mm and exceed the limit, though neither does alone. With
                // no travel open it just clears the trim mark.
                auto closeTravel = [&](const Point& end) {
                    if (travelStart && !travelTrimmed && distanceMM(*travelStart, end) > kLongJumpMM)
                        ++longJumps;
                    travelStart.reset();
                    travelTrimmed = false;
                };
                for (std::size_t index = 0; index < records.size(); ++index) {
                    if (index % kCancellationStride == 0)
                        cancellationPoint();
                    const Stitch& record = records[index];
                    if (record.kind == Stitch::Kind::trim) {
                        // The mark may be set before the travel opens, as a trim often comes ahead
                        // of the first jump; it holds until the next stitch closes the travel.
                        travelTrimmed = true;
                        continue;
                    }
                    if (!record.movesNeedle())
                        continue;
                    if (previousNeedle) {
                        double d = distanceMM(*previousNeedle, record.point);
                        if (record.kind == Stitch::Kind::jump) {
                            // Set by the first jump alone, so later jumps extend the travel from
                            // the point where the needle left the fabric.
                            if (!travelStart)
                                travelStart = *previousNeedle;
                        } else {
                            // The needle still stands at the end of the last jump here, so this
                            // must run before the position moves on to the stitch.
                            closeTravel(*previousNeedle);
                            // Stitches of zero length are left out of the short count.
                            if (d > 0 && d < kShortStitchMM)
                                ++shortStitches;
                            if (d > kLongStitchMM)
                                ++longStitches;
                        }
                    }
                    previousNeedle = record.point;
                }
                // Closes a travel that runs to the end of the object with no stitch after it.
                if (previousNeedle)
                    closeTravel(*previousNeedle);
                if (longJumps > 0)
                    add(QualityIssue::Kind::longJump, formatInteger(longJumps) + " " + plural(longJumps, "jump", "jumps") +
                                                          " inside this object " +
                                                          plural(longJumps, "exceeds", "exceed") +
                                                          " 10 mm. Review travel and trimming before sewing.");
                // Trims the program makes inside an object are its own to lock; an imported
                // stitch file keeps whatever its maker sewed.
                if (const std::int64_t untied =
                        object.kind() == DesignObject::Kind::importedStitches ? 0 : untiedTrims(records);
                    untied > 0)
                    add(QualityIssue::Kind::untiedTrim,
                        formatInteger(untied) + " " + plural(untied, "trim", "trims") + " inside this object " +
                            plural(untied, "is", "are") +
                            " not tied. Lock the thread before and after each trim so the cut ends cannot pull out.");
                if (shortStitches > 0)
                    add(QualityIssue::Kind::shortStitch,
                        formatInteger(shortStitches) + " " + plural(shortStitches, "stitch is", "stitches are") +
                            " shorter than 0.2 mm. Check for needle buildup.");
                if (longStitches > 0)
                    add(QualityIssue::Kind::longStitch,
                        formatInteger(longStitches) + " " + plural(longStitches, "stitch exceeds", "stitches exceed") +
                            " 12 mm. Review stitch length for your machine.");
                // Stored after this object's own travel test, which needed the rings of the object
                // before it.
                previousRings = std::move(rings);
            }
        }
        // From here on no single object is at work, so an unexpected failure is attached to the
        // first object of the design.
        current = nullptr;

        cancellationPoint();
        try {
            UnderlayOverlap::Result close =
                cancellable ? UnderlayOverlap::checkCancellable(underlays) : UnderlayOverlap::check(underlays);
            // Going through the design rather than the result map keeps these findings in sewing
            // order.
            for (const auto& object : design.objects) {
                auto found = close.find(object.id());
                if (found == close.end() || found->second.empty())
                    continue;
                issues.push_back(QualityIssue{
                    QualityIssue::Kind::underlayOverlap, object.id(),
                    object.base().name + ": underlay comes within 0.2 mm of " +
                        formatInteger(static_cast<std::int64_t>(found->second.size())) +
                        " other object's foundation(s). Review thread buildup and sequencing; this is a proximity "
                        "check, not a physical sewing prediction."});
            }
        } catch (const CancellationError&) {
            throw;
        } catch (const std::exception&) {
            // The overlap analysis has its own handler so that its failure costs just this part.
            // The notice needs an owner and takes the first object with an underlay.
            if (!underlays.empty())
                issues.push_back(QualityIssue{QualityIssue::Kind::underlayOverlap, underlays.front().first,
                                              "Underlay proximity analysis exceeded its work limits. This check is "
                                              "incomplete; inspect foundations manually."});
        }
        cancellationPoint();
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        // The check itself failed (not one object's stitches): say so rather than return a
        // list that looks complete.
        Uuid owner = current ? *current : (design.objects.empty() ? Uuid{} : design.objects.front().id());
        // Added after the findings collected so far, which are still returned.
        issues.push_back(QualityIssue{QualityIssue::Kind::analysisIncomplete, owner,
                                      "Quality analysis did not finish: " + userFacingMessage(error) +
                                          " This check is incomplete; review the design before sewing."});
    }
    return issues;
}

} // namespace qm
