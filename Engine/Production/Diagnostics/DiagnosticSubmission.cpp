/*
 * Posts an encoded report as JSON to a fixed path under a configured base address and accepts the
 * answer only if it is a receipt for that same report. The submit method makes its local refusals
 * first, gets the address from endpoint, sends through the shared transport and turns the status
 * into an id or a SubmissionError. Its failures end the call; nothing here retries.
 */
#include "Engine/Production/Diagnostics/DiagnosticSubmission.h"

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Json.h"

namespace qm {

namespace {

using Case = DiagnosticSubmission::SubmissionError::Case;

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

} // namespace

std::optional<std::string> DiagnosticSubmission::SubmissionError::errorDescription() const
{
    switch (case_) {
    case Case::consentRequired:
        return "Review the report and consent to sharing it before sending.";
    case Case::unavailable:
        return "The report could not be confirmed. You can retry or export it; keep the report ID when contacting "
               "support.";
    case Case::rejected:
        return "The reporting service could not accept this report. Export it and contact support.";
    case Case::rateLimited:
        return "Please wait a minute before sending another diagnostic report.";
    }
    return std::nullopt;
}

// The name is picked by the enum's numeric value, so this list must keep the order in which Case
// declares its values.
std::string DiagnosticSubmission::SubmissionError::caseText() const
{
    static const char* names[] = {"consentRequired", "unavailable", "rejected", "rateLimited"};
    return names[static_cast<int>(case_)];
}

DiagnosticSubmission::DiagnosticSubmission(std::shared_ptr<DiagnosticTransport> transport, std::string baseAddress)
    : transport_(std::move(transport)), baseAddress_(std::move(baseAddress))
{
}

std::optional<std::string> DiagnosticSubmission::endpoint(const std::string& baseAddress)
{
    std::string base = baseAddress;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    std::string rest;
    if (startsWith(base, "https://")) {
        rest = base.substr(8);
    } else if (startsWith(base, "http://")) {
        // Unencrypted only to this machine (a local test service).
        rest = base.substr(7);
        std::string host = rest.substr(0, rest.find_first_of(":/"));
        // Cutting at the first colon leaves only "[" of "[::1]:8080", so the bracketed address is
        // recognised separately.
        if (startsWith(rest, "[::1]"))
            host = "[::1]";
        if (host != "127.0.0.1" && host != "localhost" && host != "[::1]")
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // A "?" or "#" would swallow the path appended below, and an "@" would turn the host compared
    // above into a user name.
    if (rest.empty() || rest.front() == '/' || rest.find_first_of(" \t\r\n?#@\\") != std::string::npos)
        return std::nullopt;
    return base + "/api/diagnostics";
}

Uuid DiagnosticSubmission::submit(const DiagnosticReport& report, bool consent, bool enabled) const
{
    if (!consent)
        throw SubmissionError(Case::consentRequired);
    if (!enabled)
        throw SubmissionError(Case::unavailable);
    checkCancellation();
    auto url = endpoint(baseAddress_);
    if (!url || !transport_)
        throw SubmissionError(Case::unavailable);
    DiagnosticRequest request;
    request.url = *url;
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    request.timeoutSeconds = 60;
    // Encoding stays outside the try block so that the report's own error reaches the caller
    // instead of becoming unavailable.
    request.body = report.encoded();

    DiagnosticResponse response;
    try {
        response = transport_->send(request);
    } catch (...) {
        // Checked before the general error, so that a send broken off by cancellation is reported
        // as cancelled.
        checkCancellation();
        throw SubmissionError(Case::unavailable);
    }
    checkCancellation();
    switch (response.status) {
    case 201: {
        if (response.body.size() > maximumResponseBytes)
            throw SubmissionError(Case::unavailable);
        // With exceptions switched off, malformed JSON comes back as a discarded value; the object
        // test must precede the key lookups.
        Json receipt = Json::parse(response.body.begin(), response.body.end(), nullptr, false);
        if (receipt.is_discarded() || !receipt.is_object() || !receipt.contains("id") ||
            !receipt.contains("retainedDays") || !receipt["id"].is_string() ||
            !receipt["retainedDays"].is_number())
            throw SubmissionError(Case::unavailable);
        auto id = Uuid::parse(receipt["id"].get<std::string>());
        // A receipt for another report is no confirmation. The number 30.0 passes, while 31 does
        // not.
        if (!id || *id != report.id || receipt["retainedDays"].get<double>() != 30)
            throw SubmissionError(Case::unavailable);
        return *id;
    }
    case 400:
    case 413:
        throw SubmissionError(Case::rejected);
    case 429:
        throw SubmissionError(Case::rateLimited);
    // Even a 200 ends here, since only 201 is taken as confirmation.
    default:
        throw SubmissionError(Case::unavailable);
    }
}

} // namespace qm
