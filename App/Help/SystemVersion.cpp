/*
 * Reads the system's name and release numbers from uname; release "6.8.0-45-generic" gives 6, 8
 * and 0. Parsing stops at the first part without digits, leaving the remaining numbers untouched.
 */
#include "App/Help/SystemVersion.h"

#include <sys/utsname.h>

#include "Engine/Foundation/Text.h"

namespace qm {

OperatingSystemVersion OperatingSystemVersion::current()
{
    OperatingSystemVersion system;
    struct utsname name {};
    if (::uname(&name) != 0)
        return system;
    system.name = name.sysname;
    const char* at = name.release;
    for (int& number : system.version) {
        int value = 0;
        bool digits = false;
        // The limit is tested before each digit, so a value reaches at most 999999 and cannot
        // overflow.
        while (*at >= '0' && *at <= '9' && value < 100000) {
            value = value * 10 + (*at++ - '0');
            digits = true;
        }
        if (!digits)
            break;
        number = value;
        if (*at != '.')
            break;
        ++at;
    }
    return system;
}

std::string OperatingSystemVersion::dotted() const
{
    return formatInteger(version[0]) + "." + formatInteger(version[1]) + "." + formatInteger(version[2]);
}

} // namespace qm
