#pragma once

// The lines of a compatibility report as the export sheet shows them: progress, counts,
// companions, hoop fit, format losses, design checks with their one-click fixes, the
// stitches reminder, the review checkbox and a failure. Display-free.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QLocale>

#include "Engine/Model/Design.h"
#include "Engine/Production/Checks/QualityFix.h"
#include "Engine/Production/Export/MachineExport.h"

namespace qm {

struct ReportLine {
    enum class Kind {
        progress,
        title,
        counts,
        companions,
        hoop,
        lossless,
        loss,
        checksHeading,
        issue,
        reminder,
        acknowledgement,
        failure,
    };
    enum class Tone { primary, secondary, warning, error, success };

    Kind kind = Kind::title;
    std::string text;
    // The symbol beside the text ("checkmark.circle", "exclamationmark.triangle", ...), or empty.
    std::string symbol;
    Tone tone = Tone::primary;
    // What a screen reader says: "Warning: …", "Error: …" or the text.
    std::string accessibilityLabel;
    // The repair a design check offers for its finding.
    std::optional<QualityFix> fix;

    bool operator==(const ReportLine&) const = default;
};

// The warnings of a prepared export: its losses, its quality findings and a hoop it overshoots.
std::int64_t exportWarningCount(const MachineExport& exported);

// The report area of the export sheet for the sheet's state and the editor's current design.
std::vector<ReportLine> compatibilityReportLines(bool preparing, const std::optional<MachineExport>& preview,
                                                 const std::optional<std::string>& failure, const Design& design,
                                                 const QLocale& locale = QLocale());

// One warning line in orange with its "Warning: " label.
ReportLine warningLine(ReportLine::Kind kind, std::string text);
// A hoop check's line: the message with a check mark when it fits, a warning otherwise.
ReportLine hoopFitLine(const HoopCheck& check);

} // namespace qm
