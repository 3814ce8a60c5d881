/*
 * Checks how the destination for machine files, a bookmark plus a folder, is kept per machine
 * profile in the settings and read back. Tests write through save and forget, or put raw values
 * under the keys to set up legacy and malformed states. Reads go through destination for one
 * profile or load for the whole map, in which a missing profile is filed under "unassigned".
 * Malformed stored data reads as empty, whereas a malformed folder passed to save throws.
 */
#include <gtest/gtest.h>

#include "App/Export/MachineDestinationPreferences.h"
#include "Engine/Production/Export/MachineTransfer.h"
#include "tests/App/Export/ExportTestSupport.h"

namespace qm {
namespace {

using Destination = MachineDestinationPreferences::Destination;

struct DestinationPreferences : testing::Test {
    test::ExportFixture fixture;
    MachineDestinationPreferences preferences{*fixture.settings};
    void storeRaw(const std::string& json)
    {
        fixture.settings->setValue(MachineDestinationPreferences::standardKey, QByteArray::fromStdString(json));
    }
    void storeLegacy()
    {
        // The explicit length fixes the array at two bytes, which destination hands back as the
        // bookmark {1, 2}.
        fixture.settings->setValue(MachineDestinationPreferences::legacyBookmarkKey, QByteArray("\x01\x02", 2));
        fixture.settings->setValue(MachineDestinationPreferences::legacyFolderKey, "EMB");
    }
};

TEST_F(DestinationPreferences, NothingStoredFallsBackToTheLegacyKeysOnlyWithoutAProfile)
{
    EXPECT_EQ(preferences.destination("brother"), Destination{});
    EXPECT_EQ(preferences.destination(std::nullopt), Destination{});
    storeLegacy();
    EXPECT_EQ(preferences.destination(std::nullopt), (Destination{{1, 2}, "EMB"}));
    EXPECT_EQ(preferences.destination("brother"), Destination{});
    // Saving for brother must leave the fallback alone: the missing profile still has no entry, so
    // the old keys go on answering for it.
    preferences.save({5}, "A", "brother");
    EXPECT_EQ(preferences.destination(std::nullopt), (Destination{{1, 2}, "EMB"}));
}

TEST_F(DestinationPreferences, SavingKeepsOtherProfilesAndStoresBase64Json)
{
    preferences.save({1, 2, 3}, "EMB/Embf5", "brother");
    // An empty destination still counts as an entry, so load reports two of them.
    preferences.save({}, "", std::nullopt);
    EXPECT_EQ(preferences.destination("brother"), (Destination{{1, 2, 3}, "EMB/Embf5"}));
    EXPECT_EQ(preferences.load().size(), 2u);
    const auto stored = fixture.settings->value(MachineDestinationPreferences::standardKey);
    EXPECT_EQ(stored.typeId(), QMetaType::QByteArray);
    const auto json = Json::parse(stored.toByteArray().toStdString());
    EXPECT_EQ(json["brother"]["bookmark"], "AQID");
    EXPECT_EQ(json["unassigned"]["folder"], "");
}

TEST_F(DestinationPreferences, RefusedFoldersStoreNothing)
{
    preferences.save({1}, "EMB", "brother");
    // The last case passes its length because a plain literal would end at the NUL and leave the
    // acceptable folder E.
    for (const auto& folder : std::vector<std::string>{"/EMB", "EMB//x", "EMB/./x", "EMB/../x", "EMB\\x", std::string("E\0B", 3)}) {
        EXPECT_THROW(preferences.save({2}, folder, "brother"), MachineTransfer::TransferError);
        EXPECT_EQ(preferences.destination("brother"), (Destination{{1}, "EMB"}));
    }
}

TEST_F(DestinationPreferences, ForgettingStoresAnEmptyEntryAndDropsTheLegacyKeys)
{
    storeLegacy();
    preferences.save({1}, "EMB", "brother");
    preferences.forget("brother");
    EXPECT_EQ(preferences.load().at("brother"), Destination{});
    // The old keys belong to the missing profile, so forgetting a named one keeps them.
    EXPECT_TRUE(fixture.settings->contains(MachineDestinationPreferences::legacyFolderKey));
    preferences.forget(std::nullopt);
    EXPECT_EQ(preferences.load().at("unassigned"), Destination{});
    EXPECT_FALSE(fixture.settings->contains(MachineDestinationPreferences::legacyFolderKey));
    EXPECT_FALSE(fixture.settings->contains(MachineDestinationPreferences::legacyBookmarkKey));
    EXPECT_EQ(preferences.destination(std::nullopt), Destination{});
}

TEST_F(DestinationPreferences, UndecodableValuesReadAsEmpty)
{
    for (const char* raw : {R"({"a":{"bookmark":""}})", R"({"a":{"bookmark":"***","folder":""}})", "[1]", "not json",
                            R"({"a":{"bookmark":"AQ==","folder":3}})"}) {
        storeRaw(raw);
        EXPECT_TRUE(preferences.load().empty()) << raw;
    }
    fixture.settings->setValue(MachineDestinationPreferences::standardKey, QString("a string"));
    EXPECT_TRUE(preferences.load().empty());
    // An unknown key is tolerated, and AQ== decodes to the single byte 1.
    storeRaw(R"({"a":{"bookmark":"AQ==","folder":"x","extra":1}})");
    EXPECT_EQ(preferences.load().at("a"), (Destination{{1}, "x"}));
    // The next save replaces an undecodable value with just its own entry.
    storeRaw("garbage");
    preferences.save({}, "", "b");
    EXPECT_EQ(preferences.load().size(), 1u);
}

} // namespace
} // namespace qm
