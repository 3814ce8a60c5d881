/*
 * Builds a dialog that lists suggested chart threads beside the design's own colours and lets the
 * user tick which to apply. The constructor lays out each widget once and connects the model's
 * changed signal to refresh, which copies the model's state back into the widgets. Buttons and
 * check boxes call the model and alter no widget themselves, so data runs from widget to model and
 * back through refresh. The rows are the one part rebuilt later: showRows replaces them when the
 * suggestions differ from its stored copy, and refresh then sets their ticks by position.
 */
#include "App/Sheets/Production/Views/ThreadEstimationSheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "App/Help/HelpTopic.h"
#include "App/Kit/Icons.h"
#include "App/Sheets/Production/Views/ThreadSheets.h"

namespace qm {

namespace {

// Turns word wrap off so that a caption inside a match row stays on one line.
QLabel* matchCaption(const QString& text)
{
    auto* label = sheetKit::note(text);
    label->setWordWrap(false);
    return label;
}

} // namespace

// With `ownsFlag` set, the base class gets a callback that calls the model's close; otherwise it
// gets a null callback, and closing this sheet leaves the model's close uncalled. Widgets are
// built in visual order from top to bottom, and refresh must come last because it dereferences
// nearly all of them.
ThreadEstimationSheet::ThreadEstimationSheet(ThreadEstimationModel* model, bool ownsFlag, QWidget* parent)
    : ModelSheet(model, ownsFlag ? std::function<void()>([model] { model->close(); }) : nullptr, parent),
      model_(model)
{
    setObjectName("ThreadEstimationSheet");
    auto* column = sheetKit::frame(this, ThreadEstimationModel::title, HelpTopic::threads, 640, 12);
    auto* m = model_;
    import_ = threadSheets::titleButton(column, "", "importChart");
    connect(import_, &QPushButton::clicked, this, [m] { m->importChart(); });

    // This panel and `content_` are alternatives: refresh shows one or the other depending on
    // whether the model has a chart.
    empty_ = threadSheets::emptyState("paintpalette", "Import a thread chart",
                                      "Use a Quillmarsh chart JSON with a name and thread entries. Each entry records "
                                      "RGB, brand, and code.",
                                      300);
    column->addWidget(empty_);

    content_ = new QWidget;
    auto* inner = threadSheets::partColumn(content_, 12);
    chartLine_ = sheetKit::note("", false);
    chartLine_->setObjectName("chartLine");
    inner->addWidget(chartLine_);
    auto* include = sheetKit::toggle(ThreadEstimationModel::includeRecordedTitle,
                                     [m] { return m->includeRecorded(); }, [m](bool on) { m->setIncludeRecorded(on); });
    include->setObjectName("includeRecorded");
    inner->addWidget(include);

    auto* scroll = new QScrollArea;
    // The member is a plain QWidget pointer, enough for refresh to show and hide it; the typed
    // local is needed for the scroll area calls below.
    scroll_ = scroll;
    scroll->setObjectName("matchList");
    scroll->setFixedHeight(300);
    scroll->setWidgetResizable(true);
    list_ = new QWidget;
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(8, 6, 8, 6);
    rows_->setSpacing(8);
    scroll->setWidget(list_);
    inner->addWidget(scroll);
    allRecorded_ = threadSheets::emptyState("checkmark.circle", ThreadEstimationModel::allRecordedTitle,
                                            ThreadEstimationModel::allRecordedDescription, 260);
    inner->addWidget(allRecorded_);

    auto* useColor = sheetKit::toggle(ThreadEstimationModel::useChartColorTitle, [m] { return m->useChartColor(); },
                                      [m](bool on) { m->setUseChartColor(on); });
    useColor->setObjectName("useChartColor");
    inner->addWidget(useColor);
    colorNote_ = sheetKit::note("");
    inner->addWidget(colorNote_);
    column->addWidget(content_);

    column->addWidget(sheetKit::note(ThreadEstimationModel::caption));
    failure_ = sheetKit::failureLine();
    failure_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(failure_);

    apply_ = sheetKit::buttonRow(this, column, "", "applyMatches", [m] { return m->apply(); });
    // The button row is expected to be the last item in the column, so it is fetched back by
    // position. Nothing may be added to the column between the call above and this line, or the
    // cast would look at the wrong item.
    auto* buttons = qobject_cast<QHBoxLayout*>(column->itemAt(column->count() - 1)->layout());
    checkClose_ = new QPushButton("Check Close Matches");
    checkClose_->setObjectName("checkCloseMatches");
    // A push button in a dialog is auto-default unless told otherwise, which would let Enter
    // trigger it while it has focus.
    checkClose_->setAutoDefault(false);
    connect(checkClose_, &QPushButton::clicked, this, [m] { m->checkCloseMatches(); });
    uncheck_ = new QPushButton("Uncheck All");
    uncheck_->setObjectName("uncheckAll");
    uncheck_->setAutoDefault(false);
    connect(uncheck_, &QPushButton::clicked, this, [m] { m->uncheckAll(); });
    // Positions 0 and 1 put these two ahead of whatever the button row already holds, with Check
    // Close Matches leftmost.
    buttons->insertWidget(0, checkClose_);
    buttons->insertWidget(1, uncheck_);

    connect(model_, &ThreadEstimationModel::changed, this, &ThreadEstimationSheet::refresh);
    refresh();
}

ThreadEstimationSheet* ThreadEstimationSheet::make(DesignEditorModel& editor, const ThreadSheetServices& services,
                                                   bool ownsFlag, QWidget* parent)
{
    return new ThreadEstimationSheet(new ThreadEstimationModel(&editor, services.settings, services.dialogs), ownsFlag,
                                     parent);
}

// Rebuilds the match rows from the model's suggestions. `checks_` gains one box per suggestion in
// the same order, so box i belongs to `shownSuggestions_[i]`; refresh relies on that pairing. The
// boxes start unticked here and get their state from refresh.
void ThreadEstimationSheet::showRows()
{
    // A change that leaves the suggestions alone, such as ticking a box, keeps the existing
    // widgets, so focus and scroll position survive.
    if (model_->suggestions() == shownSuggestions_)
        return;
    shownSuggestions_ = model_->suggestions();
    // takeAt hands over ownership of the layout item but not of its widget, so both are disposed
    // of here. The trailing stretch has no widget, hence the null test. The loop ends when takeAt
    // returns null on an empty layout.
    while (auto* item = rows_->takeAt(0)) {
        if (auto* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // The old boxes are about to be deleted, so their pointers must not outlive this point.
    checks_.clear();
    const QColor orange(230, 126, 0);
    for (const auto& suggestion : shownSuggestions_) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        const auto index = suggestion.colorIndex;
        auto* check = new QCheckBox;
        // Colour indexes count from 0 but are read out from 1: index 0 is announced as "color 1".
        check->setAccessibleName("Use match for color " + QString::number(index + 1));
        // Captures the palette index, not the row number, since the suggestions need not cover
        // every colour.
        connect(check, &QCheckBox::toggled, this, [this, index](bool on) { model_->setAccepted(index, on); });
        checks_.push_back(check);
        layout->addWidget(check);
        layout->addWidget(threadSheets::swatchLabel(suggestion.original.rgb, 22, 4));

        auto* original = new QVBoxLayout;
        original->setSpacing(2);
        original->addWidget(new QLabel(ThreadEstimationModel::colorTitle(suggestion)));
        if (const auto& thread = suggestion.original.thread)
            original->addWidget(matchCaption(QString::fromStdString("Recorded: " + thread->brand + " " + thread->code)));
        // A layout cannot be given a fixed width, so the original colour's text sits in a box of
        // 170 pixels; that lines up the arrows of all rows.
        auto* originalBox = new QWidget;
        originalBox->setLayout(original);
        original->setContentsMargins(0, 0, 0, 0);
        originalBox->setFixedWidth(170);
        layout->addWidget(originalBox);

        auto* arrow = new QLabel;
        arrow->setPixmap(symbolIcon("arrow.right", palette().color(QPalette::PlaceholderText)).pixmap(14, 14));
        layout->addWidget(arrow);
        const auto& entry = suggestion.match.colorStop;
        layout->addWidget(threadSheets::swatchLabel(entry.rgb, 22, 4));
        auto* chosen = new QVBoxLayout;
        chosen->setSpacing(2);
        // An entry without a thread gets a single space, which keeps the first line in place above
        // the name.
        chosen->addWidget(new QLabel(entry.thread ? QString::fromStdString(entry.thread->brand + " " + entry.thread->code)
                                                  : QStringLiteral(" ")));
        if (entry.name)
            chosen->addWidget(matchCaption(QString::fromStdString(*entry.name)));
        layout->addLayout(chosen);
        layout->addStretch(1);

        auto* grade = new QVBoxLayout;
        grade->setSpacing(2);
        auto* gradeText = new QLabel(ThreadEstimationModel::gradeText(suggestion.match.deltaE));
        gradeText->setAlignment(Qt::AlignRight);
        // A poor match is only tinted; its box can still be ticked.
        if (ThreadEstimationModel::isPoor(suggestion.match.deltaE)) {
            QPalette tinted = gradeText->palette();
            tinted.setColor(QPalette::WindowText, orange);
            gradeText->setPalette(tinted);
        }
        grade->addWidget(gradeText);
        auto* delta = matchCaption(ThreadEstimationModel::deltaText(suggestion.match.deltaE));
        delta->setAlignment(Qt::AlignRight);
        grade->addWidget(delta);
        layout->addLayout(grade);
        row->setAccessibleName(ThreadEstimationModel::colorTitle(suggestion) + ", " + gradeText->text());
        rows_->addWidget(row);
    }
    // Takes up the spare height so that a few rows stay at the top and are not spread out.
    rows_->addStretch(1);
}

// Brings every changing widget in line with the model. showRows has to run before the tick loop,
// which reads the boxes and suggestions it stores.
void ThreadEstimationSheet::refresh()
{
    const bool hasChart = model_->chart().has_value();
    import_->setText(model_->importTitle());
    empty_->setVisible(!hasChart);
    content_->setVisible(hasChart);
    chartLine_->setText(model_->chartLine());
    showRows();
    for (std::size_t i = 0; i < checks_.size() && i < shownSuggestions_.size(); ++i) {
        // Without the blocker, setChecked would emit toggled, and the handler would write the
        // value back to the model in the middle of a refresh.
        const QSignalBlocker quiet(checks_[i]);
        checks_[i]->setChecked(model_->accepted().count(shownSuggestions_[i].colorIndex) > 0);
    }
    // With no suggestions the list gives way to the all-recorded message. Without a chart neither
    // is seen, as both sit inside the hidden `content_`.
    scroll_->setVisible(!model_->suggestions().empty());
    allRecorded_->setVisible(model_->suggestions().empty());
    colorNote_->setText(model_->useChartColor() ? ThreadEstimationModel::chartColorNote
                                                : ThreadEstimationModel::labelsOnlyNote);
    sheetKit::refreshFields(this);
    sheetKit::showFailure(failure_, model_->failure() ? std::optional(QString::fromStdString(*model_->failure()))
                                                      : std::nullopt);
    checkClose_->setEnabled(!model_->suggestions().empty());
    // Unchecking and applying need at least one accepted match, while Check Close Matches needs
    // only a suggestion to work on.
    uncheck_->setEnabled(!model_->accepted().empty());
    apply_->setText(model_->applyTitle());
    apply_->setEnabled(!model_->accepted().empty());
}

} // namespace qm

#include "moc_ThreadEstimationSheet.cpp"
