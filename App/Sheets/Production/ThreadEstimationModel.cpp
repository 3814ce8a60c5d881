/*
 * Proposes a chart thread for the design's colors and writes the checked proposals into the
 * palette. One refresh rebuilds the chart, the suggestions and the checks together, so the three
 * belong to the same moment. An import only writes the settings; their change signal leads back to
 * the refresh. Views read the state again on each changed signal, and applying hands the checked
 * suggestions to the palette operations.
 */
#include "App/Sheets/Production/ThreadEstimationModel.h"

#include <cmath>

#include <QLocale>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "App/Editor/PaletteOperations.h"
#include "App/Kit/DialogService.h"
#include "App/Kit/SettingsStore.h"
#include "App/Sessions/EditorScreenModel.h"
#include "App/Sheets/Production/ThreadChartStore.h"
#include "Engine/Formats/Color/ColorNaming.h"

namespace qm {

ThreadEstimationModel::ThreadEstimationModel(DesignEditorModel* editor, SettingsStore* settings,
                                             std::shared_ptr<DialogService> dialogs, QObject* parent)
    : QObject(parent), editor_(editor), settings_(settings), dialogs_(std::move(dialogs))
{
    // A new chart rebuilds everything, which also resets the checks. The color switch needs only a
    // signal, because useChartColor reads it from the settings at each call.
    if (settings_)
        connect(settings_, &SettingsStore::changed, this, [this](const QString& key) {
            if (key == QLatin1String(threadChartStore::chartKey))
                refresh();
            else if (key == QLatin1String(threadChartStore::useChartColorKey))
                emit changed();
        });
    refresh();
}

std::set<std::int64_t> ThreadEstimationModel::closeMatches(const std::vector<ThreadEstimation::Suggestion>& suggestions)
{
    // The limit is strict: 5.9 is checked, 6.0 is not. The set holds palette indices, not
    // positions in the suggestion list.
    std::set<std::int64_t> close;
    for (const auto& suggestion : suggestions)
        if (suggestion.match.deltaE < 6)
            close.insert(suggestion.colorIndex);
    return close;
}

QString ThreadEstimationModel::gradeText(double deltaE)
{
    const auto label = ThreadEstimation::label(ThreadEstimation::grade(deltaE));
    return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
}

bool ThreadEstimationModel::isPoor(double deltaE)
{
    return ThreadEstimation::grade(deltaE) == ThreadEstimation::Grade::distant;
}

QString ThreadEstimationModel::deltaText(double deltaE)
{
    return QStringLiteral("ΔE ") + QLocale().toString(deltaE, 'f', 1);
}

QString ThreadEstimationModel::colorTitle(const ThreadEstimation::Suggestion& suggestion)
{
    const auto named = ColorNaming::named(suggestion.original);
    // An empty name counts as none. Palette index 2 without a name gives "3. Color 3", since the
    // numbers shown start at 1.
    const std::string name =
        named.name && !named.name->empty() ? *named.name : "Color " + std::to_string(suggestion.colorIndex + 1);
    return QString::number(suggestion.colorIndex + 1) + QStringLiteral(". ") + QString::fromStdString(name);
}

bool ThreadEstimationModel::useChartColor() const
{
    return threadChartStore::useChartColor(settings_);
}

QString ThreadEstimationModel::importTitle() const
{
    return chart_ ? QStringLiteral("Replace Chart…") : QStringLiteral("Import Chart…");
}

QString ThreadEstimationModel::chartLine() const
{
    if (!chart_)
        return {};
    return QStringLiteral("Nearest thread in ") + QString::fromStdString(chart_->name()) + QStringLiteral(" (") +
           QString::number(chart_->colors().size()) + QStringLiteral(" entries) for each color the design sews.");
}

QString ThreadEstimationModel::applyTitle() const
{
    // Zero takes the plural form, "Apply 0 Matches".
    return accepted_.size() == 1 ? QStringLiteral("Apply 1 Match")
                                 : QStringLiteral("Apply ") + QString::number(accepted_.size()) +
                                       QStringLiteral(" Matches");
}

std::string ThreadEstimationModel::undoLabel(std::size_t kept)
{
    return kept == 1 ? "Match Thread" : "Match Threads";
}

void ThreadEstimationModel::refresh()
{
    // Cleared first, so a message present after a refresh comes from that refresh and not from an
    // earlier import or apply.
    failure_.reset();
    chart_ = threadChartStore::storedChart(settings_);
    suggestions_.clear();
    accepted_.clear();
    // Without a chart or an editor the lists stay empty and no failure is set.
    if (chart_ && editor_) {
        try {
            suggestions_ = ThreadEstimation::suggestions(editor_->design(), *chart_, includeRecorded_);
            accepted_ = closeMatches(suggestions_);
        } catch (const std::exception& error) {
            // Suggestions are dropped so that no rows stand beside the failure. The checks need no
            // clearing: they were emptied above and are assigned last in the try block.
            suggestions_.clear();
            failure_ = editor::describe(error);
        }
    }
    emit changed();
}

void ThreadEstimationModel::setIncludeRecorded(bool on)
{
    if (on == includeRecorded_)
        return;
    includeRecorded_ = on;
    // The rebuild replaces checks set by hand with the close matches of the new list.
    refresh();
}

void ThreadEstimationModel::setUseChartColor(bool on)
{
    threadChartStore::setUseChartColor(settings_, on);
    // Sent even without a settings store, where nothing is written and the switch stays on, so a
    // view can return to the value in force.
    emit changed();
}

void ThreadEstimationModel::setAccepted(std::int64_t colorIndex, bool on)
{
    // insert and erase both tell whether the set really changed, so repeating the same state sends
    // no signal.
    const bool changedSet = on ? accepted_.insert(colorIndex).second : accepted_.erase(colorIndex) > 0;
    if (changedSet)
        emit changed();
}

void ThreadEstimationModel::checkCloseMatches()
{
    accepted_ = closeMatches(suggestions_);
    emit changed();
}

void ThreadEstimationModel::uncheckAll()
{
    accepted_.clear();
    emit changed();
}

void ThreadEstimationModel::importChart()
{
    if (!dialogs_)
        return;
    try {
        // The stored bytes' change refreshes the proposals; the same bytes again change
        // nothing, but the earlier failure is over either way.
        if (threadChartStore::importChart(*dialogs_, settings_) && failure_) {
            failure_.reset();
            emit changed();
        }
    } catch (const std::exception& error) {
        // A failed read stores nothing, so the current chart, suggestions and checks remain beside
        // the message.
        failure_ = editor::describe(error);
        emit changed();
    }
}

bool ThreadEstimationModel::apply()
{
    // The kept suggestions are copies in suggestion order, so a refresh during the edit cannot
    // alter them. A checked index without a suggestion adds nothing.
    std::vector<ThreadEstimation::Suggestion> kept;
    for (const auto& suggestion : suggestions_)
        if (accepted_.count(suggestion.colorIndex))
            kept.push_back(suggestion);
    // Nothing checked counts as done: the sheet may close, and the palette gets no undo step.
    if (kept.empty())
        return true;
    if (!editor_)
        return false;
    // The result is assigned either way, so a successful apply also clears an older message. The
    // label counts the kept suggestions.
    failure_ = paletteOperations::applyThreadSuggestions(*editor_, kept, useChartColor(), undoLabel(kept.size()));
    emit changed();
    return !failure_;
}

void ThreadEstimationModel::close()
{
    // The guarded pointer turns null when the editor is destroyed, so closing after that does
    // nothing.
    if (editor_)
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::threadEstimation, false);
}

} // namespace qm

#include "moc_ThreadEstimationModel.cpp"
