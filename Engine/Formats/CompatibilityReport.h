#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Formats/MachineFormat.h"

namespace qm {

// What writing one stitch sequence into one machine format changed or lost.
struct CompatibilityReport {
    // What was lost or changed; the raw value is the case name.
    enum class LossKind {
        colorsExceedLimit,
        colorTableNotStored,
        trimsDropped,
        trimsBecameJumps,
        stopsDropped,
        longStitchesSplit,
        designExceedsMaxSize,
        stitchesTruncated,
        precisionRounded,
        jumpsImplyTrim,
        colorsMerged,
        defaultColorsAssigned,
    };

    struct Loss {
        LossKind kind = LossKind::colorsExceedLimit;
        std::int64_t count = 0;            // unit depends on the kind; may be 0
        std::optional<std::string> detail; // shown in parentheses after the sentence

        bool operator==(const Loss&) const = default;

        // The user-facing sentence (no full stop).
        std::string message() const;

        Json toJson() const;
        static Loss fromJson(const Json& json);
    };

    MachineFormat format;
    std::vector<Loss> losses;        // one entry per kind, in order of first recording
    std::int64_t stitchesWritten = 0;

    CompatibilityReport() = default;
    explicit CompatibilityReport(MachineFormat format) : format(std::move(format)) {}

    bool operator==(const CompatibilityReport&) const = default;

    // Records a loss: an existing entry of the kind adds the count and takes the detail
    // when one is given; otherwise a new entry is appended.
    void add(LossKind kind, std::int64_t count, std::optional<std::string> detail = std::nullopt);
    // The entry of that kind, or none.
    std::optional<Loss> loss(LossKind kind) const;
    bool isLossless() const { return losses.empty(); }
    // The whole report as text for the user.
    std::string summary() const;

    Json toJson() const;
    static CompatibilityReport fromJson(const Json& json);

    static const std::array<LossKind, 12>& allLossKinds();
    static std::string_view rawValue(LossKind kind);
    // Exact match of a raw value, else none.
    static std::optional<LossKind> lossKindFromRawValue(std::string_view text);
};

template <>
struct EnumTexts<CompatibilityReport::LossKind> {
    using K = CompatibilityReport::LossKind;
    static constexpr std::pair<K, std::string_view> entries[] = {
        {K::colorsExceedLimit, "colorsExceedLimit"},
        {K::colorTableNotStored, "colorTableNotStored"},
        {K::trimsDropped, "trimsDropped"},
        {K::trimsBecameJumps, "trimsBecameJumps"},
        {K::stopsDropped, "stopsDropped"},
        {K::longStitchesSplit, "longStitchesSplit"},
        {K::designExceedsMaxSize, "designExceedsMaxSize"},
        {K::stitchesTruncated, "stitchesTruncated"},
        {K::precisionRounded, "precisionRounded"},
        {K::jumpsImplyTrim, "jumpsImplyTrim"},
        {K::colorsMerged, "colorsMerged"},
        {K::defaultColorsAssigned, "defaultColorsAssigned"},
    };
};

} // namespace qm

template <>
struct std::hash<qm::CompatibilityReport::Loss> {
    std::size_t operator()(const qm::CompatibilityReport::Loss& loss) const noexcept;
};
template <>
struct std::hash<qm::CompatibilityReport> {
    std::size_t operator()(const qm::CompatibilityReport& report) const noexcept;
};
