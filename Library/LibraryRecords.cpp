/*
 * Carries the library's records to JSON and back and computes hashes for them. Each toJson() is
 * paired with a fromJson() using the same keys; what is written with setOptional is read with
 * optional, and the other fields are required. Bookmarks are raw bytes and travel as Base64 text
 * through encodeBase64 and requiredBytes. The std::hash operators feed a record's fields into one
 * Hasher. A new field therefore concerns the writer, the reader and, where there is one, the hash.
 */
#include "Library/LibraryRecords.h"

#include <array>
#include <string_view>

namespace qm {

namespace {

constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs up to three bytes into a 24-bit group and cuts it into four 6-bit indexes, highest first.
// A short last group is filled with zero bits.
std::string encodeBase64(const std::vector<std::uint8_t>& bytes)
{
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
        std::uint32_t group = static_cast<std::uint32_t>(bytes[at]) << 16;
        if (count > 1)
            group |= static_cast<std::uint32_t>(bytes[at + 1]) << 8;
        if (count > 2)
            group |= bytes[at + 2];
        // count bytes need count + 1 characters and = fills the rest: the single byte 0x4D gives
        // TQ==.
        for (std::size_t k = 0; k < 4; ++k)
            out.push_back(k <= count ? base64Alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=');
    }
    return out;
}

// Padded Base64 only: a length that is no multiple of four, a character outside the
// alphabet, misplaced padding or non-zero bits left over fail.
std::vector<std::uint8_t> decodeBase64(const std::string& text, std::string_view key)
{
    auto corrupted = [&]() -> JsonDecodeError {
        return JsonDecodeError(JsonDecodeError::Kind::dataCorrupted, "Expected Base64 text", std::string(key));
    };
    // Reverse table, built on first use; -1 marks characters outside the alphabet, = among them.
    static const std::array<std::int8_t, 256> values = [] {
        std::array<std::int8_t, 256> table{};
        table.fill(-1);
        for (int i = 0; i < 64; ++i)
            table[static_cast<unsigned char>(base64Alphabet[i])] = static_cast<std::int8_t>(i);
        return table;
    }();
    if (text.size() % 4 != 0)
        throw corrupted();
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t at = 0; at < text.size(); at += 4) {
        const bool last = at + 4 == text.size();
        std::size_t padding = 0;
        // Padding is recognised only at the end of the last group. Anywhere else = finds -1 in the
        // table and fails.
        if (last && text[at + 3] == '=')
            padding = text[at + 2] == '=' ? 2 : 1;
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // Padded places shift in zeros, so the bytes sit in the same bits as in a full group.
            if (k >= 4 - padding) {
                group <<= 6;
                continue;
            }
            const std::int8_t value = values[static_cast<unsigned char>(text[at + k])];
            if (value < 0)
                throw corrupted();
            group = group << 6 | static_cast<std::uint32_t>(value);
        }
        // Bits under the padding must be zero, so that one byte sequence has one text: TQ== gives
        // 0x4D0000 and passes, TR== gives 0x4D1000 and fails.
        if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0))
            throw corrupted();
        out.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2)
            out.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1)
            out.push_back(static_cast<std::uint8_t>(group));
    }
    return out;
}

// Hands the key on to decodeBase64, so that bad text is reported under the field's name. Empty
// text decodes to no bytes.
std::vector<std::uint8_t> requiredBytes(const JsonReader& reader, std::string_view key)
{
    const Json& value = reader.requiredValue(key);
    if (!value.is_string()) {
        // Throws and catches at once to add the key to the error, since throwTypeMismatch is given
        // the value alone.
        try {
            throwTypeMismatch("String", value);
        } catch (const JsonDecodeError& e) {
            throw e.prefixed(key);
        }
    }
    return decodeBase64(value.get_ref<const std::string&>(), key);
}

} // namespace

