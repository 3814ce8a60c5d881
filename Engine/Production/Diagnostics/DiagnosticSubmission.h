#pragma once

// Sends one reviewed diagnostic report, with the user's consent, to the maker's diagnostics
// service and returns the report id the service confirmed. The network exchange is behind
// DiagnosticTransport (Platform/Network/DiagnosticTransport.h), which Platform implements
// with Qt Network.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Formats/Bytes.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Production/Diagnostics/DiagnosticReport.h"
#include "Platform/Network/DiagnosticTransport.h"

namespace qm {

class DiagnosticSubmission {
public:
    class SubmissionError : public Error {
    public:
        enum class Case { consentRequired, unavailable, rejected, rateLimited };
        explicit SubmissionError(Case errorCase) : case_(errorCase) {}
        Case errorCase() const { return case_; }
        bool operator==(const SubmissionError& other) const { return case_ == other.case_; }
        std::optional<std::string> errorDescription() const override;
        std::string caseText() const override;

    private:
        Case case_;
    };

    static constexpr std::size_t maximumResponseBytes = 4096;

    // `baseAddress` is the service's address from the application's settings, e.g.
    // "https://diagnostics.example.net". Plain http is accepted only for the loopback host.
    DiagnosticSubmission(std::shared_ptr<DiagnosticTransport> transport, std::string baseAddress);

    // The confirmed report id. Fails with SubmissionError, the report's invalidReport or
    // CancellationError.
    Uuid submit(const DiagnosticReport& report, bool consent, bool enabled) const;

    // The request for a report URL, or nothing when the base address is not a usable
    // https (or loopback http) address.
    static std::optional<std::string> endpoint(const std::string& baseAddress);

private:
    std::shared_ptr<DiagnosticTransport> transport_;
    std::string baseAddress_;
};

} // namespace qm
