#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Fixed texts that name another desktop, and what this application says instead. The one
// list: the code uses these texts, the tests compare with them and the README lists them.
struct WordChange {
    std::string mac;
    std::string linux;
    bool operator==(const WordChange&) const = default;
};

// Longer phrases first, so "Show in Finder" is replaced before "Finder".
const std::vector<WordChange>& linuxWordChanges();

// `text` with every phrase of the list replaced.
std::string linuxText(std::string_view text);

} // namespace qm
