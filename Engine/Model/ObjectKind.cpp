/*
 * Translates object kinds and provenances to and from their texts through the EnumTexts tables,
 * and decides which provenances allow cutter export. derivedProvenance builds on that decision, so
 * a change to the export rule also changes the provenance given to combined objects.
 */
#include "Engine/Model/ObjectKind.h"

#include <algorithm>

namespace qm {

std::string_view rawValue(DesignObjectKind kind)
{
    return enumText(kind);
}

std::optional<DesignObjectKind> designObjectKindFromRawValue(std::string_view text)
{
    return enumFromText<DesignObjectKind>(text);
}

std::string_view rawValue(Provenance provenance)
{
    return enumText(provenance);
}

std::optional<Provenance> provenanceFromRawValue(std::string_view text)
{
    return enumFromText<Provenance>(text);
}

bool permitsCutterExport(Provenance provenance)
{
    switch (provenance) {
    case Provenance::authored:
    case Provenance::vectorImport:
    case Provenance::autoDigitized:
        return true;
    case Provenance::imported:
    case Provenance::recoveredFromStitches:
        return false;
    }
    return false;
}

Provenance derivedProvenance(const std::vector<Provenance>& sources)
{
    // Authored plus imported gives recoveredFromStitches, while vectorImport plus autoDigitized
    // gives authored; a source's own marker is not passed on as such.
    const bool fromStitches = std::any_of(sources.begin(), sources.end(),
                                          [](Provenance p) { return !permitsCutterExport(p); });
    return fromStitches ? Provenance::recoveredFromStitches : Provenance::authored;
}

} // namespace qm
