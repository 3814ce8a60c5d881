#include "Extensions/Common/ProgramSupport.h"

#include <cstdio>

#include <QGuiApplication>

#include "Engine/Foundation/Error.h"

namespace qm {

std::unique_ptr<QGuiApplication> ProgramSupport::startApplication(int& argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

int ProgramSupport::fail(const std::string& program, const std::string& file, const std::exception& error)
{
    std::fprintf(stderr, "%s: %s: %s\n", program.c_str(), file.c_str(), userFacingMessage(error).c_str());
    return 1;
}

} // namespace qm
