/*
 * Rewrites text by walking a fixed list of phrase pairs once, in list order, each pass working on
 * the result of the passes before it.
 */
#include "App/Kit/LinuxWords.h"

namespace qm {

const std::vector<WordChange>& linuxWordChanges()
{
    // Order matters: "Show in Finder" becomes "Show in File Manager" at the first pair, which
    // leaves nothing for the later "in Finder" and "Finder" pairs to match.
    static const std::vector<WordChange> changes = {
        {"Show in Finder", "Show in File Manager"},
        {"Reveal in Finder", "Show in File Manager"},
        {"a Finder window", "a file manager window"},
        {"in Finder", "in the file manager"},
        {"Finder", "file manager"},
        {"on this Mac", "on this computer"},
        {"to this Mac", "to this computer"},
        {"app and macOS versions", "app and operating-system versions"},
        {"application and macOS versions", "application and operating-system versions"},
        {"app/build/macOS versions", "app/build/operating-system versions"},
        {"macOS diagnostic sharing is controlled separately in System Settings.",
         "Your system's own crash reporting is controlled separately in its settings."},
        {"macOS crash sharing with Apple is independent.",
         "Your system's own crash reporting is independent."},
        {"Shortcuts app", "command line"},
        {"Files placed in iCloud or another synced folder", "Files placed in a synced cloud folder"},
    };
    return changes;
}

std::string linuxText(std::string_view text)
{
    std::string out(text);
    for (const auto& change : linuxWordChanges()) {
        if (change.mac == change.linux)
            continue;
        // The search resumes behind the inserted text, so a replacement that contains its own
        // phrase can't be matched again and loop forever.
        for (std::size_t at = out.find(change.mac); at != std::string::npos;
             at = out.find(change.mac, at + change.linux.size()))
            out.replace(at, change.mac.size(), change.linux);
    }
    return out;
}

} // namespace qm
