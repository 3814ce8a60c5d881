/*
 * Checks when a diagnostic report may be sent, what goes over the wire and how each answer maps to
 * a result. The first tests use FakeTransport, which keeps the request and gives a canned answer,
 * so the order of the checks and the status table need no network. The later ones run
 * QtDiagnosticTransport against LocalServer, a real socket served by its own thread, to cover
 * redirects, the cap on reply size and cancellation in flight. submitFailure() reduces a
 * submission to its error case, or nullopt on success. A LocalServer answers a single connection,
 * so each exchange needs a new one.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Production/Diagnostics/DiagnosticSubmission.h"
#include "Platform/Network/QtDiagnosticTransport.h"

namespace qm {
namespace {

using Case = DiagnosticSubmission::SubmissionError::Case;

// Records the request and answers with a fixed response.
struct FakeTransport : DiagnosticTransport {
    DiagnosticResponse response;
    // Makes send() throw a plain runtime_error in place of answering, as a transport would when no
    // connection can be made.
    bool fail = false;
    int calls = 0;
    DiagnosticRequest last;
    DiagnosticResponse send(const DiagnosticRequest& request) override
    {
        // Counted before the possible throw, so a failed attempt is a call too and zero means that
        // nothing was attempted.
        ++calls;
        last = request;
        if (fail)
            throw std::runtime_error("connection refused");
        return response;
    }
};

Bytes bytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

std::string receipt(const Uuid& id, int days)
{
    return "{\"id\":\"" + id.string() + "\",\"retainedDays\":" + std::to_string(days) + "}";
}

// Catches SubmissionError alone. ReportError and CancellationError pass through, which is why the
// tests expecting those call submit() directly.
std::optional<Case> submitFailure(const DiagnosticSubmission& submission, const DiagnosticReport& report,
                                  bool consent = true, bool enabled = true)
{
    try {
        submission.submit(report, consent, enabled);
    } catch (const DiagnosticSubmission::SubmissionError& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

TEST(DiagnosticSubmission, ConsentSwitchAndReportChecksComeFirst)
{
    auto transport = std::make_shared<FakeTransport>();
    DiagnosticSubmission submission(transport, "https://diagnostics.example.net");
    auto report = DiagnosticReport::manual("1.0", "1", "14.0", "arm64");
    // With both consent and the switch off, the answer is consentRequired, so consent is looked at
    // first.
    EXPECT_EQ(submitFailure(submission, report, false, false), Case::consentRequired);
    EXPECT_EQ(submitFailure(submission, report, true, false), Case::unavailable);
    // The report is validated before sending: notes of 2001 characters are one over the limit, and
    // the error keeps its own type instead of becoming a SubmissionError.
    EXPECT_THROW(submission.submit(report.replacingNotes(std::string(2001, 'x')), true, true),
                 DiagnosticReport::ReportError);
    EXPECT_EQ(transport->calls, 0);
    EXPECT_EQ(userFacingMessage(DiagnosticSubmission::SubmissionError(Case::rateLimited)),
              "Please wait a minute before sending another diagnostic report.");
}

TEST(DiagnosticSubmission, StatusesAndReceipts)
{
    auto transport = std::make_shared<FakeTransport>();
    // The base ends in a slash here, and the URL checked below must still have a single one before
    // "api".
    DiagnosticSubmission submission(transport, "https://diagnostics.example.net/");
    auto report = DiagnosticReport::manual("1.0", "1", "14.0", "arm64");
    transport->response = {bytes(receipt(report.id, 30)), 201};
    EXPECT_EQ(submission.submit(report, true, true), report.id);
    EXPECT_EQ(transport->last.url, "https://diagnostics.example.net/api/diagnostics");
    EXPECT_EQ(transport->last.method, "POST");
    EXPECT_EQ(transport->last.body, report.encoded());
    EXPECT_EQ(transport->last.headers.size(), 2u);

    // A receipt that repeats the id in lower case has to be accepted as the same id.
    std::string lowerID = report.id.string();
    for (auto& c : lowerID)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    transport->response = {bytes("{\"id\":\"" + lowerID + "\",\"retainedDays\":30}"), 201};
    EXPECT_EQ(submitFailure(submission, report), std::nullopt);

    std::string padded = receipt(report.id, 30);
    // The spaces go in just before the closing brace, where JSON allows them, and bring the
    // receipt to exactly 4096 bytes. One more space after the opening brace makes 4097, which is
    // refused although the content is still valid.
    padded.insert(padded.size() - 1, std::string(4096 - padded.size(), ' '));
    transport->response = {bytes(padded), 201};
    EXPECT_EQ(submitFailure(submission, report), std::nullopt);
    padded.insert(1, " ");
    transport->response = {bytes(padded), 201};
    EXPECT_EQ(submitFailure(submission, report), Case::unavailable);

    struct Row {
        std::int64_t status;
        std::string body;
        std::optional<Case> result;
    };
    // Success needs status 201, the id of the report sent and exactly 30 days: 29, 31, a different
    // id or a 200 with a perfect receipt all end as unavailable. Only 400 and 413 give rejected
    // here, and only 429 gives rateLimited.
    const std::vector<Row> rows = {
        {201, receipt(report.id, 29), Case::unavailable},  {201, receipt(report.id, 31), Case::unavailable},
        {201, receipt(Uuid::random(), 30), Case::unavailable}, {201, "not json", Case::unavailable},
        {200, receipt(report.id, 30), Case::unavailable},  {302, "", Case::unavailable},
        {400, "", Case::rejected},                         {413, "", Case::rejected},
        {429, "", Case::rateLimited},                      {500, "", Case::unavailable},
        {503, "", Case::unavailable},
    };
    for (const auto& row : rows) {
        transport->response = {bytes(row.body), row.status};
        EXPECT_EQ(submitFailure(submission, report), row.result) << row.status << " " << row.body;
    }
    // The exception from the transport must come out as unavailable and not reach the caller as a
    // runtime_error.
    transport->fail = true;
    EXPECT_EQ(submitFailure(submission, report), Case::unavailable);
}

TEST(DiagnosticSubmission, OnlyHttpsOrLoopback)
{
    EXPECT_EQ(DiagnosticSubmission::endpoint("https://d.example.net"), "https://d.example.net/api/diagnostics");
    EXPECT_EQ(DiagnosticSubmission::endpoint("http://127.0.0.1:8080"), "http://127.0.0.1:8080/api/diagnostics");
    EXPECT_FALSE(DiagnosticSubmission::endpoint("http://d.example.net"));
    EXPECT_FALSE(DiagnosticSubmission::endpoint("ftp://d.example.net"));
    // User information in the address is refused even over https.
    EXPECT_FALSE(DiagnosticSubmission::endpoint("https://user@d.example.net"));
    auto transport = std::make_shared<FakeTransport>();
    DiagnosticSubmission plain(transport, "http://d.example.net");
    // An unusable base address does not throw in the constructor; it shows up at submit(), before
    // the transport is called.
    EXPECT_EQ(submitFailure(plain, DiagnosticReport::manual("1", "1", "1", "arm64")), Case::unavailable);
    EXPECT_EQ(transport->calls, 0);
}

// A one-shot HTTP server on 127.0.0.1 that answers with a fixed response.
class LocalServer {
public:
    // Leaves the port at 0 so the kernel picks a free one, then reads it back with getsockname.
    // The socket is listening before the thread starts, so a client may connect as soon as the
    // constructor returns.
    explicit LocalServer(std::string response, int delayMS = 0) : response_(std::move(response)), delayMS_(delayMS)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::listen(fd_, 4);
        thread_ = std::thread([this] { serve(); });
    }
    // Shutting the listening socket down wakes an accept() that is still waiting; without that,
    // the join would hang in a test where no client ever connects.
    ~LocalServer()
    {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        if (thread_.joinable())
            thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string request() const { return request_; }
    // After the response head, streams a chunked body of this many bytes, or until the
    // client goes away; `sent` counts what the socket took.
    void streamChunked(std::size_t bytes) { streamBytes_ = bytes; }
    // Waits for the server to end; what the socket took.
    std::size_t finish()
    {
        // Joining first makes the count final. The destructor then finds nothing left to join.
        if (thread_.joinable())
            thread_.join();
        return sent_;
    }

private:
    void serve()
    {
        int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0)
            return;
        std::string received;
        char buffer[8192];
        // Read the head, then as many body bytes as Content-Length says.
        while (true) {
            auto headEnd = received.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                auto at = received.find("Content-Length: ");
                // 16 is the length of "Content-Length: ", and stoul stops at the carriage return
                // after the digits. Without the header the length counts as 0, so the request ends
                // with its head.
                std::size_t length = at == std::string::npos ? 0 : std::stoul(received.substr(at + 16));
                // The 4 covers the blank line: with the head ending at 100 and a length of 50,
                // reading stops once 154 bytes are in. Answering earlier could leave part of the
                // body out of request_.
                if (received.size() >= headEnd + 4 + length)
                    break;
            }
            ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            received.append(buffer, static_cast<std::size_t>(got));
        }
        // Stored before the answer goes out, so a client that has its reply can look at the
        // complete request.
        request_ = received;
        if (delayMS_ > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMS_));
        ::send(client, response_.data(), response_.size(), MSG_NOSIGNAL);
        // "10000" is hexadecimal, so each chunk carries 65536 spaces; with its size line and line
        // ends it takes 65545 bytes, and sent_ counts those too.
        const std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
        while (sent_ < streamBytes_) {
            // MSG_NOSIGNAL turns writing to a connection the client has closed into an error
            // return, which ends the loop. Otherwise SIGPIPE could end the whole test program.
            ssize_t put = ::send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            if (put <= 0)
                break;
            sent_ += static_cast<std::size_t>(put);
        }
        ::shutdown(client, SHUT_WR);
        ::close(client);
    }

    std::string response_;
    // Has to be set before the client connects, since serve() compares against it right after the
    // response. Zero means that no stream follows.
    std::size_t streamBytes_ = 0;
    std::atomic<std::size_t> sent_ = 0;
    int delayMS_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::string request_;
};

// Each line in extra must bring its own line end, because the blank line that closes the head
// follows it directly.
std::string httpResponse(int status, const std::string& body, const std::string& extra = {})
{
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

// The largest size the kernel gives a TCP socket buffer (the third value of the setting).
std::size_t largestSocketBuffer(const std::string& setting)
{
    std::ifstream file("/proc/sys/net/ipv4/" + setting);
    // If the setting cannot be opened, the reads below change nothing and 8 MiB stands as the
    // largest size.
    std::size_t least = 0, initial = 0, largest = 8u << 20;
    file >> least >> initial >> largest;
    return largest;
}

QCoreApplication& application()
{
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does;
    // locals that are not static would be gone after this call.
    static int argc = 1;
    static char name[] = "qm_test_production";
    static char* argv[] = {name, nullptr};
    // Made once, for the rest of the program.
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    return *QCoreApplication::instance();
}

TEST(DiagnosticSubmission, OverQtNetworkToALocalServer)
{
    // Qt's networking needs an application object to exist before the transport is used.
    application();
    auto report = DiagnosticReport::manual("1.0", "1", "14.0", "arm64").replacingNotes("It stopped.");
    auto transport = std::make_shared<QtDiagnosticTransport>();
    {
        LocalServer server(httpResponse(201, receipt(report.id, 30)));
        DiagnosticSubmission submission(transport, server.base());
        EXPECT_EQ(submission.submit(report, true, true), report.id);
        std::string request = server.request();
        // rfind with position 0 can match only at the start, so this tests the prefix of the
        // request.
        EXPECT_EQ(request.rfind("POST /api/diagnostics HTTP/1.1\r\n", 0), 0u) << request;
        EXPECT_NE(request.find("Content-Type: application/json"), std::string::npos);
        Bytes encoded = report.encoded();
        EXPECT_TRUE(request.ends_with(std::string(encoded.begin(), encoded.end())));
    }
    {
        LocalServer server(httpResponse(302, "", "Location: http://127.0.0.2:1/api/diagnostics\r\n"));
        EXPECT_EQ(submitFailure(DiagnosticSubmission(transport, server.base()), report), Case::unavailable);
    }
    {
        LocalServer server(httpResponse(429, "{}"));
        EXPECT_EQ(submitFailure(DiagnosticSubmission(transport, server.base()), report), Case::rateLimited);
    }
    {
        std::string large = receipt(report.id, 30);
        // Brings the receipt to 4097 bytes, one over the cap, this time with a Content-Length that
        // announces it.
        large.insert(large.size() - 1, std::string(4097 - large.size(), ' '));
        LocalServer server(httpResponse(201, large));
        EXPECT_EQ(submitFailure(DiagnosticSubmission(transport, server.base()), report), Case::unavailable);
    }
    {
        // A chunked reply without a length is held to the same cap, not read whole.
        // The kernel may hold up to its largest socket buffers on both ends whatever the
        // client does; past those, only what the client reads lets the server send more.
        const std::size_t buffers = largestSocketBuffer("tcp_rmem") + largestSocketBuffer("tcp_wmem") + (16u << 20);
        // Qt hands the read limit to its network thread from the event loop, so on a starved
        // machine the first bytes may race ahead of it; an unbounded reader takes the whole
        // stream every time, so one bounded attempt out of three tells the two apart.
        std::vector<std::size_t> sent;
        // Stops at the first attempt that stays under the threshold. The empty check makes the
        // first round run, so min_element below has an element to return.
        for (int attempt = 0; attempt < 3 && (sent.empty() || sent.back() >= buffers); ++attempt) {
            LocalServer server("HTTP/1.1 201 X\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
                               "Connection: close\r\n\r\n");
            server.streamChunked(2 * buffers);
            EXPECT_EQ(submitFailure(DiagnosticSubmission(transport, server.base()), report), Case::unavailable);
            sent.push_back(server.finish());
        }
        EXPECT_LT(*std::min_element(sent.begin(), sent.end()), buffers);
    }
    {
        // Cancelled while the request is in flight: the cancellation, never "unavailable".
        LocalServer server(httpResponse(201, receipt(report.id, 30)), 1500);
        std::stop_source source;
        // Asks for the stop after 200 ms, while the server holds its answer back for 1500 ms, so
        // the request should be waiting for a reply when it comes.
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            source.request_stop();
        });
        CancellationScope scope(source.get_token());
        EXPECT_THROW(DiagnosticSubmission(transport, server.base()).submit(report, true, true), CancellationError);
        // Needed before the block ends, because destroying a std::thread that is still joinable
        // terminates the program. The server's destructor then waits out the rest of its delay.
        canceller.join();
    }
}

} // namespace
} // namespace qm
