#pragma once

// What the application benchmarks share: one QApplication and a million-segment scene.

#include <cstdint>
#include <memory>
#include <random>

#include <QApplication>

#include "Render/Scene/StitchScene.h"

namespace qm::bench {

inline QApplication& app()
{
    static QApplication* instance = [] {
        static int argc = 1;
        static char name[] = "qm_bench_app";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// Rows of short stitches over 100 × 100 mm in 10 colours, like a large fill.
inline std::shared_ptr<const StitchScene> millionScene()
{
    static const auto scene = [] {
        StitchSequence s;
        std::mt19937 random(3);
        const std::size_t stitches = 1'000'000, blocks = 10;
        for (std::size_t b = 0; b < blocks; ++b) {
            s.colors.push_back(ColorStop{RGB(static_cast<std::uint8_t>(25 * b), 80, 160)});
            StitchBlock block(static_cast<std::int64_t>(b));
            for (std::size_t i = 0; i < stitches / blocks; ++i) {
                const auto row = static_cast<std::int32_t>((i / 250) % 1000);
                const auto col = static_cast<std::int32_t>(i % 250) * 4 + static_cast<std::int32_t>(random() % 3);
                block.append(Stitch::stitchTo({(row % 2) ? 1000 - col : col, row}));
            }
            s.blocks.push_back(std::move(block));
        }
        return std::make_shared<const StitchScene>(s);
    }();
    return scene;
}

} // namespace qm::bench
