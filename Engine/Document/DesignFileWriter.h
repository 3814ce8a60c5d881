#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Formats/Bytes.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Model/Design.h"

namespace qm {

class CodecRegistry;
class FormatCodec;

// Produces the bytes of any design file for a destination name: the native package or a
// machine format by the name's extension alone. Nothing is written at the destination.
struct DesignFileWriter {
    DesignFileWriter() = delete;

    struct Output {
        Bytes data;
        // The extension, without dot, that the bytes should be saved under.
        std::string fileExtension;
        // Set by an installed machine export: the written file loses something, overshoots
        // the hoop or has quality findings, which the caller shows before keeping the file.
        bool requiresAcknowledgment = false;
        // One sentence per loss, hoop overshoot and finding, in that order.
        std::vector<std::string> reviewNotes;

        bool operator==(const Output&) const = default;
    };

    // The machine file of a design in the codec's format (generation, hoop and stitch checks,
    // preflight, writer). Returns the file bytes and the format's first extension.
    using MachineExport = std::function<Output(const Design&, const FormatCodec&, const CodecRegistry&)>;

    // Fails when the default machine export finds no stitches to write.
    class ExportError : public Error {
    public:
        std::optional<std::string> errorDescription() const override
        {
            return "The design has no visible stitches to export.";
        }
        std::string caseText() const override { return "noVisibleStitches"; }
        bool operator==(const ExportError&) const { return true; }
    };

    // For ".qmdesign": the package of the design. With `source` (the document the design was
    // opened from) the package is written through a copy of it with the design replaced, so
    // unknown keys, foreign objects, extra entries and artwork assets survive; its thumbnail
    // and undo history, which describe the old design, are left out. A read-only source is
    // refused with QMDesignDocument::Error::readOnly. Without a source a new document is
    // written. For other extensions: the machine export of a codec that can write.
    // Throws DesignFileReaderError::unsupportedFormat for an extension nothing writes, and
    // passes on the errors of the package writer, the file system and the export.
    static Output data(const Design& design, const std::filesystem::path& destination, const CodecRegistry& registry,
                       const QMDesignDocument* source = nullptr);

    // The machine export in use: installed by the application once the export service is
    // available; by default the design's stitches come from QMDesignDocument's stitch
    // generation and go through the codec's writer. nullptr restores the default.
    static void setMachineExport(MachineExport machineExport);
};

} // namespace qm
