/*
 * Generates a small set of sample files in memory and can write them to a folder. Full designs go
 * through the design file writer, while bare stitch sequences go straight to a codec; in both
 * cases the file name decides the format. Generation finishes before the disk is touched, and the
 * files are then put in place one by one.
 */
#include "App/Library/SampleDesigns.h"

#include "App/Library/ShowcaseDesign.h"
#include "Engine/Document/DesignFileWriter.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/FormatCodec.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "Engine/Lettering/LetteringAlternatives.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Production/Export/TemporaryFiles.h"
#include "Platform/Files/BoundedFileRead.h"
#include "Platform/Files/DirectoryHandle.h"

namespace qm {

namespace {

// The asset collection's font the lettered design uses, and its text.
constexpr const char* assetFontFile = "lora.qmfont";
constexpr const char* assetFontText = "Quillmarsh";

Design lettered(const std::string& name, const std::string& text, const EmbroideryFont& font, double heightMM)
{
    Design design;
    design.id = Uuid::random();
    design.name = name;
    design.metadata.created = Date::now();
    addingLettering(design, text, font, heightMM);
    return design;
}

// The design in the format its name's extension names: the native document or a machine file
// through the default machine export.
SampleDesigns::File written(const Design& design, const std::string& name, const CodecRegistry& registry)
{
    return {name, DesignFileWriter::data(design, name, registry).data};
}

// Skips the design model, so there are no objects to generate stitches from. The name has to carry
// an extension the registry has a codec for, since the result is used directly.
SampleDesigns::File stitched(const StitchSequence& sequence, const std::string& name, const CodecRegistry& registry)
{
    const auto codec = registry.codecForFileNamed(name);
    return {name, codec->write(sequence, WriteOptions::defaults()).data};
}

} // namespace

std::vector<SampleDesigns::File> SampleDesigns::make(const std::optional<std::filesystem::path>& assetFontFolder)
{
    // Comes before any design is written, because the showcase already contains a lettering
    // object.
    registerLetteringGeneration();
    const auto registry = CodecRegistry::standard();
    std::vector<File> files;

    // Made once and written three times, so all three files describe the same objects with the
    // same ids.
    const Design showcase = ShowcaseDesign::make();
    files.push_back(written(showcase, "Showcase.qmdesign", registry));
    files.push_back(written(showcase, "showcase.dst", registry));
    files.push_back(written(showcase, "showcase.pes", registry));

    const Design name = lettered("Name badge", "Quill Marsh", BuiltInFonts::satinSans(), 12);
    files.push_back(written(name, "name-badge.exp", registry));
    files.push_back(written(name, "name-badge.jef", registry));

    // The fixed seed gives the same spirals on every run.
    files.push_back(stitched(SampleStitches::spirals(7), "spirals.vp3", registry));
    files.push_back(stitched(SampleStitches::satinColumn(), "satin-column.xxx", registry));

    if (assetFontFolder) {
        // Declared outside the try so that only reading and parsing the font may fail quietly. An
        // exception while lettering or writing the design below still reaches the caller.
        std::optional<EmbroideryFont> font;
        try {
            const auto bytes = readFileBounded(*assetFontFolder / assetFontFile, kFontFileByteLimit);
            font = readFont(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
        } catch (const std::exception&) {
            // The asset collection is optional: the other designs stand without it.
        }
        if (font)
            files.push_back(written(lettered("Lettering", assetFontText, *font, 15), "lettering-lora.u01", registry));
    }
    return files;
}

std::vector<std::filesystem::path> SampleDesigns::write(const std::filesystem::path& folder,
                                                        const std::optional<std::filesystem::path>& assetFontFolder)
{
    // Everything is generated first, so an exception there leaves the folder as it was.
    const auto files = make(assetFontFolder);
    // The folder has to exist before a handle to it can be opened.
    std::filesystem::create_directories(folder);
    const auto directory = DirectoryHandle::open(folder, true);
    TemporaryFileSet temporaries(directory, ".quillmarsh-");
    std::vector<std::filesystem::path> paths;
    for (const auto& file : files) {
        temporaries.write(file.name, ByteView(file.data.data(), file.data.size()));
        temporaries.moveIntoPlace(file.name, true);
        paths.push_back(folder / file.name);
    }
    // Reached after the last file is in place; an exception in the loop leaves without this call.
    temporaries.commit();
    return paths;
}

} // namespace qm
