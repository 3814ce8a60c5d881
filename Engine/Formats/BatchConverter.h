#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/CompatibilityReport.h"
#include "Engine/Formats/HoopCheck.h"
#include "Engine/Formats/WriteOptions.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Model/Hoop.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

// Converts machine files of any readable format into writable formats: detects the input,
// decodes it, gives it placeholder colours when the target keeps a colour table and the input
// brought too few, encodes it, and checks the result against a hoop.
struct BatchConverter {
    // A failed conversion; the user sees its case text.
    class Error : public qm::Error {
    public:
        enum class Case { unrecognizedInput, targetNotWritable, decodeFailed, encodeFailed };

        static Error unrecognizedInput(std::string itemName);
        static Error targetNotWritable(std::string target);
        static Error decodeFailed(std::string itemName, std::string reason);
        static Error encodeFailed(std::string itemName, std::string reason);

        Case kind() const { return case_; }
        // The item name, or the target for targetNotWritable.
        const std::string& subject() const { return subject_; }
        const std::string& reason() const { return reason_; }

        bool operator==(const Error& other) const
        {
            return case_ == other.case_ && subject_ == other.subject_ && reason_ == other.reason_;
        }
        // e.g. decodeFailed("rose.dst", "truncated(needed: 512, have: 4)")
        std::string caseText() const override;

    private:
        Error(Case c, std::string subject, std::string reason = {})
            : case_(c), subject_(std::move(subject)), reason_(std::move(reason))
        {
        }
        Case case_;
        std::string subject_;
        std::string reason_;
    };

    struct Item {
        std::string name; // file name: format detection by extension, errors, output name
        Bytes data;

        Item() = default;
        Item(std::string name, Bytes data) : name(std::move(name)), data(std::move(data)) {}
        bool operator==(const Item&) const = default;
    };

    struct Conversion {
        Bytes data;
        CompatibilityReport report;  // the writer's, with the converter's own losses added
        MachineFormat sourceFormat;
        StitchSequence sequence;     // as decoded, with placeholder colours when added
    };

    struct Outcome {
        Item item;
        std::string targetFormatID;
        std::string outputName;
        std::optional<Bytes> data;
        std::optional<CompatibilityReport> report;
        std::optional<HoopCheck> hoop;
        std::optional<Error> error;
    };

    struct Summary {
        std::int64_t itemsSucceeded = 0;
        std::int64_t itemsFailed = 0;
        std::int64_t hoopViolations = 0;
        // Number of successful conversions whose report holds each kind.
        std::map<CompatibilityReport::LossKind, std::int64_t> lossCounts;
        std::vector<std::pair<std::string, Error>> failures;

        std::string text() const;
    };

    struct BatchResult {
        std::vector<Outcome> outcomes; // items in order, each item's targets in order
        Summary summary;
    };

    CodecRegistry registry;
    WriteOptions options;

    BatchConverter(CodecRegistry registry, WriteOptions options = {})
        : registry(std::move(registry)), options(std::move(options))
    {
    }

    // By content first, then by the name's last path extension.
    CodecRegistry::CodecPtr detect(ByteView data, std::string_view name) const;
    // Throws BatchConverter::Error only. `target` is a format identifier or an extension.
    Conversion convert(ByteView data, std::string_view sourceName, std::string_view target) const;
    // Never throws: every item-and-target pair ends as an outcome.
    BatchResult convertAll(const std::vector<Item>& items, const std::vector<std::string>& targets,
                           const std::optional<Hoop>& hoop = std::nullopt) const;

    // The 16 colours given to blocks that have none, in order.
    static const std::vector<RGB>& placeholderColors();
};

} // namespace qm
