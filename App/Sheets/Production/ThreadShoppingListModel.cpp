/*
 * Keeps the thread list in step with the editor's design and the sheet's settings. A design change
 * or a new setting goes through restart, which empties the old result, announces the preparing
 * state and hands a snapshot of the inputs to the background work; its callbacks then store either
 * rows or a failure and announce again. Ticks and copying work on the finished rows and start no
 * new run. After close the editor pointer is null, so a later restart only clears the state.
 */
#include "App/Sheets/Production/ThreadShoppingListModel.h"

#include <QClipboard>
#include <QGuiApplication>

#include "App/Editor/DesignEditorModel.h"
#include "Engine/Foundation/Error.h"

namespace qm {

ThreadShoppingListModel::ThreadShoppingListModel(DesignEditorModel* editor, ClipboardWriter clipboard,
                                                 std::chrono::milliseconds pause, std::shared_ptr<Executor> executor,
                                                 QObject* parent)
    : QObject(parent), editor_(editor), clipboard_(std::move(clipboard)), work_(this, pause, std::move(executor))
{
    if (editor_)
        connect(editor_, &DesignEditorModel::changed, this, [this](EditorField field) {
            if (field == EditorField::design)
                restart(true);
        });
    restart(false);
}

ThreadShoppingListModel::~ThreadShoppingListModel()
{
    // The callbacks of a run capture this, so the run is cancelled before the members they write
    // to are destroyed.
    work_.cancel();
}

ThreadShoppingListModel::ClipboardWriter ThreadShoppingListModel::systemClipboard()
{
    return [](const QString& text) {
        auto* clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return false;
        clipboard->clear();
        clipboard->setText(text);
        // setText returns nothing, so reading the text back is how a failed write is noticed.
        return clipboard->text() == text;
    };
}

void ThreadShoppingListModel::setSettings(const Settings& settings)
{
    // Equal settings must not reach restart, which would empty the ticks and the rows for nothing.
    if (settings == settings_)
        return;
    settings_ = settings;
    restart(true);
}

void ThreadShoppingListModel::resetAllowances()
{
    Settings reset = settings_;
    reset.multiplier = 1.5;
    reset.tailMeters = 0.1;
    setSettings(reset);
}

std::vector<ThreadShoppingListModel::Row> ThreadShoppingListModel::neededRows() const
{
    std::vector<Row> needed;
    for (const auto& row : rows_)
        if (!owned_.contains(row.colorIndex))
            needed.push_back(row);
    return needed;
}

double ThreadShoppingListModel::total(const std::vector<Row>& rows) const
{
    double sum = 0;
    for (const auto& row : rows)
        sum += row.meters;
    return sum;
}

void ThreadShoppingListModel::setOwned(std::int64_t colorIndex, bool owned)
{
    if (owned)
        owned_.insert(colorIndex);
    else
        owned_.erase(colorIndex);
    // The message described a copy made with the earlier ticks. The rows themselves do not depend
    // on ticks, so no run is started.
    copied_.reset();
    emit changed();
}

void ThreadShoppingListModel::copy(bool neededOnly)
{
    if (rows_.empty())
        return;
    // A full copy passes an empty owned set, so no row is filtered out. The settings still belong
    // to these rows, because changing them empties rows_ first.
    const std::string text =
        ThreadShoppingList::planText(rows_, settings_, neededOnly ? owned_ : std::set<std::int64_t>{});
    if (clipboard_ && clipboard_(QString::fromStdString(text)))
        copied_ = neededOnly ? "Needed thread copied to the clipboard." : "Full thread plan copied to the clipboard.";
    else
        copied_ = "Couldn’t copy the list. Try again.";
    emit changed();
}

void ThreadShoppingListModel::close()
{
    work_.cancel();
    editor_ = nullptr;
}

void ThreadShoppingListModel::restart(bool inputsChanged)
{
    // Ticks are palette indices, and after a design change the same index may stand for another
    // colour.
    if (inputsChanged)
        owned_.clear();
    preparing_ = true;
    failure_.reset();
    rows_.clear();
    prepared_ = false;
    copied_.reset();
    if (!editor_) {
        work_.cancel();
        emit changed();
        return;
    }
    try {
        settings_.validate();
    } catch (const std::exception& error) {
        // Without this, a run started with the previous settings could still deliver its rows over
        // the failure.
        work_.cancel();
        failure_ = userFacingMessage(error);
        preparing_ = false;
        emit changed();
        return;
    }
    emit changed();
    // Design and settings are captured by value, so the background work never reads the editor or
    // this model.
    work_.restart([design = editor_->design(), settings = settings_] { return ThreadShoppingList::rows(design, settings); },
                  [this](std::vector<Row> rows) {
                      rows_ = std::move(rows);
                      prepared_ = true;
                      preparing_ = false;
                      emit changed();
                  },
                  [this](const std::exception& error) {
                      failure_ = userFacingMessage(error);
                      preparing_ = false;
                      emit changed();
                  });
}

} // namespace qm

#include "moc_ThreadShoppingListModel.cpp"
