/*
 * Produces the bytes of a design file, with the destination's extension alone picking the format.
 * The native route wraps the design in a document, writes it to a temporary package and reads that
 * back. Other extensions need a codec that can write, which goes to the installed machine export
 * or, when none is set, to defaultMachineExport. The installed export is process-wide state behind
 * exportMutex.
 */
#include "Engine/Document/DesignFileWriter.h"

#include <mutex>
#include <system_error>

#include "Engine/Document/DesignFileReader.h"
#include "Engine/Document/PackageReader.h"
#include "Engine/Formats/CodecRegistry.h"

namespace qm {

namespace {

std::mutex exportMutex;
DesignFileWriter::MachineExport installedExport;

DesignFileWriter::Output defaultMachineExport(const Design& design, const FormatCodec& codec, const CodecRegistry&)
{
    // No result and a result with zero stitches both count as nothing to export, so the codec
    // isn't called for either.
    auto stitches = QMDesignDocument::generateStitches(design);
    if (!stitches || stitches->totalStitchCount() == 0)
        throw DesignFileWriter::ExportError();
    WriteResult result = codec.write(*stitches, WriteOptions::defaults());
    return {std::move(result.data), codec.format().extensions.front(), false, {}};
}

// The package bytes through a temporary file that never outlives the call.
Bytes packageBytes(const QMDesignDocument& document)
{
    const auto file = std::filesystem::temp_directory_path() / (Uuid::random().string() + ".qmdesign");
    // Set up before the write, so the file is also removed when write or readFile throws. The
    // error_code overload keeps a failed removal from throwing out of the destructor.
    struct Remove {
        std::filesystem::path path;
        ~Remove()
        {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } remove{file};
    document.write(file);
    return PackageReader::readFile(file);
}

} // namespace

void DesignFileWriter::setMachineExport(MachineExport machineExport)
{
    std::lock_guard lock(exportMutex);
    installedExport = std::move(machineExport);
}

DesignFileWriter::Output DesignFileWriter::data(const Design& design, const std::filesystem::path& destination,
                                                const CodecRegistry& registry, const QMDesignDocument* source)
{
    const std::string extension = DesignFileReader::lowerExtension(destination);
    if (extension == "qmdesign") {
        QMDesignDocument document;
        if (source != nullptr) {
            if (source->isReadOnly)
                throw QMDesignDocument::Error::readOnly();
            document = *source;
            document.design = design;
            // The cached stitches belong to the design just replaced, so they go along with the
            // thumbnail and history.
            document.cachedStitches.reset();
            document.thumbnailPNG.reset();
            document.history.reset();
        } else {
            document = QMDesignDocument(design);
        }
        return {packageBytes(document), "qmdesign", false, {}};
    }
    auto codec = registry.codecForExtension(extension);
    if (!codec || !codec->capabilities().write)
        throw DesignFileReaderError::unsupportedFormat(extension);
    // Copied under the lock and called after its release, so a long export doesn't block
    // setMachineExport and may even call it without deadlock.
    MachineExport machineExport;
    {
        std::lock_guard lock(exportMutex);
        machineExport = installedExport;
    }
    if (!machineExport)
        return defaultMachineExport(design, *codec, registry);
    return machineExport(design, *codec, registry);
}

} // namespace qm
