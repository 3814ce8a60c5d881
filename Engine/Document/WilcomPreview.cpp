/*
 * Extracts what can be shown of a Wilcom-family design: title, author, comments, a colour count
 * and two pictures. The read function opens the data as a compound file, takes two property sets
 * and two compressed pictures from named streams, and fills the preview with whatever passes its
 * checks. A stream that is absent or unusable just leaves its part empty, and reading fails only
 * when the container itself cannot be opened or none of the four parts is found. The kind comes
 * from the file name, not from the contents.
 */
#include "Engine/Document/WilcomPreview.h"

#include <zlib.h>

#include <algorithm>

#include "Engine/Document/CompoundFile.h"
#include "Engine/Document/OLEPropertySet.h"
#include "Engine/Formats/CodecError.h"

namespace qm {

namespace {

const std::string summaryStream = std::string("\x05") + "SummaryInformation";
const std::string designInfoStream = std::string("\x05") + "WilcomDesignInformationDDD";
const std::string designIconStream = "DESIGN_ICON";
const std::string trueViewStream = "TRUEVIEW_ICON";

// A missing stream and a malformed property set both become an empty result, so one bad stream
// does not cost the caller the others.
std::optional<OLEPropertySet> propertySet(const CompoundFile& file, const std::string& name)
{
    try {
        Bytes bytes = file.stream(name);
        return OLEPropertySet(bytes);
    } catch (const CompoundFile::Error&) {
    } catch (const CodecError&) {
    }
    return std::nullopt;
}

// Only a container error needs catching here, because inflatePicture reports bad data by returning
// nothing.
std::optional<Bytes> picture(const CompoundFile& file, const std::string& name)
{
    try {
        return WilcomPreview::inflatePicture(file.stream(name));
    } catch (const CompoundFile::Error&) {
    }
    return std::nullopt;
}

// The size test must come first: std::equal would otherwise read past the end of a short buffer.
bool startsWith(const Bytes& bytes, std::initializer_list<std::uint8_t> prefix)
{
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

std::optional<std::string> nonEmpty(std::optional<std::string> text)
{
    if (text && text->empty())
        return std::nullopt;
    return text;
}

} // namespace

// Trailing slashes go first, then the folders, so a dot in a folder name is not taken for an
// extension. "art.old/Rose.EMB/" becomes "Rose.EMB" and then "emb", while "art.old/Rose" has no
// kind.
std::optional<WilcomPreview::Kind> WilcomPreview::kindForFileName(std::string_view fileName)
{
    while (!fileName.empty() && fileName.back() == '/')
        fileName.remove_suffix(1);
    if (auto slash = fileName.rfind('/'); slash != std::string_view::npos)
        fileName.remove_prefix(slash + 1);
    auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    std::string extension(fileName.substr(dot + 1));
    // Lowers ASCII letters only, so the result does not depend on the locale.
    for (char& ch : extension)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return kindFromRawValue(extension);
}

std::optional<WilcomPreview::Kind> WilcomPreview::kindFromRawValue(std::string_view rawValue)
{
    for (Kind k : allKinds())
        if (WilcomPreview::rawValue(k) == rawValue)
            return k;
    return std::nullopt;
}

std::string_view WilcomPreview::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::art: return "art";
    case Kind::emb: return "emb";
    case Kind::jan: return "jan";
    }
    return {};
}

std::string_view WilcomPreview::formatName(Kind kind)
{
    switch (kind) {
    case Kind::art: return "Bernina ART";
    case Kind::emb: return "Wilcom EMB";
    case Kind::jan: return "Janome JAN";
    }
    return {};
}

std::string WilcomPreview::guidance(Kind kind)
{
    return "Quillmarsh shows " + std::string(formatName(kind)) +
           " files as previews only. Their stitch data is stored in a protected, undocumented form. To sew or "
           "edit this design, open it in BERNINA ARTlink (free) or the software that created it, export it as "
           "EXP, PES or DST, and open that file here.";
}

const std::vector<WilcomPreview::Kind>& WilcomPreview::allKinds()
{
    static const std::vector<Kind> kinds{Kind::art, Kind::emb, Kind::jan};
    return kinds;
}

// Repeats the texts of rawValue by hand; a new kind has to be added here, in allKinds and in the
// switches above.
const std::vector<std::string>& WilcomPreview::extensions()
{
    static const std::vector<std::string> values{"art", "emb", "jan"};
    return values;
}

const std::set<std::string>& WilcomPreview::streamsRead()
{
    static const std::set<std::string> names{summaryStream, designInfoStream, designIconStream, trueViewStream};
    return names;
}

