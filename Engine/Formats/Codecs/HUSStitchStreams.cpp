#include "Engine/Formats/Codecs/HUSStitchStreams.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/Codecs/EXPCodec.h"
#include "Engine/Formats/Codecs/HUSCompression.h"
#include "Engine/Formats/IntegerWriters.h"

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

// The commands the sequence takes once its long moves are split. Throws CodecError::corrupt for
// a stitch or jump beyond the header's signed 16-bit range, and limitExceeded as soon as the
// count passes maxCommands, in record order. Gathers the colour segments on the way.
std::int64_t commandCount(const StitchSequence& sequence, const MachineFormat& format,
                          EXPCodec::ColorSegments& segments, HUSStitchStreams::Extents& extents)
{
    std::int64_t count = 1;
    auto check = [&count] {
        if (count > HUSStitchStreams::maxCommands) [[unlikely]]
            throw CodecError::limitExceeded(CodecError::Limit::maxStitches, HUSStitchStreams::maxCommands, count);
    };
    std::int64_t px = 0, py = 0;
    // One stitch or jump, checked and counted on its own.
    auto move = [&](const Stitch& record) {
        const std::int64_t x = record.point.x, y = record.point.y;
        if (x < -maxCoordinate || x > maxCoordinate || y < -maxCoordinate || y > maxCoordinate)
            throw CodecError::corrupt(capitals(format.id) + " coordinates exceed the signed 16-bit header range");
        count += CodecPreflight::pieceCount(x - px, y - py, maxDelta);
        px = x;
        py = y;
        extents.include(record.point.x, record.point.y);
        check();
    };
    for (std::size_t b = 0; b < sequence.blocks.size(); ++b) {
        const StitchBlock& block = sequence.blocks[b];
        const std::int64_t color = block.colorIndex;
        const Stitch* record = block.stitches().data();
        const Stitch* const end = record + block.stitches().size();
        while (record != end) {
            // A run of stitches and jumps takes one command each when every one lies within the
            // header's range and one record's reach and the count stays within the limit: the
            // run is scanned without a branch per record, and checked record by record only
            // when it does not.
            const Stitch* const run = record;
            std::int64_t x = px, y = py;
            HUSStitchStreams::Extents reached = extents;
            bool unusual = false;
            for (; record != end && record->kind <= Kind::jump; ++record) {
                const std::int64_t nx = record->point.x, ny = record->point.y;
                unusual |= CodecPreflight::beyondReach(nx - x, maxDelta);
                unusual |= CodecPreflight::beyondReach(ny - y, maxDelta);
                reached.include(record->point.x, record->point.y);
                x = nx;
                y = ny;
            }
            // Every position of the run lies within the header's range when its extents do.
            unusual |= reached.minX < -maxCoordinate || reached.minY < -maxCoordinate ||
                       reached.maxX > maxCoordinate || reached.maxY > maxCoordinate;
            if (record != run) {
                segments.content(color);
                if (!unusual && count + (record - run) <= HUSStitchStreams::maxCommands) [[likely]] {
                    count += record - run;
                    px = x;
                    py = y;
                    extents = reached;
                } else {
                    for (const Stitch* r = run; r != record; ++r)
                        move(*r);
                }
            }
            if (record == end)
                break;
            switch (record->kind) {
            case Kind::stitch:
            case Kind::jump: break; // ended no run
            case Kind::trim:
                segments.content(color);
                count += 1;
                break;
            case Kind::colorChange:
                segments.boundary(color);
                count += 1;
                break;
            case Kind::stop: segments.boundary(color); break;
            case Kind::end: break;
            }
            check();
            ++record;
        }
        segments.blockEnd(block, b + 1 == sequence.blocks.size());
        if (b + 1 < sequence.blocks.size() && !endsWithColorChange(block)) {
            count += 1;
            check();
        }
    }
    return count;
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

    forEachCommand(sequence, trimCommand, false, [this](std::uint8_t command, std::int64_t dx, std::int64_t dy) {
        commands.push_back(command);
        xs.push_back(static_cast<std::uint8_t>(dx & 0xFF));
        ys.push_back(static_cast<std::uint8_t>(dy & 0xFF));
    });
    // Pieces of a split move lie between its ends: the ends bound the extents.
    Extents extents;
    for (const auto& block : sequence.blocks)
        for (const Stitch& record : block.stitches())
            if (record.movesNeedle())
                extents.include(record.point.x, record.point.y);
    minX = extents.minX;
    minY = extents.minY;
    maxX = extents.maxX;
    maxY = extents.maxY;
}

