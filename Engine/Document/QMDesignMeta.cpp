/*
 * Converts the package metadata record to and from JSON, and parses dotted version text. The outer
 * record nests the inner ones: its toJson hands the generator, summary, thumbnail and stitch cache
 * to JsonWriter, and its fromJson asks JsonReader for the same types back. Writer and reader name
 * the same keys, so a key must change on both sides together or written files no longer read back.
 * The version parser stands apart: neither conversion calls it, and version texts pass through as
 * plain strings.
 */
#include "Engine/Document/QMDesignMeta.h"

#include <limits>

namespace qm {

Json QMDesignMeta::Generator::toJson() const
{
    return JsonWriter()
        .set("app", app)
        .set("appVersion", appVersion)
        .set("engineVersion", engineVersion)
        .set("build", build)
        .take();
}

QMDesignMeta::Generator QMDesignMeta::Generator::fromJson(const Json& json)
{
    JsonReader r(json);
    Generator g;
    g.app = r.required<std::string>("app");
    g.appVersion = r.required<std::string>("appVersion");
    g.engineVersion = r.required<std::string>("engineVersion");
    g.build = r.required<std::string>("build");
    return g;
}

// The three counts are written even when 0. The other values go through setOptional, so a reader
// can tell "not computed" from a real zero.
Json QMDesignMeta::Summary::toJson() const
{
    return JsonWriter()
        .set("objectCount", objectCount)
        .set("colorCount", colorCount)
        .set("colorChangeCount", colorChangeCount)
        .setOptional("stitchCount", stitchCount)
        .setOptional("boundsMM", boundsMM)
        .setOptional("hoop", hoop)
        .setOptional("threadLengthMM", threadLengthMM)
        .take();
}

// The optional reads mirror the setOptional calls in toJson; making one of them required would
// reject files written without stitches.
QMDesignMeta::Summary QMDesignMeta::Summary::fromJson(const Json& json)
{
    JsonReader r(json);
    Summary s;
    s.objectCount = r.required<std::int64_t>("objectCount");
    s.colorCount = r.required<std::int64_t>("colorCount");
    s.colorChangeCount = r.required<std::int64_t>("colorChangeCount");
    s.stitchCount = r.optional<std::int64_t>("stitchCount");
    s.boundsMM = r.optional<FBounds>("boundsMM");
    s.hoop = r.optional<Hoop>("hoop");
    s.threadLengthMM = r.optional<double>("threadLengthMM");
    return s;
}

Json QMDesignMeta::Thumbnail::toJson() const
{
    return JsonWriter().set("path", path).set("widthPx", widthPx).set("heightPx", heightPx).take();
}

QMDesignMeta::Thumbnail QMDesignMeta::Thumbnail::fromJson(const Json& json)
{
    JsonReader r(json);
    Thumbnail t;
    t.path = r.required<std::string>("path");
    t.widthPx = r.required<std::int64_t>("widthPx");
    t.heightPx = r.required<std::int64_t>("heightPx");
    return t;
}

Json QMDesignMeta::StitchCache::toJson() const
{
    return JsonWriter().set("path", path).set("designHash", designHash).take();
}

QMDesignMeta::StitchCache QMDesignMeta::StitchCache::fromJson(const Json& json)
{
    JsonReader r(json);
    StitchCache c;
    c.path = r.required<std::string>("path");
    c.designHash = r.required<std::string>("designHash");
    return c;
}

Json QMDesignMeta::toJson() const
{
    return JsonWriter()
        .set("formatVersion", formatVersion)
        .set("generator", generator)
        .set("minReaderVersion", minReaderVersion)
        .set("created", created)
        .set("modified", modified)
        .set("designID", designID)
        .set("name", name)
        .set("summary", summary)
        .setOptional("thumbnail", thumbnail)
        .setOptional("stitchCache", stitchCache)
        .setOptional("tags", tags)
        .take();
}

// Only fills the record. The format version and the minimum reader version are stored as read and
// compared with nothing here, so the caller decides whether the package can be opened.
QMDesignMeta QMDesignMeta::fromJson(const Json& json)
{
    JsonReader r(json);
    QMDesignMeta m;
    m.formatVersion = r.required<std::int64_t>("formatVersion");
    m.generator = r.required<Generator>("generator");
    m.minReaderVersion = r.required<std::string>("minReaderVersion");
    m.created = r.required<Date>("created");
    m.modified = r.required<Date>("modified");
    m.designID = r.required<Uuid>("designID");
    m.name = r.required<std::string>("name");
    m.summary = r.required<Summary>("summary");
    m.thumbnail = r.optional<Thumbnail>("thumbnail");
    m.stitchCache = r.optional<StitchCache>("stitchCache");
    m.tags = r.optional<std::vector<std::string>>("tags");
    return m;
}

// The template overload turns its value into Json and ends here, so the layout of the text is
// decided in one place.
std::string QMDesignMeta::Encoder::encode(const Json& json) const
{
    return dumpJsonPretty(json);
}

// Walks the text one piece at a time, from one dot to the next. "0.2.10" gives the pieces "0", "2"
// and "10" and returns {0, 2, 10}.
std::optional<QMDesignMeta::Version> QMDesignMeta::parseVersion(std::string_view text)
{
    Version version{};
    std::size_t index = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        std::string_view piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // The index test comes first because it also guards the write to version[index] below: a
        // fourth piece stops here. Empty pieces cover empty text, "1..2" and a trailing dot, while
        // the size test lets "0" through but refuses "01".
        if (index >= version.size() || piece.empty() || (piece.size() > 1 && piece[0] == '0'))
            return std::nullopt;
        std::int64_t value = 0;
        for (char ch : piece) {
            if (ch < '0' || ch > '9')
                return std::nullopt;
            int digit = ch - '0';
            // Tests before multiplying, since signed overflow is undefined. With value
            // 922337203685477580 a next digit of 7 just reaches the 64-bit maximum and passes; 8
            // is refused.
            if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
        }
        version[index++] = value;
        if (dot == std::string_view::npos)
            break;
        // After a trailing dot, start equals the text length. substr still accepts that and yields
        // an empty piece, which the next turn rejects.
        start = dot + 1;
    }
    // Catches texts with too few pieces: "1.2" leaves the loop with index 2.
    if (index != version.size())
        return std::nullopt;
    return version;
}

} // namespace qm
