#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Foundation/Error.h"
#include "Engine/Formats/Bytes.h"
#include "Engine/Formats/HoopCheck.h"
#include "Engine/Geometry/MachineGeometry.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

class StitchOutReport;

// What the stitch-out worksheet prints, taken field by field from the stitch-out report of
// the production services (design name, hoop, fabric preset name, sewn bounds, sequence,
// sew-time estimate, profile, thread usages, multiplier and tail allowance).
struct StitchOutSheet {
    struct ThreadUsage {
        ColorStop color;
        double estimatedMeters = 0;
    };

    std::string designName;
    // Absent when the design has no hoop.
    std::optional<std::string> hoopName;
    // When the sewn design does not fit its hoop: what overshoots, as the hoop check says it.
    std::optional<std::string> hoopWarning;
    // The name of the fabric preset the design's fabric preset id resolves to.
    std::string fabricName;
    Bounds sewnBounds = Bounds::empty;
    StitchSequence sequence;
    std::int64_t stitchCount = 0;
    // needle + travel + trim + colour change + stop seconds.
    double totalSeconds = 0;
    std::string profileName;
    std::vector<ThreadUsage> threads;
    double threadMultiplier = 1;
    double tailMeters = 0;

    // The sheet of a stitch-out report (design, sewnBounds, sequence, estimate, profileName,
    // threads, threadMultiplier, tailMeters), with the fabric preset name looked up through
    // Presets::named(design.metadata.fabricPresetID).
    static StitchOutSheet fromReport(const StitchOutReport& report);

    // The same from any record with those fields as members, and any preset lookup.
    template <class Presets, class Report>
    static StitchOutSheet fromReport(const Report& report)
    {
        StitchOutSheet sheet;
        sheet.designName = report.design.name;
        if (report.design.hoop) {
            sheet.hoopName = report.design.hoop->name;
            const HoopCheck check = HoopCheck::check(report.sequence, *report.design.hoop);
            if (!check.fits)
                sheet.hoopWarning = check.message();
        }
        sheet.fabricName = Presets::named(report.design.metadata.fabricPresetID).name;
        sheet.sewnBounds = report.sewnBounds;
        sheet.sequence = report.sequence;
        const auto& e = report.estimate;
        sheet.stitchCount = e.stitchCount;
        sheet.totalSeconds = e.needleSeconds + e.travelSeconds + e.trimSeconds + e.colorChangeSeconds + e.stopSeconds;
        sheet.profileName = report.profileName;
        for (const auto& usage : report.threads)
            sheet.threads.push_back({usage.color, usage.estimatedMeters});
        sheet.threadMultiplier = report.threadMultiplier;
        sheet.tailMeters = report.tailMeters;
        return sheet;
    }
};

// Draws the printable stitch-out worksheet as PDF bytes: US Letter pages with the design's
// name (wrapped and set smaller when long, never cut), summary, a scaled preview, the thread shopping list (5 rows on the first page, 13 on
// each further page), a planning note and a page footer.
struct StitchOutPDF {
    StitchOutPDF() = delete;

    class Error : public qm::Error {
    public:
        enum class Case { contextUnavailable };
        explicit Error(Case c = Case::contextUnavailable) : case_(c) {}
        std::string caseText() const override { return "contextUnavailable"; }
        bool operator==(const Error& other) const { return case_ == other.case_; }

    private:
        Case case_;
    };

    static constexpr double pageWidth = 612;
    static constexpr double pageHeight = 792;

    // 1 + ceil(max(0, rows − 5) / 13).
    static std::int64_t pageCount(std::int64_t rows);
    // Baseline of row i (0-based) on a page, in points from the bottom.
    static double rowBaseline(bool firstPage, std::int64_t i);

    // Throws Error or the preview renderer's error.
    static Bytes make(const StitchOutSheet& sheet);

    // The texts, for tests and previews.
    static std::string summaryText(const StitchOutSheet& sheet);
    static std::string rowLabel(const StitchOutSheet::ThreadUsage& usage, std::int64_t number);
    static std::string planningNote(const StitchOutSheet& sheet);
    // The largest point size from 20 down to 12 at which the name fits the heading box
    // (540 × 34 points) wrapped at word boundaries, and the name as printed: whole, or at
    // 12 points with its end replaced by "…" where even that does not fit.
    static std::pair<double, std::string> fittedName(const std::string& name);
};

} // namespace qm
