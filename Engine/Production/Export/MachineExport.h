#pragma once

// The single road from a design to a machine embroidery file: prepare (codec, stitches,
// writer, hoop check, quality findings, companion files) without touching a file, then
// write the reviewed set beside each other.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Formats/Bytes.h"
#include "Engine/Formats/CompatibilityReport.h"
#include "Engine/Formats/HoopCheck.h"
#include "Engine/Formats/WriteOptions.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Model/Design.h"
#include "Engine/Production/Checks/QualityIssue.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

class CodecRegistry;

struct MachineExport {
    struct Companion {
        // Replaces the machine file's extension: "inf", "bmp" or "assets-license.txt".
        std::string pathExtension;
        Bytes data;
        bool operator==(const Companion&) const = default;
    };

    class Error : public qm::Error {
    public:
        enum class Case { unsupportedFormat, emptyDesign, wrongExtension, companionsUnsupported, companionsExist };
        explicit Error(Case errorCase) : case_(errorCase) {}
        Case errorCase() const { return case_; }
        bool operator==(const Error& other) const { return case_ == other.case_; }
        std::optional<std::string> errorDescription() const override;
        std::string caseText() const override;

    private:
        Case case_;
    };

    Bytes data;
    CompatibilityReport report;
    StitchSequence sequence;
    std::optional<HoopCheck> hoop;
    std::vector<QualityIssue> qualityIssues;
    std::vector<Companion> companions;

    bool operator==(const MachineExport&) const = default;

    const MachineFormat& format() const { return report.format; }
    // Losses, an oversize design or any quality finding need the user's acknowledgement.
    bool requiresAcknowledgment() const;

    // Prepares the file; touches no file except the built-in licence text of the notice.
    static MachineExport prepare(const Design& design, const std::string& formatID, const WriteOptions& options,
                                 const std::optional<Hoop>& hoop, bool berninaUSBSet, const CodecRegistry& registry);

    // The files of the set that already exist beside `destination`: companions only (the
    // machine file itself was confirmed when its name was chosen).
    std::vector<std::filesystem::path> existingCompanions(const std::filesystem::path& destination) const;

    // Writes the machine file and its companions into the destination's folder. Every file
    // is first written to a hidden temporary file and flushed; only then are they moved into
    // place, companions first and the machine file last, so a failure before the moves
    // leaves nothing and the previous files untouched. An existing machine file is replaced;
    // existing companions only with `replaceCompanions`, otherwise companionsExist before
    // anything is written.
    void write(const std::filesystem::path& destination, bool replaceCompanions = false) const;

    static std::filesystem::path companionURL(const std::filesystem::path& machineFile, const Companion& companion);

    // Makes DesignFileWriter save machine formats through prepare (the design's own hoop,
    // no Bernina USB set), so a design saved under a machine extension gets the same
    // refusals, hoop check and findings as an export.
    static void installAsDesignFileExport();
};

// The licence notice of built-in motif artwork used by the design, or nothing.
std::optional<std::string> bundledArtworkNotice(const Design& design);

} // namespace qm
