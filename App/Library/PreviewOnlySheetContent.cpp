/*
 * Computes the texts and picture of the preview-only sheet in one pass over an item already in
 * memory, so the sheet itself needs no parsing or file access.
 */
#include "App/Library/PreviewOnlySheetContent.h"

#include "App/Kit/LinuxWords.h"

namespace qm {

std::string PreviewOnlySheetContent::showInFileManagerTitle()
{
    return linuxText("Show in Finder");
}

PreviewOnlySheetContent PreviewOnlySheetContent::make(const PreviewOnlyItem& item)
{
    PreviewOnlySheetContent content;
    content.fileName = item.url.filename().string();
    const auto& preview = item.preview;
    // Without image bytes, or when Qt cannot decode them, the image stays null.
    if (const auto& bytes = preview.bestImage())
        content.image = QImage::fromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(bytes->size()));
    // Format is the one row that is certain to appear; the rest depend on what the file carried.
    content.rows.push_back({"Format", std::string(WilcomPreview::formatName(preview.kind)) + " (preview only)"});
    if (preview.title)
        content.rows.push_back({"Title", *preview.title});
    if (preview.author)
        content.rows.push_back({"Author", *preview.author});
    if (preview.reportedColorCount)
        content.rows.push_back({"Colors", std::to_string(*preview.reportedColorCount)});
    if (preview.comments)
        content.rows.push_back({"Comments", *preview.comments});
    content.guidance = linuxText(preview.guidance());
    return content;
}

} // namespace qm
