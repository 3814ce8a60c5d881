#include "App/Inspector/ObjectPropertiesDraft.h"

#include "App/Editor/DesignEditorModel.h"
#include "App/Inspector/InspectorRows.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace draftText {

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
    std::string text;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += point(points[i]);
    }
    return text;
}

std::string polylineList(const std::vector<Polyline>& polylines)
{
    std::string text;
    for (std::size_t i = 0; i < polylines.size(); ++i) {
        if (i > 0)
            text += "\n\n";
        text += pointList(polylines[i].points);
    }
    return text;
}

std::string percentages(const std::vector<double>& fractions)
{
    std::string text;
    for (std::size_t i = 0; i < fractions.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += number(fractions[i] * 100);
    }
    return text;
}

} // namespace draftText

namespace {

void setUnderlay(ObjectPropertiesDraft& draft, const Underlay& underlay)
{
    draft.underlayKinds = underlay.kinds;
    draft.underlayOverrides = underlay.overrides;
    draft.underlaySpacing = underlay.density;
    draft.underlayInset = underlay.inset;
}

} // namespace

ObjectPropertiesDraft ObjectPropertiesDraft::of(const DesignObject& object)
{
    ObjectPropertiesDraft d;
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
        d.corner = p.corner.value_or(CornerStyle::miter);
        d.runCornerRadius = p.cornerRadiusMM.value_or(1.0);
    } else if (const auto* satin = object.as<SatinObject>()) {
        const auto& p = satin->parameters;
        d.leftText = draftText::pointList(satin->rails.left.points);
        d.rightText = draftText::pointList(satin->rails.right.points);
        d.density = p.density;
        d.blend = p.blendProfile.has_value();
        d.blendStart = p.blendProfile ? p.blendProfile->startWeight : 1.0;
        d.blendEnd = p.blendProfile ? p.blendProfile->endWeight : 0.0;
        d.gradient = p.endDensity.has_value();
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
        d.density = p.spacing;
        d.compensation = p.pullCompensation;
        d.compensationPercent = p.pullCompensationPercent.value_or(0);
        setUnderlay(d, p.underlay);
        d.angle = p.angle;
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
        d.motifID = motif->customMotif ? std::string(embeddedMotifKey) : motif->motifID;
        d.motifArea = motif->area.has_value();
        d.motifAngle = motif->area ? motif->area->angleDegrees : 0;
        d.motifSize = p.motifSizeMM;
        d.motifSpacing = p.spacingMM;
        d.mirrorAlternate = p.mirrorAlternate;
    } else {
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
