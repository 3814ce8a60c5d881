/*
 * Decides by a lock file which process is the running one, and passes file names to it over a
 * local socket. start() takes the lock before it touches the socket, and the answer it gives tells
 * the caller whether to carry on or to call handOver(). A message is one line of compact JSON
 * ended by a newline; the receiver answers "ok" or "error" on a line of its own and emits
 * filesReceived() for a good one. Both sides derive the socket path from the data folder alone, so
 * they meet without any other arrangement.
 */
#include "App/Kit/SingleInstance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace qm {
namespace {

// True when the process at the other end of the socket runs as this user.
bool peerIsThisUser(const QLocalSocket& socket)
{
    // The kernel fills in the peer's user id, so it does not depend on anything the peer sends. A
    // closed socket has descriptor -1 and counts as not this user.
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    const auto fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == getuid();
}

} // namespace

SingleInstance::SingleInstance(const QString& dataFolder, QObject* parent) : QObject(parent)
{
    const auto folder = QDir(dataFolder).absolutePath();
    lockPath_ = folder + "/instance.lock";
    // One socket per data folder, in the user's private runtime folder (short enough for a
    // socket path even when the data folder's path is long).
    auto runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = folder;
    // The first 16 hex digits keep the name at a fixed length. The absolute path is hashed, so a
    // relative and an absolute spelling of the folder give the same socket.
    const auto digest = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    socketPath_ = runtime + "/quillmarsh-" + QString::fromLatin1(digest) + ".socket";
}

SingleInstance::~SingleInstance()
{
    // Closed here because the server, a child object, would otherwise outlive lock_: members go
    // before QObject deletes its children, and a new process could take the lock while this one
    // still listens.
    if (server_)
        server_->close();
}

SingleInstance::Start SingleInstance::start()
{
    if (!QDir().mkpath(QFileInfo(lockPath_).absolutePath()))
        return Start::failed;
    lock_ = std::make_unique<QLockFile>(lockPath_);
    lock_->setStaleLockTime(0); // a lock is stale only when its process is gone
    // Does not wait. LockFailedError means another process holds the lock; other errors, such as a
    // missing permission, mean that no lock could be made.
    if (!lock_->tryLock(0)) {
        if (lock_->error() == QLockFile::LockFailedError)
            return Start::secondary;
        return Start::failed;
    }
    // We hold the lock, so a socket file left over is from a process that died.
    QLocalServer::removeServer(socketPath_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_))
        return Start::failed;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return Start::primary;
}

void SingleInstance::acceptConnections()
{
    while (auto* socket = server_->nextPendingConnection()) {
        // Connected before the peer check, so a socket refused there is deleted as well.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
        // A message may arrive in several pieces; the lambda's shared buffer collects them for as
        // long as the connection lives.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // Checked before the search for the newline, so a message that never ends is dropped
            // once it passes the limit.
            if (buffer->size() > maxMessageBytes) {
                socket->abort();
                return;
            }
            const auto end = buffer->indexOf('\n');
            if (end < 0)
                return;
            const auto files = parseMessage(buffer->left(end));
            // The answer goes out before the signal, so the waiting process is not held up by what
            // the slots do with the files.
            socket->write(files ? "ok\n" : "error\n");
            socket->flush();
            socket->disconnectFromServer();
            if (files)
                emit filesReceived(*files);
        });
    }
}

bool SingleInstance::handOver(const QStringList& files, int timeoutMs)
{
    // Made absolute on this side, since the running instance may have another current folder and
    // parseMessage() refuses relative paths.
    QStringList absolute;
    for (const auto& file : files)
        absolute << QFileInfo(file).absoluteFilePath();
    QElapsedTimer clock;
    clock.start();
    // The running instance may be starting up: try again until the time is up.
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(socketPath_);
        // The time left, but at least 1 ms: Qt takes -1 as "wait without limit". With 5200 of 5000
        // ms gone, max(1, -200) gives 1.
        if (socket.waitForConnected(std::max(1, timeoutMs - static_cast<int>(clock.elapsed())))) {
            socket.write(makeMessage(absolute));
            if (!socket.waitForBytesWritten(std::max(1, timeoutMs - static_cast<int>(clock.elapsed()))))
                return false;
            QByteArray answer;
            while (!answer.contains('\n') && clock.elapsed() < timeoutMs &&
                   socket.waitForReadyRead(std::max(1, timeoutMs - static_cast<int>(clock.elapsed()))))
                answer += socket.readAll();
            // An "error" line, a cut-off answer and silence all count as failure; once connected,
            // there is no second attempt.
            return answer.startsWith("ok\n");
        }
        if (clock.elapsed() >= timeoutMs)
            return false;
        // A connection to a socket nobody listens on fails at once, so without the pause this loop
        // would spin.
        QThread::msleep(50);
    }
}

QByteArray SingleInstance::makeMessage(const QStringList& absoluteFiles)
{
    QJsonArray list;
    for (const auto& file : absoluteFiles)
        list.append(file);
    // JSON escapes a newline inside a string, so the one added here is the only one in the message
    // and marks its end.
    return QJsonDocument(QJsonObject{{"files", list}}).toJson(QJsonDocument::Compact) + "\n";
}

// One bad entry refuses the whole message. An empty list is valid and differs from nothing: it
// still leads to filesReceived().
std::optional<QStringList> SingleInstance::parseMessage(const QByteArray& message)
{
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(message, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const auto files = document.object().value("files");
    if (!files.isArray())
        return std::nullopt;
    QStringList out;
    for (const auto& entry : files.toArray()) {
        if (!entry.isString())
            return std::nullopt;
        const auto path = entry.toString();
        if (!QDir::isAbsolutePath(path) || path.contains(QChar(0)))
            return std::nullopt;
        // Resolves "." and ".." by text alone: "/a/../b" becomes "/b".
        out << QDir::cleanPath(path);
    }
    return out;
}

} // namespace qm

#include "moc_SingleInstance.cpp"