Json DesignRecord::toJson() const
{
    JsonWriter writer;
    // The bookmark is encoded by hand because JSON strings cannot hold arbitrary bytes.
    writer.setOptional("id", id)
        .set("bookmark", encodeBase64(bookmark))
        .set("bookmarkIsStale", bookmarkIsStale)
        .set("path", path)
        .set("fileName", fileName)
        .set("contentHash", contentHash)
        .set("fileSize", fileSize)
        .set("formatID", formatID)
        .set("stitchCount", stitchCount)
        .set("colorCount", colorCount)
        .set("widthMM", widthMM)
        .set("heightMM", heightMM)
        .setOptional("thumbnailKey", thumbnailKey)
        .set("rating", rating)
        .setOptional("colorLabel", colorLabel)
        .set("notes", notes)
        .set("dateAdded", dateAdded)
        .set("dateModified", dateModified)
        .set("lastSeenAt", lastSeenAt)
        .set("isMissing", isMissing)
        .setOptional("rootID", rootID)
        .setOptional("perceptualHash", perceptualHash);
    return writer.take();
}

// Reads in the order in which toJson() writes, so the first bad field in that order decides the
// error. The record is returned only after all fields were read.
DesignRecord DesignRecord::fromJson(const Json& json)
{
    const JsonReader reader(json);
    DesignRecord record;
    record.id = reader.optional<std::int64_t>("id");
    record.bookmark = requiredBytes(reader, "bookmark");
    record.bookmarkIsStale = reader.required<bool>("bookmarkIsStale");
    record.path = reader.required<std::string>("path");
    record.fileName = reader.required<std::string>("fileName");
    record.contentHash = reader.required<std::string>("contentHash");
    record.fileSize = reader.required<std::int64_t>("fileSize");
    record.formatID = reader.required<std::string>("formatID");
    record.stitchCount = reader.required<std::int64_t>("stitchCount");
    record.colorCount = reader.required<std::int64_t>("colorCount");
    record.widthMM = reader.required<double>("widthMM");
    record.heightMM = reader.required<double>("heightMM");
    record.thumbnailKey = reader.optional<std::string>("thumbnailKey");
    record.rating = reader.required<std::int64_t>("rating");
    record.colorLabel = reader.optional<std::string>("colorLabel");
    record.notes = reader.required<std::string>("notes");
    record.dateAdded = reader.required<Date>("dateAdded");
    record.dateModified = reader.required<Date>("dateModified");
    record.lastSeenAt = reader.required<Date>("lastSeenAt");
    record.isMissing = reader.required<bool>("isMissing");
    record.rootID = reader.optional<std::int64_t>("rootID");
    record.perceptualHash = reader.optional<std::int64_t>("perceptualHash");
    return record;
}

Json Tag::toJson() const
{
    JsonWriter writer;
    writer.setOptional("id", id).set("name", name);
    return writer.take();
}

// A tag may come without an id, but not without a name.
Tag Tag::fromJson(const Json& json)
{
    const JsonReader reader(json);
    Tag tag;
    tag.id = reader.optional<std::int64_t>("id");
    tag.name = reader.required<std::string>("name");
    return tag;
}

Json DesignTag::toJson() const
{
    JsonWriter writer;
    writer.set("designID", designID).set("tagID", tagID);
    return writer.take();
}

// A link is just the pair of ids, and both are required.
DesignTag DesignTag::fromJson(const Json& json)
{
    const JsonReader reader(json);
    DesignTag link;
    link.designID = reader.required<std::int64_t>("designID");
    link.tagID = reader.required<std::int64_t>("tagID");
    return link;
}

Json WatchedRoot::toJson() const
{
    JsonWriter writer;
    writer.setOptional("id", id)
        .set("bookmark", encodeBase64(bookmark))
        .set("path", path)
        .set("displayName", displayName)
        .set("isOffline", isOffline)
        .set("dateAdded", dateAdded)
        .setOptional("lastScanAt", lastScanAt);
    return writer.take();
}

// Only id and lastScanAt may be absent, so a root with no scan date yet is valid.
WatchedRoot WatchedRoot::fromJson(const Json& json)
{
    const JsonReader reader(json);
    WatchedRoot root;
    root.id = reader.optional<std::int64_t>("id");
    root.bookmark = requiredBytes(reader, "bookmark");
    root.path = reader.required<std::string>("path");
    root.displayName = reader.required<std::string>("displayName");
    root.isOffline = reader.required<bool>("isOffline");
    root.dateAdded = reader.required<Date>("dateAdded");
    root.lastScanAt = reader.optional<Date>("lastScanAt");
    return root;
}

