/*
 * Generates a repeatable back-and-forth fill of a chosen size for the render benchmarks, from a
 * fixed seed.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

#include "Engine/Stitches/StitchSequence.h"

namespace qm::bench {

// A fill-like design: rows of short stitches over 100 × 100 mm in 10 colours.
inline StitchSequence fillDesign(std::size_t stitches)
{
    StitchSequence s;
    std::mt19937 random(3);
    const std::size_t blocks = 10;
    for (std::size_t b = 0; b < blocks; ++b) {
        s.colors.push_back(ColorStop{RGB(static_cast<std::uint8_t>(25 * b), 80, 160)});
        StitchBlock block(static_cast<std::int64_t>(b));
        block.reserve(stitches / blocks);
        for (std::size_t i = 0; i < stitches / blocks; ++i) {
            const auto row = static_cast<std::int32_t>((i / 250) % 1000);
            const auto col = static_cast<std::int32_t>(i % 250) * 4 + static_cast<std::int32_t>(random() % 3);
            // Odd rows run backwards, so the thread turns at each row's end: i = 251 is row 1, col
            // 4 to 6, x 996 to 994. Each block starts again at row 0.
            block.append(Stitch::stitchTo({(row % 2) ? 1000 - col : col, row}));
        }
        s.blocks.push_back(std::move(block));
    }
    return s;
}

} // namespace qm::bench
