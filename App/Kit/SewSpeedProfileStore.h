#pragma once

// The user's sew-speed profiles in the settings store: the list to choose from (the built-in
// profiles, the profile made of the older speed settings while any of them is stored, then the
// saved ones), the profile in force, and saving. The sew-time sheet is the only writer of the two
// keys; every reader resolves the profile in force from them. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Model/SewSpeedProfile.h"

class QObject;

namespace qm {

class SettingsStore;

struct SewSpeedProfileStore {
    SewSpeedProfileStore() = delete;

    // The saved profiles: the JSON array of profile objects as bytes.
    static constexpr char profilesKey[] = "sewSpeedProfiles";
    // The id of the profile in force.
    static constexpr char selectedKey[] = "selectedSewSpeedProfile";
    // The older speed settings, only ever read.
    static constexpr const char* olderKeys[] = {"estimate.speed", "estimate.trim", "estimate.change", "estimate.stop"};
    static constexpr char previousSettingsID[] = "previous-settings";
    static constexpr char previousSettingsName[] = "Previous speed settings";

    // The two stored values as every reader observes them: the data (empty when absent) and
    // the selection ("generic-single" when absent).
    static std::string profilesData(const SettingsStore& store);
    static std::string selectedID(const SettingsStore& store);

    // The profile of the older speed settings while at least one of them holds a value.
    static std::optional<SewSpeedProfile> previousSettingsProfile(const SettingsStore& store);
    // Built-in, previous settings, then the saved profiles decoded from `profilesData` (none
    // when the data does not decode as a whole).
    static std::vector<SewSpeedProfile> profiles(const SettingsStore& store, const std::string& profilesData);
    // The previous-settings profile while no selection is stored, else the first listed
    // profile of `selectedID`, else the standard profile. Never fails.
    static SewSpeedProfile currentProfile(const SettingsStore& store, const std::string& selectedID,
                                          const std::string& profilesData);
    // The same from the stored values; the standard profile without a store.
    static SewSpeedProfile currentProfile(const SettingsStore* store);
    // Calls `changed` (for as long as `context` lives) whenever either stored value changes.
    static void observe(SettingsStore* store, QObject* context, std::function<void()> changed);

    struct Saved {
        SewSpeedProfile profile;
        std::string profilesData;
        bool operator==(const Saved&) const = default;
    };
    // The profile with its final id (a fresh upper-case UUID unless a saved profile has its
    // id, which it then replaces in place) and the new data. Throws the profile's validation
    // error; stores nothing: the caller stores both keys.
    static Saved save(const SewSpeedProfile& profile, const std::string& profilesData);
};

} // namespace qm