Json DesignLocation::toJson() const
{
    JsonWriter writer;
    writer.setOptional("id", id)
        .set("designID", designID)
        .set("path", path)
        .setOptional("rootID", rootID)
        .set("lastSeenAt", lastSeenAt);
    return writer.take();
}

// A location is valid without a root, but not without its design, path and last-seen date.
DesignLocation DesignLocation::fromJson(const Json& json)
{
    const JsonReader reader(json);
    DesignLocation location;
    location.id = reader.optional<std::int64_t>("id");
    location.designID = reader.required<std::int64_t>("designID");
    location.path = reader.required<std::string>("path");
    location.rootID = reader.optional<std::int64_t>("rootID");
    location.lastSeenAt = reader.required<Date>("lastSeenAt");
    return location;
}

} // namespace qm

namespace {

// Folds the fields of a record into one hash, in order.
class Hasher {
public:
    // Takes types with a std::hash of their own; the overloads below cover dates, optionals and
    // byte vectors. Returning *this lets calls be chained.
    template <class T>
    Hasher& add(const T& value)
    {
        mix(std::hash<T>()(value));
        return *this;
    }
    Hasher& add(const qm::Date& date) { return add(date.millisecondsSince1970); }
    template <class T>
    Hasher& add(const std::optional<T>& value)
    {
        if (value)
            add(*value);
        // Mixing in the flag separates an empty optional from one holding 0: the first mixes one
        // number, the second two.
        mix(value.has_value());
        return *this;
    }
    Hasher& add(const std::vector<std::uint8_t>& bytes)
    {
        // The standard library has no hash for byte vectors, so the bytes are viewed as text,
        // without a copy.
        mix(std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
        return *this;
    }
    std::size_t value() const { return seed_; }

private:
    // The shifted seed makes the result depend on order, so swapping two fields normally changes
    // the hash. The added constant keeps a zero hash from leaving a zero seed at zero.
    void mix(std::size_t v) { seed_ ^= v + 0x9E37'79B9'7F4A'7C15ull + (seed_ << 6) + (seed_ >> 2); }
    std::size_t seed_ = 0;
};

} // namespace

// Covers every field that toJson() writes. Equal records must give equal hashes, so nothing may be
// added here that equality ignores. std::hash values hold for one run of the program and must not
// be stored.
std::size_t std::hash<qm::DesignRecord>::operator()(const qm::DesignRecord& r) const noexcept
{
    Hasher h;
    h.add(r.id).add(r.bookmark).add(r.bookmarkIsStale).add(r.path).add(r.fileName).add(r.contentHash);
    h.add(r.fileSize).add(r.formatID).add(r.stitchCount).add(r.colorCount).add(r.widthMM).add(r.heightMM);
    h.add(r.thumbnailKey).add(r.rating).add(r.colorLabel).add(r.notes).add(r.dateAdded).add(r.dateModified);
    h.add(r.lastSeenAt).add(r.isMissing).add(r.rootID).add(r.perceptualHash);
    return h.value();
}

std::size_t std::hash<qm::Tag>::operator()(const qm::Tag& tag) const noexcept
{
    return Hasher().add(tag.id).add(tag.name).value();
}

// lastScanAt takes part, so a new scan date changes the hash; a root used as a key in an unordered
// container must not be altered there.
std::size_t std::hash<qm::WatchedRoot>::operator()(const qm::WatchedRoot& r) const noexcept
{
    return Hasher().add(r.id).add(r.bookmark).add(r.path).add(r.displayName).add(r.isOffline).add(r.dateAdded)
        .add(r.lastScanAt).value();
}

// The id takes part too, so two locations with the same path but different ids normally hash
// differently.
std::size_t std::hash<qm::DesignLocation>::operator()(const qm::DesignLocation& r) const noexcept
{
    return Hasher().add(r.id).add(r.designID).add(r.path).add(r.rootID).add(r.lastSeenAt).value();
}
