/*
 * Replaces a file's content through QSaveFile, which leaves the destination alone until commit()
 * succeeds.
 */
#include "App/Kit/AtomicFileWrite.h"

#include <QSaveFile>

namespace qm {

std::optional<std::string> writeFileAtomically(const std::filesystem::path& destination, std::string_view bytes)
{
    QSaveFile out(QString::fromStdString(destination.string()));
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString().toStdString();
    const auto size = static_cast<qint64>(bytes.size());
    if (out.write(bytes.data(), size) != size) {
        // Copied before cancelling, so the returned text describes the failed write. A short write
        // counts as a failure too.
        const auto reason = out.errorString().toStdString();
        out.cancelWriting();
        return reason;
    }
    if (!out.commit())
        return out.errorString().toStdString();
    return std::nullopt;
}

} // namespace qm
