/*
 * Turns a quality finding into a complete replacement object, built from a copy so that the design
 * itself is not changed. The finding supplies just a kind and an object id; values come from the
 * design's fabric preset and the object's present state, so an outdated finding may yield no
 * repair. Travel repairs generate stitches again to measure the gap, and narrow satins are rebuilt
 * as runs along a centre line sampled between their rails.
 */
#include "Engine/Production/Checks/QualityFix.h"

#include <cmath>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/AuthoredSketch.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationOperations.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Production/Checks/FabricPreset.h"
#include "Engine/Production/Checks/LetteringComponents.h"
#include "Engine/Production/Checks/QualityLint.h"

namespace qm {

namespace {

// Just under the limit below, so a repaired length no longer passes the test that offered the
// repair.
constexpr double kReplacementStitchMM = 11.9;
constexpr double kLongStitchMM = 12.0;

std::optional<Point> firstMove(const StitchBlock& block)
{
    for (const auto& record : block.stitches())
        if (record.movesNeedle())
            return record.point;
    return std::nullopt;
}

std::optional<Point> lastMove(const StitchBlock& block)
{
    const auto& records = block.stitches();
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (it->movesNeedle())
            return it->point;
    return std::nullopt;
}

// Turns a generation failure into an empty result so that callers can pass over the object, but
// lets cancellation through so that it still stops the whole operation.
std::optional<StitchBlock> generated(const DesignObject& object)
{
    try {
        return generateStitches(object, GenerationContext{});
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<Polyline> QualityLint::satinCenterLine(const SatinObject& satin)
{
    try {
        RailArcLengths left = railArcLengths(satin.rails.left.points);
        RailArcLengths right = railArcLengths(satin.rails.right.points);
        double longer = std::max(left.totalLength, right.totalLength);
        double count = std::ceil(2 * longer) + 1;
        // A longer rail of length 10 gives 21 samples. The lower bound of 2 keeps the division by
        // n - 1 below valid, and the upper bound of 400 limits the work on long rails.
        std::size_t n = static_cast<std::size_t>(std::clamp(count, 2.0, 400.0));
        std::vector<FPoint> samples;
        samples.reserve(n);
        for (std::size_t k = 0; k < n; ++k) {
            // The same fraction is used on both rails, so rails of unequal length are paired in
            // proportion and their ends meet at 0 and 1.
            double f = static_cast<double>(k) / static_cast<double>(n - 1);
            FPoint a = pointAlongRail(left.points, left.arcLengths, f, left.totalLength);
            FPoint b = pointAlongRail(right.points, right.arcLengths, f, right.totalLength);
            samples.push_back(FPoint{(a.x + b.x) / 2, (a.y + b.y) / 2});
        }
        return AuthoredSketch::path(samples, false, 0.05);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Measures from the last needle position of the nearest earlier object that sews to the first one
// of this object. An object that is not in the design, cannot be generated or never moves the
// needle needs no trim.
bool QualityLint::travelNeedsTrim(const DesignObject& object, const Design& design)
{
    auto j = design.indexOf(object.id());
    if (!j)
        return false;
    auto block = generated(object);
    if (!block)
        return false;
    auto p = firstMove(*block);
    if (!p)
        return false;
    // The decrement in the condition starts at the object just before this one and stops after
    // index 0 without wrapping the unsigned counter. Hidden, failing and stitchless objects are
    // passed over, since the needle does not stop there.
    for (std::size_t k = *j; k-- > 0;) {
        const DesignObject& earlier = design.objects[k];
        if (!earlier.base().visible)
            continue;
        auto earlierBlock = generated(earlier);
        if (!earlierBlock)
            continue;
        auto end = lastMove(*earlierBlock);
        if (!end)
            continue;
        // A different color ends the search, as the quality check reports long travel just between
        // neighbors of one color.
        if (earlierBlock->colorIndex != object.base().colorIndex)
            return false;
        double dx = static_cast<double>(end->x) - p->x;
        double dy = static_cast<double>(end->y) - p->y;
        // Points count tenths of a millimetre, so 100 is the check's 10 mm limit. Offsets of 60
        // and 80 give exactly 100 and need no trim.
        return std::hypot(dx, dy) > 100.0;
    }
    return false;
}

std::optional<QualityFix> QualityLint::fix(const QualityIssue& issue, const Design& design)
{
    auto index = design.indexOf(issue.objectID);
    if (!index)
        return std::nullopt;
    const DesignObject& object = design.objects[*index];
    // A locked object is not offered a repair, whatever the finding.
    if (object.base().locked)
        return std::nullopt;
    const FabricPreset& preset = FabricPreset::named(design.metadata.fabricPresetID);
    DesignObject copy = object;

    switch (issue.kind) {
    case QualityIssue::Kind::spacing:
        if (auto* satin = copy.as<SatinObject>()) {
            satin->parameters.density = preset.spacingMM;
            // The check tests the end density as well, so one left in place could raise the same
            // finding again.
            satin->parameters.endDensity.reset();
            return QualityFix("Use fabric spacing", copy);
        }
        if (auto* fill = copy.as<FillObject>()) {
            fill->parameters.spacing = preset.spacingMM;
            return QualityFix("Use fabric spacing", copy);
        }
        return std::nullopt;
    case QualityIssue::Kind::narrowSatin: {
        const auto* satin = object.as<SatinObject>();
        if (!satin)
            return std::nullopt;
        auto centre = satinCenterLine(*satin);
        if (!centre)
            return std::nullopt;
        RunObject run;
        // Copying the satin's base keeps its id, so the run takes the place of the satin in the
        // design.
        run.base = satin->base;
        run.path = *centre;
        run.parameters.corner.reset();
        run.parameters.cornerRadiusMM.reset();
        run.parameters.stitchLength = preset.runLengthMM;
        run.parameters.passes = 3;
        run.parameters.tieIn = false;
        run.parameters.tieOff = false;
        run.parameters.tieLength = 1.0;
        return QualityFix("Sew as a triple run", DesignObject(std::move(run)));
    }
    case QualityIssue::Kind::smallText: {
        auto* lettering = copy.as<LetteringObject>();
        if (!lettering)
            return std::nullopt;
        auto recommended = recommendedLetteringHeightMM(*lettering, preset.minimumTextHeightMM);
        if (!recommended)
            return std::nullopt;
        // Rounds up to a tenth so the text does not end below the minimum: 7.12 becomes 7.2. The
        // small subtraction keeps floating-point noise just above 7.0 from raising it to 7.1.
        lettering->parameters.heightMM = std::ceil(10 * *recommended - 1e-9) / 10;
        // The title names the height as sewn, which differs from the nominal height set above when
        // the transform scales the text.
        return QualityFix("Enlarge text to " + formatFixed(preset.minimumTextHeightMM, 1) + " mm", copy);
    }
    case QualityIssue::Kind::longTravel:
        // The gap is measured again on the present design, so a finding that outlived a move or an
        // added trim offers nothing.
        if (object.base().trimBefore.value_or(false) || !travelNeedsTrim(object, design))
            return std::nullopt;
        copy.modifyBase([](ObjectBase& base) { base.trimBefore = true; });
        return QualityFix("Trim before this object", copy);
    case QualityIssue::Kind::longStitch: {
        double* length = nullptr;
        if (auto* run = copy.as<RunObject>())
            length = &run->parameters.stitchLength;
        else if (auto* fill = copy.as<FillObject>())
            length = &fill->parameters.stitchLength;
        // The finding counts sewn stitches, which can be long for reasons other than this setting.
        // A set length of 12 mm or less therefore gets no repair, and neither do kinds other than
        // runs and fills.
        if (!length || !(*length > kLongStitchMM))
            return std::nullopt;
        *length = kReplacementStitchMM;
        return QualityFix("Limit stitch length to " + formatFixed(kReplacementStitchMM, 1) + " mm", copy);
    }
    // The kinds that end here are those for which QualityIssue::canFix is false; a repair added
    // above needs that list extended too.
    default:
        return std::nullopt;
    }
}

std::optional<DesignObject> QualityLint::fixedObject(const QualityIssue& issue, const Design& design)
{
    if (auto result = fix(issue, design))
        return result->object;
    return std::nullopt;
}

} // namespace qm
