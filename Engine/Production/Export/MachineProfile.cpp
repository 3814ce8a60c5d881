/*
 * Keeps a fixed table of machine families and answers lookups over it: by id, by file format with
 * an optional hoop size, and, for one profile, which format and hoop to export with. The table is
 * built on first use and only read afterwards. Its order matters, because ties between profiles go
 * to the earlier entry. The profile lookups hand out copies, and an empty optional when nothing
 * matches.
 */
#include "Engine/Production/Export/MachineProfile.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Engine/Formats/CodecRegistry.h"

namespace qm {

namespace {

std::vector<MachineProfile> makeTable()
{
    const Hoop small{"100 × 100 mm", 100, 100};
    const Hoop medium{"130 × 180 mm", 130, 180};
    const Hoop large{"200 × 300 mm", 200, 300};
    return {
        {"brother-pe-se", "Brother PE800 / SE1900-class",
         "Single-needle household embroidery machines. Typical hoop range up to 130 × 180 mm; no cap frame.",
         {small, medium}, {"pes", "pec"}, "generic-single", 40, false},
        {"brother-pr", "Brother PR-class",
         "Multi-needle machines with interchangeable frames, including a cap frame, aimed at faster production runs.",
         {small, medium, large}, {"pes", "pec"}, "generic-multi", 40, true},
        {"babylock", "Baby Lock",
         "Household and multi-needle embroidery machines; several models share Brother's PES format and cap-frame "
         "accessories.",
         {small, medium}, {"pes", "pec"}, "generic-single", 40, true},
        {"janome-500e", "Janome 500E-class",
         "Single-needle household embroidery machines reading Janome's own JEF format.", {small, medium}, {"jef"},
         "generic-single", 40, false},
        {"husqvarna-viking", "Husqvarna Viking",
         "Household embroidery machines reading HUS or SHV, or the VP3 format shared with Pfaff.", {small, medium},
         {"vp3", "hus", "vip", "shv"}, "generic-single", 40, false},
        {"bernina", "Bernina",
         "Household embroidery machines; Bernina's own transfer commonly uses the EXP format, which other brands also "
         "use.",
         {small, medium}, {"exp"}, "generic-single", 40, false},
    };
}

} // namespace

const std::vector<MachineProfile>& MachineProfile::all()
{
    // C++ runs this initialiser once, even if several threads arrive together, so later calls
    // share one table.
    static const std::vector<MachineProfile> table = makeTable();
    return table;
}

std::optional<MachineProfile> MachineProfile::named(const std::optional<std::string>& id)
{
    if (!id)
        return std::nullopt;
    for (const auto& profile : all())
        if (profile.id == *id)
            return profile;
    return std::nullopt;
}

std::optional<MachineProfile> MachineProfile::suggested(const std::string& formatID,
                                                        const std::optional<std::pair<double, double>>& hoopMM)
{
    std::optional<MachineProfile> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const auto& profile : all()) {
        if (std::find(profile.formatIDs.begin(), profile.formatIDs.end(), formatID) == profile.formatIDs.end())
            continue;
        // With no hoop size to compare, table order decides: "pes" gives "brother-pe-se".
        if (!hoopMM)
            return profile;
        double distance = std::numeric_limits<double>::infinity();
        // Width is compared with width, never turned. For "pes" and 200 × 300, "brother-pe-se" is
        // at best hypot(70, 120) ≈ 138.9 away, while "brother-pr" has that hoop, distance 0, and
        // wins.
        for (const auto& hoop : profile.hoops)
            distance = std::min(distance, std::hypot(hoop.widthMM - hoopMM->first, hoop.heightMM - hoopMM->second));
        // Strictly less keeps the earlier profile on a tie. Testing `best` first accepts a match
        // whose distance is still infinite, as with an empty hoop list.
        if (!best || distance < bestDistance) {
            best = profile;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<std::string> MachineProfile::recommendedExportFormatID() const
{
    std::vector<std::string> writable;
    for (const auto& format : CodecRegistry::standard().writableFormats())
        writable.push_back(format.id);
    // The outer loop runs over the profile's list, so its preference decides and not the
    // registry's order.
    for (const auto& id : formatIDs)
        if (std::find(writable.begin(), writable.end(), id) != writable.end())
            return id;
    return std::nullopt;
}

std::optional<Hoop> MachineProfile::recommendedExportHoop(double widthMM, double heightMM) const
{
    if (!std::isfinite(widthMM) || !std::isfinite(heightMM) || widthMM < 0 || heightMM < 0 || hoops.empty())
        return std::nullopt;
    std::vector<Hoop> ordered = hoops;
    // Sorts a copy, leaving the profile's own order alone; hoops of equal area keep that order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Hoop& a, const Hoop& b) {
        return a.widthMM * a.heightMM < b.widthMM * b.heightMM;
    });
    for (const auto& hoop : ordered)
        if (widthMM <= hoop.widthMM && heightMM <= hoop.heightMM)
            return hoop;
    // Reached when no hoop fits, so a result does not prove that the design fits: 180 × 130 on
    // "brother-pe-se" still gets 130 × 180.
    return ordered.back();
}

} // namespace qm
