#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Engine/Formats/Color/LabColor.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Stitches/ColorStop.h"
#include "Engine/Stitches/RGB.h"

namespace qm {

// Finds the chart entry perceptually nearest to a colour (CIEDE2000 of the Lab colours).
struct ThreadMatcher {
    ThreadMatcher() = delete;

    struct Match {
        std::int64_t index = 0; // position of the entry in the list searched
        ColorStop colorStop;    // that entry
        double deltaE = 0;      // CIEDE2000 difference to the colour asked for

        bool operator==(const Match&) const = default;
    };

    // A list that cannot serve as a thread chart. No sentence of its own.
    //   invalidThread(position)  the first entry without a thread, or with a blank brand or code
    //   emptyChart               no entries at all
    class ValidationError : public Error {
    public:
        enum class Case { invalidThread, emptyChart };

        static ValidationError invalidThread(std::int64_t position) { return {Case::invalidThread, position}; }
        static ValidationError emptyChart() { return {Case::emptyChart, 0}; }

        Case errorCase() const { return case_; }
        // The position of the bad entry (0 for emptyChart).
        std::int64_t position() const { return position_; }

        bool operator==(const ValidationError& other) const
        {
            return case_ == other.case_ && position_ == other.position_;
        }
        std::string caseText() const override;

    private:
        ValidationError(Case errorCase, std::int64_t position) : case_(errorCase), position_(position) {}
        Case case_;
        std::int64_t position_;
    };

    // The first entry with the smallest difference to `color` (ties keep the earlier entry).
    // Every entry must carry a thread with a non-blank brand and code, else the whole call
    // fails with invalidThread at the first bad position; an empty list fails with emptyChart.
    static Match nearest(const RGB& color, const std::vector<ColorStop>& entries);

    // A list checked and converted to Lab once, for many searches: nearest() gives exactly
    // what ThreadMatcher::nearest gives for the same list, ties included. The entries are kept
    // by reference and must outlive it. Entries are searched outward from the target's
    // lightness and the search stops once the lightness difference alone rules out the rest
    // (CIEDE2000 is never below |ΔL| ÷ SL).
    class Prepared {
    public:
        // Fails as nearest() does: emptyChart, or invalidThread at the first bad position.
        explicit Prepared(const std::vector<ColorStop>& entries);
        Match nearest(const RGB& color) const;

    private:
        const std::vector<ColorStop>* entries_;
        std::vector<double> lightness_; // by lightness order
        std::vector<std::uint32_t> order_; // entry indices, ascending lightness
        std::vector<LabColor> lab_; // by entry index
        std::vector<double> chroma_; // by entry index
    };
};

} // namespace qm

template <>
struct std::hash<qm::ThreadMatcher::Match> {
    std::size_t operator()(const qm::ThreadMatcher::Match& match) const noexcept;
};
