#pragma once

// The HTTP exchange through which a diagnostic report is sent: the request, the response and
// the transport interface (Qt Network in QtDiagnosticTransport, fakes in tests).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Formats/Bytes.h"

namespace qm {

struct DiagnosticRequest {
    std::string url;
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
    Bytes body;
    double timeoutSeconds = 60;
};

struct DiagnosticResponse {
    Bytes body;
    std::int64_t status = 0;
};

// One HTTP exchange. Implementations throw on connection failures, timeouts, non-HTTP
// responses, redirections they refuse to follow and response bodies above 4,096 bytes.
class DiagnosticTransport {
public:
    virtual ~DiagnosticTransport() = default;
    virtual DiagnosticResponse send(const DiagnosticRequest& request) = 0;
};

} // namespace qm
