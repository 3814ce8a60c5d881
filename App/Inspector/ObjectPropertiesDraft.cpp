/*
 * Flattens a design object into the plain values and texts that a properties sheet can edit. The
 * text helpers build on one another, from number to point to point list to polyline list, so
 * coordinates share one number format. `of` starts from the struct's defaults, takes what it reads
 * from any kind, then lets a single kind branch fill in the rest. Fields are reused between kinds:
 * `leftText` holds a run's path, a satin's left rail or a fill's outline, so a draft only makes
 * sense next to the kind it came from.
 */
#include "App/Inspector/ObjectPropertiesDraft.h"

#include "App/Editor/DesignEditorModel.h"
#include "App/Inspector/InspectorRows.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace draftText {

namespace {
// The texts of the items, `separator` between neighbours.
template <class T, class Text>
std::string joined(const std::vector<T>& items, std::string_view separator, Text text)
{
    // The separator goes in front of each item but the first, so an empty list gives an empty text
    // and nothing trails the last item.
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += separator;
        out += text(items[i]);
    }
    return out;
}
} // namespace

std::string number(double value)
{
    // The engine's shortest round-trip text already ends whole numbers in ".0".
    return formatNumber(value);
}

std::string point(const FPoint& p)
{
    return number(p.x) + ", " + number(p.y);
}

std::string pointList(const std::vector<FPoint>& points)
{
    return joined(points, "\n", point);
}

std::string polylineList(const std::vector<Polyline>& polylines)
{
    // Points within a polyline are one line break apart and polylines two, which is what keeps
    // them distinguishable: (0, 0), (1, 0) followed by (2, 2) becomes "0.0, 0.0", "1.0, 0.0", an
    // empty line, "2.0, 2.0".
    return joined(polylines, "\n\n", [](const Polyline& polyline) { return pointList(polyline.points); });
}

std::string percentages(const std::vector<double>& fractions)
{
    // Fractions of 0.25 and 0.5 become "25.0, 50.0"; a reader of this text has to divide by 100
    // again.
    return joined(fractions, ", ", [](double fraction) { return number(fraction * 100); });
}

} // namespace draftText

namespace {

void setUnderlay(ObjectPropertiesDraft& draft, const Underlay& underlay)
{
    // Shared by the satin and fill branches; the other kinds keep the struct's underlay defaults.
    draft.underlayKinds = underlay.kinds;
    draft.underlayOverrides = underlay.overrides;
    draft.underlaySpacing = underlay.density;
    draft.underlayInset = underlay.inset;
}

} // namespace

ObjectPropertiesDraft ObjectPropertiesDraft::of(const DesignObject& object)
{
    ObjectPropertiesDraft d;
    // A missing entry or exit point leaves its text empty. Both are read before the kind is known,
    // which is why the last branch has to clear them again.
    if (auto entry = object.sewingEntry())
        d.entryText = draftText::point(*entry);
    if (auto exit = object.sewingExit())
        d.exitText = draftText::point(*exit);
    d.name = object.base().name;
    d.colorIndex = object.base().colorIndex;

    if (const auto* run = object.as<RunObject>()) {
        const auto& p = run->parameters;
        d.leftText = draftText::pointList(run->path.points);
        d.closed = run->path.closed;
        d.stitchLength = p.stitchLength;
        d.passes = p.passes;
        d.tieIn = p.tieIn;
        d.tieOff = p.tieOff;
        d.tieLength = p.tieLength;
        // An unset corner or radius shows as miter and 1.0, so the draft alone can't tell an unset
        // value from one stored with that same value.
        d.corner = p.corner.value_or(CornerStyle::miter);
        d.runCornerRadius = p.cornerRadiusMM.value_or(1.0);
    } else if (const auto* satin = object.as<SatinObject>()) {
        const auto& p = satin->parameters;
        d.leftText = draftText::pointList(satin->rails.left.points);
        d.rightText = draftText::pointList(satin->rails.right.points);
        d.density = p.density;
        // The flag carries whether a profile exists; without one the weights 1.0 and 0.0 are just
        // starting values for the fields.
        d.blend = p.blendProfile.has_value();
        d.blendStart = p.blendProfile ? p.blendProfile->startWeight : 1.0;
        d.blendEnd = p.blendProfile ? p.blendProfile->endWeight : 0.0;
        d.gradient = p.endDensity.has_value();
        // Without a gradient the end density repeats the satin's own density, so a satin at 0.35
        // shows 0.35 here and not the struct's default of 0.4.
        d.endDensity = p.endDensity.value_or(p.density);
        d.compensation = p.pullCompensation;
        d.compensationPercent = p.pullCompensationPercent.value_or(0);
        d.maxWidth = p.maxColumnWidth;
        if (p.splitFractions)
            d.splitText = draftText::percentages(*p.splitFractions);
        if (p.splitPaths)
            d.splitPathsText = draftText::polylineList(*p.splitPaths);
        d.corner = p.corner;
        setUnderlay(d, p.underlay);
        d.startCompensation = p.startCompensationMM.value_or(0);
        d.endCompensation = p.endCompensationMM.value_or(0);
    } else if (const auto* fill = object.as<FillObject>()) {
        const auto& p = fill->parameters;
        d.leftText = draftText::pointList(fill->outline.points);
        d.rightText = draftText::polylineList(fill->holes);
        d.stitchLength = p.stitchLength;
        // A fill's spacing travels in the field that holds a satin's density.
        d.density = p.spacing;
        d.compensation = p.pullCompensation;
        d.compensationPercent = p.pullCompensationPercent.value_or(0);
        setUnderlay(d, p.underlay);
        d.angle = p.angle;
        // Only the presence of a coverage is carried over, not its content.
        d.continuousCoverage = fill->coverage.has_value();
        d.crossStitch = p.crossStitchCellSizeMM.has_value();
        d.cellSize = p.crossStitchCellSizeMM.value_or(2.5);
        d.patternID = p.patternID;
        d.jitter = p.jitterAmount;
        d.seedText = std::to_string(p.jitterSeed);
    } else if (const auto* motif = object.as<MotifObject>()) {
        const auto& p = motif->parameters;
        d.leftText = draftText::pointList(motif->path.points);
        d.rightText = motif->area ? draftText::polylineList(motif->area->holes) : std::string();
        d.closed = motif->path.closed;
        d.customMotif = motif->customMotif;
        // An embedded motif puts the reserved key in place of the object's own motif id, while
        // `customMotif` carries the motif itself; the two fields have to stay in step.
        d.motifID = motif->customMotif ? std::string(embeddedMotifKey) : motif->motifID;
        d.motifArea = motif->area.has_value();
        d.motifAngle = motif->area ? motif->area->angleDegrees : 0;
        d.motifSize = p.motifSizeMM;
        d.motifSpacing = p.spacingMM;
        d.mirrorAlternate = p.mirrorAlternate;
    } else {
        // Any other kind keeps just its name and colour index, with all four texts empty and the
        // remaining fields at their defaults.
        d.leftText.clear();
        d.rightText.clear();
        d.entryText.clear();
        d.exitText.clear();
    }
    return d;
}

std::optional<std::string> initialMachineProfileSelection(const DesignEditorModel& editor)
{
    return editor.design().metadata.machineProfileID;
}

} // namespace qm
