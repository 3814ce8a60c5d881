/*
 * Carries out one HTTP exchange and blocks the caller until it ends, by running a local event
 * loop. Signal handlers gather the body and abort the reply when it grows too large, takes too
 * long or is cancelled; an abort also finishes the reply, so every ending leaves the loop the same
 * way. Two flags record why an abort happened, and the code after the loop turns them, or Qt's own
 * error, into an exception or a response.
 */
#include "Platform/Network/QtDiagnosticTransport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "Engine/Foundation/Cancellation.h"

namespace qm {

namespace {

// The idle limit runs out when no bytes move for that long; the transfer limit caps the whole
// exchange, so a reply that trickles in steadily still ends.
constexpr int kIdleTimeoutMS = 20000;
constexpr int kTransferTimeoutMS = 30000;
// A body of exactly this size is accepted; one byte more is refused.
constexpr qint64 kMaximumResponseBytes = 4096;

// Keeps no cookies at all.
class NoCookies final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
};

// Carries one message, used both as the description and as the payload of the case text.
class TransportError : public Error {
public:
    explicit TransportError(std::string text) : text_(std::move(text)) {}
    std::optional<std::string> errorDescription() const override { return text_; }
    std::string caseText() const override { return caseWithPayload("transport", text_); }

private:
    std::string text_;
};

} // namespace

DiagnosticResponse QtDiagnosticTransport::send(const DiagnosticRequest& request)
{
    // Qt's network classes and the loop below depend on the application object.
    if (!QCoreApplication::instance())
        throw TransportError("No application event loop for the network request.");
    // A caller already cancelled leaves before anything is sent.
    checkCancellation();

    QNetworkAccessManager manager;
    // The manager takes ownership of the jar.
    manager.setCookieJar(new NoCookies(&manager));
    QNetworkRequest httpRequest(QUrl(QString::fromStdString(request.url)));
    // A redirection is not followed; its 3xx status comes back to the caller as an ordinary
    // response.
    httpRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    httpRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    httpRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    httpRequest.setTransferTimeout(kIdleTimeoutMS);
    // setRawHeader replaces an earlier value, so of two entries with the same name the last one is
    // sent.
    for (const auto& [name, value] : request.headers)
        httpRequest.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    QByteArray body(reinterpret_cast<const char*>(request.body.data()), static_cast<qsizetype>(request.body.size()));
    QNetworkReply* reply = manager.sendCustomRequest(httpRequest, QByteArray::fromStdString(request.method), body);
    // The network thread stops reading from the socket once this much waits unread, so a
    // reply without a length (chunked) cannot grow in memory beyond the cap. The reply hands
    // the size to its network thread only once the request has started there, which happens
    // from the event loop: set it again after that.
    reply->setReadBufferSize(kMaximumResponseBytes + 1);
    QMetaObject::invokeMethod(
        reply, [reply] { reply->setReadBufferSize(kMaximumResponseBytes + 1); }, Qt::QueuedConnection);

    QByteArray received;
    bool tooLarge = false;
    bool cancelled = false;
    QEventLoop loop;
    // Moves waiting bytes into `received` without passing the cap. With 4000 bytes held and 200
    // waiting it reads 96, then finds 104 left over and aborts.
    auto drain = [&] {
        while (reply->bytesAvailable() > 0) {
            if (received.size() >= kMaximumResponseBytes) {
                tooLarge = true;
                reply->abort();
                return;
            }
            received.append(reply->read(kMaximumResponseBytes - received.size()));
        }
        if (received.size() >= kMaximumResponseBytes && reply->bytesAvailable() > 0) {
            tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QIODevice::readyRead, &loop, drain);
    // Catches an announced length over the cap before the body arrives. An unknown total is
    // reported as -1 and passes. The flag test avoids a second abort.
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 bytesReceived, qint64 bytesTotal) {
        if (!tooLarge && (bytesReceived > kMaximumResponseBytes || bytesTotal > kMaximumResponseBytes)) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer whole;
    whole.setSingleShot(true);
    QObject::connect(&whole, &QTimer::timeout, reply, &QNetworkReply::abort);
    whole.start(kTransferTimeoutMS);
    QTimer poll;
    // Cancellation sends no signal, so it is polled every 50 ms on the calling thread.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (isCancelled()) {
            cancelled = true;
            reply->abort();
        }
    });
    poll.start(50);
    // A reply that has already finished will not emit the signal again, and the loop would never
    // quit.
    if (!reply->isFinished())
        loop.exec();
    // Collects bytes still unread at the finish, and can itself set tooLarge, so it runs before
    // the flags are judged.
    if (!tooLarge && !cancelled)
        drain();
    poll.stop();
    whole.stop();

    QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A 404 gives ContentNotFoundError (203), above ContentAccessDenied (201), and is returned as
    // a response; an abort gives OperationCanceledError (5) and throws.
    QNetworkReply::NetworkError error = reply->error();
    QString errorText = reply->errorString();
    reply->deleteLater();
    // Both flags are judged before Qt's error, which after an abort would only say that the
    // operation was cancelled.
    if (cancelled)
        throw CancellationError();
    if (tooLarge)
        throw TransportError("The response exceeds 4,096 bytes.");
    // HTTP error statuses (4xx, 5xx) still carry a response; failures of the connection,
    // the proxy or the transfer (timeouts and aborts included) do not.
    if (!status.isValid() || (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied))
        throw TransportError(errorText.toStdString());
    DiagnosticResponse response;
    response.status = status.toInt();
    response.body.assign(received.begin(), received.end());
    return response;
}

} // namespace qm