void HUSStitchStreams::writeCompressed(const StitchSequence& sequence, std::int64_t commandCount,
                                                            std::uint8_t trimCommand, std::uint8_t* out)
{
    const auto count = static_cast<std::size_t>(commandCount);
    HUSCompression::StreamWriter<3> streams(out, count);
    // Commands are gathered a few thousand at a time and then coded in one tight loop.
    constexpr std::size_t chunk = 4096;
    std::array<std::uint8_t, chunk> commands, xs, ys;
    std::size_t held = 0;
    forEachCommand(sequence, trimCommand, true, [&](std::uint8_t command, std::int64_t dx, std::int64_t dy) {
        commands[held] = command;
        xs[held] = static_cast<std::uint8_t>(dx & 0xFF);
        ys[held] = static_cast<std::uint8_t>(dy & 0xFF);
        if (++held == chunk) {
            streams.put({commands.data(), xs.data(), ys.data()}, held);
            held = 0;
        }
    });
    streams.put({commands.data(), xs.data(), ys.data()}, held);
    streams.finish();
}

Bytes HUSStitchStreams::writeFile(const Planned& planned, std::uint32_t magic, std::uint64_t colorCount,
                                  const Bytes& section)
{
    const std::int64_t commandCount = planned.commands;
    const Extents& extents = planned.extents;
    constexpr std::size_t commonHeader = 32;
    const std::size_t streamSize = HUSCompression::compressedSize(static_cast<std::size_t>(commandCount));
    const std::uint64_t commandOffset = commonHeader + section.size();
    const std::uint64_t xOffset = commandOffset + streamSize;
    const std::uint64_t yOffset = xOffset + streamSize;
    Bytes out(static_cast<std::size_t>(yOffset) + streamSize);
    writeCompressed(planned.prepared.sequence, commandCount, HUSCommand::trim, out.data() + commandOffset);

    Bytes head;
    head.reserve(static_cast<std::size_t>(commandOffset));
    appendUInt32LE(head, magic);
    appendUInt32LE(head, static_cast<std::uint64_t>(commandCount));
    appendUInt32LE(head, colorCount);
    appendUInt16LE(head, static_cast<std::uint16_t>(extents.maxX));
    appendUInt16LE(head, static_cast<std::uint16_t>(-extents.minY));
    appendUInt16LE(head, static_cast<std::uint16_t>(extents.minX));
    appendUInt16LE(head, static_cast<std::uint16_t>(-extents.maxY));
    appendUInt32LE(head, commandOffset);
    appendUInt32LE(head, xOffset);
    appendUInt32LE(head, yOffset);
    head.insert(head.end(), section.begin(), section.end());
    std::copy(head.begin(), head.end(), out.begin());
    return out;
}

HUSStitchStreams::Planned HUSStitchStreams::plan(const StitchSequence& sequence, const WriteOptions& options,
                                                 const MachineFormat& format, const FormatCapabilities& capabilities)
{
    EXPCodec::ColorSegments segments;
    Extents extents;
    std::int64_t count = commandCount(sequence, format, segments, extents);
    CodecPreflight::Prepared prepared =
        CodecPreflight::prepare(sequence, format, capabilities, options, CodecPreflight::LongMoves::leftToWriter);
    if (&prepared.sequence != &sequence) {
        // A changed copy (stops dropped, records cut at the limit) takes no more commands than
        // the caller's sequence, which passed the checks.
        segments = EXPCodec::ColorSegments();
        extents = Extents();
        count = commandCount(prepared.sequence, format, segments, extents);
    }
    std::vector<std::int64_t> colors = segments.finish(prepared.sequence);
    return Planned{std::move(prepared), count, std::move(colors), extents};
}

CodecPreflight::Prepared HUSStitchStreams::prepare(const StitchSequence& sequence, const WriteOptions& options,
                                                   const MachineFormat& format,
                                                   const FormatCapabilities& capabilities)
{
    EXPCodec::ColorSegments segments;
    Extents extents;
    commandCount(sequence, format, segments, extents);
    return CodecPreflight::prepare(sequence, format, capabilities, options);
}

} // namespace qm
