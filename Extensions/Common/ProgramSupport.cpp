#include "Extensions/Common/ProgramSupport.h"

#include <cstdio>

#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include "Engine/Foundation/Error.h"
#include "Render/Thumbnails/ThumbnailError.h"

namespace qm {

std::unique_ptr<QGuiApplication> ProgramSupport::startApplication(int& argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

std::string ProgramSupport::sentence(const std::exception& error)
{
    // An error without a sentence of its own (a damaged package, a compound file that is
    // not one) is what it means to the user: the file cannot be read.
    if (const auto* own = dynamic_cast<const Error*>(&error)) {
        const auto description = own->errorDescription();
        if (!description || description->empty())
            return userFacingMessage(ThumbnailError::decodeFailed(*own));
    }
    return userFacingMessage(error);
}

int ProgramSupport::fail(const std::string& program, const std::string& file, const std::exception& error)
{
    std::fprintf(stderr, "%s: %s: %s\n", program.c_str(), file.c_str(), sentence(error).c_str());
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
