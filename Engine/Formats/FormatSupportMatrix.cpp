/*
 * Flattens a codec registry into rows and moves that table to and from JSON bytes. current joins
 * each registered format's identity with the capabilities of its codec, then sorts; json and
 * decode hand the rows to Row::toJson and Row::fromJson, which must use the same keys. The maximum
 * design size is the one capability that is not carried into a row.
 */
#include "Engine/Formats/FormatSupportMatrix.h"

#include <algorithm>

namespace qm {

Json FormatSupportMatrix::Row::toJson() const
{
    JsonWriter w;
    w.set("id", id).set("name", name).set("vendor", vendor).set("extensions", extensions).set("kind", kind);
    w.set("read", read).set("write", write).set("storesColorTable", storesColorTable);
    w.set("supportsTrim", supportsTrim).set("supportsStop", supportsStop);
    w.setOptional("maxStitchDeltaMM", maxStitchDeltaMM).setOptional("maxColors", maxColors);
    w.setOptional("maxStitches", maxStitches);
    return w.take();
}

FormatSupportMatrix::Row FormatSupportMatrix::Row::fromJson(const Json& json)
{
    JsonReader r(json);
    Row row;
    row.id = r.required<std::string>("id");
    row.name = r.required<std::string>("name");
    row.vendor = r.required<std::string>("vendor");
    row.extensions = r.required<std::vector<std::string>>("extensions");
    row.kind = r.required<std::string>("kind");
    row.read = r.required<bool>("read");
    row.write = r.required<bool>("write");
    row.storesColorTable = r.required<bool>("storesColorTable");
    row.supportsTrim = r.required<bool>("supportsTrim");
    row.supportsStop = r.required<bool>("supportsStop");
    row.maxStitchDeltaMM = r.optional<double>("maxStitchDeltaMM");
    row.maxColors = r.optional<std::int64_t>("maxColors");
    row.maxStitches = r.optional<std::int64_t>("maxStitches");
    return row;
}

FormatSupportMatrix FormatSupportMatrix::current(const CodecRegistry& registry)
{
    FormatSupportMatrix matrix;
    for (const auto& format : registry.formats()) {
        // The codec is looked up by id, so a format whose id yields no codec gets no row.
        auto codec = registry.codecForFormatID(format.id);
        if (!codec)
            continue;
        const FormatCapabilities& c = codec->capabilities();
        Row row;
        row.id = format.id;
        row.name = format.name;
        row.vendor = format.vendor;
        row.extensions = format.extensions;
        // Every kind other than object is reported as "stitch".
        row.kind = format.kind == MachineFormat::Kind::object ? "object" : "stitch";
        row.read = c.read;
        row.write = c.write;
        row.storesColorTable = c.storesColorTable;
        row.supportsTrim = c.supportsTrim;
        row.supportsStop = c.supportsStop;
        row.maxStitchDeltaMM = c.maxStitchDeltaMM;
        row.maxColors = c.maxColors;
        row.maxStitches = c.maxStitches;
        matrix.formats.push_back(std::move(row));
    }
    // Sorting makes the output independent of registration order as long as ids differ; rows with
    // equal ids keep the registry's order. The comparison is by character code, so uppercase ids
    // come before lowercase ones.
    std::stable_sort(matrix.formats.begin(), matrix.formats.end(),
                     [](const Row& a, const Row& b) { return a.id < b.id; });
    return matrix;
}

Bytes FormatSupportMatrix::json() const
{
    Json object = Json::object();
    object["formats"] = qm::toJson(formats);
    std::string text = dumpJsonPretty(object);
    text += '\n';
    return Bytes(text.begin(), text.end());
}

FormatSupportMatrix FormatSupportMatrix::decode(ByteView data)
{
    // The view reads the caller's bytes in place with an explicit length, so the data needs no
    // terminating zero.
    Json json = parseJson(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    JsonReader reader(json);
    FormatSupportMatrix matrix;
    // Rows keep the order found in the JSON; decoding does not sort them again.
    matrix.formats = reader.required<std::vector<Row>>("formats");
    return matrix;
}

} // namespace qm
