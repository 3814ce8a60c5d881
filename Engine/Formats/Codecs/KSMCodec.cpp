/*
 * Decodes Pfaff KSM stitch data by walking three-byte records after the long DSZ header. Two flags
 * steer the walk: `jumping` decides whether a move is sewn or only travelled, and `sewn` tells
 * whether there has been a stitch yet. Trims and colour changes switch to jumping, and a sew code
 * switches back. A record's move is applied before its function code, so the code affects the
 * records after it.
 */
#include "Engine/Formats/Codecs/KSMCodec.h"

#include <cstdint>

#include "Engine/Formats/Codecs/DSZRecords.h"
#include "Engine/Formats/Codecs/ReadOnlyCodec.h"

namespace qm {

namespace {

bool isTrimCode(std::uint8_t f)
{
    return f == 7 || f == 19 || f == 29;
}
bool isColorChangeCode(std::uint8_t f)
{
    return f >= 11 && f <= 18;
}
bool isSewCode(std::uint8_t f)
{
    return f == 23 || f == 24 || f == 25 || f == 27;
}

} // namespace

QM_READ_ONLY_CODEC(KSMCodec, "ksm", "Pfaff KSM", "Pfaff", 25.5, true)

StitchSequence KSMCodec::read(ByteView data) const
{
    requireDSZHeader(data, dszLongHeader);
    DSZWalker walker("KSM");
    bool jumping = false;
    bool sewn = false;
    // The subtraction relies on the header check above having ensured that the data reaches `at`.
    // A tail of one or two bytes is ignored.
    for (std::size_t at = dszLongHeader; data.size() - at >= 3; at += 3) {
        const DSZRecord record{data[at], data[at + 1], data[at + 2]};
        const std::uint8_t f = record.function();
        const bool moves = record.a != 0 || record.b != 0;
        if (moves && !jumping) {
            walker.move(record, Stitch::Kind::stitch);
            // Actions after a stitch.
            if (f == 0) {
                sewn = true;
            } else if (f == 5) {
                sewn = true;
                walker.builder.block.append(Stitch::stop);
            } else if (isTrimCode(f)) {
                walker.builder.block.append(Stitch::trim);
                sewn = true;
                jumping = true;
            } else if (isColorChangeCode(f)) {
                sewn = true;
                walker.builder.colorChange();
                jumping = true;
            } else if (isSewCode(f)) {
                jumping = false;
                sewn = true;
            } else {
                // Codes 26, 28, 30 and 31 end the design after their stitch; so do the others.
                break;
            }
            continue;
        }
        if (moves)
            walker.move(record, Stitch::Kind::jump);
        // Actions without a stitch.
        if (f == 0) {
        } else if (f == 5) {
            walker.builder.block.append(Stitch::stop);
        } else if (isTrimCode(f)) {
            // A trim before the first stitch has no thread to cut, so it only switches to jumping.
            if (sewn)
                walker.builder.block.append(Stitch::trim);
            jumping = true;
        } else if (isColorChangeCode(f)) {
            walker.builder.colorChange();
            jumping = true;
        } else if (isSewCode(f)) {
            // The move of this record has already been added as a jump; sewing begins with the
            // next one.
            jumping = false;
        } else {
            break;
        }
    }
    return std::move(walker.builder).finish();
}

} // namespace qm
