#pragma once

#include <optional>
#include <string>
#include <utility>

#include "Engine/Foundation/Date.h"
#include "Engine/Foundation/Json.h"
#include "Engine/Model/TiePolicy.h"
#include "Engine/Model/ProductionSettings.h"

namespace qm {

// Descriptive and production settings of a design.
//
// The tie policy is stored as "tiePolicy" with the companion "tieStyle": lockStitch is
// written as "auto" plus "tieStyle": "compactLock", and "auto" with that style reads back as
// lockStitch.
struct DesignMetadata {
    std::optional<std::string> author;
    std::optional<std::string> notes;
    Date created;
    std::optional<std::string> machineProfileID;
    std::optional<std::string> fabricPresetID;
    // Absent: generation uses manual.
    std::optional<TiePolicy> tiePolicy;
    // Absent: generation treats it like false.
    std::optional<bool> hiddenTravel;
    std::optional<ProductionSettings> productionSettings;

    DesignMetadata() = default;
    DesignMetadata(std::optional<std::string> author, std::optional<std::string> notes, Date created,
                   std::optional<std::string> machineProfileID, std::optional<std::string> fabricPresetID)
        : author(std::move(author)), notes(std::move(notes)), created(created),
          machineProfileID(std::move(machineProfileID)), fabricPresetID(std::move(fabricPresetID))
    {
    }

    bool operator==(const DesignMetadata&) const = default;

    Json toJson() const;
    static DesignMetadata fromJson(const Json& json);
};

} // namespace qm
