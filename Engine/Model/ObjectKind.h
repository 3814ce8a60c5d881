#pragma once

// The payload-free kind of a design object and the origin marker of every object.

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "Engine/Foundation/Json.h"

namespace qm {

// The kind of a design object (the case of DesignObject, which names it DesignObject::Kind).
enum class DesignObjectKind { run, satin, fill, motif, footprint, applique, lettering, importedStitches };

template <>
struct EnumTexts<DesignObjectKind> {
    static constexpr std::pair<DesignObjectKind, std::string_view> entries[] = {
        {DesignObjectKind::run, "run"},
        {DesignObjectKind::satin, "satin"},
        {DesignObjectKind::fill, "fill"},
        {DesignObjectKind::motif, "motif"},
        {DesignObjectKind::footprint, "footprint"},
        {DesignObjectKind::applique, "applique"},
        {DesignObjectKind::lettering, "lettering"},
        {DesignObjectKind::importedStitches, "importedStitches"}};
};

inline constexpr std::array<DesignObjectKind, 8> allDesignObjectKinds{
    DesignObjectKind::run,       DesignObjectKind::satin,    DesignObjectKind::fill,      DesignObjectKind::motif,
    DesignObjectKind::footprint, DesignObjectKind::applique, DesignObjectKind::lettering, DesignObjectKind::importedStitches};

// Where an object's geometry came from. The last two are derived from stitches.
enum class Provenance { authored, vectorImport, autoDigitized, imported, recoveredFromStitches };

template <>
struct EnumTexts<Provenance> {
    static constexpr std::pair<Provenance, std::string_view> entries[] = {
        {Provenance::authored, "authored"},
        {Provenance::vectorImport, "vectorImport"},
        {Provenance::autoDigitized, "autoDigitized"},
        {Provenance::imported, "imported"},
        {Provenance::recoveredFromStitches, "recoveredFromStitches"}};
};

inline constexpr std::array<Provenance, 5> allProvenances{Provenance::authored, Provenance::vectorImport,
                                                          Provenance::autoDigitized, Provenance::imported,
                                                          Provenance::recoveredFromStitches};

// The kind text ("run", …, "importedStitches"); the kind of a text, exact match only.
std::string_view rawValue(DesignObjectKind kind);
std::optional<DesignObjectKind> designObjectKindFromRawValue(std::string_view text);

std::string_view rawValue(Provenance provenance);
std::optional<Provenance> provenanceFromRawValue(std::string_view text);

// False for geometry derived from stitches (imported, recoveredFromStitches).
bool permitsCutterExport(Provenance provenance);

// The provenance of an object built from others: recoveredFromStitches when any source is
// derived from stitches, otherwise (an empty list included) authored.
Provenance derivedProvenance(const std::vector<Provenance>& sources);

} // namespace qm
