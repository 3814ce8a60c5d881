/*
 * Shows why the selected object has its stitches, as read-only blocks of a title and a detail
 * text. The constructor builds a fixed frame with two empty lists, and refresh fills them from the
 * model's contents at opening and after each changed signal. The recorded list sits behind a
 * disclosure button whose open state belongs to the sheet, not the model, so a refresh leaves it
 * as the user set it.
 */
#include "App/Sheets/Editing/Views/DecisionTrailSheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Help/HelpTopic.h"
#include "App/Sheets/Editing/DecisionTrailModel.h"

namespace qm {

namespace {

// Empties a layout of the blocks shown before.
void clearBlocks(QVBoxLayout* layout)
{
    // takeAt(0) shifts the remaining items down and returns null once the layout is empty, which
    // ends the loop. It also hands the item to the caller, so the item is deleted here. The widget
    // is a separate object and is left to the event loop, in case one of its events is still being
    // handled.
    while (auto* item = layout->takeAt(0)) {
        if (auto* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

// The block has no parent yet; the layout it is added to gives it one, and clearBlocks later
// disposes of it together with its labels.
QWidget* decisionBlock(const DigitizingDecision& decision)
{
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(sheetKit::heading(QString::fromStdString(decision.title)));
    auto* detail = new QLabel(QString::fromStdString(decision.detail));
    detail->setWordWrap(true);
    column->addWidget(detail);
    return block;
}

} // namespace

DecisionTrailSheet::DecisionTrailSheet(DecisionTrailModel* model, QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model)
{
    setObjectName("DecisionTrailSheet");
    auto* column = sheetKit::frame(this, DecisionTrailModel::title, HelpTopic::stitches, 600, 14);
    // This label stands outside the scroll area, so it can be shown while the name and the whole
    // scrolling part are hidden.
    empty_ = new QLabel(DecisionTrailModel::noSelection);
    empty_->setWordWrap(true);
    column->addWidget(empty_);
    name_ = sheetKit::heading("");
    name_->setObjectName("decisionObjectName");
    column->addWidget(name_);
    auto* content = new QWidget;
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 12, 0);
    body->setSpacing(14);
    body->addWidget(sheetKit::heading("Current generation"));
    // A nested container holds the generated blocks alone, so clearing its layout does not touch
    // the heading, divider or disclosure around it.
    auto* generation = new QWidget;
    generation_ = new QVBoxLayout(generation);
    generation_->setContentsMargins(0, 0, 0, 0);
    generation_->setSpacing(14);
    body->addWidget(generation);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    body->addWidget(divider);
    disclosure_ = new QToolButton;
    disclosure_->setObjectName("recordedDecisions");
    disclosure_->setText("Recorded creation / conversion decisions");
    disclosure_->setCheckable(true);
    disclosure_->setChecked(false);
    disclosure_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure_->setArrowType(Qt::RightArrow);
    disclosure_->setAutoRaise(true);
    body->addWidget(disclosure_);
    recorded_ = new QWidget;
    auto* recorded = new QVBoxLayout(recorded_);
    recorded->setContentsMargins(0, 8, 0, 0);
    recorded->setSpacing(12);
    recorded->addWidget(sheetKit::note(DecisionTrailModel::recordedNote));
    // The list is kept apart from the note above it for the same reason: refresh empties
    // recordedList_ and the note must remain.
    auto* list = new QWidget;
    recordedList_ = new QVBoxLayout(list);
    recordedList_->setContentsMargins(0, 0, 0, 0);
    recordedList_->setSpacing(12);
    recorded->addWidget(list);
    // Matches the unchecked button and its right arrow. Both are set before the toggled handler is
    // connected, so the starting state has to be kept consistent by hand.
    recorded_->setVisible(false);
    body->addWidget(recorded_);
    // Opening or closing changes how much the content needs, so the sheet is fitted again after
    // the arrow and the visibility are updated.
    connect(disclosure_, &QToolButton::toggled, this, [this](bool open) {
        disclosure_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        recorded_->setVisible(open);
        sheetKit::fit(this);
    });
    source_ = sheetKit::note("");
    body->addWidget(source_);
    body->addStretch(1);
    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setMaximumHeight(420);
    scroll_->setWidget(content);
    column->addWidget(scroll_);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* done = new QPushButton("Done");
    done->setObjectName("decisionTrailDone");
    // Return closes the sheet, which has nothing to apply.
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(done);
    column->addLayout(row);
    connect(model_, &DecisionTrailModel::changed, this, &DecisionTrailSheet::refresh);
    refresh();
}

DecisionTrailSheet* DecisionTrailSheet::make(DesignEditorModel& editor, QWidget* parent)
{
    return new DecisionTrailSheet(new DecisionTrailModel(&editor), parent);
}

// Takes one snapshot of the contents and uses it throughout, so the name, lists and source line
// belong to the same object. Without contents both lists end up empty and only the message for no
// selection is visible. Old blocks are cleared before new ones are added, or each change would
// append a further copy.
void DecisionTrailSheet::refresh()
{
    const auto contents = model_->contents();
    empty_->setVisible(!contents);
    name_->setVisible(contents.has_value());
    scroll_->setVisible(contents.has_value());
    clearBlocks(generation_);
    clearBlocks(recordedList_);
    if (contents) {
        name_->setText(QString::fromStdString(contents->name));
        for (const auto& decision : contents->generation)
            generation_->addWidget(decisionBlock(decision));
        for (const auto& decision : contents->recorded)
            recordedList_->addWidget(decisionBlock(decision));
        // A line of text stands in for the missing blocks, so opening the disclosure does not
        // reveal an empty space.
        if (contents->recorded.empty()) {
            auto* none = new QLabel(DecisionTrailModel::noneRecorded);
            none->setWordWrap(true);
            recordedList_->addWidget(none);
        }
        source_->setText(QString::fromStdString(contents->sourceLine));
    }
    // The content is resized to its new blocks before its height is read. A hint of 180 makes the
    // scroll area at least 180 high, while 900 is capped at 420, the maximum from the constructor,
    // and scrolls. The sheet is fitted last because it depends on this height.
    scroll_->widget()->adjustSize();
    scroll_->setMinimumHeight(std::min(420, scroll_->widget()->sizeHint().height()));
    sheetKit::fit(this);
}

} // namespace qm

#include "moc_DecisionTrailSheet.cpp"
