#include "Extensions/Common/ProgramSupport.h"

#include <cstdio>

#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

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

int ProgramSupport::writePNG(const std::string& program, const std::string& output, const QImage& image)
{
    QSaveFile file(QString::fromStdString(output));
    QImageWriter writer(&file, "png");
    QString reason;
    if (!file.open(QIODevice::WriteOnly))
        reason = file.errorString();
    else if (!writer.write(image))
        reason = writer.errorString();
    else if (!file.commit())
        reason = file.errorString();
    else
        return 0;
    file.cancelWriting();
    if (reason.isEmpty())
        reason = QStringLiteral("the file system refused it");
    std::fprintf(stderr, "%s: %s: The picture could not be written: %s.\n", program.c_str(), output.c_str(),
                 reason.toStdString().c_str());
    return 1;
}

} // namespace qm
