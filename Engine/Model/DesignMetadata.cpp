/*
 * Converts a design's metadata to and from JSON, where the tie policy is the one field that does
 * not map to a single key. Writing splits lockStitch into two keys and reading joins them again,
 * so both directions must agree on the style text.
 */
#include "Engine/Model/DesignMetadata.h"

namespace qm {

namespace {
// Shared by writer and reader; with a different text, stored lockStitch designs would read back as
// automatic.
constexpr std::string_view compactLockStyle = "compactLock";
} // namespace

Json DesignMetadata::toJson() const
{
    JsonWriter writer;
    writer.setOptional("author", author)
        .setOptional("notes", notes)
        .set("created", created)
        .setOptional("machineProfileID", machineProfileID)
        .setOptional("fabricPresetID", fabricPresetID);
    if (tiePolicy) {
        // lockStitch is stored as "auto" with a compact-lock style.
        if (*tiePolicy == TiePolicy::lockStitch) {
            writer.set("tiePolicy", TiePolicy::automatic).set("tieStyle", std::string(compactLockStyle));
        } else {
            // Written without "tieStyle", so a plain automatic policy reads back as automatic and
            // not as lockStitch. With no policy set, neither key is written.
            writer.set("tiePolicy", *tiePolicy);
        }
    }
    writer.setOptional("hiddenTravel", hiddenTravel).setOptional("productionSettings", productionSettings);
    return writer.take();
}

DesignMetadata DesignMetadata::fromJson(const Json& json)
{
    JsonReader r(json);
    DesignMetadata metadata;
    metadata.author = r.optional<std::string>("author");
    metadata.notes = r.optional<std::string>("notes");
    // The only key that must be present; the others read as absent.
    metadata.created = r.required<Date>("created");
    metadata.machineProfileID = r.optional<std::string>("machineProfileID");
    metadata.fabricPresetID = r.optional<std::string>("fabricPresetID");
    metadata.tiePolicy = r.optional<TiePolicy>("tiePolicy");
    // "tieStyle" only refines a stored "auto"; it is not looked at otherwise.
    if (metadata.tiePolicy == TiePolicy::automatic && r.optional<std::string>("tieStyle") == compactLockStyle)
        metadata.tiePolicy = TiePolicy::lockStitch;
    metadata.hiddenTravel = r.optional<bool>("hiddenTravel");
    metadata.productionSettings = r.optional<ProductionSettings>("productionSettings");
    return metadata;
}

} // namespace qm
