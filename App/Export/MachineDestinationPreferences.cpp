/*
 * Keeps one transfer destination per machine profile inside a single settings value. A change
 * loads the whole map, alters one entry and writes the whole map back, so two changes must not
 * interleave. Lookups use the same decoder, and reach the two older keys only when no profile is
 * given and the map has no entry for that case.
 */
#include "App/Export/MachineDestinationPreferences.h"

#include <QByteArray>

#include "App/Kit/SettingsStore.h"
#include "Engine/Foundation/Json.h"
#include "Engine/Production/Export/MachineTransfer.h"

namespace qm {

namespace {

QByteArray bytes(const std::vector<std::uint8_t>& data)
{
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

std::vector<std::uint8_t> vector(const QByteArray& data) { return {data.begin(), data.end()}; }

} // namespace

MachineDestinationPreferences::MachineDestinationPreferences(SettingsStore& defaults, QString key)
    : defaults_(defaults), key_(std::move(key))
{
}

std::string MachineDestinationPreferences::profileKey(const std::optional<std::string>& profileID)
{
    return profileID ? *profileID : std::string("unassigned");
}

// Decoding is all or nothing: a value of another type, broken JSON or one malformed entry gives an
// empty map, not a partial one.
std::map<std::string, MachineDestinationPreferences::Destination> MachineDestinationPreferences::load() const
{
    const QVariant value = defaults_.value(key_);
    if (value.typeId() != QMetaType::QByteArray)
        return {};
    const QByteArray data = value.toByteArray();
    std::map<std::string, Destination> out;
    try {
        const Json json = Json::parse(data.begin(), data.end());
        if (!json.is_object())
            return {};
        for (const auto& [profile, entry] : json.items()) {
            if (!entry.is_object() || !entry.contains("bookmark") || !entry.contains("folder") ||
                !entry["bookmark"].is_string() || !entry["folder"].is_string())
                return {};
            const auto text = QByteArray::fromStdString(entry["bookmark"].get<std::string>());
            // Strict decoding is needed here, because Qt's default mode skips invalid characters
            // and would return altered bookmark bytes as if they were good.
            auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return {};
            out[profile] = Destination{vector(*decoded), entry["folder"].get<std::string>()};
        }
    } catch (const std::exception&) {
        return {};
    }
    return out;
}

MachineDestinationPreferences::Destination
MachineDestinationPreferences::destination(const std::optional<std::string>& profileID) const
{
    const auto stored = load();
    if (auto found = stored.find(profileKey(profileID)); found != stored.end())
        return found->second;
    // A profile without an entry of its own gets an empty destination; it does not inherit the
    // older shared one.
    if (profileID)
        return {};
    Destination legacy;
    legacy.bookmark = vector(defaults_.value(legacyBookmarkKey).toByteArray());
    legacy.folder = defaults_.value(legacyFolderKey).toString().toStdString();
    return legacy;
}

void MachineDestinationPreferences::store(const std::map<std::string, Destination>& destinations)
{
    Json json = Json::object();
    for (const auto& [profile, destination] : destinations)
        json[profile] = Json{{"bookmark", bytes(destination.bookmark).toBase64().toStdString()},
                             {"folder", destination.folder}};
    // Throws nlohmann's type error for text that is not UTF-8; nothing is stored then.
    const std::string text = json.dump();
    defaults_.setValue(key_, QByteArray::fromStdString(text));
}

void MachineDestinationPreferences::save(const std::vector<std::uint8_t>& bookmark, const std::string& folder,
                                         const std::optional<std::string>& profileID)
{
    // Validates first, so a refused folder throws before the stored map is touched.
    MachineTransfer::validateRelativeFolder(folder);
    auto destinations = load();
    destinations[profileKey(profileID)] = Destination{bookmark, folder};
    store(destinations);
}

void MachineDestinationPreferences::forget(const std::optional<std::string>& profileID)
{
    auto destinations = load();
    // Writes an empty entry instead of erasing it. Without a profile, the entry found under
    // "unassigned" also keeps destination() from falling back to the older keys.
    destinations[profileKey(profileID)] = Destination{};
    store(destinations);
    if (!profileID) {
        defaults_.remove(legacyBookmarkKey);
        defaults_.remove(legacyFolderKey);
    }
}

} // namespace qm
