#pragma once

#include <array>
#include <string>

namespace qm {

// The operating system the program runs on, as the feedback mail and the diagnostic report
// name it: its name and three version numbers.
struct OperatingSystemVersion {
    std::string name = "Linux";
    std::array<int, 3> version{0, 0, 0};
    // The running kernel ("6.1.0-13-amd64" gives 6, 1, 0; missing parts are 0).
    static OperatingSystemVersion current();
    // "6.1.0": every part written, also a 0.
    std::string dotted() const;
};

} // namespace qm
