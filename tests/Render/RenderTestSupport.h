#pragma once

#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Engine/Stitches/StitchSequence.h"
#include "tests/SampleFiles.h"

namespace qm::test {

// One QGuiApplication for the whole test program, made on first use. Without a platform
// chosen by the environment the offscreen platform is used, so tests run headless;
// QT_QPA_PLATFORM=xcb under xvfb-run gives the GPU tests a GL context.
inline QGuiApplication& guiApp()
{
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "qm_test_render";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

// Folder for PNGs to look at, from QM_RENDER_DIR; empty when unset.
inline std::string renderDir()
{
    const char* dir = std::getenv("QM_RENDER_DIR");
    return dir ? dir : "";
}

// A block of stitches along a polyline given in tenths of a millimetre.
inline StitchBlock polylineBlock(std::int64_t colorIndex, std::initializer_list<Point> points)
{
    StitchBlock block(colorIndex);
    for (const auto& p : points)
        block.append(Stitch::stitchTo(p));
    return block;
}

inline bool isOpaqueColour(QRgb px, int r, int g, int b, int tolerance = 2)
{
    return qAlpha(px) == 255 && std::abs(qRed(px) - r) <= tolerance && std::abs(qGreen(px) - g) <= tolerance
           && std::abs(qBlue(px) - b) <= tolerance;
}

} // namespace qm::test
