#include "Extensions/Common/DesignFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QLocale>

#include "Engine/Document/PackageReader.h"
#include "Engine/Formats/Codecs/EXPCodec.h"
#include "Engine/Foundation/Text.h"
#include "Extensions/Common/ExtensionError.h"
#include "Platform/Files/BoundedFileRead.h"

namespace qm {

namespace {

std::string lowerExtension(std::string_view fileName)
{
    std::string ext(CodecRegistry::pathExtension(fileName));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

DesignSummary summarise(const StitchSequence& sequence, const MachineFormat& format)
{
    DesignSummary summary;
    summary.stitchCount = sequence.totalStitchCount();
    summary.colorCount = sequence.usedColorCount();
    const Bounds b = sequence.sewnBounds();
    if (b.maxX >= b.minX && b.maxY >= b.minY) {
        summary.widthMM = static_cast<double>(static_cast<std::int64_t>(b.maxX) - b.minX) / 10.0;
        summary.heightMM = static_cast<double>(static_cast<std::int64_t>(b.maxY) - b.minY) / 10.0;
    }
    summary.formatID = format.id;
    summary.formatName = format.name;
    return summary;
}

} // namespace

const MachineFormat& DesignFile::nativeFormat()
{
    static const MachineFormat format("qmdesign", "Quillmarsh Design", "Quillmarsh", {"qmdesign"},
                                      MachineFormat::Kind::object);
    return format;
}

std::vector<std::uint8_t> DesignFile::read(const std::filesystem::path& file)
{
    return readFileBounded(file, designFileByteLimit(lowerExtension(file.filename().string())));
}

LoadedDesign DesignFile::load(const std::vector<std::uint8_t>& data, const std::string& fileName,
                              const CodecRegistry& registry)
{
    const ByteView view(data.data(), data.size());
    const std::string ext = lowerExtension(fileName);
    LoadedDesign loaded;
    if (ext == "qmdesign") {
        QMDesignDocument document;
        try {
            document = PackageReader::read(view);
        } catch (const std::exception& error) {
            throw ExtensionError::decodeFailed(userFacingMessage(error));
        }
        if (!document.cachedStitches)
            throw ExtensionError::unsupportedFormat("qmdesign without stitch cache");
        loaded.sequence = std::move(*document.cachedStitches);
        loaded.format = nativeFormat();
        loaded.embeddedTags = document.meta.tags.value_or(std::vector<std::string>{});
        loaded.name = document.meta.name;
        loaded.summary = summarise(loaded.sequence, loaded.format);
        return loaded;
    }
    auto codec = registry.codecForFileNamed(fileName);
    if (!codec)
        codec = registry.sniff(view);
    if (!codec || !codec->capabilities().read)
        throw ExtensionError::unsupportedFormat(ext.empty() ? fileName : ext);
    if (codec->format().id == "exp" && !EXPCodec::looksLikeStitchData(view))
        throw ExtensionError::unsupportedFormat("exp (symbol export, not embroidery)");
    try {
        loaded.sequence = codec->read(view);
    } catch (const std::exception& error) {
        throw ExtensionError::decodeFailed(userFacingMessage(error));
    }
    loaded.format = codec->format();
    loaded.summary = summarise(loaded.sequence, loaded.format);
    return loaded;
}

PreviewOnlyFile DesignFile::loadPreviewOnly(const std::vector<std::uint8_t>& data, const std::string& fileName)
{
    PreviewOnlyFile file;
    try {
        file.preview = WilcomPreview::read(ByteView(data.data(), data.size()), fileName);
    } catch (const std::exception& error) {
        throw ExtensionError::decodeFailed(userFacingMessage(error));
    }
    const auto& bytes = file.preview.bestImage();
    if (bytes && bytes->size() <= static_cast<std::size_t>(std::numeric_limits<int>::max()))
        file.image = QImage::fromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(bytes->size()));
    if (file.image.isNull())
        throw ExtensionError::decodeFailed("no preview image");
    return file;
}

std::string DesignFile::previewCaption(const WilcomPreview& preview)
{
    std::string caption = std::string(WilcomPreview::formatName(preview.kind)) + " · preview only";
    if (preview.reportedColorCount)
        caption += " · " + formatInteger(*preview.reportedColorCount) + " colors";
    return caption;
}

std::vector<std::string> DesignFile::previewKeywords(const WilcomPreview& preview)
{
    std::vector<std::string> keywords = {"embroidery", "preview only", std::string(WilcomPreview::rawValue(preview.kind)),
                                         std::string(WilcomPreview::formatName(preview.kind))};
    if (preview.author)
        keywords.push_back(*preview.author);
    std::sort(keywords.begin(), keywords.end());
    keywords.erase(std::unique(keywords.begin(), keywords.end()), keywords.end());
    return keywords;
}

std::string DesignFile::groupedInteger(std::int64_t value)
{
    return QLocale().toString(static_cast<qlonglong>(value)).toStdString();
}

std::string DesignFile::sizeText(double widthMM, double heightMM)
{
    // As "%.0f" rounds: to nearest, halves to even; without the locale.
    auto whole = [](double v) { return formatInteger(static_cast<std::int64_t>(std::nearbyint(v))); };
    return whole(widthMM) + " × " + whole(heightMM) + " mm";
}

std::string DesignFile::caption(const DesignSummary& summary)
{
    return summary.formatName + " · " + groupedInteger(summary.stitchCount) + " stitches · " +
           formatInteger(summary.colorCount) + " colors · " + sizeText(summary.widthMM, summary.heightMM);
}

} // namespace qm
