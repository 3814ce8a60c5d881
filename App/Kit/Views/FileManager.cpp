/*
 * Asks the file manager over the session bus to select a file, and falls back to opening the
 * parent folder.
 */
#include "App/Kit/Views/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QUrl>

namespace qm {

void showInFileManager(const std::filesystem::path& file)
{
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file.string()));
    auto call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                               "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{url.toString()} << QString();
    // Blocks the caller for up to 3 seconds. A missing bus, an error and a timeout all come back
    // as something other than ReplyMessage.
    const auto reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.parent_path().string())));
}

} // namespace qm
