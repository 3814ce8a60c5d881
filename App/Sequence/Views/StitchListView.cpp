/*
 * Shows a block's stitch records as a list, with a toolbar above it and a button below that asks
 * for the whole list. User input goes to the records model through press, choose and setShowAll.
 * In the other direction, refresh reads the model and the editor back into the widgets, after a
 * model reset or a change of the editor's selected record. The syncing_ flag keeps the two
 * directions apart, so a row that refresh selects is not reported as the user's choice.
 */
#include "App/Sequence/Views/StitchListView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/Icons.h"
#include "App/Sequence/SequencePanelModel.h"
#include "App/Kit/Views/PanelFonts.h"

namespace qm {

namespace {

// One record row: index, kind symbol, kind name and position.
class RecordRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height is that of the caption font plus 6 pixels, which centred text splits evenly above
    // and below. The list uses uniform item sizes, so one hint stands for every row and must not
    // come to depend on the index.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {240, QFontMetrics(scaledFont(option.font, 0.85)).height() + 6};
    }

    // Draws fixed columns measured from the row's left edge: index from 0 to 44, right-aligned,
    // symbol from 50 to 66, kind name from 70 to 122, and position from 126 to the right edge.
    // Widening one column means shifting the offsets of those after it.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            p->fillRect(r, option.palette.color(QPalette::Highlight));
        const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        QColor secondary = text;
        secondary.setAlphaF(0.65f);
        QFont caption = scaledFont(option.font, 0.85);
        QFont digits = caption;
        digits.setStyleHint(QFont::Monospace);
        digits.setFamily("monospace");
        p->setFont(digits);
        p->setPen(secondary);
        p->drawText(QRect(r.left(), r.top(), 44, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                    index.data(StitchListModel::IndexTextRole).toString());
        const bool accent = index.data(StitchListModel::AccentRole).toBool();
        // The accent is the highlight colour, which also fills a selected row, so the symbol would
        // vanish there; a selected row uses its text colour instead.
        p->setPen(accent && !selected ? option.palette.color(QPalette::Highlight) : text);
        p->setFont(caption);
        p->drawText(QRect(r.left() + 50, r.top(), 16, r.height()), Qt::AlignCenter,
                    glyph(index.data(StitchListModel::KindSymbolRole).toString()));
        p->setPen(text);
        p->drawText(QRect(r.left() + 70, r.top(), 52, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(StitchListModel::KindNameRole).toString());
        p->setFont(digits);
        p->setPen(secondary);
        p->drawText(QRect(r.left() + 126, r.top(), r.width() - 126, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(StitchListModel::PositionTextRole).toString());
        p->restore();
    }

private:
    // A text glyph for each record symbol.
    static QString glyph(const QString& symbol)
    {
        if (symbol == "minus")
            return QString::fromUtf8("–");
        if (symbol == "arrow.up.right")
            return QString::fromUtf8("↗");
        if (symbol == "scissors")
            return QString::fromUtf8("✂");
        if (symbol == "pause.circle")
            return QString::fromUtf8("⏸");
        if (symbol == "paintpalette")
            return QString::fromUtf8("◐");
        // Symbol names not matched above end here, so a newly added kind shows this glyph until it
        // gets its own case.
        return QString::fromUtf8("⏹");
    }
};

} // namespace

StitchListView::StitchListView(SequencePanelModel* panel, QWidget* parent) : QWidget(parent), panel_(panel)
{
    setObjectName("stitchList");
    auto& model = panel_->records();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(6);
    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(10, 0, 10, 0);
    toolbar->setSpacing(0);
    count_ = new QLabel;
    count_->setObjectName("recordCount");
    count_->setFont(scaledFont(count_->font(), 0.85));
    count_->setForegroundRole(QPalette::PlaceholderText);
    toolbar->addWidget(count_);
    toolbar->addStretch(1);
    using B = StitchListModel::Button;
    // The order here fixes each button's position in buttons_, and refresh pairs positions with
    // kinds through an array of its own. Both lists must change together: the fourth entry is
    // split in each.
    for (auto button : {B::trim, B::stop, B::jump, B::split, B::remove}) {
        const auto info = StitchListModel::buttonInfo(button);
        auto* tool = new QToolButton;
        tool->setObjectName(QString("record") + info.accessibilityLabel);
        tool->setAccessibleName(info.accessibilityLabel);
        tool->setToolTip(info.tooltip);
        if (button == B::remove)
            tool->setIcon(symbolIcon("trash"));
        else
            tool->setText(info.title);
        tool->setAutoRaise(true);
        tool->setFont(scaledFont(tool->font(), 0.85));
        // The kind is captured by value because the loop variable is gone by the time a click
        // arrives.
        connect(tool, &QToolButton::clicked, this, [this, button] { panel_->records().press(button); });
        toolbar->addWidget(tool);
        buttons_.push_back(tool);
    }
    column->addLayout(toolbar);
    list_ = new QListView;
    list_->setObjectName("stitchRecords");
    list_->setAccessibleName("Stitch records");
    list_->setModel(&model);
    list_->setItemDelegate(new RecordRowDelegate(list_));
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    column->addWidget(list_, 1);
    showAll_ = new QPushButton;
    showAll_->setObjectName("showAllRecords");
    showAll_->setFlat(true);
    column->addWidget(showAll_);
    connect(showAll_, &QPushButton::clicked, this, [this] { panel_->records().setShowAll(true); });
    // Setting the model gives the list a new selection model, so this connection must come after
    // setModel. Losing the current row is passed on as no choice.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (syncing_)
            return;
        panel_->records().choose(current.isValid() ? std::optional<std::int64_t>(current.row()) : std::nullopt);
    });
    // Direct connections run in the order they were made, and setModel connected the list first.
    // The list has therefore handled the reset before refresh puts the editor's record back.
    connect(&model, &QAbstractItemModel::modelReset, this, &StitchListView::refresh);
    connect(panel_->editor(), &DesignEditorModel::changed, this, [this](EditorField field) {
        if (field == EditorField::selectedStitchIndex)
            refresh();
    });
    refresh();
}

void StitchListView::refresh()
{
    auto& model = panel_->records();
    count_->setText(model.countText());
    // The toolbar may not squeeze the label below its current text, so the count stays readable in
    // a narrow panel.
    count_->setMinimumWidth(count_->sizeHint().width());
    list_->setAccessibleDescription(model.accessibilityValue());
    const QString showAll = model.showAllTitle();
    showAll_->setText(showAll);
    showAll_->setVisible(!showAll.isEmpty());
    using B = StitchListModel::Button;
    const B order[] = {B::trim, B::stop, B::jump, B::split, B::remove};
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setEnabled(model.isEnabled(order[i]));
    // The list shows the editor's selected record.
    syncing_ = true;
    const auto selected = panel_->editor()->selectedStitchIndex();
    // Rows run from 0 to rowCount minus 1: with 500 rows, record 499 is selected, while record 500
    // clears the selection. The check also keeps the cast to int in range.
    if (selected && *selected < model.rowCount())
        list_->setCurrentIndex(model.index(static_cast<int>(*selected)));
    else
        list_->clearSelection();
    syncing_ = false;
}

} // namespace qm

#include "moc_StitchListView.cpp"
