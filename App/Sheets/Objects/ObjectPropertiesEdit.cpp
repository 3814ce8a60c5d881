/*
 * Turns the text and numbers of a properties draft into a finished design object. It copies the
 * snapshot, lets one editing function per object kind read the geometry and parameters, and then
 * sets entry, exit, name and colour. The text parsers refuse bad input by throwing, so the order
 * of the reads decides which refusal the user sees. Settings that have no effect are stored as
 * none or zero rather than as leftover draft values.
 */
#include "App/Sheets/Objects/ObjectPropertiesEdit.h"

#include "App/Inspector/InspectorRows.h"
#include "App/Sheets/Objects/ObjectPropertiesText.h"
#include "Engine/Generation/FillPattern.h"
#include "Engine/Generation/GenerationError.h"

namespace qm {

namespace {

Underlay draftUnderlay(const ObjectPropertiesDraft& d)
{
    Underlay underlay(d.underlayKinds, d.underlaySpacing, d.underlayInset);
    underlay.overrides = d.underlayOverrides;
    return underlay;
}

// For optional settings where zero means "not set": 0 becomes none, 0.2 stays 0.2.
std::optional<double> unlessZero(double value)
{
    return value == 0 ? std::nullopt : std::optional<double>(value);
}

void editRun(RunObject& run, const ObjectPropertiesDraft& d)
{
    run.path = propertiesText::polyline(d.leftText, d.closed);
    auto& p = run.parameters;
    p.stitchLength = d.stitchLength;
    p.passes = d.passes;
    p.tieIn = d.tieIn;
    p.tieOff = d.tieOff;
    p.tieLength = d.tieLength;
    // Miter is stored as the absence of a corner style, and the radius is cleared with it so that
    // none lingers from the snapshot.
    if (d.corner == CornerStyle::miter) {
        p.corner.reset();
        p.cornerRadiusMM.reset();
    } else {
        p.corner = d.corner;
        p.cornerRadiusMM = d.runCornerRadius;
    }
}

void editSatin(SatinObject& satin, const ObjectPropertiesDraft& d)
{
    // Read in separate statements because C++ leaves the evaluation order of constructor arguments
    // open, and the left rail's refusal must come first.
    auto left = propertiesText::polyline(d.leftText, false);
    auto right = propertiesText::polyline(d.rightText, false);
    satin.rails = SatinRails(std::move(left), std::move(right));
    // Rebuilt, not edited: every optional setting starts as none (entry and exit are read last).
    SatinParameters p(d.density, d.compensation, draftUnderlay(d), d.corner, d.maxWidth);
    p.pullCompensationPercent = unlessZero(d.compensationPercent);
    p.splitFractions = propertiesText::splitFractions(d.splitText);
    auto paths = propertiesText::polylines(d.splitPathsText, false);
    if (!paths.empty())
        p.splitPaths = std::move(paths);
    if (d.blend)
        p.blendProfile = SatinBlendProfile{d.blendStart, d.blendEnd};
    // Blend wins over gradient: if both are on, the end density stays none.
    if (!d.blend && d.gradient)
        p.endDensity = d.endDensity;
    p.startCompensationMM = unlessZero(d.startCompensation);
    p.endCompensationMM = unlessZero(d.endCompensation);
    satin.parameters = std::move(p);
}

// Fills in the general settings first and then overrides them for contour and cross stitch, so the
// two blocks at the end must stay after the plain assignments.
void editFill(FillObject& fill, const ObjectPropertiesDraft& d)
{
    // Coverage is only ever removed here; with the option on, whatever the snapshot had is kept.
    if (!d.continuousCoverage)
        fill.coverage.reset();
    fill.outline = propertiesText::polyline(d.leftText, true);
    fill.holes = propertiesText::polylines(d.rightText, true);
    const bool contour = d.patternID == FillPattern::contourID;
    // Contour and cross stitch do not use the typed seed, so "0" is parsed instead and a malformed
    // seed text cannot refuse the edit.
    const auto seed = propertiesText::seed(d.crossStitch || contour ? std::string_view("0") : d.seedText);
    auto& p = fill.parameters;
    p.spacing = d.density;
    p.stitchLength = d.stitchLength;
    p.angle = d.angle;
    p.patternID = d.patternID;
    p.jitterAmount = d.jitter;
    p.jitterSeed = seed;
    p.pullCompensation = d.compensation;
    p.pullCompensationPercent = unlessZero(d.compensationPercent);
    p.underlay = draftUnderlay(d);
    p.crossStitchCellSizeMM = d.crossStitch ? std::optional<double>(d.cellSize) : std::nullopt;
    if (contour) {
        p.pullCompensationPercent.reset();
        p.jitterSeed = 0;
        p.jitterAmount = 0;
    }
    // Cross stitch drops all compensation, underlay and jitter: a draft compensation of 0.2 was
    // assigned above and becomes 0 here.
    if (d.crossStitch) {
        p.pullCompensation = 0;
        p.pullCompensationPercent.reset();
        p.underlay = Underlay({}, 2.0, 0.3);
        p.jitterAmount = 0;
    }
}

void editMotif(MotifObject& motif, const ObjectPropertiesDraft& d)
{
    // An area needs a closed boundary, so the path is closed for it even when the draft's closed
    // flag is off.
    motif.path = propertiesText::polyline(d.leftText, d.motifArea || d.closed);
    // Parsed even when the motif is not an area, so bad hole text refuses the edit in either case.
    auto holes = propertiesText::polylines(d.rightText, true);
    if (d.motifArea)
        motif.area = MotifArea{std::move(holes), d.motifAngle};
    else
        motif.area.reset();
    // The embedded motif is carried only while the id is the embedded key; choosing another motif
    // drops it.
    motif.customMotif = d.motifID == embeddedMotifKey ? d.customMotif : std::nullopt;
    motif.motifID = d.motifID;
    motif.parameters.motifSizeMM = d.motifSize;
    motif.parameters.spacingMM = d.motifSpacing;
    motif.parameters.mirrorAlternate = d.mirrorAlternate;
}

} // namespace

DesignObject editedObject(const DesignObject& snapshot, const ObjectPropertiesDraft& draft)
{
    // All edits go to a copy, so a refusal thrown halfway leaves the caller's snapshot untouched.
    DesignObject object = snapshot;
    if (auto* run = object.as<RunObject>())
        editRun(*run, draft);
    else if (auto* satin = object.as<SatinObject>())
        editSatin(*satin, draft);
    else if (auto* fill = object.as<FillObject>())
        editFill(*fill, draft);
    else if (auto* motif = object.as<MotifObject>())
        editMotif(*motif, draft);
    else
        throw GenerationError::invalidParameter(std::string(noEditableGeometryRefusal));
    // Read after the geometry, so a bad path is reported before a bad entry or exit point.
    const auto entry = propertiesText::optionalPoint(draft.entryText);
    const auto exit = propertiesText::optionalPoint(draft.exitText);
    object.setSewingEntry(entry);
    object.setSewingExit(exit);
    object.modifyBase([&](ObjectBase& base) {
        base.name = draft.name;
        base.colorIndex = draft.colorIndex;
    });
    return object;
}

} // namespace qm
