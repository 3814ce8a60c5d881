#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Engine/Formats/FormatCodec.h"
#include "Engine/Stitches/RGB.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

// The design texts of a PES header. An absent text differs from an empty one.
struct PESMetadata {
    std::optional<std::string> name;
    std::optional<std::string> category;
    std::optional<std::string> author;
    std::optional<std::string> keywords;
    std::optional<std::string> comments;
    std::optional<std::string> hoopName;
    std::optional<std::string> imageFile;

    PESMetadata() = default;
    PESMetadata(std::optional<std::string> name, std::optional<std::string> category,
                std::optional<std::string> author, std::optional<std::string> keywords,
                std::optional<std::string> comments)
        : name(std::move(name)), category(std::move(category)), author(std::move(author)),
          keywords(std::move(keywords)), comments(std::move(comments))
    {
    }

    bool operator==(const PESMetadata&) const = default;
};

// One entry of a PES thread table.
struct PESThread {
    std::optional<std::string> catalog;
    RGB rgb;
    std::optional<std::string> description;
    std::optional<std::string> brand;
    std::optional<std::string> chart;

    bool operator==(const PESThread&) const = default;
};

// Brother PES: a versioned header with design texts, a thread table and object sections,
// followed by the PEC section (PECCodec) that carries the stitches. Little-endian.
class PESCodec : public CodecBase<PESCodec> {
public:
    enum class Warning { threadTableSkipped, objectSectionsIgnored };

    struct DetailedResult {
        StitchSequence sequence;
        double version = 0;
        PESMetadata metadata;
        std::vector<PESThread> threads; // as read
        std::vector<std::int64_t> pecPaletteIndices;
        std::set<Warning> warnings;

        bool operator==(const DetailedResult&) const = default;
    };

    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();
    // Version magic ("#PES0060") to version number (6.0).
    static const std::map<std::string, double>& knownVersions();

    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    // A header or thread table cut short (or one not read) gives the warning threadTableSkipped.
    ReadResult readWithWarnings(ByteView data) const override;
    // The sequence with the version, texts, threads and PEC palette list of the file.
    static DetailedResult readDetailed(ByteView data);

    using FormatCodec::write;
    // Writes version options.pesVersion (1 or 6) named "Untitled" without texts.
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options, const std::string& name,
                      const PESMetadata& metadata) const;
};

} // namespace qm

template <>
struct std::hash<qm::PESMetadata> {
    std::size_t operator()(const qm::PESMetadata& m) const noexcept;
};
template <>
struct std::hash<qm::PESThread> {
    std::size_t operator()(const qm::PESThread& t) const noexcept;
};
