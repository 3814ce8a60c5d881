/*
 * Turns a design file into the record kept in the catalogue. The path overload takes size and date
 * from the file system, reads the bytes within a limit and passes everything to the byte overload.
 * That one hashes the bytes, then tries the native document, the preview-only vendor files and the
 * registry's codecs in turn. The record is a local value, so a failure hands back nothing half
 * filled.
 */
#include "Library/DesignIndexer.h"

#include <sys/stat.h>

#include "Engine/Document/CompoundFile.h"
#include "Engine/Document/PackageReader.h"
#include "Engine/Document/WilcomPreview.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Library/LibraryDate.h"
#include "Platform/Crypto/Sha256.h"
#include "Platform/Files/BoundedFileRead.h"

namespace qm {

// These limits must equal those of the readers; changing one side alone stops the build.
static_assert(maxPackageFileBytes == PackageReader::maxFileBytes);
static_assert(maxOtherDesignFileBytes == CompoundFile::maxInputSize);

namespace {

std::string lowerExtension(std::string_view fileName)
{
    // Folds only ASCII letters, so the result does not depend on the locale.
    std::string ext(CodecRegistry::pathExtension(fileName));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

void sewnSize(const StitchSequence& sequence, IndexedFile& out)
{
    const Bounds b = sequence.sewnBounds();
    // A maximum below its minimum means empty bounds, which count as 0 × 0 instead of a negative
    // size.
    if (b.maxX < b.minX || b.maxY < b.minY) {
        out.widthMM = 0;
        out.heightMM = 0;
        return;
    }
    // Bounds are in tenths of a millimetre: from −500 to 700 is 1200 units, or 120.0 mm. The
    // subtraction is done in 64 bits.
    out.widthMM = static_cast<double>(static_cast<std::int64_t>(b.maxX) - b.minX) / 10.0;
    out.heightMM = static_cast<double>(static_cast<std::int64_t>(b.maxY) - b.minY) / 10.0;
}

} // namespace

IndexedFile DesignIndexer::index(const std::filesystem::path& url, const CodecRegistry& registry)
{
    const std::string path = url.string();
    struct stat info {};
    // Any stat failure is reported as not found, whatever its cause.
    if (::stat(path.c_str(), &info) != 0)
        throw FileReadError::notFound(path);
    const std::int64_t size = static_cast<std::int64_t>(info.st_size);
    const Date modified = fileModificationDate(info);
    const std::string fileName = url.filename().string();
    // The limit depends on the lower-cased extension, so "A.QMDESIGN" gets the same one as
    // "a.qmdesign".
    const auto bytes = readFileBounded(url, designFileByteLimit(lowerExtension(fileName)));
    return index(bytes, fileName, size, modified, registry);
}

IndexedFile DesignIndexer::index(const std::vector<std::uint8_t>& bytes, const std::string& fileName,
                                 std::int64_t fileSize, Date dateModified, const CodecRegistry& registry)
{
    IndexedFile file;
    file.fileSize = fileSize;
    file.dateModified = dateModified;
    // Taken before the kind is known, so every kind of file is hashed the same way, over its raw
    // bytes.
    file.contentHash = sha256Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const std::string ext = lowerExtension(fileName);
    const ByteView view(bytes.data(), bytes.size());

    if (ext == "qmdesign") {
        // The package reader's own errors pass on unchanged.
        const QMDesignDocument document = PackageReader::read(view);
        file.formatID = "qmdesign";
        // Cached stitches win over the stored summary because they can be counted and measured
        // directly. Without them a missing stitch count becomes 0, and missing bounds leave the
        // size at 0 × 0. A native document with no stitches is still accepted.
        if (document.cachedStitches) {
            file.stitchCount = document.cachedStitches->totalStitchCount();
            file.colorCount = document.cachedStitches->usedColorCount();
            sewnSize(*document.cachedStitches, file);
        } else {
            const auto& summary = document.meta.summary;
            file.stitchCount = summary.stitchCount.value_or(0);
            file.colorCount = summary.colorCount;
            if (summary.boundsMM) {
                // The summary's bounds are already in millimetres, so nothing is divided by ten
                // here.
                file.widthMM = summary.boundsMM->maxX - summary.boundsMM->minX;
                file.heightMM = summary.boundsMM->maxY - summary.boundsMM->minY;
            }
        }
        return file;
    }

    if (auto kind = WilcomPreview::kindForFileName(fileName)) {
        WilcomPreview preview;
        try {
            preview = WilcomPreview::read(view, fileName);
        } catch (const std::exception& error) {
            throw Error::decodeFailed(userFacingMessage(error));
        }
        file.formatID = std::string(WilcomPreview::rawValue(*kind));
        // No stitches are read from these files, so the count stays 0 and the noStitches check
        // further down does not apply to them.
        file.stitchCount = 0;
        file.colorCount = preview.reportedColorCount.value_or(0);
        return file;
    }

    auto codec = registry.codecForFileNamed(fileName);
    // The content is examined only when the name yields no codec. A codec found by name that
    // cannot read is therefore refused, not replaced by a sniffed one.
    if (!codec)
        codec = registry.sniff(view);
    if (!codec || !codec->capabilities().read)
        throw Error::unsupported(ext);
    StitchSequence sequence;
    try {
        sequence = codec->read(view);
    } catch (const std::exception& error) {
        throw Error::decodeFailed(userFacingMessage(error));
    }
    file.formatID = codec->format().id;
    file.stitchCount = sequence.totalStitchCount();
    // Checked after the format is known, so the error can name it.
    if (file.stitchCount == 0)
        throw Error::noStitches(file.formatID);
    file.colorCount = sequence.usedColorCount();
    sewnSize(sequence, file);
    return file;
}

std::set<std::string> DesignIndexer::supportedExtensions(const CodecRegistry& registry)
{
    // A set, so an extension shared by several formats appears once.
    std::set<std::string> extensions;
    for (const auto& format : registry.readableFormats())
        extensions.insert(format.extensions.begin(), format.extensions.end());
    extensions.insert("qmdesign");
    for (const auto& ext : WilcomPreview::extensions())
        extensions.insert(ext);
    return extensions;
}

} // namespace qm
