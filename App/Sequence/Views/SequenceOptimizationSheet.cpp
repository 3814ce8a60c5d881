/*
 * Shows a proposed sewing order next to the current one and applies it on request. The constructor
 * builds the widgets once; refresh then rereads the model whenever it signals a change and picks
 * between the busy bar, the proposal and the failure text. Clicks go to the model rather than
 * straight to the widgets, so the sheet's display follows from refresh. The two order lists are
 * rebuilt from scratch on a refresh that has a proposal. A separate route function ties the dialog
 * to a flag of the editor's screen model, which decides when it is up.
 */
#include "App/Sequence/Views/SequenceOptimizationSheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/Icons.h"
#include "App/Kit/Views/SheetRouter.h"
#include "App/Sequence/SequenceOptimizationModel.h"
#include "App/Kit/Views/PanelFonts.h"
#include "App/Sessions/EditorScreenModel.h"
#include "App/Help/Views/ContextHelpButton.h"
#include "App/Help/HelpTopic.h"

namespace qm {

namespace {

QPixmap dot(const RGB& rgb)
{
    // The pixmap holds 20 by 20 device pixels at a ratio of 2, so it measures 10 by 10 in the
    // painter's coordinates and the ellipse fills it. It is cleared first because a new pixmap's
    // contents are undefined.
    QPixmap pixmap(20, 20);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(rgb.r, rgb.g, rgb.b));
    p.drawEllipse(QRectF(0, 0, 10, 10));
    return pixmap;
}

} // namespace

SequenceOptimizationSheet::SequenceOptimizationSheet(DesignEditorModel* editor, QWidget* parent)
    : SequenceOptimizationSheet(new SequenceOptimizationModel(editor), parent)
{
}

SequenceOptimizationSheet::SequenceOptimizationSheet(SequenceOptimizationModel* model, QWidget* parent)
    : QDialog(parent), model_(model)
{
    // The sheet adopts the model, even one passed in from outside, so the caller must not delete
    // it as well.
    model_->setParent(this);
    setObjectName("sequenceOptimizationSheet");
    setWindowTitle(SequenceOptimizationModel::title);
    // build must run before refresh, which writes to the widgets without testing them for null.
    // The refresh after connecting picks up whatever state the model already has.
    build();
    connect(model_, &SequenceOptimizationModel::changed, this, &SequenceOptimizationSheet::refresh);
    refresh();
}

// Accepting, rejecting and closing the window all end in done, so the model is closed on each of
// these ways out, also after a successful apply.
void SequenceOptimizationSheet::done(int result)
{
    model_->close();
    QDialog::done(result);
}

