/*
 * Works out which sew-speed profile applies from the settings store and prepares edited profiles
 * for saving. Reading goes from the two stored values through decoding to one merged list, which
 * is then searched by id; older speed settings join that list as a profile of their own. Saving
 * works on the saved profiles alone and hands back new data without touching the store.
 */
#include "App/Kit/SewSpeedProfileStore.h"

#include <charconv>

#include <QVariant>

#include "App/Kit/SettingsStore.h"
#include "Engine/Foundation/Json.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Production/Sewing/SewTimeEstimator.h"

namespace qm {

namespace {

// The saved profiles, or nothing when any part of the data does not decode.
std::vector<SewSpeedProfile> decoded(const std::string& data)
{
    std::vector<SewSpeedProfile> list;
    if (data.empty())
        return list;
    try {
        const Json array = parseJson(data);
        if (!array.is_array())
            return {};
        // An entry that throws discards the whole list, including the entries already decoded, so
        // callers get all saved profiles or none.
        for (const auto& entry : array)
            list.push_back(SewSpeedProfile::fromJson(entry));
    } catch (const std::exception&) {
        return {};
    }
    return list;
}

// An older value as text: a stored text unchanged, a number in its text form; anything else
// counts as missing.
std::optional<std::string> olderText(const SettingsStore& store, const char* key)
{
    if (!store.contains(QString::fromLatin1(key)))
        return std::nullopt;
    const QVariant value = store.value(QString::fromLatin1(key));
    // QSettings hands back text for values read from an INI file, but a value set in this session
    // can still have its numeric type, so both forms are accepted.
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().toStdString();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toString().toStdString();
    default:
        return std::nullopt;
    }
}

// The whole text as a floating-point number with a full stop; nothing for blanks or other text.
std::optional<double> parsedNumber(std::string text)
{
    // std::from_chars takes no leading plus, so one is dropped: "+600" reads 600. "+-5" is left
    // alone and fails, as it would otherwise read as -5.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-')
        text.erase(0, 1);
    double value = 0;
    // Taken after the erase, which shortens the text and moves its end.
    const auto* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

double olderNumber(const SettingsStore& store, const char* key, const char* missing, double fallback)
{
    // `missing` stands in for an absent key or an unsupported type, `fallback` for text that is
    // not a number. For "estimate.trim", a stored "3" gives 3, while "abc" gives 2.
    return parsedNumber(olderText(store, key).value_or(missing)).value_or(fallback);
}

} // namespace

std::string SewSpeedProfileStore::profilesData(const SettingsStore& store)
{
    return store.value(QLatin1String(profilesKey)).toByteArray().toStdString();
}

std::string SewSpeedProfileStore::selectedID(const SettingsStore& store)
{
    return store.value(QLatin1String(selectedKey), QString::fromStdString(SewSpeedProfile::standard().id))
        .toString()
        .toStdString();
}

std::optional<SewSpeedProfile> SewSpeedProfileStore::previousSettingsProfile(const SettingsStore& store)
{
    // One stored key is enough, and the others take their defaults: with only "estimate.speed" at
    // "800", the profile has speed 800, trim 2, colour change 15 and stop 30. The older keys hold
    // no efficiency or travel speed, so those are filled in separately.
    bool any = false;
    for (const char* key : olderKeys)
        any = any || store.contains(QString::fromLatin1(key));
    if (!any)
        return std::nullopt;
    SewSpeedProfile profile;
    profile.id = previousSettingsID;
    profile.name = previousSettingsName;
    profile.stitchesPerMinute = olderNumber(store, "estimate.speed", "600", 600);
    profile.efficiency = 1;
    profile.travelMMPerSecond = SewSpeedProfile::standard().travelMMPerSecond;
    profile.trimSeconds = olderNumber(store, "estimate.trim", "2", 2);
    profile.colorChangeSeconds = olderNumber(store, "estimate.change", "15", 15);
    profile.stopSeconds = olderNumber(store, "estimate.stop", "30", 30);
    return profile;
}

std::vector<SewSpeedProfile> SewSpeedProfileStore::profiles(const SettingsStore& store, const std::string& profilesData)
{
    // The order matters, because currentProfile() takes the first match: a built-in profile wins
    // over a saved one with the same id.
    std::vector<SewSpeedProfile> list = SewTimeEstimator::startingProfiles();
    if (auto previous = previousSettingsProfile(store))
        list.push_back(std::move(*previous));
    for (auto& saved : decoded(profilesData))
        list.push_back(std::move(saved));
    return list;
}

SewSpeedProfile SewSpeedProfileStore::currentProfile(const SettingsStore& store, const std::string& selectedID,
                                                     const std::string& profilesData)
{
    // The stored key is tested rather than `selectedID`, which carries the standard id when
    // nothing is stored and so cannot show that no choice was made.
    if (!store.contains(QLatin1String(selectedKey)))
        if (auto previous = previousSettingsProfile(store))
            return *previous;
    for (const auto& profile : profiles(store, profilesData))
        if (profile.id == selectedID)
            return profile;
    // Reached when the selected id is not in the list, for example because the saved data did not
    // decode.
    return SewSpeedProfile::standard();
}

SewSpeedProfile SewSpeedProfileStore::currentProfile(const SettingsStore* store)
{
    if (!store)
        return SewSpeedProfile::standard();
    return currentProfile(*store, selectedID(*store), profilesData(*store));
}

void SewSpeedProfileStore::observe(SettingsStore* store, QObject* context, std::function<void()> changed)
{
    if (!store)
        return;
    // Passing `context` as the receiver ends the connection when it is destroyed. Storing both
    // keys can call `changed` twice, once per key, and the first call then sees only one of them
    // updated.
    QObject::connect(store, &SettingsStore::changed, context, [changed = std::move(changed)](const QString& key) {
        if (key == QLatin1String(profilesKey) || key == QLatin1String(selectedKey))
            changed();
    });
}

SewSpeedProfileStore::Saved SewSpeedProfileStore::save(const SewSpeedProfile& profile, const std::string& profilesData)
{
    // Runs first, so an invalid profile throws before any new data is built.
    SewTimeEstimator::validate(profile);
    std::vector<SewSpeedProfile> list = decoded(profilesData);
    Saved saved{profile, {}};
    bool replaced = false;
    // Only saved profiles are searched. Saving an edited built-in profile therefore finds no match
    // and adds a copy under a new id, unless a saved one already shares its id.
    for (auto& entry : list)
        if (entry.id == profile.id) {
            entry = profile;
            replaced = true;
            break;
        }
    if (!replaced) {
        std::string id = Uuid::random().string();
        // std::toupper needs a value in the unsigned char range, as a negative char would be
        // undefined behaviour.
        for (auto& c : id)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        saved.profile.id = std::move(id);
        list.push_back(saved.profile);
    }
    Json array = Json::array();
    for (const auto& entry : list)
        array.push_back(entry.toJson());
    saved.profilesData = dumpJson(array);
    return saved;
}

} // namespace qm
