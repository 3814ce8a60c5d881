/*
 * Starts the Qt application a command-line program needs, turns exceptions into one-line messages
 * on standard error, and saves pictures through a temporary file. The session returned at the
 * start owns the application and any runtime folder made for it, so it must outlive the Qt work.
 * The failure reports return the exit status for the caller to pass on.
 */
#include "Extensions/Common/ProgramSupport.h"

#include <cstdio>
#include <cstdlib>

#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include "Engine/Foundation/Error.h"
#include "Render/Thumbnails/ThumbnailError.h"

namespace qm {

ProgramSupport::Session::~Session()
{
    // Left to the member destructors, the application would end only after this body, when its
    // runtime folder was already gone.
    application_.reset();
    if (runtimeFolder_) {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(*runtimeFolder_, ignored);
    }
}

ProgramSupport::Session ProgramSupport::startApplication(int& argc, char** argv, bool drawsText)
{
    Session session;
    if (!drawsText) {
        session.application_ = std::make_unique<QCoreApplication>(argc, argv);
        return session;
    }
    // Both environment variables must be set before the GUI application is constructed, because it
    // reads them while starting.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // mkdtemp makes the folder private (0700), as a runtime folder must be.
        std::error_code error;
        const auto base = std::filesystem::temp_directory_path(error);
        std::string pattern = ((error ? std::filesystem::path("/tmp") : base) / "quillmarsh-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so the pattern holds the real path
        // afterwards. If it fails, the variable stays unset and the application starts all the
        // same.
        if (::mkdtemp(pattern.data())) {
            session.runtimeFolder_ = pattern;
            qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(pattern));
        }
    }
    session.application_ = std::make_unique<QGuiApplication>(argc, argv);
    return session;
}

std::string ProgramSupport::sentence(const std::exception& error)
{
    // An error without a sentence of its own (a damaged package, a compound file that is
    // not one) is what it means to the user: the file cannot be read.
    if (const auto* own = dynamic_cast<const Error*>(&error)) {
        // Both a missing and an empty description count as having no sentence.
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

void ProgramSupport::warn(const std::string& program, const std::string& file, const std::vector<std::string>& sentences)
{
    for (const auto& sentence : sentences)
        std::fprintf(stderr, "%s: %s: %s\n", program.c_str(), file.c_str(), sentence.c_str());
}

int ProgramSupport::writePNG(const std::string& program, const std::string& output, const QImage& image)
{
    // Each step runs only if the one before succeeded, and the first failure supplies the reason.
    // The output path is replaced only by commit; until then the data sits in a temporary file.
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
    // Discards the temporary file, so an earlier picture at the output path stays as it was.
    file.cancelWriting();
    if (reason.isEmpty())
        reason = QStringLiteral("the file system refused it");
    std::fprintf(stderr, "%s: %s: The picture could not be written: %s.\n", program.c_str(), output.c_str(),
                 reason.toStdString().c_str());
    return 1;
}

} // namespace qm