void SequenceOptimizationSheet::build()
{
    setFixedWidth(760);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(SequenceOptimizationModel::title);
    title->setFont(scaledFont(title->font(), 1.4, true));
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(new ContextHelpButton(HelpTopic::sequencing, false));
    column->addLayout(header);

    progress_ = new QWidget;
    progress_->setMinimumHeight(160);
    auto* progressColumn = new QVBoxLayout(progress_);
    progressColumn->addStretch(1);
    auto* bar = new QProgressBar;
    // A range of 0 to 0 turns the bar into a moving busy indicator with no percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumWidth(200);
    progressColumn->addWidget(bar, 0, Qt::AlignHCenter);
    progressColumn->addWidget(new QLabel(SequenceOptimizationModel::progressText), 0, Qt::AlignHCenter);
    progressColumn->addStretch(1);
    column->addWidget(progress_);

    proposalArea_ = new QWidget;
    auto* proposal = new QVBoxLayout(proposalArea_);
    proposal->setContentsMargins(0, 0, 0, 0);
    proposal->setSpacing(14);
    headline_ = new QLabel;
    headline_->setObjectName("sequenceHeadline");
    headline_->setFont(scaledFont(headline_->font(), 1.0, true));
    proposal->addWidget(headline_);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(32);
    grid->setVerticalSpacing(8);
    auto bold = [](const QString& text) {
        auto* label = new QLabel(text);
        label->setFont(scaledFont(label->font(), 1.0, true));
        return label;
    };
    grid->addWidget(new QLabel(""), 0, 0);
    grid->addWidget(bold("Current"), 0, 1);
    grid->addWidget(bold("Suggested"), 0, 2);
    grid->addWidget(new QLabel("Color changes"), 1, 0);
    grid->addWidget(new QLabel("Between-object travel"), 2, 0);
    // The index runs along the grid's rows: i / 2 picks the figure and i % 2 the side. For i = 2
    // that gives row 2, column 1, the current travel; for i = 3 row 2, column 2, the suggested
    // travel. refresh fills the array in the same order.
    for (int i = 0; i < 4; ++i) {
        metrics_[i] = new QLabel;
        metrics_[i]->setObjectName(QString("sequenceMetric%1").arg(i));
        grid->addWidget(metrics_[i], 1 + i / 2, 1 + i % 2);
    }
    // The empty fourth column takes the spare width, which keeps the figures close to their
    // labels.
    grid->setColumnStretch(3, 1);
    proposal->addLayout(grid);
    proposal->addWidget(captionLabel(SequenceOptimizationModel::travelCaption));
    auto* lists = new QHBoxLayout;
    lists->setSpacing(18);
    lists->addWidget(orderList("Current order", false), 1, Qt::AlignTop);
    lists->addWidget(orderList("Suggested order", true), 1, Qt::AlignTop);
    proposal->addLayout(lists);
    constraints_ = captionLabel("", true);
    proposal->addWidget(constraints_);
    proposal->addWidget(captionLabel(SequenceOptimizationModel::explanation));
    outOfDate_ = new QLabel(SequenceOptimizationModel::outOfDateNotice);
    outOfDate_->setObjectName("sequenceOutOfDate");
    QPalette orange = outOfDate_->palette();
    orange.setColor(QPalette::WindowText, QColor(230, 126, 0));
    outOfDate_->setPalette(orange);
    proposal->addWidget(outOfDate_);
    column->addWidget(proposalArea_);

    failure_ = new QLabel;
    failure_->setObjectName("sequenceFailure");
    failure_->setWordWrap(true);
    QPalette red = failure_->palette();
    red.setColor(QPalette::WindowText, QColor(200, 30, 30));
    failure_->setPalette(red);
    column->addWidget(failure_);

    auto* buttons = new QHBoxLayout;
    again_ = new QPushButton("Analyze Again");
    again_->setObjectName("analyzeAgain");
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
    // then take the Enter key from the apply button.
    again_->setAutoDefault(false);
    buttons->addWidget(again_);
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancel");
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    apply_ = new QPushButton("Apply Suggested Order");
    apply_->setObjectName("applySuggestedOrder");
    apply_->setDefault(true);
    buttons->addWidget(apply_);
    column->addLayout(buttons);
    connect(again_, &QPushButton::clicked, this, [this] { model_->analyzeAgain(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The sheet closes only when the model reports that the order was applied; otherwise it stays
    // open, so the user can still read it, analyze again or cancel.
    connect(apply_, &QPushButton::clicked, this, [this] {
        if (model_->apply())
            accept();
    });
}

// Builds one titled list and stores its row layout in the member that refresh fills later. Both
// lists must therefore exist before the first refresh.
QWidget* SequenceOptimizationSheet::orderList(const QString& title, bool suggested)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = new QLabel(title);
    heading->setFont(scaledFont(heading->font(), 1.0, true));
    column->addWidget(heading);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(suggested ? "suggestedOrder" : "currentOrder");
    scroll->setFixedHeight(260);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* rows = new QWidget;
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // This stretch stays the last item of the layout for good. It pushes short lists to the top,
    // and the clearing loop in refresh counts on it.
    layout->addStretch(1);
    scroll->setWidget(rows);
    column->addWidget(scroll);
    (suggested ? suggestedRows_ : currentRows_) = layout;
    return box;
}

void SequenceOptimizationSheet::refresh()
{
    const auto& proposal = model_->proposal();
    // With neither a proposal nor a failure the analysis counts as still running, so the busy bar
    // needs no flag of its own.
    const bool analysing = !proposal && !model_->failure();
    progress_->setVisible(analysing);
    proposalArea_->setVisible(proposal.has_value());
    failure_->setVisible(model_->failure().has_value());
    failure_->setText(model_->failure().value_or(QString()));
    again_->setVisible(model_->canAnalyzeAgain());
    apply_->setEnabled(model_->canApply());
    // Without a proposal there are no figures or rows to read. The old ones stay in the widgets,
    // hidden with the proposal area.
    if (!proposal)
        return;
    headline_->setText(model_->headline());
    metrics_[0]->setText(SequenceOptimizationModel::countText(proposal->before.colorChanges));
    metrics_[1]->setText(SequenceOptimizationModel::countText(proposal->after.colorChanges));
    metrics_[2]->setText(SequenceOptimizationModel::travelText(proposal->before.travelMM));
    metrics_[3]->setText(SequenceOptimizationModel::travelText(proposal->after.travelMM));
    constraints_->setText(model_->constraintLine());
    outOfDate_->setVisible(model_->isOutOfDate());
    const QColor accent = palette().color(QPalette::Highlight);
    auto fill = [&](QVBoxLayout* layout, const std::vector<SequenceOptimizationModel::Row>& rows) {
        // Clearing stops at one item, which is the trailing stretch. takeAt hands over the layout
        // item but not its widget, so the two are released separately. deleteLater keeps a button
        // alive until control is back in the event loop, which matters if this rebuild runs inside
        // that button's own clicked signal.
        while (layout->count() > 1) {
            auto* item = layout->takeAt(0);
            if (auto* w = item->widget())
                w->deleteLater();
            delete item;
        }
        int at = 0;
        for (const auto& row : rows) {
            auto* button = new QPushButton;
            button->setFlat(true);
            button->setAccessibleName(row.accessibilityLabel);
            // Selection is compared by id and not by position, so an object is marked in both
            // lists even where its place differs.
            const bool selected = model_->selectedID() == row.id;
            QColor tint = accent;
            tint.setAlphaF(0.16f);
            // The alpha of 41 is 0.16 of 255, that is 40.8, rounded up.
            button->setStyleSheet(selected ? QString("QPushButton { background: rgba(%1,%2,%3,41); border-radius: 6px; }")
                                                 .arg(tint.red())
                                                 .arg(tint.green())
                                                 .arg(tint.blue())
                                           : QString("QPushButton { border-radius: 6px; }"));
            auto* line = new QHBoxLayout(button);
            line->setContentsMargins(6, 6, 6, 6);
            line->setSpacing(8);
            auto* number = new QLabel(QString::number(row.position));
            number->setFixedWidth(28);
            number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            line->addWidget(number);
            auto* swatch = new QLabel;
            // The width is set even when the row has no dot, so the names stay aligned.
            swatch->setFixedWidth(10);
            if (row.dot)
                swatch->setPixmap(dot(*row.dot));
            line->addWidget(swatch);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(0);
            auto* name = new QLabel(row.name);
            texts->addWidget(name);
            texts->addWidget(captionLabel(row.caption));
            line->addLayout(texts, 1);
            if (row.locked) {
                auto* lock = new QLabel;
                lock->setPixmap(symbolIcon("lock.fill").pixmap(12, 12));
                lock->setAccessibleName("Locked");
                line->addWidget(lock);
            }
            if (row.hidden) {
                auto* hidden = new QLabel;
                hidden->setPixmap(symbolIcon("eye.slash").pixmap(12, 12));
                hidden->setAccessibleName("Hidden");
                line->addWidget(hidden);
            }
            // A push button's size hint follows its own text and icon, not a layout placed inside
            // it. Without this height the two lines of text would be squeezed.
            button->setMinimumHeight(line->sizeHint().height());
            // The handler keeps a copy of the id, because the reference to the row ends with this
            // loop.
            const auto id = row.id;
            connect(button, &QPushButton::clicked, this, [this, id] { model_->selectRow(id); });
            // Rows go in ahead of the stretch: the first lands at 0 and moves the stretch to 1,
            // the second at 1 and moves it to 2.
            layout->insertWidget(at++, button);
        }
    };
    fill(currentRows_, model_->currentOrder());
    fill(suggestedRows_, model_->suggestedOrder());
}

void addSequenceOptimizationRoute(SheetRouter& router, DesignEditorModel& editor)
{
    // The callbacks stay with the router and may run after the editor is gone. The guarded pointer
    // turns null then: the sheet counts as not showing, lowering the flag does nothing, and no
    // dialog is made.
    QPointer<DesignEditorModel> model = &editor;
    router.add(
        SheetRoute{"sequenceOptimizationSheet",
                   [model] { return model && EditorScreenModel::of(*model).isShowing(EditorSheet::sequenceOptimization); },
                   {},
                   [model] {
                       if (model)
                           EditorScreenModel::of(*model).setShowing(EditorSheet::sequenceOptimization, false);
                   }},
        [model](QWidget* parent) -> QDialog* { return model ? new SequenceOptimizationSheet(model, parent) : nullptr; });
}

} // namespace qm

#include "moc_SequenceOptimizationSheet.cpp"
