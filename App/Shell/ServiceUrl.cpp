/*
 * Tests an address by its parts alone, without a name lookup.
 */
#include "App/Shell/ServiceUrl.h"

#include <QHostAddress>

namespace qm {

bool isAllowedServiceUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == "https")
        return true;
    if (url.scheme() != "http")
        return false;
    const QHostAddress host(url.host());
    return !host.isNull() && host.isLoopback();
}

} // namespace qm
