#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "Engine/Document/WilcomPreview.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/MachineFormat.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

// The facts of a loaded stitch design shown in captions and search attributes.
struct DesignSummary {
    std::int64_t stitchCount = 0;
    std::int64_t colorCount = 0;
    double widthMM = 0;
    double heightMM = 0;
    std::string formatID;
    std::string formatName;
    bool operator==(const DesignSummary&) const = default;
};

// A stitch design loaded by the extension programs.
struct LoadedDesign {
    StitchSequence sequence;
    MachineFormat format;
    DesignSummary summary;
    std::vector<std::string> embeddedTags;
    std::optional<std::string> name;
};

// A preview-only vendor file with its decoded picture.
struct PreviewOnlyFile {
    WilcomPreview preview;
    QImage image;
};

// What the extension programs share: classification by name, a bounded whole-file read and
// the loading of stitch designs and vendor previews. Stateless.
struct DesignFile {
    DesignFile() = delete;

    // The native document's format record.
    static const MachineFormat& nativeFormat();

    // The file whole, read with read(2) after its size was checked against the readers' limit
    // for its kind. Throws FileReadError.
    static std::vector<std::uint8_t> read(const std::filesystem::path& file);

    // A stitch design from its bytes. Throws ExtensionError: unsupportedFormat with the
    // extension (the file name when it has none), "qmdesign without stitch cache" or
    // "exp (symbol export, not embroidery)"; decodeFailed with the reader's error text.
    static LoadedDesign load(const std::vector<std::uint8_t>& data, const std::string& fileName,
                             const CodecRegistry& registry);

    // A vendor preview and its picture (the TrueView JPEG, else the design icon). Throws
    // ExtensionError::decodeFailed with the reader's text, or "no preview image".
    static PreviewOnlyFile loadPreviewOnly(const std::vector<std::uint8_t>& data, const std::string& fileName);

    // "Bernina ART · preview only · 6 colors".
    static std::string previewCaption(const WilcomPreview& preview);
    // "embroidery", "preview only", the extension, the kind's name and the author; sorted, unique.
    static std::vector<std::string> previewKeywords(const WilcomPreview& preview);
    // "Tajima DST · 12,345 stitches · 6 colors · 98 × 76 mm" (stitch count grouped by the locale).
    static std::string caption(const DesignSummary& summary);
    // The size part of a caption: "98 × 76 mm".
    static std::string sizeText(double widthMM, double heightMM);
    // The stitch count with the current locale's digit grouping.
    static std::string groupedInteger(std::int64_t value);
};

} // namespace qm
