/*
 * Turns per-colour thread usage into a shopping list for a run of copies and prints it as plain
 * text. The overloads of rows form a chain: a design becomes a stitch-out report, the report
 * yields its thread usages, and the last overload checks the settings and scales the metres.
 * listText prints such rows with a total, while planText first drops the owned colours and then
 * wraps listText between a header and a closing line. No state is kept between calls.
 */
#include "App/Sheets/Production/ThreadShoppingList.h"

#include <cmath>

#include <QString>

#include "Engine/Formats/Color/ColorNaming.h"
#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/GenerationError.h"

namespace qm {

namespace {

// QString::number writes a decimal point whatever the locale, so 12.5 gives "12.50 m" even where
// the header of planText uses a comma.
std::string meters(double value)
{
    return QString::number(value, 'f', 2).toStdString() + " m";
}

} // namespace

void ThreadShoppingList::Settings::validate() const
{
    const bool copiesOK = copies >= 1 && copies <= 10'000;
    const bool multiplierOK = std::isfinite(multiplier) && multiplier >= 1 && multiplier <= 100;
    const bool tailOK = std::isfinite(tailMeters) && tailMeters >= 0 && tailMeters <= 100;
    if (!copiesOK || !multiplierOK || !tailOK)
        throw GenerationError::invalidParameter(rangeMessage);
}

std::string ThreadShoppingList::Row::displayName() const
{
    const ColorStop named = ColorNaming::named(color);
    if (named.name)
        return *named.name;
    return "Color " + std::to_string(colorIndex + 1);
}

std::string ThreadShoppingList::Row::brandText() const
{
    if (color.thread)
        return color.thread->brand + " " + color.thread->code;
    return "No brand set";
}

std::vector<ThreadShoppingList::Row> ThreadShoppingList::rows(const Design& design, const Settings& settings)
{
    // The multiplier and tail go into the report, which leaves only the copies for the innermost
    // overload to apply.
    const StitchOutReport report(design, settings.multiplier, settings.tailMeters, SewSpeedProfile::standard());
    checkCancellation();
    return rows(report, settings);
}

std::vector<ThreadShoppingList::Row> ThreadShoppingList::rows(const StitchOutReport& report, const Settings& settings)
{
    return rows(report.threads(), settings);
}

std::vector<ThreadShoppingList::Row> ThreadShoppingList::rows(const std::vector<StitchOutReport::ThreadUsage>& usages,
                                                              const Settings& settings)
{
    settings.validate();
    std::vector<Row> list;
    list.reserve(usages.size());
    for (const auto& usage : usages) {
        // 4.2 m per copy over 3 copies gives 12.6 m. One bad product throws, and the rows gathered
        // so far are lost with it.
        const double total = usage.estimatedMeters * static_cast<double>(settings.copies);
        if (!std::isfinite(total) || total < 0)
            throw GenerationError::invalidParameter(overflowMessage);
        list.push_back({usage.colorIndex, usage.color, total});
    }
    return list;
}

std::string ThreadShoppingList::listText(const std::vector<Row>& rows)
{
    std::string text;
    double total = 0;
    for (const auto& row : rows) {
        text += std::to_string(row.colorIndex + 1) + ". " + row.displayName() + " — " + row.brandText() + " — " +
                meters(row.meters) + "\n";
        // Adds the unrounded metres, so the total can differ from the sum of the printed figures:
        // two rows of 0.004 m print as 0.00 m each but total 0.01 m.
        total += row.meters;
    }
    return text + "Total: " + meters(total);
}

std::string ThreadShoppingList::planText(const std::vector<Row>& rows, const Settings& settings,
                                         const std::set<std::int64_t>& owned, const QLocale& locale)
{
    std::vector<Row> kept;
    // Ownership is matched by palette index, not by colour value. If every row is owned, the list
    // shrinks to "Total: 0.00 m".
    for (const auto& row : rows)
        if (!owned.contains(row.colorIndex))
            kept.push_back(row);
    const auto shortest = [&locale](double value) {
        return locale.toString(value, 'g', QLocale::FloatingPointShortest).toStdString();
    };
    const std::string header = "Thread plan for " + std::to_string(settings.copies) +
                               (settings.copies == 1 ? " copy" : " copies") + " · " + shortest(settings.multiplier) +
                               "× path length · " + shortest(settings.tailMeters) +
                               " m tails per block/trim per copy";
    return header + "\n" + listText(kept) + "\nPlanning estimate only; bobbin excluded.";
}

} // namespace qm
