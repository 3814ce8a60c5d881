/*
 * Builds the inspector's widgets once and then fills them from DesignInfoPanelModel whenever the
 * model reports a change. User input goes the other way: clicks and edits call the model, and what
 * they change comes back through its signals to refresh() or refreshNotes(). Presses on stars,
 * swatches, tag chips and suggestions are put off to the next turn of the event loop, because a
 * refresh deletes the chip and suggestion buttons and one of them may be the sender. The notes
 * editor has its own refresh path, with a flag that tells loading a draft from typing one.
 */
#include "App/Gallery/Views/DesignInfoPanel.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Gallery/Views/DesignCellPainter.h"
#include "App/Gallery/Views/EmptyStateWidget.h"
#include "App/Kit/Views/FlowLayout.h"
#include "App/Kit/Icons.h"

namespace qm {

namespace {

// A path in full when it fits two lines, otherwise cut in the middle to fit them; the whole
// path stays in the tooltip.
class TwoLinePathLabel final : public QLabel {
public:
    using QLabel::QLabel;

    void setPath(const QString& path)
    {
        // The uncut path is kept apart from the label's text, so a later, wider layout can show
        // more of it again.
        path_ = path;
        setToolTip(path);
        refit();
    }
    // With no minimum width the panel can become narrower than the longest unbroken piece of the
    // path. Otherwise that piece would widen the whole column, whose right edge could not be
    // reached with the horizontal scroll bar off.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        refit();
    }

private:
    // Cuts the path as if it were one line as long as two label widths; word wrap then breaks it.
    // With a width of 212 and an average character of 6, room is 2 * 212 - 4 * 6 = 400. Before the
    // first layout the width may be 0, which gives 2 - 24 = -22, so room is raised to 1 before it
    // is used.
    void refit()
    {
        // Two lines' worth, less a little for where the lines break.
        const int room = 2 * std::max(1, contentsRect().width()) - 4 * fontMetrics().averageCharWidth();
        const QString shown = fontMetrics().elidedText(path_, Qt::ElideMiddle, std::max(1, room));
        // Setting a text makes the layout measure the label again, which can lead to another
        // resize and back here. Skipping an unchanged text ends that loop.
        if (shown != text())
            setText(shown);
    }

