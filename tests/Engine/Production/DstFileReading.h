#pragma once

// A reader of DST machine files written apart from the engine's codec, from the format's public
// record layout, so a test sees a written file as a machine would and not through the code that
// wrote it: a 512-byte header, then three-byte records whose bits add ±1, ±3, ±9, ±27 and ±81
// tenths of a millimetre on each axis (y upwards), a jump flag, a colour-change flag and the end
// record. Machines cut the thread where three or more jumps follow one another.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Engine/Geometry/MachineGeometry.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm::dstreading {

struct MachineView {
    // Where the needle first comes down after each cut, relative to the first stitch, in the
    // engine's orientation (y downwards). Cuts before the first stitch are the way to the
    // design; a cut with no stitch after it before the next colour is not counted.
    std::vector<Point> landingsAfterCuts;
    // Runs of one or two jumps between two stitches: thread carried over the fabric uncut.
    int uncutJumps = 0;
    // The file ended without its end record, or in the middle of a record.
    bool complete = false;
};

inline int axisDelta(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, bool xAxis)
{
    struct Bit {
        int byte;
        int mask;
        int value;
    };
    static constexpr Bit xBits[] = {{0, 0x01, 1},  {0, 0x02, -1},  {0, 0x04, 9},  {0, 0x08, -9},  {1, 0x01, 3},
                                    {1, 0x02, -3}, {1, 0x04, 27},  {1, 0x08, -27}, {2, 0x04, 81}, {2, 0x08, -81}};
    static constexpr Bit yBits[] = {{0, 0x80, 1},  {0, 0x40, -1},  {0, 0x20, 9},  {0, 0x10, -9},  {1, 0x80, 3},
                                    {1, 0x40, -3}, {1, 0x20, 27},  {1, 0x10, -27}, {2, 0x20, 81}, {2, 0x10, -81}};
    const std::uint8_t bytes[3] = {b0, b1, b2};
    int sum = 0;
    for (const Bit& bit : xAxis ? xBits : yBits)
        if (bytes[bit.byte] & bit.mask)
            sum += bit.value;
    return sum;
}

inline MachineView readAsMachine(const std::vector<std::uint8_t>& file)
{
    MachineView view;
    std::int64_t x = 0, y = 0;
    std::optional<Point> firstStitch;
    int jumpRun = 0;
    bool sewn = false;  // a stitch came before the current jump run, in this colour
    bool cut = false;   // a cut is waiting for its landing
    for (std::size_t at = 512; at + 3 <= file.size(); at += 3) {
        const std::uint8_t b0 = file[at], b1 = file[at + 1], b2 = file[at + 2];
        if (b2 == 0xF3) {
            view.complete = true;
            break;
        }
        if ((b2 & 0xC3) == 0xC3) { // colour change
            jumpRun = 0;
            sewn = cut = false;
            continue;
        }
        x += axisDelta(b0, b1, b2, true);
        y += axisDelta(b0, b1, b2, false);
        if (b2 & 0x80) {
            ++jumpRun;
            continue;
        }
        const Point here(static_cast<std::int32_t>(x), static_cast<std::int32_t>(-y));
        if (jumpRun >= 3 && firstStitch)
            cut = true;
        else if (jumpRun > 0 && sewn)
            ++view.uncutJumps;
        if (!firstStitch)
            firstStitch = here;
        if (cut)
            view.landingsAfterCuts.push_back(Point(here.x - firstStitch->x, here.y - firstStitch->y));
        cut = false;
        jumpRun = 0;
        sewn = true;
    }
    return view;
}

// The same landings taken from a stitch sequence, for comparison with what the file says.
inline std::vector<Point> landingsAfterTrims(const StitchSequence& sequence)
{
    std::vector<Point> out;
    std::optional<Point> firstStitch;
    for (const auto& block : sequence.blocks) {
        bool cut = false;
        for (const auto& record : block.stitches()) {
            if (record.kind == Stitch::Kind::trim && firstStitch)
                cut = true;
            if (record.kind != Stitch::Kind::stitch)
                continue;
            if (!firstStitch)
                firstStitch = record.point;
            if (cut)
                out.push_back(Point(record.point.x - firstStitch->x, record.point.y - firstStitch->y));
            cut = false;
        }
    }
    return out;
}

} // namespace qm::dstreading
