/*
 * Lets the user pick a thread from an imported chart, by searching, by taking the nearest match to
 * a target color, or from the list. The chart, the query and the selection live in the model;
 * widgets pass input on to it, and its changed signal runs refresh, which brings the widgets back
 * in line. While refresh runs, updating_ is set, so changes made by the code are not taken for
 * input. A confirmed thread leaves through the choose_ callback.
 */
#include "App/Sheets/Production/Views/ThreadChartPickerSheet.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "App/Help/HelpTopic.h"
#include "App/Kit/DialogService.h"
#include "App/Sheets/Production/Views/ThreadSheets.h"

namespace qm {

ThreadChartPickerSheet::ThreadChartPickerSheet(ThreadChartPickerModel* model, Choose choose, QWidget* parent)
    : ModelSheet(model, nullptr, parent), model_(model), choose_(std::move(choose))
{
    setObjectName("ThreadChartPickerSheet");
    auto* column =
        sheetKit::frame(this, ThreadChartPickerModel::title, HelpTopic::threads, 570, 12);
    auto* m = model_;
    auto* import = threadSheets::titleButton(column, "Import Chart…", "importChart");
    connect(import, &QPushButton::clicked, this, [m] { m->importChart(); });

    content_ = new QWidget;
    auto* inner = threadSheets::partColumn(content_, 12);
    chartLine_ = sheetKit::note("", false);
    chartLine_->setObjectName("chartLine");
    inner->addWidget(chartLine_);

    nearestRow_ = new QWidget;
    auto* nearestLayout = new QHBoxLayout(nearestRow_);
    nearestLayout->setContentsMargins(0, 0, 0, 0);
    nearest_ = new QLabel;
    nearest_->setObjectName("nearestLine");
    // Set once here and not in refresh, so the tooltip keeps the target color the sheet was opened
    // with.
    nearest_->setToolTip(QString::fromStdString(m->target().hex()));
    nearestLayout->addWidget(nearest_, 1);
    auto* selectNearest = new QPushButton("Select Nearest");
    selectNearest->setObjectName("selectNearest");
    selectNearest->setAutoDefault(false);
    connect(selectNearest, &QPushButton::clicked, this, [m] { m->selectNearest(); });
    nearestLayout->addWidget(selectNearest);
    inner->addWidget(nearestRow_);

    search_ = new QLineEdit;
    search_->setObjectName("chartSearch");
    search_->setPlaceholderText(ThreadChartPickerModel::searchPlaceholder);
    search_->setAccessibleName(ThreadChartPickerModel::searchAccessibleName);
    search_->setClearButtonEnabled(true);
    // The query is stored before queryChanged is called. The guard stops the setText in refresh
    // from coming back as typed text.
    connect(search_, &QLineEdit::textChanged, this, [this, m](const QString& text) {
        if (updating_)
            return;
        m->setQuery(text);
        m->queryChanged();
    });
    inner->addWidget(search_);
    count_ = sheetKit::note("");
    count_->setObjectName("chartCount");
    inner->addWidget(count_);

    noMatchRow_ = new QWidget;
    auto* noMatchLayout = new QHBoxLayout(noMatchRow_);
    noMatchLayout->setContentsMargins(0, 0, 0, 0);
    auto* noMatch = new QLabel(ThreadChartPickerModel::noMatch);
    noMatchLayout->addWidget(noMatch, 1);
    auto* clear = new QPushButton("Clear Search");
    clear->setObjectName("clearSearch");
    clear->setAutoDefault(false);
    connect(clear, &QPushButton::clicked, this, [m] { m->clearSearch(); });
    noMatchLayout->addWidget(clear);
    inner->addWidget(noMatchRow_);

    list_ = new QTreeWidget;
    list_->setObjectName("chartList");
    list_->setAccessibleName("Threads");
    list_->setColumnCount(2);
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setFixedHeight(270);
    list_->setIconSize(QSize(16, 16));
    list_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    list_->header()->setStretchLastSection(true);
    // Each row carries its thread's index in the whole chart, not its place in the filtered list.
    // If the search leaves threads 4 and 9, choosing the second row selects 9. No current row
    // clears the selection.
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (updating_)
            return;
        model_->setSelected(item ? std::optional<std::int64_t>(item->data(0, Qt::UserRole).toLongLong())
                                 : std::nullopt);
    });
    // Goes through the button, so a double click takes the same path as Use Thread and does
    // nothing while the button is disabled. use_ is set further down, but it is read only when the
    // click comes.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { use_->click(); });
    inner->addWidget(list_);
    column->addWidget(content_);

    empty_ = threadSheets::emptyState("paintpalette", ThreadChartPickerModel::emptyTitle,
                                      ThreadChartPickerModel::emptyDescription, 270);
    column->addWidget(empty_);
    column->addWidget(sheetKit::note(ThreadChartPickerModel::caption));
    failure_ = sheetKit::failureLine();
    column->addWidget(failure_);

    // Without an entry from the model, choose_ is not called and the result is false. With one,
    // the callback runs before true is returned; an empty callback is skipped and the result is
    // still true.
    use_ = sheetKit::buttonRow(this, column, "Use Thread", "useThread", [this] {
        const auto entry = model_->useThread();
        if (entry && choose_)
            choose_(*entry);
        return entry.has_value();
    });
    // Stays at the end, since refresh touches every widget kept above, use_ included.
    connect(model_, &ThreadChartPickerModel::changed, this, &ThreadChartPickerSheet::refresh);
    refresh();
}

