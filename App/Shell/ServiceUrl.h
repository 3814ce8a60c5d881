#pragma once

#include <QUrl>

namespace qm {

// The addresses the application talks to (metrics, update feed, download pages): HTTPS, or
// plain HTTP to this machine's loopback address for tests. Anything else is refused.
bool isAllowedServiceUrl(const QUrl& url);

} // namespace qm
