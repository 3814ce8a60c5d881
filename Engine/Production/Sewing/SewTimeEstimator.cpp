/*
 * Works out how long a stitch sequence takes to sew, split by cause. estimate() validates the
 * profile, has SewTimeEstimate count the records and time the needle at the reduced speed, then
 * walks the records itself to measure sewn and travelled distance. Travel and pause seconds are
 * derived here from those distances and counts, and the result is returned only if their total is
 * finite.
 */
#include "Engine/Production/Sewing/SewTimeEstimator.h"

#include <cmath>

#include "Engine/Generation/GenerationError.h"
#include "Engine/Production/Sewing/MachineSpeedProfile.h"

namespace qm {

std::vector<SewSpeedProfile> SewTimeEstimator::startingProfiles()
{
    return {SewSpeedProfile::standard(), SewSpeedProfile::multiNeedle()};
}

void SewTimeEstimator::validate(const SewSpeedProfile& profile)
{
    auto blank = [](const std::string& text) {
        for (unsigned char c : text)
            if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'))
                return false;
        return true;
    };
    // Zero is refused for speeds because estimate() divides by the travel speed; pauses may be
    // zero.
    auto positive = [](double v) { return std::isfinite(v) && v > 0; };
    auto pause = [](double v) { return std::isfinite(v) && v >= 0; };
    if (blank(profile.name) || !positive(profile.stitchesPerMinute) || !positive(profile.efficiency) ||
        profile.efficiency > 1 || !positive(profile.travelMMPerSecond) || !pause(profile.trimSeconds) ||
        !pause(profile.colorChangeSeconds) || !pause(profile.stopSeconds))
        throw GenerationError::invalidParameter(
            "Enter a name, positive speeds, efficiency between 0 and 1, and nonnegative pause times.");
}

SewTimeBreakdown SewTimeEstimator::estimate(const StitchSequence& sequence, const SewSpeedProfile& profile)
{
    validate(profile);
    // The efficiency scales the needle speed alone: 800 stitches a minute at 0.75 count as 600,
    // while travel and pauses keep their full values.
    double effective = profile.stitchesPerMinute * profile.efficiency;
    MachineSpeedProfile machine(effective, profile.trimSeconds, profile.colorChangeSeconds, profile.stopSeconds);
    SewTimeEstimate counts(sequence, machine);

    double sewn = 0;
    double travel = 0;
    // The path starts at the origin and runs on across blocks, so the way from (0, 0) to the first
    // moving record is measured too.
    double x = 0, y = 0;
    bool ended = false;
    for (const auto& block : sequence.blocks) {
        for (const auto& record : block.stitches()) {
            // Leaves the inner loop here and the outer one through the flag, so nothing after the
            // end record adds distance.
            if (record.kind == Stitch::Kind::end) {
                ended = true;
                break;
            }
            if (!record.movesNeedle())
                continue;
            // Coordinates are tenths of a millimetre: from (0, 0) to (30, 40) is 50 units, or 5
            // mm. Moves other than stitches count as travel.
            double distance = std::sqrt((record.point.x - x) * (record.point.x - x) +
                                        (record.point.y - y) * (record.point.y - y)) /
                              10;
            (record.kind == Stitch::Kind::stitch ? sewn : travel) += distance;
            x = record.point.x;
            y = record.point.y;
        }
        if (ended)
            break;
    }
    SewTimeBreakdown result;
    result.stitchCount = counts.stitchCount;
    result.trims = counts.trimCount;
    result.colorChanges = counts.colorChangeCount;
    result.stops = counts.stopCount;
    result.sewnLengthMM = sewn;
    result.needleSeconds = counts.sewingSeconds;
    result.travelSeconds = travel / profile.travelMMPerSecond;
    result.trimSeconds = profile.trimSeconds * static_cast<double>(counts.trimCount);
    result.colorChangeSeconds = profile.colorChangeSeconds * static_cast<double>(counts.colorChangeCount);
    result.stopSeconds = profile.stopSeconds * static_cast<double>(counts.stopCount);
    // Finite inputs can still overflow, for instance when a distance is divided by a minute travel
    // speed.
    if (!std::isfinite(result.totalSeconds()))
        throw GenerationError::invalidParameter("The selected speeds produce an unbounded estimate.");
    return result;
}

} // namespace qm
