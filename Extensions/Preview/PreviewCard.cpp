/*
 * Builds the titled preview card of a design file, from a path or from bytes already read. The
 * path overload reads the file and passes its bytes on with the bare file name, because the name
 * picks the route. Names known to WilcomPreview yield their embedded picture; the others are
 * loaded as designs, and their read warnings travel in the reply.
 */
#include "Extensions/Preview/PreviewCard.h"

#include "Engine/Document/WilcomPreview.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Extensions/Common/DesignFile.h"
#include "Render/Loader/DesignFileLoader.h"
#include "Render/Preview/DesignPreviewCard.h"
#include "Render/Preview/PreviewOnlyImage.h"

namespace qm {

PreviewCard::Reply PreviewCard::make(const std::filesystem::path& file)
{
    const auto bytes = DesignFile::read(file);
    return make(bytes, file.filename().string());
}

PreviewCard::Reply PreviewCard::make(const std::vector<std::uint8_t>& bytes, const std::string& fileName)
{
    const ByteView data(bytes.data(), bytes.size());
    const QSize size(width, height);
    // The name alone decides here, before any stitch loading is tried; this reply carries no
    // warnings.
    if (auto kind = WilcomPreview::kindForFileName(fileName)) {
        const auto loaded = PreviewOnlyImage::load(data, fileName);
        return {fileName + " — " + std::string(WilcomPreview::formatName(*kind)) + " (preview only)",
                DesignPreviewCard::image(loaded.preview, loaded.image, size), {}};
    }
    const auto loaded = DesignFile::load(bytes, fileName);
    Reply reply{fileName + " — " + loaded.summary.formatName, DesignPreviewCard::image(loaded, size), {}};
    for (ReadWarning warning : loaded.warnings)
        reply.warnings.emplace_back(sentence(warning));
    return reply;
}

} // namespace qm
