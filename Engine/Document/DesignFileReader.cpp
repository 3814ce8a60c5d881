/*
 * Opens a design file as an editable Design, picking the route from the lower-cased extension
 * without looking at the content. A qmdesign path goes through a document reader and then
 * checkEditable, which throws before any design is handed out. Any other extension goes to
 * machineDesign, which finds a codec, reads the bytes under a size limit, decodes and imports
 * them. On the native route file() keeps the document beside the design, while design() takes the
 * design out and drops the rest.
 */
#include "Engine/Document/DesignFileReader.h"

#include <algorithm>

#include "Engine/Document/DesignImporter.h"
#include "Engine/Document/PackageReader.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Platform/Files/BoundedFileRead.h"

namespace qm {

std::optional<std::string> DesignFileReaderError::errorDescription() const
{
    switch (case_) {
    case Case::unsupportedFormat:
        // A file name without an extension would otherwise give "can't read . files".
        if (extension_.empty())
            return "Quillmarsh can't read this file.";
        return "Quillmarsh can't read ." + extension_ + " files.";
    case Case::foreignObjects:
        return "This document has content from a newer version of Quillmarsh and can't be edited here.";
    case Case::newerVersion:
        return "This document was made by a newer version of Quillmarsh and can't be edited here.";
    case Case::repeatedObjectIDs:
        return "Several objects in this document share one id, so it can't be edited here.";
    }
    return std::nullopt;
}

std::string DesignFileReaderError::caseText() const
{
    switch (case_) {
    case Case::unsupportedFormat:
        return caseWithPayload("unsupportedFormat", "\"" + extension_ + "\"");
    case Case::foreignObjects:
        return "foreignObjects";
    case Case::newerVersion:
        return "newerVersion";
    case Case::repeatedObjectIDs:
        return "repeatedObjectIDs";
    }
    return "unknown";
}

// Maps only ASCII A to Z, so the result doesn't depend on the locale: "Flower.QMDESIGN" gives
// "qmdesign", and other bytes pass unchanged. Callers compare the result with lower-case literals.
std::string DesignFileReader::lowerExtension(const std::filesystem::path& file)
{
    std::string extension(CodecRegistry::pathExtension(file.filename().string()));
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return extension;
}

namespace {

// Refuses what cannot be edited, naming its cause.
void checkEditable(const QMDesignDocument& document)
{
    // Tested first and apart from isReadOnly, so foreign objects are refused even in a document
    // not marked read-only, and this cause wins over those below.
    if (!document.foreignObjects.empty())
        throw DesignFileReaderError::foreignObjects();
    if (!document.isReadOnly)
        return;
    const bool newer = std::any_of(document.warnings.begin(), document.warnings.end(), [](const auto& warning) {
        using Case = QMDesignDocument::Warning::Case;
        return warning.warningCase == Case::newerFormat || warning.warningCase == Case::unsupportedReader;
    });
    const bool repeated = std::any_of(document.warnings.begin(), document.warnings.end(), [](const auto& warning) {
        return warning.warningCase == QMDesignDocument::Warning::Case::duplicateObjectIDs;
    });
    // Repeated ids are named only when no version warning is present; with both, or with neither,
    // a read-only document is reported as newer.
    if (repeated && !newer)
        throw DesignFileReaderError::repeatedObjectIDs();
    throw DesignFileReaderError::newerVersion();
}

Design machineDesign(const std::filesystem::path& path, const std::string& extension, const CodecRegistry& registry)
{
    auto codec = registry.codecForExtension(extension);
    // A codec that can't read counts as no codec. The test comes before the file is opened, so an
    // unsupported extension is reported even for a path that doesn't exist.
    if (!codec || !codec->capabilities().read)
        throw DesignFileReaderError::unsupportedFormat(extension);
    const Bytes data = readFileBounded(path, designFileByteLimit(extension));
    const StitchSequence sequence = codec->read(data);
    return DesignImporter::design(sequence, path.filename().string());
}

} // namespace

DesignFile DesignFileReader::file(const std::filesystem::path& path, const CodecRegistry& registry)
{
    const std::string extension = lowerExtension(path);
    if (extension == "qmdesign") {
        QMDesignDocument document = QMDesignDocument::read(path);
        checkEditable(document);
        // Copied, not moved: the document goes into the result too and must keep its own design.
        Design design = document.design;
        return DesignFile{std::move(design), std::move(document)};
    }
    return DesignFile{machineDesign(path, extension, registry), std::nullopt};
}

Design DesignFileReader::design(const std::filesystem::path& path, const CodecRegistry& registry)
{
    const std::string extension = lowerExtension(path);
    if (extension == "qmdesign") {
        QMDesignDocument document = PackageReader::readDesign(path);
        checkEditable(document);
        // Returning a member of a local would copy it; the explicit move avoids that, as the
        // document ends here.
        return std::move(document.design);
    }
    return machineDesign(path, extension, registry);
}

} // namespace qm
