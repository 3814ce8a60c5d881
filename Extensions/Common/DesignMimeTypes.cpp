/*
 * Builds one list of MIME types from the native document, the registry's readable formats and the
 * preview kinds, then writes such a list out as a shared MIME package, a thumbnailer entry and a
 * desktop entry. An extension belongs to the first type that claims it, so the order in which the
 * list is filled decides who owns a shared extension. The three writers depend only on the list
 * they are given, so passing them the same one keeps their declarations in step.
 */
#include "Extensions/Common/DesignMimeTypes.h"

#include <set>

#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Document/WilcomPreview.h"
#include "Engine/Formats/CodecRegistry.h"

namespace qm {

namespace {

// One pass over the input means the '&' of an inserted entity is not escaped again. Bytes above
// ASCII pass through, so UTF-8 text survives, and an apostrophe can stay because the attributes
// are written in double quotes.
std::string escapeXML(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

// A MIME subtype keeps letters, digits, '.', '+' and '-'.
std::string subtype(const std::string& id)
{
    std::string out;
    // Replacement goes byte by byte, so "A b/c" becomes "a-b-c". The casts to unsigned char are
    // needed because the character functions are undefined for negative values.
    for (char c : id)
        out.push_back(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-'
                          ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                          : '-');
    return out;
}

// The starts of the formats that have one, by format id, as their readers test them.
std::vector<DesignMimeMatch> magicOf(const std::string& formatID)
{
    if (formatID == "dst")
        return {{"string", "LA:", 0}};
    if (formatID == "pes")
        return {{"string", "#PES", 0}};
    if (formatID == "pec")
        return {{"string", "#PEC0001", 0}};
    if (formatID == "vp3")
        return {{"string", "%vsm%", 0}};
    // A little32 test compares the number in little-endian order: 0x00C8FC5D matches a file
    // starting with the bytes 5D FC C8 00.
    if (formatID == "hus")
        return {{"little32", "0x00C8FC5D", 0}, {"little32", "0x00C8AF5B", 0}};
    if (formatID == "vip")
        return {{"little32", "0x0190FC5D", 0}};
    // The value is 128 characters '0' (byte 0x30), not 128 zero bytes.
    if (formatID == "u01")
        return {{"string", std::string(128, '0'), 0}};
    return {};
}

} // namespace

std::vector<DesignMimeType> DesignMimeTypes::all(const CodecRegistry& registry)
{
    // In the first entry, offset 30 is the length of the fixed part of a ZIP local file header.
    // The entry name comes next and, with no extra field, the stored contents directly after it,
    // so name and MIME type can be matched as one string.
    std::vector<DesignMimeType> types;
    // A package starts with its stored "mimetype" entry, as OpenDocument files do.
    types.push_back({std::string(QMDesignDocument::mimeType),
                     "Quillmarsh design",
                     {"*.qmdesign"},
                     {{"string", "mimetype" + std::string(QMDesignDocument::mimeType), 30}}});
    // Seeded with the native extension so that no later format can claim it as well.
    std::set<std::string> seen = {"qmdesign"};
    for (const auto& format : registry.readableFormats()) {
        DesignMimeType type{"application/x-embroidery-" + subtype(format.id), format.name + " embroidery design", {},
                            magicOf(format.id)};
        // The insert succeeds only for an extension not seen before; if two formats list the same
        // one, the earlier in registry order keeps it.
        for (const auto& ext : format.extensions)
            if (seen.insert(ext).second)
                type.globs.push_back("*." + ext);
        // A format whose extensions were all taken is dropped, even if it has magic.
        if (!type.globs.empty())
            types.push_back(std::move(type));
    }
    for (auto kind : WilcomPreview::allKinds()) {
        const std::string ext(WilcomPreview::rawValue(kind));
        // Coming last, a preview kind gets its extension only if no readable format took it. Its
        // empty magic list gives its glob the stronger weight.
        if (seen.insert(ext).second)
            types.push_back({"application/x-embroidery-" + ext,
                             std::string(WilcomPreview::formatName(kind)) + " embroidery design", {"*." + ext}, {}});
    }
    return types;
}

std::string DesignMimeTypes::sharedMimeInfoXML(const std::vector<DesignMimeType>& types)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const auto& type : types) {
        xml += "  <mime-type type=\"" + escapeXML(type.type) + "\">\n";
        xml += "    <comment>" + escapeXML(type.comment) + "</comment>\n";
        if (type.type == QMDesignDocument::mimeType)
            xml += "    <sub-class-of type=\"application/zip\"/>\n";
        xml += "    <generic-icon name=\"image-x-generic\"/>\n";
        // The leading space is part of the text, so the empty string used for types with magic
        // still leaves a well-formed glob element.
        const std::string weight =
            type.magic.empty() ? " weight=\"" + std::to_string(DesignMimeTypes::strongGlobWeight) + "\"" : "";
        for (const auto& glob : type.globs)
            xml += "    <glob pattern=\"" + escapeXML(glob) + "\"" + weight + "/>\n";
        if (!type.magic.empty()) {
            xml += "    <magic priority=\"50\">\n";
            for (const auto& match : type.magic)
                xml += "      <match type=\"" + match.type + "\" value=\"" + escapeXML(match.value) + "\" offset=\"" +
                       std::to_string(match.offset) + "\"/>\n";
            xml += "    </magic>\n";
        }
        xml += "  </mime-type>\n";
    }
    xml += "</mime-info>\n";
    return xml;
}

std::string DesignMimeTypes::thumbnailerEntry(const std::vector<DesignMimeType>& types, const std::string& program)
{
    // The desktop fills in %s with the thumbnail size, %i with the input path and %o with the
    // output path.
    std::string entry = "[Thumbnailer Entry]\nTryExec=" + program + "\nExec=" + program + " -s %s %i %o\nMimeType=";
    for (const auto& type : types)
        entry += type.type + ";";
    entry += "\n";
    return entry;
}

std::string DesignMimeTypes::applicationEntry(const std::vector<DesignMimeType>& types)
{
    // %F stands for a list of files, so one launch can open several. The text ends at "MimeType="
    // for the loop below to complete, each type closed by its own semicolon.
    std::string entry = "[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=Quillmarsh\n"
                        "GenericName=Embroidery Designer\n"
                        "Comment=Open, organise and convert machine embroidery designs\n"
                        "Icon=quillmarsh\n"
                        "TryExec=quillmarsh\n"
                        "Exec=quillmarsh %F\n"
                        "Terminal=false\n"
                        "StartupNotify=true\n"
                        "StartupWMClass=quillmarsh\n"
                        "Categories=Graphics;2DGraphics;VectorGraphics;\n"
                        "Keywords=embroidery;stitch;sewing;DST;PES;\n"
                        "MimeType=";
    for (const auto& type : types)
        entry += type.type + ";";
    entry += "\n";
    return entry;
}

} // namespace qm
