#pragma once

#include <string>
#include <vector>

#include "Engine/Foundation/Uuid.h"

namespace qm {

class LibraryModel;

// The entries of the strip of open design sessions at the top of the library window, one per
// session of the store in store order, with the texts each shows.
struct SessionEntry {
    Uuid id;
    std::string name;          // file name with extension, else the source name
    std::string label;         // the name, with " •" while unsaved
    std::string tooltip;       // the file's path or "Unsaved design", " — in its own window" when detached
    std::string accessibleName; // "Switch to …" or "Show … window"
    std::string closeHelp;      // "Close …", " — asks about unsaved changes" while unsaved
    std::string identifier;     // "session-" + the id in upper case
    bool detached = false;
    bool inFront = false;
    bool operator==(const SessionEntry&) const = default;
};

std::vector<SessionEntry> sessionEntries(const LibraryModel& library);

// The library pane's title (the selected smart folder's name, else "Library") and subtitle
// ("12 of 340" while a search or filter applies, else empty).
std::string libraryPaneTitle(const LibraryModel& library);
std::string libraryPaneSubtitle(const LibraryModel& library);

} // namespace qm