// Expects a 4-byte little-endian picture length, a 2-byte zlib header and then the deflate data.
// Returns the picture only if the stream ends properly and yields exactly the announced length.
std::optional<Bytes> WilcomPreview::inflatePicture(ByteView stream)
{
    // 4 length bytes, 2 header bytes and at least 1 byte of data.
    if (stream.size() < 7)
        return std::nullopt;
    std::uint32_t length = static_cast<std::uint32_t>(stream[0]) | static_cast<std::uint32_t>(stream[1]) << 8 |
                           static_cast<std::uint32_t>(stream[2]) << 16 | static_cast<std::uint32_t>(stream[3]) << 24;
    if (length == 0 || length > maxPictureLength)
        return std::nullopt;
    std::uint8_t cmf = stream[4];
    std::uint8_t flg = stream[5];
    // The zlib header rules: the low four bits of the first byte must be 8, for deflate, and the
    // two bytes read as one big-endian number must divide by 31. For 78 9C that is 30876 = 31 *
    // 996.
    if ((cmf & 0x0F) != 8 || (cmf * 256 + flg) % 31 != 0)
        return std::nullopt;

    ByteView deflated = stream.subspan(6);
    z_stream z{};
    // Negative window bits select raw deflate with a 32 KB window. The header was already consumed
    // above, and in this mode zlib does not check the checksum that ends a zlib stream.
    if (inflateInit2(&z, -15) != Z_OK)
        return std::nullopt;
    // The output never grows past the announced length plus one byte: one byte more than
    // announced is enough to know the picture is wrong, and a small stream that claims a
    // large picture cannot make us hold more than deflate could produce from it.
    constexpr std::size_t maxRatio = 1032;
    std::size_t limit = std::size_t{length} + 1;
    // For 100 deflated bytes announcing 1,000,000, this starts at 100 * 1032 + 64 = 103,264 bytes
    // instead of 1,000,001.
    std::size_t initial = std::min(limit, deflated.size() * maxRatio + 64);
    Bytes out(initial);
    // zlib declares its input pointer without const but does not write through it.
    z.next_in = const_cast<Bytef*>(deflated.data());
    z.avail_in = static_cast<uInt>(deflated.size());
    int status = Z_OK;
    while (true) {
        if (z.total_out == out.size()) {
            if (out.size() >= limit)
                break; // past the announced length
            out.resize(std::min(limit, out.size() * 2));
        }
        // Set again on each turn because resize may have moved the buffer; total_out marks where
        // the output continues.
        z.next_out = out.data() + z.total_out;
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_STREAM_END)
            break;
        if (status != Z_OK && status != Z_BUF_ERROR) {
            break;
        }
        // Z_BUF_ERROR means no progress was possible. If the output space is used up, the loop
        // goes round and enlarges the buffer; if space is left, the input has run out.
        if (status == Z_BUF_ERROR && z.avail_out != 0)
            break; // input exhausted before the end of the stream
    }
    std::size_t produced = z.total_out;
    inflateEnd(&z);
    // Both tests are needed: a truncated stream never reaches its end, and a complete one may
    // still be shorter or longer than announced.
    if (status != Z_STREAM_END || produced != length)
        return std::nullopt;
    out.resize(produced);
    return out;
}

WilcomPreview WilcomPreview::read(ByteView data, std::string_view fileName)
{
    WilcomPreview preview;
    // An unrecognised file name does not stop the read; the preview is then labelled as art.
    preview.kind = kindForFileName(fileName).value_or(Kind::art);

    // Built outside any try block, so data that is not a readable compound file fails the whole
    // read.
    CompoundFile file(data);
    auto summary = propertySet(file, summaryStream);
    auto designInfo = propertySet(file, designInfoStream);

    if (designInfo && !designInfo->values().empty()) {
        auto c = designInfo->integer(3);
        auto d = designInfo->integer(27);
        // The count is taken only when two properties agree: property 27 must be one less than
        // property 3, and property 3 must lie in 1 to 1000. Values 7 and 6 report 7 colours; 7 and
        // 5 report nothing.
        if (c && d && *c >= 1 && *c - 1 == *d && *c <= 1000)
            preview.reportedColorCount = *c;
    }

    // The inflated bytes must also start with the mark of their format, "BM" for a bitmap and FF
    // D8 FF for a JPEG below; otherwise the picture is dropped.
    if (auto icon = picture(file, designIconStream); icon && startsWith(*icon, {0x42, 0x4D}))
        preview.designIconBMP = std::move(icon);
    if (auto jpeg = picture(file, trueViewStream); jpeg && startsWith(*jpeg, {0xFF, 0xD8, 0xFF}))
        preview.trueViewJPEG = std::move(jpeg);

    // One usable part is enough. A property set counts once it parses, even if it yields no colour
    // count or text.
    if (!summary && !designInfo && !preview.designIconBMP && !preview.trueViewJPEG)
        throw CodecError::corrupt("no Wilcom preview streams");

    // Empty texts are stored as absent, so a caller has one case to test for.
    if (summary) {
        preview.title = nonEmpty(summary->string(2));
        preview.author = nonEmpty(summary->string(4));
        preview.comments = nonEmpty(summary->string(6));
    }
    return preview;
}

} // namespace qm