ThreadChartPickerSheet* ThreadChartPickerSheet::make(RGB target, SettingsStore* settings,
                                                     std::shared_ptr<DialogService> dialogs, Choose choose,
                                                     QWidget* parent)
{
    return new ThreadChartPickerSheet(new ThreadChartPickerModel(target, settings, std::move(dialogs)),
                                      std::move(choose), parent);
}

// Rebuilds the rows only when they would differ, then sets the current row in any case. It relies
// on refresh having set updating_, because clearing the list and moving the current item both emit
// signals that would overwrite the selection in the model.
void ThreadChartPickerSheet::showList()
{
    const auto rows = model_->visibleResults();
    const ThreadChart* chart = model_->chart() ? &*model_->chart() : nullptr;
    // The indexes alone are not enough: two charts can both give 0, 1, 2 and still hold different
    // threads.
    if (rows != shownRows_ || model_->chart() != shownChart_) {
        shownRows_ = rows;
        shownChart_ = model_->chart();
        list_->clear();
        if (chart) {
            QList<QTreeWidgetItem*> items;
            items.reserve(static_cast<qsizetype>(rows.size()));
            const QColor secondary = palette().color(QPalette::PlaceholderText);
            for (const auto index : rows) {
                // The index is used unchecked, so the visible results must belong to the chart
                // read above.
                const auto& entry = chart->colors()[static_cast<std::size_t>(index)];
                auto* item = new QTreeWidgetItem;
                item->setIcon(0, QIcon(threadSheets::swatch(entry.rgb, 16, 3)));
                item->setText(0, ThreadChartPickerModel::threadText(entry));
                item->setText(1, entry.name ? QString::fromStdString(*entry.name) : QString());
                item->setForeground(1, secondary);
                item->setToolTip(1, QString::fromStdString(entry.rgb.hex()));
                item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(index));
                items.append(item);
            }
            // The tree takes ownership of the items here, and adding them together makes it one
            // insertion instead of one for each row.
            list_->addTopLevelItems(items);
        }
    }
    // Stays null when nothing is selected or the search has filtered the selected thread out. In
    // the second case the model still keeps its selection, and the row is marked again once it is
    // back in the list.
    QTreeWidgetItem* current = nullptr;
    if (const auto selected = model_->selected())
        for (int i = 0; i < list_->topLevelItemCount(); ++i)
            if (list_->topLevelItem(i)->data(0, Qt::UserRole).toLongLong() == *selected)
                current = list_->topLevelItem(i);
    // The current item and the selection are separate things in Qt, so without a match both are
    // cleared.
    list_->setCurrentItem(current);
    if (!current)
        list_->clearSelection();
    else
        list_->scrollToItem(current);
}

void ThreadChartPickerSheet::refresh()
{
    updating_ = true;
    const bool hasChart = model_->chart().has_value();
    content_->setVisible(hasChart);
    empty_->setVisible(!hasChart);
    chartLine_->setText(model_->chartLine());
    nearestRow_->setVisible(model_->match().has_value());
    nearest_->setText(model_->nearestLine());
    // While the user types, the text already equals the query. Setting it again would move the
    // cursor to the end and drop the undo history.
    if (search_->text() != model_->query())
        search_->setText(model_->query());
    count_->setText(model_->countLine());
    // Asks for a chart too, so that having no chart at all is not reported as a search without a
    // match.
    noMatchRow_->setVisible(hasChart && model_->visibleResults().empty());
    showList();
    sheetKit::showFailure(failure_, model_->failure() ? std::optional(QString::fromStdString(*model_->failure()))
                                                      : std::nullopt);
    use_->setEnabled(model_->canUseThread());
    updating_ = false;
}

} // namespace qm

#include "moc_ThreadChartPickerSheet.cpp"
