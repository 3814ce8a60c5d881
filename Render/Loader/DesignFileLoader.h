#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Formats/Bytes.h"
#include "Engine/Formats/MachineFormat.h"
#include "Engine/Formats/ReadResult.h"
#include "Engine/Stitches/StitchSequence.h"
#include "Render/Scene/StitchScene.h"
#include "Render/Thumbnails/DesignSummary.h"

namespace qm {

class CodecRegistry;

// Turns any stitch design file (the native package through its stitch cache, or any machine
// format the registry reads) into a scene, the sequence, the format, a summary, the tags and
// the stored name. Stateless; safe from any thread.
struct DesignFileLoader {
    DesignFileLoader() = delete;

    struct Loaded {
        StitchScene scene;
        StitchSequence sequence;
        MachineFormat format;
        DesignSummary summary;
        std::vector<std::string> embeddedTags;
        std::optional<std::string> name;
        // What the machine file's reader noticed without failing (a file cut short).
        std::vector<ReadWarning> warnings;
    };

    // id "qmdesign", name "Quillmarsh Design", vendor "Quillmarsh", kind object.
    static const MachineFormat& nativeFormat();

    // The extensions of the readable formats and of the native format, sorted.
    static std::vector<std::string> supportedExtensions(const CodecRegistry& registry);

    // Reads the whole file (within the package reader's size limit) and loads it.
    static Loaded load(const std::filesystem::path& file, const CodecRegistry& registry);
    // Loads bytes; `fileName` gives the extension. A native package is read from `url` when
    // given, else from the bytes in memory. Throws ThumbnailError, the package reader's
    // errors, or the file system's error.
    static Loaded load(ByteView data, std::string_view fileName, const std::optional<std::filesystem::path>& url,
                       const CodecRegistry& registry);

    // The summary of a sequence read as `format`.
    static DesignSummary summary(const StitchSequence& sequence, const MachineFormat& format);
    // The lower-cased path extension of a file name.
    static std::string lowerExtension(std::string_view fileName);
    // A machine file's sequence and format: by name, then by content. Throws ThumbnailError.
    // The reader's warnings go to `warnings` when given.
    static std::pair<StitchSequence, MachineFormat> decodeMachineFile(ByteView data, std::string_view fileName,
                                                                      const CodecRegistry& registry,
                                                                      bool refuseSymbolExport,
                                                                      std::vector<ReadWarning>* warnings = nullptr);
};

} // namespace qm
