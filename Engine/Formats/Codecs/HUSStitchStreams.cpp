#include "Engine/Formats/Codecs/HUSStitchStreams.h"

#include <algorithm>
#include <cstdlib>
#include <string>


namespace qm {

namespace {

using Kind = Stitch::Kind;

constexpr std::int64_t maxDelta = 127;
constexpr std::int64_t maxCoordinate = 32767;

// Format ids are ASCII.
std::string capitals(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool endsWithColorChange(const StitchBlock& block)
{
    return !block.isEmpty() && block.stitches().back().kind == Kind::colorChange;
}

} // namespace

HUSStitchStreams::HUSStitchStreams(const StitchSequence& sequence, std::uint8_t trimCommand)
{
    std::size_t records = 1;
    for (const auto& block : sequence.blocks)
        records += block.stitches().size() + 1;
    commands.reserve(records);
    xs.reserve(records);
    ys.reserve(records);

    auto append = [this](std::uint8_t command, std::int64_t dx, std::int64_t dy) {
        commands.push_back(command);
        xs.push_back(static_cast<std::uint8_t>(dx & 0xFF));
        ys.push_back(static_cast<std::uint8_t>(dy & 0xFF));
    };

    Point position;
    for (std::size_t b = 0; b < sequence.blocks.size(); ++b) {
        const StitchBlock& block = sequence.blocks[b];
        for (const Stitch& record : block.stitches()) {
            switch (record.kind) {
            case Kind::stitch:
            case Kind::jump: {
                const std::int64_t dx = std::int64_t{record.point.x} - position.x;
                const std::int64_t dy = std::int64_t{position.y} - record.point.y;
                if (std::abs(dx) > maxDelta || std::abs(dy) > maxDelta)
                    throw CodecError::corrupt("HUS/VIP delta exceeds preflight limit");
                append(record.kind == Kind::stitch ? HUSCommand::stitch : HUSCommand::jump, dx, dy);
                position = record.point;
                break;
            }
            case Kind::trim: append(trimCommand, 0, 0); break;
            case Kind::colorChange: append(HUSCommand::colorChange, 0, 0); break;
            case Kind::stop:
            case Kind::end: continue;
            }
            minX = std::min(minX, position.x);
            minY = std::min(minY, position.y);
            maxX = std::max(maxX, position.x);
            maxY = std::max(maxY, position.y);
        }
        if (b + 1 < sequence.blocks.size() && !endsWithColorChange(block))
            append(HUSCommand::colorChange, 0, 0);
    }
    append(HUSCommand::end, 0, 0);
}

CodecPreflight::Prepared HUSStitchStreams::prepare(const StitchSequence& sequence, const WriteOptions& options,
                                                   const MachineFormat& format,
                                                   const FormatCapabilities& capabilities)
{
    // Counts the commands ahead of the preflight: a move longer than one record takes as many
    // records as the preflight splits it into.
    std::int64_t count = 1;
    auto check = [&count] {
        if (count > maxCommands)
            throw CodecError::limitExceeded(CodecError::Limit::maxStitches, maxCommands, count);
    };
    std::int64_t px = 0, py = 0;
    for (std::size_t b = 0; b < sequence.blocks.size(); ++b) {
        const StitchBlock& block = sequence.blocks[b];
        for (const Stitch& record : block.stitches()) {
            switch (record.kind) {
            case Kind::stitch:
            case Kind::jump: {
                const std::int64_t x = record.point.x, y = record.point.y;
                if (x < -maxCoordinate || x > maxCoordinate || y < -maxCoordinate || y > maxCoordinate)
                    throw CodecError::corrupt(capitals(format.id) +
                                              " coordinates exceed the signed 16-bit header range");
                const std::int64_t longest = std::max(std::abs(x - px), std::abs(y - py));
                count += longest == 0 ? 1 : (longest + maxDelta - 1) / maxDelta;
                px = x;
                py = y;
                break;
            }
            case Kind::trim:
            case Kind::colorChange: count += 1; break;
            case Kind::stop:
            case Kind::end: break;
            }
            check();
        }
        if (b + 1 < sequence.blocks.size() && !endsWithColorChange(block)) {
            count += 1;
            check();
        }
    }
    return CodecPreflight::prepare(sequence, format, capabilities, options);
}

} // namespace qm
