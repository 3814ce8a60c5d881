#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLockFile;

namespace qm {

// One running application per data folder (so per user, and one more for each test host):
// the first process takes a lock file in the data folder and listens on a local socket in
// the user's runtime folder; a later `quillmarsh FILE…` hands its files to it and exits.
// The socket admits only the same user (file mode and the peer's credentials), and a message
// is at most 1 MiB of JSON naming absolute paths.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& dataFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Start { primary, secondary, failed };
    // Takes the lock and starts listening (primary), or finds that another process holds it
    // (secondary). `failed`: neither, e.g. the folder cannot be written.
    Start start();

    // As a secondary: sends `files` (made absolute against the current folder) to the running
    // instance and waits for its answer. False when it could not be reached in time.
    bool handOver(const QStringList& files, int timeoutMs = 5000);

    QString socketPath() const { return socketPath_; }
    QString lockPath() const { return lockPath_; }

    // The largest message accepted.
    static constexpr qint64 maxMessageBytes = 1 << 20;

    // The paths of a message, or nothing when it is not one (bad JSON, a relative path).
    static std::optional<QStringList> parseMessage(const QByteArray& message);
    static QByteArray makeMessage(const QStringList& absoluteFiles);

signals:
    // Another `quillmarsh` was started with these files (empty: it was started without any,
    // so the running one should come to the front).
    void filesReceived(const QStringList& files);

private:
    void acceptConnections();

    QString lockPath_;
    QString socketPath_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

} // namespace qm
