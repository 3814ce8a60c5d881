#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QUrl>
#include <QVariantMap>

#include "App/Help/SystemVersion.h"
#include "App/Kit/MenuComposition.h"

namespace qm {

// What the Help menu's entries do. The three sheet entries and the guided project act on the
// focused window's library; the notices and feedback entries hand a file or a mail URL to the
// desktop.
struct LearningActions {
    std::function<void()> showHelpReference;
    std::function<void()> startGuidedProject;
    std::function<void()> showShortcutReference;
    std::function<void()> showDiagnostics;
    // The notices document; none leaves its entry out of the menu.
    std::optional<QUrl> noticesFile;
    // Opens a file or mail URL with the desktop's default application.
    std::function<void(const QUrl&)> openUrl;
    // The feedback mail's URL, or none (then "Send Feedback…" does nothing).
    std::function<std::optional<QUrl>()> feedbackMail;
};

// The Help menu's own entries in place of its help group: the help reference, the guided
// project, the shortcut reference, the notices, a separator, the diagnostic report and
// feedback. The library entries are disabled while the focused window publishes no library.
std::vector<MenuContribution> learningCommands(const LearningActions& actions, const FocusedValues& focused);

// The maker's support address: where feedback mail goes and what the diagnostic notices name.
inline constexpr const char* feedbackAddress = "support@quillmarsh.app";

// The feedback mail: "mailto:" the support address, subject "Quillmarsh <version> feedback"
// and a body that leaves room for the answer above an em dash and the signature line
// "Quillmarsh <version> (build <build>), <system> <major>.<minor>.<patch>". `info` holds the
// text values "version" and "build"; a missing or non-text value becomes "unknown" and "?".
std::optional<QUrl> feedbackMailURL(const std::optional<QVariantMap>& info, const OperatingSystemVersion& system);

// The notices document among the program's resources, copied into `folder` for the desktop to
// open; none when this build has none (or the copy fails).
std::optional<QUrl> bundledNoticesFile(const QString& folder);

} // namespace qm
