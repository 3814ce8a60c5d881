/*
 * Builds a fixed table of fabric settings once, looks entries up by id, and writes an entry's
 * stitch settings into a copy of a design object. Lookup always yields an entry, so callers can go
 * straight from a stored id to applying the result. Which settings are written depends on the
 * object's type, and objects with tone spacing or a cross-stitch cell size keep their own.
 */
#include "Engine/Production/Checks/FabricPreset.h"

namespace qm {

namespace {

// Eight doubles in a row are matched by position alone, so swapping two in a table row still
// compiles. For cotton, 0.4 is the spacing, 0.2 the compensation and 2.5 the run length.
FabricPreset preset(std::string id, std::string name, std::string explanation, double spacing, double compensation,
                    double runLength, double minimumSatin, double minimumText, double warning, double danger,
                    std::set<UnderlayKind> kinds, double underlayDensity, double underlayInset)
{
    FabricPreset value;
    value.id = std::move(id);
    value.name = std::move(name);
    value.explanation = std::move(explanation);
    value.spacingMM = spacing;
    value.compensationMM = compensation;
    value.runLengthMM = runLength;
    value.minimumSatinWidthMM = minimumSatin;
    value.minimumTextHeightMM = minimumText;
    value.warningDensity = warning;
    value.dangerDensity = danger;
    value.underlay = Underlay(std::move(kinds), underlayDensity, underlayInset);
    return value;
}

// Row order matters: the first row is the fallback for lookups. Ids must stay distinct, since a
// later duplicate could never be found, and each row keeps its warning density below its danger
// density.
std::vector<FabricPreset> makeTable()
{
    using K = UnderlayKind;
    return {
        preset("cotton", "Quilting cotton",
               "Stable woven fabric: moderate spacing and a light foundation help keep edges aligned.", 0.4, 0.2, 2.5,
               0.8, 5.0, 4.5, 6.0, {K::centerRun, K::zigzag}, 2.0, 0.3),
        preset("toweling", "Toweling / pile",
               "Pile can swallow small details. Use larger lettering, a stable underlay and a suitable topper; add "
               "knockdown where needed.",
               0.4, 0.3, 2.5, 1.2, 8.0, 5.5, 8.0, {K::centerRun, K::zigzag}, 1.5, 0.3),
        preset("cap", "Cap",
               "Curved, structured material needs controlled density and compensation. Review sewing direction and "
               "hoop clearance for the cap frame.",
               0.45, 0.3, 2.5, 1.0, 6.0, 4.5, 6.0, {K::centerRun, K::zigzag}, 2.0, 0.4),
        preset("knit", "Knit / stretch",
               "Stretch fabrics can pucker under dense stitching. Wider spacing and a supporting underlay reduce "
               "thread buildup; choose an appropriate stabilizer.",
               0.5, 0.3, 2.5, 1.0, 6.0, 3.5, 5.0, {K::centerRun, K::zigzag}, 2.0, 0.4),
        preset("denim", "Denim",
               "Dense woven fabric supports detail, but heavy seams can deflect the needle. Use moderate spacing and "
               "avoid unnecessary layers.",
               0.45, 0.2, 3.0, 0.8, 5.0, 4.5, 6.0, {K::centerRun}, 2.5, 0.3),
        preset("leather", "Leather",
               "Needle holes are permanent and close punctures can cut the material. Use longer stitches, wider "
               "spacing and minimal underlay; test on an offcut.",
               0.6, 0.1, 3.5, 1.2, 7.0, 3.0, 4.5, {K::centerRun}, 3.0, 0.5),
    };
}

bool toneSpaced(const ObjectBase& base)
{
    return base.toneSpacing.value_or(false);
}

} // namespace

const std::vector<FabricPreset>& FabricPreset::all()
{
    // Built on the first call and kept until program exit, so references to entries stay valid.
    static const std::vector<FabricPreset> table = makeTable();
    return table;
}

// Ids match exactly, including case. A missing or unknown id gives cotton, not an error.
const FabricPreset& FabricPreset::named(const std::optional<std::string>& id)
{
    const auto& table = all();
    if (id) {
        for (const auto& entry : table)
            if (entry.id == *id)
                return entry;
    }
    return table.front();
}

DesignObject FabricPreset::applying(const DesignObject& object) const
{
    DesignObject result = object;
    if (auto* run = result.as<RunObject>()) {
        run->parameters.stitchLength = runLengthMM;
    } else if (auto* satin = result.as<SatinObject>()) {
        // Returns the copy untouched, so compensation and underlay are kept along with the
        // spacing.
        if (toneSpaced(satin->base))
            return result;
        auto& p = satin->parameters;
        p.density = spacingMM;
        // Clearing the optional values keeps earlier settings from lingering beside the preset's
        // density and compensation.
        p.endDensity.reset();
        p.pullCompensation = compensationMM;
        p.pullCompensationPercent.reset();
        p.startCompensationMM.reset();
        p.endCompensationMM.reset();
        p.underlay = underlay;
    } else if (auto* fill = result.as<FillObject>()) {
        if (fill->parameters.crossStitchCellSizeMM || toneSpaced(fill->base))
            return result;
        auto& p = fill->parameters;
        p.spacing = spacingMM;
        p.pullCompensation = compensationMM;
        p.pullCompensationPercent.reset();
        // Fills take only the density number and inset from the preset's underlay; its kinds give
        // way to tatami. Leather's 3.0 becomes 4.0, with inset 0.5.
        p.underlay = Underlay({UnderlayKind::tatami}, underlay.density + 1.0, underlay.inset);
    } else if (auto* applique = result.as<AppliqueObject>()) {
        applique->parameters.runLengthMM = runLengthMM;
        applique->parameters.coverSpacingMM = spacingMM;
    }
    // Types not handled above come back as plain copies.
    return result;
}

} // namespace qm
