/*
 * Turns a design file into the title, description, keywords and text that a desktop search can
 * index, and writes them as JSON. The file name decides the path: preview kinds are described from
 * their preview data, and other files are decoded in full and described from their stitch summary.
 * Both paths fill a separate object and move it into the caller's at the end, so an exception
 * leaves the caller's attributes as they were.
 */
#include "Extensions/Metadata/SearchAttributes.h"

#include <algorithm>
#include <cmath>

#include "Engine/Document/WilcomPreview.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Extensions/Common/DesignFile.h"
#include "Render/Loader/DesignFileLoader.h"
#include "Render/Preview/PreviewOnlyImage.h"

namespace qm {

namespace {

// Only the last extension is cut: "rose.v2.dst" gives "rose.v2". A name without a dot, or with its
// only dot in front as in ".dst", stays whole.
std::string stem(const std::string& fileName)
{
    const auto dot = fileName.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            text.push_back(' ');
        text += parts[i];
    }
    return text;
}

} // namespace

Json SearchAttributes::toJson() const
{
    Json json = Json::object();
    // A field without a value gets no key at all, so a consumer can tell an absent field from an
    // empty one.
    auto put = [&](const char* key, const auto& value) {
        if (value)
            json[key] = *value;
    };
    put("title", title);
    put("displayName", displayName);
    put("kind", kind);
    put("contentDescription", contentDescription);
    put("keywords", keywords);
    put("textContent", textContent);
    put("pixelWidth", pixelWidth);
    put("pixelHeight", pixelHeight);
    put("authorNames", authorNames);
    put("comment", comment);
    return json;
}

void SearchAttributes::fill(SearchAttributes& attributes, const std::filesystem::path& file)
{
    // Only the file name is passed on, not the path, so folder names do not reach the title or the
    // text.
    const auto bytes = DesignFile::read(file);
    fill(attributes, bytes, file.filename().string());
}

void SearchAttributes::fill(SearchAttributes& attributes, const std::vector<std::uint8_t>& bytes,
                            const std::string& fileName)
{
    const ByteView data(bytes.data(), bytes.size());
    // This test comes before the full decoder, and the branch returns, so preview kinds do not go
    // through the check for empty designs.
    if (auto kind = WilcomPreview::kindForFileName(fileName)) {
        // No picture is decoded for search: the preview reader's error passes on unchanged.
        const WilcomPreview preview = WilcomPreview::read(data, fileName);
        SearchAttributes filled;
        filled.title = preview.title ? *preview.title : stem(fileName);
        filled.displayName = filled.title;
        filled.kind = std::string(WilcomPreview::formatName(*kind)) + " embroidery design";
        filled.contentDescription = PreviewOnlyImage::caption(preview);
        if (preview.author)
            filled.authorNames = std::vector<std::string>{*preview.author};
        if (preview.comments)
            filled.comment = *preview.comments;
        filled.keywords = PreviewOnlyImage::searchKeywords(preview);
        // The optional fields read here were all given a value just above; a missing comment
        // contributes an empty string.
        std::vector<std::string> text = {*filled.title, *filled.kind, *filled.contentDescription,
                                         preview.comments.value_or("")};
        text.insert(text.end(), filled.keywords->begin(), filled.keywords->end());
        filled.textContent = joined(text);
        attributes = std::move(filled);
        return;
    }

    // Throws for a design without segments, so the summary below describes something that can be
    // drawn.
    const auto loaded = DesignFile::load(bytes, fileName);
    SearchAttributes filled;
    filled.title = loaded.name ? *loaded.name : stem(fileName);
    filled.displayName = filled.title;
    filled.kind = loaded.format.name + " embroidery design";
    const auto& summary = loaded.summary;
    // A count of 1 takes the singular; 12345 reads "12,345 stitches" in a locale that groups with
    // commas.
    filled.contentDescription = DesignFile::groupedInteger(summary.stitchCount) +
                                (summary.stitchCount == 1 ? " stitch · " : " stitches · ") +
                                DesignSummary::colorText(summary.colorCount) + " · " +
                                DesignSummary::sizeText(summary.widthMM, summary.heightMM);
    std::vector<std::string> keywords = {"embroidery", loaded.format.id, loaded.format.name, loaded.format.vendor};
    keywords.insert(keywords.end(), loaded.embeddedTags.begin(), loaded.embeddedTags.end());
    // 101.6 mm is 4 inches (4 × 25.4). Both sides must fit: 101.6 by 90 gets the tag, 90 by 110
    // does not.
    if (summary.widthMM <= 101.6 && summary.heightMM <= 101.6)
        keywords.emplace_back("4x4");
    // Sorting a copy leaves the original order for the text below. The sort must come first, since
    // std::unique removes only neighbouring duplicates.
    std::vector<std::string> unique = keywords;
    std::sort(unique.begin(), unique.end()); // UTF-8 byte order is code point order
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    filled.keywords = unique;
    // The pixel fields carry the design's size in whole millimetres: 101.6 becomes 102, and a half
    // rounds up, so 99.5 becomes 100.
    filled.pixelWidth = static_cast<std::int64_t>(std::round(summary.widthMM));
    filled.pixelHeight = static_cast<std::int64_t>(std::round(summary.heightMM));
    std::vector<std::string> text = {*filled.title, *filled.kind, *filled.contentDescription};
    // The full keyword list goes in here, repeats included, so a tag equal to the format name
    // appears twice in the text.
    text.insert(text.end(), keywords.begin(), keywords.end());
    filled.textContent = joined(text);
    attributes = std::move(filled);
}

} // namespace qm
