/*
 * Turns the state handed in by the export sheet into a flat list of lines, in the order they are
 * shown. compatibilityReportLines appends from top to bottom, taking most lines from the small
 * builders, which pair each text with its symbol, tone and screen-reader label. Nothing is kept
 * between calls, so the whole list is rebuilt from the arguments each time. exportWarningCount
 * reads the same export record separately, so a new sort of warning has to be added in both
 * places.
 */
#include "App/Export/ExportReport.h"

#include "App/Export/ExportTexts.h"
#include "Engine/Production/Checks/FabricPreset.h"
#include "Engine/Production/Checks/QualityLint.h"

namespace qm {

// Two losses, one quality issue and a hoop that is too small give 4. An export without a hoop adds
// nothing here, just as its report line is a neutral note and not a warning.
std::int64_t exportWarningCount(const MachineExport& exported)
{
    return static_cast<std::int64_t>(exported.report.losses.size() + exported.qualityIssues.size()) +
           (exported.hoop && !exported.hoop->fits ? 1 : 0);
}

ReportLine warningLine(ReportLine::Kind kind, std::string text)
{
    // The text is used twice, bare for display and prefixed for the screen reader, so it is copied
    // and not moved.
    ReportLine line{kind, text, "exclamationmark.triangle", ReportLine::Tone::warning, "Warning: " + text, {}};
    return line;
}

ReportLine hoopFitLine(const HoopCheck& check)
{
    if (!check.fits)
        return warningLine(ReportLine::Kind::hoop, check.message());
    return {ReportLine::Kind::hoop, check.message(), "checkmark.circle", ReportLine::Tone::primary, check.message(), {}};
}

namespace {

// The spoken label equals the text, so a line that needs a spoken prefix has to be built another
// way.
ReportLine plain(ReportLine::Kind kind, std::string text, ReportLine::Tone tone = ReportLine::Tone::primary,
                 std::string symbol = {})
{
    return {kind, text, std::move(symbol), tone, text, {}};
}

} // namespace

std::vector<ReportLine> compatibilityReportLines(bool preparing, const std::optional<MachineExport>& preview,
                                                 const std::optional<std::string>& failure, const Design& design,
                                                 const QLocale& locale)
{
    using K = ReportLine::Kind;
    using T = ReportLine::Tone;
    std::vector<ReportLine> lines;
    if (preparing)
        lines.push_back(plain(K::progress, "Preparing compatibility report…"));
    // A preview still passed in during preparation is held back, so the progress line never stands
    // beside a report.
    if (preview && !preparing) {
        const auto& exported = *preview;
        lines.push_back(plain(K::title, "Compatibility report"));
        lines.push_back(plain(K::counts,
                              stitchAndByteCounts(exported.report.stitchesWritten,
                                                  static_cast<std::int64_t>(exported.data.size()), locale),
                              T::secondary));
        if (!exported.companions.empty())
            lines.push_back(plain(K::companions,
                                  "Also writes " + companionExtensionList(exported.companions, locale) +
                                      " beside the design. Keep companion files together when sharing or "
                                      "transferring this export.",
                                  T::primary, "doc.on.doc"));
        if (exported.hoop)
            lines.push_back(hoopFitLine(*exported.hoop));
        else
            lines.push_back(plain(K::hoop,
                                  "Hoop fit has not been checked. Select your machine's hoop size before sewing.",
                                  T::secondary));
        if (exported.report.isLossless())
            lines.push_back(plain(K::lossless, "No stitch-format changes required.", T::primary, "checkmark.circle"));
        else
            for (const auto& loss : exported.report.losses)
                lines.push_back(warningLine(K::loss, loss.message()));
        if (!exported.qualityIssues.empty()) {
            lines.push_back(plain(K::checksHeading, "Design checks · " + FabricPreset::named(design.metadata.fabricPresetID).name));
            for (const auto& issue : exported.qualityIssues) {
                auto line = warningLine(K::issue, issue.message);
                // warningLine leaves the fix empty; it is filled in here from the issue and the
                // design passed in.
                line.fix = QualityLint::fix(issue, design);
                lines.push_back(std::move(line));
            }
        }
        lines.push_back(plain(K::reminder,
                              "Machine files contain stitches. Save a .qmdesign copy to keep editable objects and "
                              "undo history.",
                              T::secondary));
        // The export itself decides whether the checkbox line appears; the warning count is not
        // consulted.
        if (exported.requiresAcknowledgment())
            lines.push_back(plain(K::acknowledgement, "I have reviewed the compatibility and design warnings"));
    }
    // Independent of the preview, so a failure can follow a full report or stand alone. With no
    // preparation, preview or failure the list stays empty.
    if (failure)
        lines.push_back({K::failure, *failure, {}, T::error, "Error: " + *failure, {}});
    return lines;
}

} // namespace qm
