#pragma once

// What the application benchmarks share: one QApplication, the resident memory and a
// million-segment scene (the editor's and the canvas's benchmarks have support of their own).

#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include <QApplication>
#include <benchmark/benchmark.h>

#include "Render/Scene/StitchScene.h"
#include "bench/Render/FillDesign.h"

namespace qm::bench {

// The one application of an application benchmark: Qt's offscreen platform unless the
// environment picks another (xvfb-run with QT_QPA_PLATFORM=xcb for display timings).
inline QApplication& application(const char* programName)
{
    static QApplication* instance = [programName] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_LOGGING_RULES", "qt.*=false");
        static int argc = 1;
        static std::string name = programName;
        static char* argv[] = {name.data(), nullptr};
        return new QApplication(argc, argv);
    }();
    return *instance;
}

inline QApplication& app() { return application("qm_bench_app"); }

// The process's resident memory in KiB.
inline long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Rows of short stitches over 100 × 100 mm in 10 colours, like a large fill.
inline const StitchSequence& millionSequence()
{
    static const StitchSequence sequence = fillDesign(1'000'000);
    return sequence;
}

// The scene of the million-stitch sequence.
inline std::shared_ptr<const StitchScene> millionScene()
{
    static const auto scene = std::make_shared<const StitchScene>(millionSequence());
    return scene;
}

} // namespace qm::bench
