#pragma once

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "App/Kit/SettingsStore.h"
#include "App/Sessions/ShellLibrary.h"

namespace qm::test {

// A settings store in a folder of its own.
struct TempSettings {
    // Has to stay above the store, whose initializer uses its path. Members are destroyed in
    // reverse order, so the store goes before its folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> store = std::make_unique<SettingsStore>(dir.path() + "/settings.ini");
    SettingsStore& operator*() { return *store; }
    SettingsStore* operator->() { return store.get(); }
};

// Sets the local time zone for one test.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // Copied into a string before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        // An unset variable is removed again rather than set to an empty one, which would mean
        // something else. tzset then makes the C library read the restored value.
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

// A tiny HTTP server on 127.0.0.1 that answers every request with the next scripted status
// and body (the last one repeats), and records each request's method, path and body. A
// status of 0 closes the connection without an answer.
class LocalHttpServer : public QObject {
public:
    struct Answer {
        // A server with no script answers with these defaults: 200 and an empty body.
        int status = 200;
        QByteArray body;
    };
    struct Request {
        QByteArray method, path, contentType, body;
    };

    LocalHttpServer()
    {
        // Port 0 lets the system pick a free port, which url() then reads back.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied.
            while (auto* socket = server_.nextPendingConnection())
                serve(socket);
        });
    }
    // The answer is chosen by the number of requests recorded so far, and this does not reset it.
    // Set the script before the first request.
    void script(std::vector<Answer> answers) { answers_ = std::move(answers); }
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    const std::vector<Request>& requests() const { return requests_; }

private:
    void serve(QTcpSocket* socket)
    {
        // Shared between readyRead calls, because a request may arrive in several pieces.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const auto headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            const auto head = buffer->left(headerEnd);
            qsizetype length = 0;
            QByteArray contentType;
            for (const auto& line : head.split('\n')) {
                // Header names are matched in lower case, but the content type is cut from the
                // original line so that its case is kept.
                const auto lower = line.trimmed().toLower();
                if (lower.startsWith("content-length:"))
                    length = lower.mid(15).trimmed().toLongLong();
                if (lower.startsWith("content-type:"))
                    contentType = line.trimmed().mid(13).trimmed();
            }
            // The 4 is the blank line after the headers. With headers ending at 100 and a body of
            // 20, the answer waits for 124 bytes.
            if (buffer->size() < headerEnd + 4 + length)
                return;
            const auto firstLine = head.left(head.indexOf("\r\n")).split(' ');
            requests_.push_back({firstLine.value(0), firstLine.value(1), contentType, buffer->mid(headerEnd + 4, length)});
            // The request is already recorded, so the first one has index 0. With two answers, the
            // third request gets min(2, 1) = 1, the last answer again.
            const Answer answer = answers_.empty() ? Answer{}
                                                   : answers_[std::min(requests_.size() - 1, answers_.size() - 1)];
            buffer->clear();
            if (answer.status == 0) {
                // Drops the connection at once, which the client sees as a network failure.
                socket->abort();
                socket->deleteLater();
                return;
            }
            socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Length: " +
                          QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body);
            // Qt sends the bytes still waiting before it closes the connection.
            socket->disconnectFromHost();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
    }

    QTcpServer server_;
    std::vector<Answer> answers_;
    std::vector<Request> requests_;
};

// A library with scripted sessions and scripted close answers.
class FakeLibrary : public ShellLibrary {
public:
    std::vector<Session> all;
    std::set<Uuid> detached;
    // Answers of closeAllSessions / closeSession in turn (true when they run out).
    std::vector<bool> closeAnswers;
    // Close requests in the order they came, including those that were refused.
    std::vector<std::string> calls;
    std::shared_ptr<Completion> work;

    std::vector<Session> sessions() const override { return all; }
    bool isDetached(const Uuid& id) const override { return detached.count(id) > 0; }
    bool closeAllSessions(bool workspaceOnly) override
    {
        // Recorded before the answer is drawn. A refusal then leaves the sessions as they are and
        // sends no signal.
        calls.push_back(workspaceOnly ? "closeAll(workspace)" : "closeAll");
        if (!nextAnswer())
            return false;
        // With workspaceOnly the detached sessions stay; otherwise the list is emptied.
        std::erase_if(all, [&](const Session& s) { return !workspaceOnly || !isDetached(s.id); });
        emit sessionsChanged();
        return true;
    }
    bool closeSession(const Uuid& id) override
    {
        calls.push_back("close");
        if (!nextAnswer())
            return false;
        std::erase_if(all, [&](const Session& s) { return s.id == id; });
        emit sessionsChanged();
        return true;
    }
    // This object sends sessionsChanged itself, so it also serves as the store to watch.
    const QObject* sessionStore() const override { return this; }
    std::shared_ptr<Completion> recoveryWork() const override { return work; }
    void setUnsaved(std::size_t index, bool unsaved)
    {
        all.at(index).hasUnsavedChanges = unsaved;
        emit sessionsChanged();
    }

private:
    bool nextAnswer()
    {
        // Running out of answers means consent, so a test scripts just the refusals and what comes
        // before them.
        if (closeAnswers.empty())
            return true;
        const bool answer = closeAnswers.front();
        closeAnswers.erase(closeAnswers.begin());
        return answer;
    }
};

} // namespace qm::test
