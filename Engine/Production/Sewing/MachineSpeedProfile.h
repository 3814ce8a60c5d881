#pragma once

// The smallest sew-time model: a machine sewing a fixed number of stitches per minute and
// pausing a fixed time at every trim, colour change and stop.

#include <cstdint>
#include <optional>
#include <string>

#include "Engine/Foundation/Error.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

class MachineSpeedProfile {
public:
    class ValidationError : public Error {
    public:
        enum class Case { invalidOverhead, invalidSpeed };
        static ValidationError invalidOverhead(std::string name) { return {Case::invalidOverhead, std::move(name)}; }
        static ValidationError invalidSpeed() { return {Case::invalidSpeed, {}}; }
        Case errorCase() const { return case_; }
        const std::string& name() const { return name_; }
        bool operator==(const ValidationError& other) const
        {
            return case_ == other.case_ && name_ == other.name_;
        }
        std::string caseText() const override;

    private:
        ValidationError(Case c, std::string name) : case_(c), name_(std::move(name)) {}
        Case case_;
        std::string name_;
    };

    // Fails with invalidSpeed, then invalidOverhead("trim" / "color change" / "stop").
    MachineSpeedProfile(double stitchesPerMinute, double trimSeconds, double colorChangeSeconds, double stopSeconds);

    static const MachineSpeedProfile& generic();

    double stitchesPerMinute() const { return stitchesPerMinute_; }
    double trimSeconds() const { return trimSeconds_; }
    double colorChangeSeconds() const { return colorChangeSeconds_; }
    double stopSeconds() const { return stopSeconds_; }
    bool operator==(const MachineSpeedProfile&) const = default;

private:
    double stitchesPerMinute_;
    double trimSeconds_;
    double colorChangeSeconds_;
    double stopSeconds_;
};

// Counts of a sequence's records by kind (colour changes include the ones implied by a new
// block) and the sewing and pause seconds they take.
struct SewTimeEstimate {
    class EstimationError : public Error {
    public:
        enum class Case { nonFiniteDuration };
        Case errorCase() const { return Case::nonFiniteDuration; }
        bool operator==(const EstimationError&) const { return true; }
        std::string caseText() const override { return "nonFiniteDuration"; }
    };

    std::int64_t stitchCount = 0;
    std::int64_t jumpCount = 0;
    std::int64_t trimCount = 0;
    std::int64_t stopCount = 0;
    std::int64_t colorChangeCount = 0;
    double sewingSeconds = 0;
    double overheadSeconds = 0;

    SewTimeEstimate() = default;
    // Fails with nonFiniteDuration when the durations overflow.
    SewTimeEstimate(const StitchSequence& sequence, const MachineSpeedProfile& profile);

    double totalSeconds() const { return sewingSeconds + overheadSeconds; }
    bool operator==(const SewTimeEstimate&) const = default;
};

} // namespace qm
