/*
 * Picks the parser for a vector artwork file by its extension, sending PDF and Illustrator files
 * through the bounded PDF reader and the others to the general loader.
 */
#include "App/Editor/VectorArtworkFile.h"

#include "App/Editor/EditorSupport.h"
#include "Engine/Artwork/ArtworkFileLoading.h"
#include "Render/Pdf/PDFVectorReader.h"

namespace qm {

VectorDocument readVectorArtworkFile(const std::filesystem::path& file)
{
    const std::string extension = editor::lowerExtension(file);
    if (extension != "pdf" && extension != "ai")
        return loadVectorArtwork(file);
    const auto bytes = readArtworkFile(file, PDFVectorReader::maxBytes);
    // An empty result means the limit was passed, not that the file was empty.
    if (!bytes)
        throw VectorDocument::Failure::invalid("File exceeds 20 MB", VectorDocument::Format::pdf);
    return PDFVectorReader::read(*bytes);
}

} // namespace qm
