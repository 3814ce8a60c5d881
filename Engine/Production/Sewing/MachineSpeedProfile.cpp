/*
 * Validates a machine's speed and pause times and works out how long a stitch sequence takes with
 * them. The profile's constructor throws on unusable numbers, so the estimate can divide by the
 * speed without a check. The estimate counts records up to the first end record, adds the colour
 * changes that block boundaries imply, and then turns the counts into seconds.
 */
#include "Engine/Production/Sewing/MachineSpeedProfile.h"

#include <cmath>

namespace qm {

std::string MachineSpeedProfile::ValidationError::caseText() const
{
    if (case_ == Case::invalidSpeed)
        return "invalidSpeed";
    return caseWithPayload("invalidOverhead", "\"" + name_ + "\"");
}

MachineSpeedProfile::MachineSpeedProfile(double stitchesPerMinute, double trimSeconds, double colorChangeSeconds,
                                         double stopSeconds)
    : stitchesPerMinute_(stitchesPerMinute), trimSeconds_(trimSeconds), colorChangeSeconds_(colorChangeSeconds),
      stopSeconds_(stopSeconds)
{
    if (!(std::isfinite(stitchesPerMinute) && stitchesPerMinute > 0))
        throw ValidationError::invalidSpeed();
    // A pause of zero is accepted, unlike a speed of zero.
    auto valid = [](double v) { return std::isfinite(v) && v >= 0; };
    if (!valid(trimSeconds))
        throw ValidationError::invalidOverhead("trim");
    if (!valid(colorChangeSeconds))
        throw ValidationError::invalidOverhead("color change");
    if (!valid(stopSeconds))
        throw ValidationError::invalidOverhead("stop");
}

const MachineSpeedProfile& MachineSpeedProfile::generic()
{
    // Built on the first call and shared by every later one.
    static const MachineSpeedProfile profile(600, 2, 15, 30);
    return profile;
}

SewTimeEstimate::SewTimeEstimate(const StitchSequence& sequence, const MachineSpeedProfile& profile)
{
    using Kind = Stitch::Kind;
    bool seenBlock = false;
    // Set by a colour change record and cleared by the next stitch or block start, so a change at
    // the tail of one block is not counted again for the next.
    bool changePending = false;
    bool ended = false;
    for (const auto& block : sequence.blocks) {
        const auto& records = block.stitches();
        if (records.empty())
            continue;
        // The number of records before the end record. A block that opens with its end record has
        // none and implies no colour change.
        std::size_t endIndex = records.size();
        for (std::size_t i = 0; i < records.size(); ++i)
            if (records[i].kind == Kind::end) {
                endIndex = i;
                break;
            }
        if (endIndex > 0) {
            bool headHasChange = false;
            for (std::size_t i = 0; i < endIndex && records[i].kind != Kind::stitch; ++i)
                if (records[i].kind == Kind::colorChange)
                    headHasChange = true;
            // A change recorded before the block's first stitch is counted in the loop below, and
            // the first block needs none. Three stitched blocks without change records give 2; if
            // the first closes with a recorded change, the total is still 2.
            if (!headHasChange && seenBlock && !changePending)
                ++colorChangeCount;
            seenBlock = true;
            changePending = false;
        }
        for (const auto& record : records) {
            switch (record.kind) {
            case Kind::stitch:
                ++stitchCount;
                changePending = false;
                break;
            case Kind::jump:
                ++jumpCount;
                break;
            case Kind::trim:
                ++trimCount;
                break;
            case Kind::stop:
                ++stopCount;
                break;
            case Kind::colorChange:
                ++colorChangeCount;
                changePending = true;
                break;
            case Kind::end:
                ended = true;
                break;
            }
            if (ended)
                break;
        }
        // The break above leaves only the record loop; this one keeps later blocks from being
        // counted after the end.
        if (ended)
            break;
    }
    // At 600 stitches per minute, 1500 stitches take 150 seconds.
    sewingSeconds = static_cast<double>(stitchCount) / profile.stitchesPerMinute() * 60;
    // With the generic profile, 3 trims, 2 colour changes and 1 stop take 6 + 30 + 30 = 66
    // seconds. Jumps add no time.
    overheadSeconds = (static_cast<double>(trimCount) * profile.trimSeconds() +
                       static_cast<double>(colorChangeCount) * profile.colorChangeSeconds()) +
                      static_cast<double>(stopCount) * profile.stopSeconds();
    // The sum is tested as well, because two finite durations can still overflow when totalSeconds
    // adds them.
    if (!std::isfinite(sewingSeconds) || !std::isfinite(overheadSeconds) || !std::isfinite(sewingSeconds + overheadSeconds))
        throw EstimationError();
}

} // namespace qm
