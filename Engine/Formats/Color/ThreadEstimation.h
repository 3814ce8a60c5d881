#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Formats/Color/ThreadChart.h"
#include "Engine/Formats/Color/ThreadMatcher.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Foundation/Json.h"
#include "Engine/Model/Design.h"

namespace qm {

// Proposes a chart thread for every colour a design sews, grades each proposal and writes
// accepted proposals into the design's palette.
struct ThreadEstimation {
    ThreadEstimation() = delete;

    // How close a proposed thread is, by its CIEDE2000 difference.
    enum class Grade { exact, close, noticeable, distant };
    static constexpr std::array<Grade, 4> allGrades = {Grade::exact, Grade::close, Grade::noticeable, Grade::distant};

    // exact below 1, close below 3, noticeable below 6, otherwise (also for NaN) distant.
    static Grade grade(double deltaE);
    // "exact", "close", "noticeable", "distant".
    static std::string_view rawValue(Grade grade);
    static std::optional<Grade> gradeFromRawValue(std::string_view rawValue);
    // "Exact", "Close", "Noticeable difference", "Poor match".
    static std::string_view label(Grade grade);

    struct Suggestion {
        std::int64_t colorIndex = 0;  // design palette index
        ColorStop original;           // the palette entry when the proposal was made
        ThreadMatcher::Match match;

        ThreadEstimation::Grade grade() const { return ThreadEstimation::grade(match.deltaE); }

        bool operator==(const Suggestion&) const = default;
    };

    //   stale  the palette changed after the proposals were made
    class Error : public qm::Error {
    public:
        enum class Case { stale };
        Case errorCase() const { return Case::stale; }
        bool operator==(const Error&) const { return true; }
        std::optional<std::string> errorDescription() const override;
        std::string caseText() const override;
    };

    // One suggestion per palette entry that some object uses (its own index or its imported
    // block's), in ascending index; entries that already record a thread only when
    // `includeRecordedThreads`. Any matcher error ends the call.
    static std::vector<Suggestion> suggestions(const Design& design, const ThreadChart& chart,
                                               bool includeRecordedThreads);

    // Writes the suggestions' threads (and the chart names, and with `useChartColor` the chart
    // colours) into the palette. Every suggestion is checked against `design` as passed in:
    // an index outside the palette or an entry that differs from `original` throws stale.
    // Errors of the palette edit (a locked object) pass through; nothing is applied then.
    static Design applying(const std::vector<Suggestion>& suggestions, const Design& design, bool useChartColor);
};

template <>
struct EnumTexts<ThreadEstimation::Grade> {
    static constexpr std::pair<ThreadEstimation::Grade, std::string_view> entries[] = {
        {ThreadEstimation::Grade::exact, "exact"},
        {ThreadEstimation::Grade::close, "close"},
        {ThreadEstimation::Grade::noticeable, "noticeable"},
        {ThreadEstimation::Grade::distant, "distant"},
    };
};

} // namespace qm

template <>
struct std::hash<qm::ThreadEstimation::Suggestion> {
    std::size_t operator()(const qm::ThreadEstimation::Suggestion& suggestion) const noexcept;
};
