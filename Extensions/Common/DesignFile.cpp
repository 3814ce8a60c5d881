/*
 * Reads a design file whole within the byte limit for its extension, decodes the bytes through the
 * standard codec registry, and formats counts for text. The file name travels with the bytes into
 * the decoder.
 */
#include "Extensions/Common/DesignFile.h"

#include <QLocale>

#include "Engine/Formats/CodecRegistry.h"
#include "Render/Thumbnails/ThumbnailError.h"
#include "Platform/Files/BoundedFileRead.h"

namespace qm {

std::vector<std::uint8_t> DesignFile::read(const std::filesystem::path& file)
{
    // Folding only A to Z keeps the choice of limit independent of the locale: "DST" and "dst" get
    // the same one.
    std::string ext(CodecRegistry::pathExtension(file.filename().string()));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return readFileBounded(file, designFileByteLimit(ext));
}

DesignFileLoader::Loaded DesignFile::load(const std::vector<std::uint8_t>& bytes, const std::string& fileName)
{
    auto loaded = DesignFileLoader::load(ByteView(bytes.data(), bytes.size()), fileName, std::nullopt,
                                         CodecRegistry::standard());
    if (loaded.scene.segments().empty())
        throw ThumbnailError::emptyDesign();
    return loaded;
}

std::string DesignFile::groupedInteger(std::int64_t value)
{
    return QLocale().toString(static_cast<qlonglong>(value)).toStdString();
}

} // namespace qm
