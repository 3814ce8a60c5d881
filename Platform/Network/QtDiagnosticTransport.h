#pragma once

// The diagnostic report's HTTP exchange over Qt Network: nothing cached or stored, no
// cookies, redirections never followed (the 3xx response is final), at most 4,096 response
// bytes read, 20 s without data or 30 s in all abort the transfer. Runs on the calling
// thread with a local event loop (a QCoreApplication must exist) and stops when the calling
// task is cancelled.

#include "Platform/Network/DiagnosticTransport.h"

namespace qm {

class QtDiagnosticTransport final : public DiagnosticTransport {
public:
    DiagnosticResponse send(const DiagnosticRequest& request) override;
};

} // namespace qm
