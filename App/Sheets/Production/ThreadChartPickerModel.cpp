/*
 * Shows a thread chart, marks the entry nearest to a target colour and filters the entries by a
 * search text. A chart comes from the settings or an import, and both pass through showChart(),
 * which resets the search and selects the match. Searching takes two calls: setQuery() stores the
 * text and queryChanged() computes the results. Selection, match and results are all indices into
 * the colours of chart_, so they must be renewed whenever the chart is.
 */
#include "App/Sheets/Production/ThreadChartPickerModel.h"

#include <algorithm>

#include <QLocale>

#include "App/Editor/EditorSupport.h"
#include "App/Kit/DialogService.h"
#include "Engine/Formats/Color/ColorNaming.h"

namespace qm {

// The settings are held as a plain pointer, so the store must outlive this model.
ThreadChartPickerModel::ThreadChartPickerModel(RGB target, SettingsStore* settings,
                                               std::shared_ptr<DialogService> dialogs, QObject* parent)
    : QObject(parent), target_(target), settings_(settings), dialogs_(std::move(dialogs))
{
    loadStoredChart();
}

std::vector<std::int64_t> ThreadChartPickerModel::visibleResults() const
{
    // Between setQuery() and queryChanged() the results belong to the earlier text. They are
    // withheld until both texts agree, which also makes canUseThread() false in that time.
    return searchedQuery_ == query_ ? searchResults_ : std::vector<std::int64_t>{};
}

QString ThreadChartPickerModel::chartLine() const
{
    if (!chart_)
        return {};
    return QString::fromStdString(chart_->name()) + QStringLiteral(" · ") +
           QString::number(chart_->colors().size()) + QStringLiteral(" entries");
}

QString ThreadChartPickerModel::threadText(const ColorStop& entry)
{
    return entry.thread ? QString::fromStdString(entry.thread->brand + " " + entry.thread->code) : QStringLiteral(" ");
}

QString ThreadChartPickerModel::nearestLine() const
{
    if (!match_)
        return {};
    return QStringLiteral("Nearest to ") + QString::fromStdString(ColorNaming::descriptiveName(target_)) +
           QStringLiteral(": ") + threadText(match_->colorStop) + QStringLiteral(" · ΔE ") +
           QLocale().toString(match_->deltaE, 'f', 2);
}

QString ThreadChartPickerModel::countLine() const
{
    return QString::number(visibleResults().size()) + QStringLiteral(" of ") +
           QString::number(chart_ ? chart_->colors().size() : 0) + QStringLiteral(" threads");
}

bool ThreadChartPickerModel::canUseThread() const
{
    if (!chart_ || !selected_)
        return false;
    // setSelected() takes any index, so the check against the visible rows is what keeps a hidden
    // or unknown entry from being used.
    const auto visible = visibleResults();
    return std::find(visible.begin(), visible.end(), *selected_) != visible.end();
}

void ThreadChartPickerModel::loadStoredChart()
{
    if (auto chart = threadChartStore::storedChart(settings_))
        showChart(std::move(*chart));
}

void ThreadChartPickerModel::showChart(ThreadChart chart)
{
    chart_ = std::move(chart);
    search_ = threadChartStore::ChartSearch(chart_->colors());
    failure_.reset();
    query_.clear();
    // With no query every entry is a result, so a chart of 3 gives 0, 1, 2. Clearing
    // searchedQuery_ as well makes these results count as current.
    searchResults_.resize(chart_->colors().size());
    for (std::size_t i = 0; i < searchResults_.size(); ++i)
        searchResults_[i] = static_cast<std::int64_t>(i);
    searchedQuery_.clear();
    try {
        match_ = ThreadMatcher::nearest(target_, chart_->colors());
    } catch (const std::exception&) {
        // A matcher that throws does not reject the chart: it is shown with no match and nothing
        // selected.
        match_.reset();
    }
    selected_ = match_ ? std::optional<std::int64_t>(match_->index) : std::nullopt;
    emit changed();
}

void ThreadChartPickerModel::setQuery(const QString& text)
{
    if (text == query_)
        return;
    query_ = text;
    emit changed();
}

void ThreadChartPickerModel::queryChanged()
{
    searchResults_ = chart_ ? search_.matching(query_) : std::vector<std::int64_t>{};
    searchedQuery_ = query_;
    // A selection that the new results leave out is dropped: with entry 2 selected and results 0
    // and 1, nothing stays selected.
    if (selected_ && std::find(searchResults_.begin(), searchResults_.end(), *selected_) == searchResults_.end())
        selected_.reset();
    emit changed();
}

void ThreadChartPickerModel::setSelected(std::optional<std::int64_t> index)
{
    if (index == selected_)
        return;
    selected_ = index;
    emit changed();
}

void ThreadChartPickerModel::selectNearest()
{
    // The selection is set first and the query cleared, then queryChanged() is called directly,
    // because setQuery() would leave the old results in place.
    selected_ = match_ ? std::optional<std::int64_t>(match_->index) : std::nullopt;
    query_.clear();
    queryChanged();
}

void ThreadChartPickerModel::clearSearch()
{
    query_.clear();
    queryChanged();
}

std::optional<ColorStop> ThreadChartPickerModel::useThread() const
{
    if (!canUseThread())
        return std::nullopt;
    // canUseThread() has established that there is a chart and that the index is among its
    // results, so the conversion and the access need no further test.
    return chart_->colors()[static_cast<std::size_t>(*selected_)];
}

void ThreadChartPickerModel::importChart()
{
    if (!dialogs_)
        return;
    try {
        // When no chart comes back, the one on screen stays and no message appears. An error also
        // leaves it in place, and its text stays until showChart() clears it.
        if (auto chart = threadChartStore::importChart(*dialogs_, settings_))
            showChart(std::move(*chart));
    } catch (const std::exception& error) {
        failure_ = editor::describe(error);
        emit changed();
    }
}

} // namespace qm

#include "moc_ThreadChartPickerModel.cpp"
