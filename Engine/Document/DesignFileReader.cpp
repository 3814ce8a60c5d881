#include "Engine/Document/DesignFileReader.h"

#include <algorithm>

#include "Engine/Document/DesignImporter.h"
#include "Engine/Document/PackageReader.h"
#include "Engine/Formats/CodecRegistry.h"

namespace qm {

std::optional<std::string> DesignFileReaderError::errorDescription() const
{
    switch (case_) {
    case Case::unsupportedFormat:
        if (extension_.empty())
            return "Quillmarsh can't read this file.";
        return "Quillmarsh can't read ." + extension_ + " files.";
    case Case::foreignObjects:
        return "This document has content from a newer version of Quillmarsh and can't be edited here.";
    case Case::newerVersion:
        return "This document was made by a newer version of Quillmarsh and can't be edited here.";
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
    }
    return "unknown";
}

std::string DesignFileReader::lowerExtension(const std::filesystem::path& file)
{
    std::string extension(CodecRegistry::pathExtension(file.filename().string()));
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return extension;
}

DesignFile DesignFileReader::file(const std::filesystem::path& path, const CodecRegistry& registry)
{
    const std::string extension = lowerExtension(path);
    if (extension == "qmdesign") {
        QMDesignDocument document = QMDesignDocument::read(path);
        if (!document.foreignObjects.empty())
            throw DesignFileReaderError::foreignObjects();
        if (document.isReadOnly)
            throw DesignFileReaderError::newerVersion();
        Design design = document.design;
        return DesignFile{std::move(design), std::move(document)};
    }
    auto codec = registry.codecForExtension(extension);
    if (!codec || !codec->capabilities().read)
        throw DesignFileReaderError::unsupportedFormat(extension);
    const Bytes data = PackageReader::readFile(path);
    const StitchSequence sequence = codec->read(data);
    return DesignFile{DesignImporter::design(sequence, path.filename().string()), std::nullopt};
}

Design DesignFileReader::design(const std::filesystem::path& path, const CodecRegistry& registry)
{
    return file(path, registry).design;
}

} // namespace qm
