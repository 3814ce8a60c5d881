/*
 * Keeps one imported thread chart in the settings as raw bytes and finds chart entries by typed
 * words. An import goes from the file dialog through a size-limited read and a full decode, and
 * the bytes reach the settings only once the decode has succeeded. Each later reader decodes them
 * afresh, so no decoded chart is shared here. The search compares folded texts and answers with
 * positions in the entry list.
 */
#include "App/Sheets/Production/ThreadChartStore.h"

#include <QRegularExpression>
#include <QStringList>

#include "App/Kit/DialogService.h"
#include "App/Kit/SettingsStore.h"
#include "Engine/Foundation/ParameterError.h"
#include "Platform/Files/BoundedFileRead.h"

namespace qm::threadChartStore {

QByteArray storedBytes(const SettingsStore* settings)
{
    return settings ? settings->value(QLatin1String(chartKey)).toByteArray() : QByteArray();
}

std::optional<ThreadChart> storedChart(const SettingsStore* settings)
{
    const QByteArray bytes = storedBytes(settings);
    if (bytes.isEmpty())
        return std::nullopt;
    try {
        return ThreadChart::read(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void store(SettingsStore* settings, const ImportedChart& imported)
{
    if (settings)
        settings->setValue(QLatin1String(chartKey), imported.bytes);
}

bool useChartColor(const SettingsStore* settings)
{
    // A missing store gives the same answer as a missing key: on.
    return !settings || settings->value(QLatin1String(useChartColorKey), true).toBool();
}

void setUseChartColor(SettingsStore* settings, bool on)
{
    if (settings)
        settings->setValue(QLatin1String(useChartColorKey), on);
}

ImportedChart readChartFile(const std::filesystem::path& file)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes = readFileBounded(file, ThreadChart::maxBytes);
    } catch (const FileReadError& error) {
        // Only the size refusal is reworded for the user; the bare rethrow below passes other read
        // errors on with their own type.
        if (error.errorCase() == FileReadError::Case::tooLarge)
            throw ParameterError::invalidParameter(tooLargeSentence);
        throw;
    }
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    ThreadChart chart = ThreadChart::read(ByteView(bytes));
    return ImportedChart{std::move(data), std::move(chart)};
}

std::optional<ImportedChart> chooseChartFile(DialogService& dialogs)
{
    const auto files = dialogs.openFiles(OpenPanelRequest{"Import Thread Chart", {{"Thread chart JSON", {"json"}}}});
    if (files.empty())
        return std::nullopt;
    return readChartFile(files.front());
}

std::optional<ThreadChart> importChart(DialogService& dialogs, SettingsStore* settings)
{
    auto imported = chooseChartFile(dialogs);
    if (!imported)
        return std::nullopt;
    store(settings, *imported);
    // Without a settings store the chart is still returned, though nothing was kept.
    return std::move(imported->chart);
}

QString folded(const QString& text)
{
    // Decomposition splits an accented letter into its base and its marks, which the loop then
    // drops: "É" becomes "E" plus an accent, then "E", and case folding ends with "e".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing &&
            c.category() != QChar::Mark_SpacingCombining)
            out.append(c);
    return out.toCaseFolded();
}

namespace {

QString entryText(const ColorStop& entry)
{
    QStringList parts;
    if (entry.name)
        parts << QString::fromStdString(*entry.name);
    if (entry.thread) {
        parts << QString::fromStdString(entry.thread->brand);
        parts << QString::fromStdString(entry.thread->code);
    }
    // The hex is added for each entry, so one without name or thread can still be found. The
    // joining blank keeps a word from matching across two parts: brand "AB" with code "12" is
    // found by "ab 12" but not by "ab12".
    parts << QString::fromStdString(entry.rgb.hex());
    return folded(parts.join(QLatin1Char(' ')));
}

} // namespace

ChartSearch::ChartSearch(const std::vector<ColorStop>& entries)
{
    // texts_[i] belongs to entries[i]; matching relies on this to return indices.
    texts_.reserve(entries.size());
    for (const auto& entry : entries)
        texts_.push_back(entryText(entry));
}

std::vector<std::int64_t> ChartSearch::matching(const QString& query) const
{
    const QStringList words = folded(query).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    std::vector<std::int64_t> found;
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        // Words match as substrings in any order, and a query without words leaves this true for
        // each entry.
        bool all = true;
        for (const auto& word : words)
            if (!texts_[i].contains(word)) {
                all = false;
                break;
            }
        if (all)
            found.push_back(static_cast<std::int64_t>(i));
    }
    return found;
}

std::vector<std::int64_t> search(const std::vector<ColorStop>& entries, const QString& query)
{
    return ChartSearch(entries).matching(query);
}

} // namespace qm::threadChartStore
