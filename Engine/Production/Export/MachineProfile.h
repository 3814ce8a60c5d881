#pragma once

// Built-in machine families: their hoops, the formats they read, their speed class, thread
// weight and cap frame. A design names its machine by id in its metadata.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Model/Hoop.h"

namespace qm {

struct MachineProfile {
    std::string id;
    std::string name;
    std::string explanation;
    std::vector<Hoop> hoops;
    // Most preferred first.
    std::vector<std::string> formatIDs;
    // "generic-single" or "generic-multi".
    std::string speedProfileID;
    std::int64_t threadWeightDefault = 40;
    bool supportsCapFrame = false;

    bool operator==(const MachineProfile&) const = default;

    static const std::vector<MachineProfile>& all();
    // The profile with exactly this id; nothing otherwise (there is no default machine).
    static std::optional<MachineProfile> named(const std::optional<std::string>& id);
    // The earliest profile reading the format whose hoops come nearest the hoop size.
    static std::optional<MachineProfile> suggested(const std::string& formatID,
                                                   const std::optional<std::pair<double, double>>& hoopMM);

    // The first of the profile's formats that the standard registry can write.
    std::optional<std::string> recommendedExportFormatID() const;
    // The smallest hoop (by area) the design fits unturned, else the largest.
    std::optional<Hoop> recommendedExportHoop(double widthMM, double heightMM) const;
};

} // namespace qm
