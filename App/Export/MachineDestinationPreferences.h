#pragma once

// Where machine files are sent, remembered per machine profile: one JSON data item in the
// settings store mapping a profile id (or "unassigned") to {"bookmark": Base64, "folder"}.
// The single destination of the older layout is still read for designs without a profile.
// Main thread only; nothing is cached.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QString>

namespace qm {

class SettingsStore;

class MachineDestinationPreferences {
public:
    struct Destination {
        std::vector<std::uint8_t> bookmark; // empty: no folder chosen
        std::string folder;                 // relative machine folder; empty: the folder itself
        bool operator==(const Destination&) const = default;
    };

    static constexpr const char* standardKey = "machineTransfer.destinations.v1";
    static constexpr const char* legacyBookmarkKey = "machineTransfer.volumeBookmark";
    static constexpr const char* legacyFolderKey = "machineTransfer.relativeFolder";

    MachineDestinationPreferences(SettingsStore& defaults, QString key = standardKey);

    // Every stored destination by profile key; empty for an absent or undecodable value.
    std::map<std::string, Destination> load() const;
    // The destination of a profile (or of designs without one); never fails.
    Destination destination(const std::optional<std::string>& profileID) const;
    // Stores the destination; a refused folder fails with MachineTransfer's invalidPath.
    void save(const std::vector<std::uint8_t>& bookmark, const std::string& folder,
              const std::optional<std::string>& profileID);
    // Stores an empty destination for the profile; without a profile also drops the legacy keys.
    void forget(const std::optional<std::string>& profileID);

    static std::string profileKey(const std::optional<std::string>& profileID);

private:
    void store(const std::map<std::string, Destination>& destinations);

    SettingsStore& defaults_;
    QString key_;
};

} // namespace qm
