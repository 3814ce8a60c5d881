/*
 * Describes an object's current settings as short titled English texts. generationDecisions picks
 * one helper by the type of the object's payload, and the satin and fill helpers append the text
 * from underlayDecision. The functions read only their arguments and keep no state, so equal
 * settings give equal texts. An unset optional setting is either shown by a fallback value written
 * here or leaves its decision out; a fallback has to agree with what the generators use for the
 * text to match the sewing.
 */
#include "Engine/Generation/GenerationDecisions.h"

#include <charconv>
#include <string>

#include "Engine/Foundation/Json.h"
#include "Engine/Foundation/Overloaded.h"
#include "Engine/Model/DesignObject.h"

namespace qm {

namespace {

// A number as "%.3g" writes it in the C locale: three significant digits, no trailing
// zeros, and always a point, whatever LC_NUMERIC says.
std::string g(double value)
{
    // Three significant digits in general notation stay far below 64 characters, so the result's
    // error code is not checked. 0.4 gives "0.4", 12.345 gives "12.3" and 1234 gives "1.23e+03".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 3);
    return std::string(buffer, result.ptr);
}

std::string onOff(bool value)
{
    return value ? "on" : "off";
}

std::vector<DigitizingDecision> runDecisions(const RunObject& run)
{
    const RunParameters& p = run.parameters;
    // A stored curve alone decides the wording; its contents are not looked at.
    const bool cubic = run.curve.has_value();
    std::vector<DigitizingDecision> decisions{
        {"Running stitch", std::to_string(p.passes) + " pass(es), maximum stitch " + g(p.stitchLength) + " mm. " +
                               (cubic ? "Cubic source" : "Polyline source") + " remains editable."},
        {"Securing stitches", "Tie-in " + onOff(p.tieIn) + ", tie-off " + onOff(p.tieOff) +
                                  "; maximum tie excursion " + g(p.tieLength) + " mm."},
    };
    // Corner settings are listed only for polyline sources. Unset ones read as a miter corner with
    // a setback of 1 mm.
    if (!cubic)
        decisions.push_back({"Corners", std::string(enumText(p.corner.value_or(CornerStyle::miter))) + ", setback " +
                                            g(p.cornerRadiusMM.value_or(1.0)) + " mm when active."});
    return decisions;
}

std::vector<DigitizingDecision> satinDecisions(const SatinParameters& p)
{
    // Without an end density the start value is repeated, so a density of 0.4 reads as starting at
    // 0.4 mm and ending at 0.4 mm. The compensation percentage is split between the two sides: 10%
    // on a column 4 mm wide adds 0.2 mm to each side, on top of the fixed amount. Unset
    // percentages and start or end extensions read as 0.
    return {
        {"Satin cover", "Stitches alternate between the authored rails. Row spacing starts at " + g(p.density) +
                            " mm and ends at " + g(p.endDensity.value_or(p.density)) + " mm; maximum stitch " +
                            g(p.maxColumnWidth) + " mm."},
        {"Compensation", "Each side adds " + g(p.pullCompensation) + " mm plus half of " +
                             g(p.pullCompensationPercent.value_or(0)) +
                             "% of local width. Start/end extension: " + g(p.startCompensationMM.value_or(0)) +
                             " / " + g(p.endCompensationMM.value_or(0)) + " mm; negative values trim."},
        underlayDecision(p.underlay.kinds, p.underlay.overrides),
    };
}

std::vector<DigitizingDecision> fillDecisions(const FillParameters& p)
{
    // A cell size takes precedence over the pattern identifier, and this early return means that a
    // cross-stitch fill gets neither a pattern text nor an underlay text.
    if (p.crossStitchCellSizeMM)
        return {{"Cross-stitch", "Complete " + g(*p.crossStitchCellSizeMM) + " mm cells at " + g(p.angle) +
                                     "°. Partial boundary cells and holes are skipped; diagonals use explicit travel."}};
    // Only this identifier selects the contour text. Any other one is printed as it stands in the
    // tatami text, without a check that such a pattern exists. Angle and stitch length appear only
    // there.
    DigitizingDecision cover =
        p.patternID == "contour-echo"
            ? DigitizingDecision{"Contour / echo", "Successive inward vector offsets are " + g(p.spacing) +
                                                       " mm apart. Separate loops use travel; narrow areas may collapse."}
            : DigitizingDecision{"Tatami fill", p.patternID + ", row spacing " + g(p.spacing) + " mm, angle " +
                                                    g(p.angle) + "°, maximum stitch " + g(p.stitchLength) +
                                                    " mm. Holes split rows into separate sewn intervals."};
    return {std::move(cover), underlayDecision(p.underlay.kinds, p.underlay.overrides)};
}

std::vector<DigitizingDecision> motifDecisions(const MotifObject& motif)
{
    // The name of an embedded custom motif wins over the motif identifier.
    const std::string name = motif.customMotif ? motif.customMotif->name : motif.motifID;
    // The presence of an area, not its contents, chooses between the text for filling an area and
    // the one for following a path.
    return {{"Motif placement", name + ", size " + g(motif.parameters.motifSizeMM) + " mm and gap " +
                                    g(motif.parameters.spacingMM) + " mm. " +
                                    (motif.area ? "Complete cells repeat inside the source area, excluding holes."
                                                : "Repeats follow the source path.")}};
}

std::vector<DigitizingDecision> footprintDecisions(const FootprintObject& footprint)
{
    // Every mode other than knockdown is described as a border.
    const std::string mode = footprint.mode == FootprintObject::Mode::knockdown ? "Knockdown" : "Border";
    return {{"Vector footprint", mode + " from a saved snapshot of sewn segments; thread width " +
                                     g(footprint.threadWidthMM) + " mm, simplification " +
                                     g(footprint.simplificationMM) + " mm, offset " + g(footprint.offsetMM) +
                                     " mm. Source edits do not automatically refresh this boundary. Cutter export is "
                                     "prohibited."}};
}

std::vector<DigitizingDecision> appliqueDecisions(const AppliqueParameters& p)
{
    // Margin and kerf are printed separately, not summed: a 2 mm margin with a 0.3 mm kerf stands
    // for 2.15 mm in total.
    return {
        {"Appliqué sequence", "Placement run, stop to place fabric, inset tackdown, stop to trim, then zigzag cover. "
                              "Cover width " +
                                  g(p.coverWidthMM) + " mm; spacing " + g(p.coverSpacingMM) + " mm."},
        {"Cutter geometry", "Source-shape margin " + g(p.fabricMarginMM) + " mm plus half the " + g(p.cutterKerfMM) +
                                " mm kerf. Stitch-derived source remains ineligible for cutter export."},
    };
}

std::vector<DigitizingDecision> letteringDecisions(const LetteringObject& lettering)
{
    const LetteringParameters& p = lettering.parameters;
    std::vector<DigitizingDecision> decisions{
        {"Lettering settings", "Font " + lettering.fontID + ", height " + g(p.heightMM) +
                                   " mm. Embedded glyph objects retain their authored stitch parameters; layout "
                                   "applies kerning, spacing and the selected baseline."}};
    // Added only when the setting is present; a value of 0 that is present still counts, since it
    // overrides the font's compensation.
    if (p.satinWidthCompensationPercent)
        decisions.push_back({"Width-based satin compensation",
                             "Overrides font compensation: each side adds half of " +
                                 g(*p.satinWidthCompensationPercent) +
                                 "% of local column width after Arrange transforms. Run and fill settings are "
                                 "preserved."});
    return decisions;
}

} // namespace

DigitizingDecision underlayDecision(const std::set<UnderlayKind>& kinds, const std::vector<UnderlayOverride>& overrides)
{
    std::string list;
    // Walks the table of enum texts instead of the set, so the order of the list follows the table
    // and each kind appears with its table text.
    for (const auto& [kind, text] : EnumTexts<UnderlayKind>::entries) {
        if (kinds.count(kind) == 0)
            continue;
        if (!list.empty())
            list += ", ";
        list += text;
    }
    // With no kind enabled the overrides are not mentioned, even if some are stored.
    if (list.empty())
        return {"Underlay", "Disabled."};
    // Counts all stored overrides, including those for kinds that are not enabled.
    return {"Underlay", "Active: " + list + ". " + std::to_string(overrides.size()) +
                            " independent setting override(s); other types use shared settings. Inspect Object "
                            "Properties for spacing, inset and stitch length."};
}

std::vector<DigitizingDecision> generationDecisions(const DesignObject& object)
{
    // There is no catch-all handler, so a new payload type does not compile until it is given a
    // text here.
    return std::visit(
        Overloaded{
            [](const RunObject& run) { return runDecisions(run); },
            [](const SatinObject& satin) { return satinDecisions(satin.parameters); },
            [](const FillObject& fill) { return fillDecisions(fill.parameters); },
            [](const MotifObject& motif) { return motifDecisions(motif); },
            [](const FootprintObject& footprint) { return footprintDecisions(footprint); },
            [](const AppliqueObject& applique) { return appliqueDecisions(applique.parameters); },
            [](const LetteringObject& lettering) { return letteringDecisions(lettering); },
            [](const ImportedStitchObject&) {
                return std::vector<DigitizingDecision>{
                    {"Imported stitch records", "Machine records are retained as stitches. There are no "
                                                "source-generation parameters or inferred digitizing decisions."}};
            },
        },
        object.payload());
}

} // namespace qm