    QString path_;
};

QLabel* caption(const QString& text, QWidget* parent)
{
    return makeSecondaryLabel(text, parent);
}

// Draws at 40 by 40 pixels with a ratio of 2, so the coordinates below run from 0 to 20. The
// ring's pen is 2 wide and centred on the circle's edge at 2 and 18, so it reaches from 1 to 19
// and is not clipped.
QIcon swatchIcon(ColorLabel label, bool selected, const QColor& ring)
{
    QPixmap pixmap(QSize(20, 20) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DesignCellPainter::labelColor(label));
    painter.drawEllipse(QRectF(2, 2, 16, 16));
    if (selected) {
        QColor color = ring;
        color.setAlphaF(0.9f);
        painter.setPen(QPen(color, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(2, 2, 16, 16));
    }
    return QIcon(pixmap);
}

// Writes a colour for a style sheet with the given opacity from 0 to 1 in place of the colour's
// own alpha: (0, 120, 215) at 0.15 gives "rgba(0,120,215,0.15)".
QString rgba(QColor color, double alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

} // namespace

// The model is created first, as a child of the panel, because the connections below capture or
// use it. The first refresh comes last, since it touches nearly every widget made here.
DesignInfoPanel::DesignInfoPanel(GalleryLibrary* library, QWidget* parent)
    : QScrollArea(parent), model_(new DesignInfoPanelModel(library, QLocale(), this))
{
    setObjectName("designInfoPanel");
    setAccessibleName("Inspector");
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setMinimumWidth(240);
    // Together with the resizable widget this ties the body to the viewport's width, so labels and
    // tag rows wrap instead of running off to the side.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);

    empty_ = makeEmptyState(body, "noSelection", "square.dashed", 32, "No Selection",
                            "Select designs to rate, label, tag, or annotate them.");
    empty_->setMinimumHeight(240);
    bodyLayout->addWidget(empty_);

    // Shares the body with empty_; refresh() shows one of the two and hides the other.
    content_ = new QWidget(body);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);

    // Header.
    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    title_ = new QLabel(content_);
    title_->setObjectName("infoTitle");
    title_->setWordWrap(true);
    QFont headline = title_->font();
    headline.setBold(true);
    title_->setFont(headline);
    detail_ = caption(QString(), content_);
    detail_->setObjectName("infoDetail");
    detail_->setWordWrap(true);
    path_ = new TwoLinePathLabel(content_);
    path_->setObjectName("infoPath");
    path_->setWordWrap(true);
    QFont small = path_->font();
    small.setPointSizeF(small.pointSizeF() * 0.75);
    path_->setFont(small);
    path_->setForegroundRole(QPalette::PlaceholderText);
    header->addWidget(title_);
    header->addWidget(detail_);
    header->addWidget(path_);
    column->addLayout(header);

    // Rating.
    auto* rating = new QVBoxLayout;
    rating->setSpacing(4);
    rating->addWidget(caption("Rating", content_));
    ratingRow_ = new QWidget(content_);
    ratingRow_->setAccessibleName("Rating");
    auto* stars = new QHBoxLayout(ratingRow_);
    stars->setContentsMargins(0, 0, 0, 0);
    stars->setSpacing(2);
    // Star n is stored at index n - 1, which refresh() relies on when it looks the buttons up
    // again.
    for (int n = 1; n <= 5; ++n) {
        auto* star = new QToolButton(ratingRow_);
        star->setObjectName(QStringLiteral("star%1").arg(n));
        star->setAutoRaise(true);
        star->setAccessibleName(QStringLiteral("%1 star%2").arg(n).arg(n == 1 ? "" : "s"));
        connect(star, &QToolButton::clicked, this, [this, n] {
            // The timer's context is the model, so the call is dropped if the model is destroyed
            // first. The inner lambda holds the model pointer and the number, not the panel or the
            // button.
            QTimer::singleShot(0, model_, [model = model_, n] { model->pressStar(n); });
        });
        stars->addWidget(star);
        stars_.push_back(star);
    }
    mixed_ = new QLabel("mixed", ratingRow_);
    mixed_->setFont(small);
    mixed_->setForegroundRole(QPalette::PlaceholderText);
    mixed_->setContentsMargins(6, 0, 0, 0);
    stars->addWidget(mixed_);
    stars->addStretch(1);
    rating->addWidget(ratingRow_);
    column->addLayout(rating);

    // Colour label.
    auto* label = new QVBoxLayout;
    label->setSpacing(4);
    label->addWidget(caption("Color Label", content_));
    auto* swatchRow = new QHBoxLayout;
    swatchRow->setSpacing(4);
    // The buttons are stored in the order of allCases(), and refresh() pairs them with the labels
    // by index. A swatch added out of that order would show another label's colour.
    for (ColorLabel labelCase : ColorLabels::allCases()) {
        auto* swatch = new QToolButton(content_);
        const QString name = QString::fromStdString(ColorLabels::displayName(labelCase));
        swatch->setObjectName(QStringLiteral("swatch") + name);
        swatch->setAutoRaise(true);
        swatch->setIconSize(QSize(20, 20));
        swatch->setFixedSize(24, 24);
        swatch->setToolTip(name);
        swatch->setAccessibleName(name + " label");
        connect(swatch, &QToolButton::clicked, this, [this, labelCase] {
            QTimer::singleShot(0, model_, [model = model_, labelCase] { model->pressSwatch(labelCase); });
        });
        swatchRow->addWidget(swatch);
        swatches_.push_back(swatch);
    }
    // Kept out of swatches_, because it stands for no entry of allCases() and would upset the
    // pairing by index.
    auto* noLabel = new QToolButton(content_);
    noLabel->setObjectName("noLabel");
    noLabel->setAutoRaise(true);
    noLabel->setFixedSize(24, 24);
    noLabel->setIcon(symbolIcon("xmark.circle", palette().color(QPalette::PlaceholderText)));
    noLabel->setToolTip("No label");
    noLabel->setAccessibleName("No label");
    connect(noLabel, &QToolButton::clicked, this, [this] {
        QTimer::singleShot(0, model_, [model = model_] { model->pressNoLabel(); });
    });
    swatchRow->addWidget(noLabel);
    swatchRow->addStretch(1);
    label->addLayout(swatchRow);
    column->addLayout(label);

    // Tags.
    auto* tags = new QVBoxLayout;
    tags->setSpacing(6);
    tagsCaption_ = caption("Tags", content_);
    tags->addWidget(tagsCaption_);
    noTags_ = new QLabel("None", content_);
    noTags_->setForegroundRole(QPalette::PlaceholderText);
    tags->addWidget(noTags_);
    chips_ = new QWidget(content_);
    chipsLayout_ = new FlowLayout(chips_, 4);
    tags->addWidget(chips_);
    tagField_ = new QLineEdit(content_);
    tagField_->setObjectName("tagField");
    tagField_->setPlaceholderText("Add tag…");
    tagField_->setAccessibleName("Add tag");
    // textEdited is sent for typing but not for setText(), so the text that refresh() writes into
    // the field does not return to the model as an edit.
    connect(tagField_, &QLineEdit::textEdited, this, [this](const QString& text) { model_->setNewTag(text); });
    // No text is passed, as the model already holds what was typed through setNewTag().
    connect(tagField_, &QLineEdit::returnPressed, this, [this] { model_->submitNewTag(); });
    tags->addWidget(tagField_);
    suggestions_ = new QWidget(content_);
    suggestionsLayout_ = new FlowLayout(suggestions_, 4);
    tags->addWidget(suggestions_);
    column->addLayout(tags);

    // Notes.
    notesSection_ = new QWidget(content_);
    auto* notes = new QVBoxLayout(notesSection_);
    notes->setContentsMargins(0, 0, 0, 0);
    notes->setSpacing(4);
    notes->addWidget(caption("Notes", notesSection_));
    notes_ = new QPlainTextEdit(notesSection_);
    notes_->setObjectName("notesEditor");
    notes_->setAccessibleName("Notes");
    notes_->setMinimumHeight(80);
    // Tab moves the focus on instead of inserting a tab character, so the keyboard can leave the
    // editor.
    notes_->setTabChangesFocus(true);
    notes_->document()->setDocumentMargin(4);
    // Unlike textEdited above, textChanged is also sent when the program sets the text. The flag
    // keeps a draft being loaded from being reported as the user's edit.
    connect(notes_, &QPlainTextEdit::textChanged, this, [this] {
        if (!loadingNotes_)
            model_->notesEdited(notes_->toPlainText());
    });
    notes->addWidget(notes_);
    notesFailure_ = new QLabel(notesSection_);
    notesFailure_->setObjectName("notesFailure");
    notesFailure_->setWordWrap(true);
    notesFailure_->setStyleSheet("color: #d14;");
    notes->addWidget(notesFailure_);
    column->addWidget(notesSection_);
    column->addStretch(1);

    bodyLayout->addWidget(content_);
    setWidget(body);

    connect(model_, &DesignInfoPanelModel::changed, this, &DesignInfoPanel::refresh);
    connect(model_, &DesignInfoPanelModel::notesDraftChanged, this, &DesignInfoPanel::refreshNotes);
    connect(model_, &DesignInfoPanelModel::notesFailureChanged, this, &DesignInfoPanel::refreshNotes);
    // Both calls are needed for the first display: refresh() shows or hides the notes section but
    // does not fill it, which is left to refreshNotes().
    refresh();
    refreshNotes();
}

// Copies the model's state into the widgets, apart from the notes. With nothing selected it stops
// after switching to the empty state; the hidden widgets keep their old values until the next
// refresh with a selection.
void DesignInfoPanel::refresh()
{
    const bool any = model_->hasSelection();
    empty_->setVisible(!any);
    content_->setVisible(any);
    if (!any)
        return;
    const auto header = model_->header();
    title_->setText(header.title);
    detail_->setText(header.detail);
    // The cast holds because the constructor gives path_ a TwoLinePathLabel. The member is
    // declared as a plain QLabel since that class is local to this source file.
    static_cast<TwoLinePathLabel*>(path_)->setPath(header.path);
    path_->setVisible(!header.path.isEmpty());

    const QColor yellow(255, 204, 0);
    for (int n = 1; n <= 5; ++n) {
        auto* star = stars_[static_cast<std::size_t>(n - 1)];
        const bool filled = model_->starIsFilled(n);
        star->setText(filled ? QStringLiteral("★") : QStringLiteral("☆"));
        star->setStyleSheet(filled ? QStringLiteral("color: #ffcc00; font-size: 16px;")
                                   : QStringLiteral("font-size: 16px;"));
        if (!filled)
            star->setForegroundRole(QPalette::PlaceholderText);
    }
    mixed_->setVisible(model_->ratingIsMixed());
    ratingRow_->setAccessibleDescription(model_->ratingAccessibilityValue());

    const QColor ring = palette().color(QPalette::WindowText);
    for (std::size_t i = 0; i < swatches_.size(); ++i) {
        const ColorLabel labelCase = ColorLabels::allCases()[i];
        const bool selected = model_->swatchIsSelected(labelCase);
        swatches_[i]->setIcon(swatchIcon(labelCase, selected, ring));
        // setChecked() has no effect on a button that is not checkable, so this comes first. A
        // checkable button also flips itself when clicked; setting the state here puts it back to
        // what the model says.
        swatches_[i]->setCheckable(true);
        swatches_[i]->setChecked(selected);
    }

    tagsCaption_->setText(model_->tagsCaption());
    rebuildChips();
    // Writing the same text again would move the cursor to the end, so a refresh while the user is
    // typing in the middle of a tag leaves the field alone.
    if (tagField_->text() != model_->newTag())
        tagField_->setText(model_->newTag());
    notesSection_->setVisible(model_->showsNotes());
}

// Throws away all chips and suggestions and makes new ones from the model. The old buttons are
// deleted at once, so this must not run inside a click of one of them; their handlers go through a
// zero timer for that reason.
void DesignInfoPanel::rebuildChips()
{
    const auto chips = model_->chips();
    noTags_->setVisible(chips.empty());
    // takeAt() hands over the layout item but does not delete its widget, so both are deleted
    // here. The label and the remove button are children of the chip and go with it.
    while (auto* item = chipsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QColor accent = palette().color(QPalette::Highlight);
    for (const auto& name : chips) {
        auto* chip = new QFrame(chips_);
        chip->setObjectName("tagChip");
        // The selector names the object because QLabel is itself a QFrame: a bare QFrame rule
        // would also paint the label inside the chip.
        chip->setStyleSheet(QStringLiteral("QFrame#tagChip { background: %1; border-radius: 9px; }").arg(rgba(accent, 0.15)));
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(7, 3, 7, 3);
        row->setSpacing(2);
        row->addWidget(new QLabel(QString::fromStdString(name), chip));
        auto* remove = new QToolButton(chip);
        remove->setAutoRaise(true);
        remove->setIcon(symbolIcon("xmark"));
        remove->setIconSize(QSize(8, 8));
        remove->setAccessibleName(QStringLiteral("Remove tag ") + QString::fromStdString(name));
        connect(remove, &QToolButton::clicked, this, [this, name] {
            // The name is copied into the timer's lambda, which therefore does not depend on the
            // list being walked here or on the button, either of which may be gone when it runs.
            QTimer::singleShot(0, model_, [model = model_, name] { model->removeTag(name); });
        });
        row->addWidget(remove);
        chipsLayout_->addWidget(chip);
    }
    while (auto* item = suggestionsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto suggestions = model_->tagSuggestions();
    // Hidden when there is nothing to suggest, so the empty row takes no space in the column.
    suggestions_->setVisible(!suggestions.empty());
    for (const auto& name : suggestions) {
        auto* button = new QPushButton(QString::fromStdString(name), suggestions_);
        button->setObjectName("tagSuggestion");
        QFont mini = button->font();
        mini.setPointSizeF(mini.pointSizeF() * 0.8);
        button->setFont(mini);
        connect(button, &QPushButton::clicked, this, [this, name] {
            QTimer::singleShot(0, model_, [model = model_, name] { model->chooseSuggestion(name); });
        });
        suggestionsLayout_->addWidget(button);
    }
    // The number of wrapped rows may have changed, so the layouts above are told to ask for the
    // new heights.
    chips_->updateGeometry();
    suggestions_->updateGeometry();
}

// Brings the editor and the failure line up to date. The text is compared first because
// setPlainText() resets the cursor and the undo history; when the draft is just what the user
// typed, the editor is not touched.
void DesignInfoPanel::refreshNotes()
{
    if (notes_->toPlainText() != model_->notesDraft()) {
        // textChanged is sent during setPlainText() itself, so the flag needs to be set just
        // around that one call.
        loadingNotes_ = true;
        notes_->setPlainText(model_->notesDraft());
        loadingNotes_ = false;
    }
    const auto& failure = model_->notesFailure();
    notesFailure_->setVisible(failure.has_value());
    notesFailure_->setText(failure.value_or(QString()));
}

} // namespace qm

#include "moc_DesignInfoPanel.cpp"
