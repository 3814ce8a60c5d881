/*
 * Lays out the side panel that lists the design's blocks and shows details of the selected one,
 * with a second tab for the checks. User actions go to the panel model or the workspace, and their
 * change signals lead back to refresh, which sets the widgets from that state. The block list
 * draws and handles its row controls in a delegate that talks to the block model directly.
 * Selection runs both ways between list and model, so a flag marks the updates made by the panel
 * itself. The lower area switches between stitch records, a hint and an inspector created on
 * demand.
 */
#include "App/Sequence/Views/SequencePanel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "App/Canvas/CanvasWorkspace.h"
#include "App/Sessions/EditorCommands.h"
#include "App/Inspector/Views/InspectorPanel.h"
#include "App/Kit/Icons.h"
#include "App/Kit/Views/ControlAvailability.h"
#include "App/Playback/PlaybackModel.h"
#include "App/Playback/Views/PlaybackChecksPanel.h"
#include "App/Sequence/SequencePanelModel.h"
#include "App/Kit/Views/PanelFonts.h"
#include "App/Sequence/Views/StitchListView.h"

namespace qm {

namespace {

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// One block row: swatch, name and detail, the visibility box and the two move buttons.
class BlockRowDelegate final : public QStyledItemDelegate {
public:
    // The delegate keeps the typed model because painting reads roles through the index, while the
    // row controls need calls such as moveUp. It must be the same model the view shows, since rows
    // are passed to it unchanged.
    explicit BlockRowDelegate(BlockListModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

    static constexpr int rowHeight = 28;

    // Painting, clicks and tooltips share these rectangles, so a control responds where it is
    // drawn. In a row 260 wide starting at 0, right() is 259: the box covers 215 to 228, the
    // arrows cover 237 to 254, and the text stops 8 pixels short of the box, at 207.
    static QRect checkRect(const QRect& row) { return QRect(row.right() - 44, row.center().y() - 7, 14, 14); }
    static QRect upRect(const QRect& row) { return QRect(row.right() - 22, row.top() + 3, 18, row.height() / 2 - 3); }
    static QRect downRect(const QRect& row) { return QRect(row.right() - 22, row.center().y(), 18, row.height() / 2 - 3); }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {260, rowHeight}; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The view uses one painter for its rows, so pen, brush, font and render hint are put back
        // at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        if (option.state & QStyle::State_Selected)
            p->fillRect(r, option.palette.color(QPalette::Highlight));
        const QColor text = option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                      : QPalette::Text);
        const QColor swatch = index.data(BlockListModel::SwatchColorRole).value<QColor>();
        p->setPen(Qt::NoPen);
        p->setBrush(swatch);
        p->drawEllipse(QRectF(r.left() + 8, r.center().y() - 6, 12, 12));
        const int textLeft = r.left() + 28;
        const int textRight = checkRect(r).left() - 8;
        const QString detail = index.data(BlockListModel::DetailRole).toString();
        QFont callout = scaledFont(option.font, 0.9);
        p->setFont(callout);
        p->setPen(text);
        const QFontMetrics fm(callout);
        const QString name = fm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRight - textLeft);
        // A row without detail centres its name over the full height. Otherwise the name sits at
        // the bottom of the upper half and the detail at the top of the lower one: in a row of 28
        // the name gets 0 to 14 and the detail starts at 14.
        if (detail.isEmpty()) {
            p->drawText(QRect(textLeft, r.top(), textRight - textLeft, r.height()), Qt::AlignVCenter, name);
        } else {
            p->drawText(QRect(textLeft, r.top(), textRight - textLeft, r.height() / 2 + 1), Qt::AlignBottom, name);
            QFont small = scaledFont(option.font, 0.72);
            p->setFont(small);
            QColor secondary = text;
            secondary.setAlphaF(0.65f);
            p->setPen(secondary);
            p->drawText(QRect(textLeft, r.center().y() + 1, textRight - textLeft, r.height() / 2), Qt::AlignTop,
                        QFontMetrics(small).elidedText(detail, Qt::ElideRight, textRight - textLeft));
        }
        // The box is drawn by the application's style, not by a real check box, so its state has
        // to be copied from the model at each paint.
        QStyleOptionButton box;
        box.rect = checkRect(r);
        box.state = QStyle::State_Enabled |
                    (index.data(BlockListModel::VisibleRole).toBool() ? QStyle::State_On : QStyle::State_Off);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p);
        // Draws an arrow from three points, faded to 0.3 when the move is not possible. Since y
        // grows downwards, a dy of 2 puts the ends 2 below the centre and the tip 2 above it,
        // which points up; -2 turns it over.
        auto chevron = [&](const QRect& area, bool up, bool enabled) {
            QColor colour = text;
            colour.setAlphaF(enabled ? 1.0f : 0.3f);
            p->setPen(QPen(colour, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p->setBrush(Qt::NoBrush);
            const QPointF c = QRectF(area).center();
            const double dy = up ? 2 : -2;
            p->drawPolyline(QPolygonF{{c.x() - 4, c.y() + dy}, {c.x(), c.y() - dy}, {c.x() + 4, c.y() + dy}});
        };
        chevron(upRect(r), true, index.data(BlockListModel::CanMoveUpRole).toBool());
        chevron(downRect(r), false, index.data(BlockListModel::CanMoveDownRole).toBool());
        p->restore();
    }

    // Handles clicks on the painted controls. Returning false leaves the event to the view, so a
    // click elsewhere in the row selects it as usual.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonPress &&
            event->type() != QEvent::MouseButtonDblClick)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        const QRect r = option.rect;
        // The box takes clicks 3 pixels beyond its edge, making a target of 20 by 20 out of 14 by
        // 14. In the 260 wide row it then ends at 231, still clear of the arrows at 237.
        const bool onControl = checkRect(r).adjusted(-3, -3, 3, 3).contains(at) || upRect(r).contains(at) ||
                               downRect(r).contains(at);
        if (!onControl)
            return false;
        // Press and double click are claimed without acting, so the change happens on the release.
        if (event->type() != QEvent::MouseButtonRelease)
            return true; // the controls do not change the list's selection
        const int row = index.row();
        if (checkRect(r).adjusted(-3, -3, 3, 3).contains(at))
            model_->setVisible(row, !index.data(BlockListModel::VisibleRole).toBool());
        else if (upRect(r).contains(at) && index.data(BlockListModel::CanMoveUpRole).toBool())
            model_->moveUp(row);
        else if (downRect(r).contains(at) && index.data(BlockListModel::CanMoveDownRole).toBool())
            model_->moveDown(row);
        // A click on a faded arrow also ends here: it moves nothing, yet is still claimed and does
        // not fall through to the row.
        return true;
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        const QRect r = option.rect;
        QString tip;
        if (checkRect(r).contains(event->pos()))
            tip = "Visible";
        else if (QRect(r.left() + 8, r.center().y() - 6, 12, 12).contains(event->pos()))
            tip = index.data(BlockListModel::SwatchTooltipRole).toString();
        // Outside the box and the swatch, or when the swatch has no tooltip text, the standard
        // item tooltip gets its turn.
        if (tip.isEmpty())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QToolTip::showText(event->globalPos(), tip, view);
        return true;
    }

private:
    BlockListModel* model_;
};

} // namespace

// ---- Sequence panel ------------------------------------------------------------------------

SequencePanel::SequencePanel(DesignEditorModel* editor, PlaybackModel* playback, CanvasWorkspace* workspace,
                             std::shared_ptr<Executor> executor, QWidget* parent)
    : QWidget(parent), model_(new SequencePanelModel(editor, playback, workspace, std::move(executor), {}, this))
{
    setObjectName("sequencePanel");
    setAccessibleName("Sequence panel");
    // The object inspector of the selected object, unless the window gives another; its sheet
    // buttons ask the program's sheet catalog.
    inspectorFactory_ = [](DesignEditorModel* editor, const Uuid&) -> QWidget* {
        return new InspectorPanel(editor, editorSheetAvailable);
    };
    setMinimumWidth(260);
    resize(300, height());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(10, 10, 10, 10);
    auto* title = new QLabel("Sequence");
    title->setFont(scaledFont(title->font(), 1.0, true));
    header->addWidget(title);
    header->addStretch(1);
    regroup_ = new QToolButton;
    regroup_->setObjectName("regroupByColor");
    regroup_->setIcon(symbolIcon("paintpalette"));
    regroup_->setToolTip("Regroup by color");
    regroup_->setAccessibleName("Regroup by Color");
    regroup_->setAutoRaise(true);
    connect(regroup_, &QToolButton::clicked, this, [this] { model_->regroupByColor(); });
    header->addWidget(regroup_);
    column->addLayout(header);

    auto* switcher = new QHBoxLayout;
    switcher->setContentsMargins(10, 0, 10, 8);
    switcher->setSpacing(0);
    // A button group is exclusive by default, so checking one tab unchecks the other.
    auto* group = new QButtonGroup(this);
    sequenceTab_ = new QToolButton;
    sequenceTab_->setText("Sequence");
    checksTab_ = new QToolButton;
    checksTab_->setText("Checks");
    for (auto* tab : {sequenceTab_, checksTab_}) {
        tab->setCheckable(true);
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(tab);
        switcher->addWidget(tab);
    }
    sequenceTab_->setObjectName("sequenceTab");
    checksTab_->setObjectName("checksTab");
    sequenceTab_->setAccessibleName("Sequence panel view: Sequence");
    checksTab_->setAccessibleName("Sequence panel view: Checks");
    column->addLayout(switcher);

    // The page order matters: refresh shows the sequence page as index 0 and the checks as index
    // 1.
    tabs_ = new QStackedWidget;
    tabs_->addWidget(buildSequenceTab());
    checksPanel_ = new PlaybackChecksPanel(editor, playback, &model_->checks());
    tabs_->addWidget(checksPanel_);
    column->addWidget(tabs_, 1);

    // The tabs do not switch the page themselves. They set the workspace's flag, and its changed
    // signal brings the switch through refresh, so a change of the flag made elsewhere moves the
    // tabs too.
    connect(sequenceTab_, &QToolButton::clicked, this, [workspace] { workspace->setShowChecks(false); });
    connect(checksTab_, &QToolButton::clicked, this, [workspace] { workspace->setShowChecks(true); });
    connect(workspace, &CanvasWorkspace::changed, this, [this](CanvasWorkspace::Field field) {
        if (field == CanvasWorkspace::Field::showChecks)
            refresh();
    });
    connect(model_, &SequencePanelModel::changed, this, &SequencePanel::refresh);
    // This first refresh may already need an inspector, so the factory and the widgets of both
    // tabs have to be in place by now.
    refresh();
}

SequencePanel::~SequencePanel() = default;

QWidget* SequencePanel::buildSequenceTab()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    suggest_ = new QPushButton(QString::fromUtf8("Suggest Sewing Order…"));
    suggest_->setObjectName("suggestSewingOrder");
    connect(suggest_, &QPushButton::clicked, this, [this] { model_->suggestSewingOrder(); });
    auto* suggestRow = new QHBoxLayout;
    suggestRow->setContentsMargins(10, 0, 10, 4);
    suggestRow->addWidget(suggest_);
    column->addLayout(suggestRow);

    settings_ = new QWidget;
    auto* settings = new QVBoxLayout(settings_);
    settings->setContentsMargins(10, 0, 10, 8);
    settings->setSpacing(2);
    auto* tieRow = new QHBoxLayout;
    auto* tieLabel = new QLabel("Thread ties");
    ties_ = new QComboBox;
    ties_->setObjectName("threadTies");
    ties_->setAccessibleName("Thread ties");
    // Items are added in the order of kAllTiePolicies, because the chosen index is used to look up
    // that array. refresh goes the other way by casting the policy to an index, so the enum's
    // values must match the array positions.
    for (auto policy : kAllTiePolicies)
        ties_->addItem(QString::fromUtf8(displayName(policy).data(), int(displayName(policy).size())));
    ties_->setToolTip(SequencePanelModel::tieTooltip);
    tieRow->addWidget(tieLabel);
    tieRow->addWidget(ties_, 1);
    settings->addLayout(tieRow);
    travel_ = new QCheckBox("Hide travel under same-color stitching");
    travel_->setObjectName("hideTravel");
    travel_->setToolTip(SequencePanelModel::travelTooltip);
    settings->addWidget(travel_);
    for (auto* w : {static_cast<QWidget*>(tieLabel), static_cast<QWidget*>(ties_), static_cast<QWidget*>(travel_)})
        w->setFont(scaledFont(w->font(), 0.92));
    // activated fires for a choice by the user and not for setCurrentIndex, so refresh can set the
    // box without writing the policy back to the model. The check box below uses clicked for the
    // same reason.
    connect(ties_, &QComboBox::activated, this,
            [this](int index) { model_->setTiePolicy(kAllTiePolicies[static_cast<std::size_t>(index)]); });
    connect(travel_, &QCheckBox::clicked, this, [this](bool on) { model_->setHiddenTravel(on); });
    column->addWidget(settings_);

    notice_ = new QLabel;
    notice_->setObjectName("sequenceNotice");
    notice_->setWordWrap(true);
    notice_->setContentsMargins(10, 0, 10, 0);
    notice_->setForegroundRole(QPalette::PlaceholderText);
    notice_->setFont(scaledFont(notice_->font(), 0.85));
    column->addWidget(notice_);
    column->addWidget(divider());

    blocks_ = new QListView;
    blocks_->setObjectName("blockList");
    blocks_->setAccessibleName("Blocks");
    blocks_->setModel(&model_->blocks());
    // The view does not take ownership of a delegate; making the view its parent ties their
    // lifetimes together.
    blocks_->setItemDelegate(new BlockRowDelegate(&model_->blocks(), blocks_));
    blocks_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view may measure one row and reuse the result, which holds because the delegate gives
    // the same size for each row.
    blocks_->setUniformItemSizes(true);
    blocks_->setMinimumHeight(96);
    blocks_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(blocks_, &QListView::customContextMenuRequested, this, &SequencePanel::showBlockMenu);
    // The selection model is created by setModel, so this connection has to come after it. Changes
    // made by syncSelection are skipped; otherwise they would return to the model as if the user
    // had chosen the row.
    connect(blocks_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (syncing_)
            return;
        model_->chooseRow(model_->blocks().objectAt(current.row()));
    });
    // A reset drops the view's current row and selection without signals, so they are set again
    // from the model's selected object.
    connect(&model_->blocks(), &QAbstractItemModel::modelReset, this, &SequencePanel::syncSelection);
    column->addWidget(blocks_);
    column->addWidget(divider());

    // What the panel shows of the selection: the records of an imported block, a note, or the
    // selected object's inspector.
    area_ = new QStackedWidget;
    // refresh picks these pages by number, so they must be added in this order: records 0, nothing
    // selected 1, inspector 2.
    area_->setObjectName("selectionArea");
    // Records of an imported block.
    auto* recordsPage = new QWidget;
    auto* recordsColumn = new QVBoxLayout(recordsPage);
    recordsColumn->setContentsMargins(0, 0, 0, 0);
    recordsColumn->setSpacing(0);
    recover_ = new QPushButton(QString::fromUtf8("Recover Selected Block…"));
    recover_->setObjectName("recoverSelectedBlock");
    recover_->setAccessibleName(QString::fromUtf8("Recover Selected Block…"));
    // The sheet it opens, for the checks that hold every control to its target.
    recover_->setProperty("editorSheet", QString::fromStdString(std::string(sheetFlagName(EditorSheet::recovery))));
    connect(recover_, &QPushButton::clicked, this, [this] { model_->recoverSelectedBlock(); });
    auto* recoverRow = new QHBoxLayout;
    recoverRow->setContentsMargins(8, 8, 8, 8);
    recoverRow->addWidget(recover_);
    recordsColumn->addLayout(recoverRow);
    records_ = new StitchListView(model_);
    recordsColumn->addWidget(records_, 1);
    area_->addWidget(recordsPage);
    // Nothing selected.
    auto* empty = new QWidget;
    empty->setObjectName("nothingSelected");
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto* emptyIcon = new QLabel;
    emptyIcon->setPixmap(symbolIcon("cursorarrow.click").pixmap(28, 28));
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyIcon);
    auto* emptyTitle = new QLabel("Nothing Selected");
    emptyTitle->setFont(scaledFont(emptyTitle->font(), 1.1, true));
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyTitle);
    auto* emptyText = new QLabel("Select an object above or on the canvas to edit its settings here. Add one with the "
                                 "drawing tool below the canvas or from the Digitize menu.");
    emptyText->setWordWrap(true);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setForegroundRole(QPalette::PlaceholderText);
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch(1);
    area_->addWidget(empty);
    // The object inspector.
    inspectorHost_ = new QWidget;
    inspectorHost_->setObjectName("objectInspectorHost");
    auto* hostColumn = new QVBoxLayout(inspectorHost_);
    hostColumn->setContentsMargins(0, 0, 0, 0);
    area_->addWidget(inspectorHost_);
    column->addWidget(area_, 1);
    return page;
}

// Forgetting the object the inspector was made for forces the refresh to build a new one, even if
// the selection has not changed. An empty factory is accepted and leaves the inspector page blank.
void SequencePanel::setInspectorFactory(InspectorFactory factory)
{
    inspectorFactory_ = std::move(factory);
    inspectorFor_.reset();
    refresh();
}

// Copies the model's selection into the list. The flag must be up around the whole change, as
// setting or clearing the current row emits currentChanged.
void SequencePanel::syncSelection()
{
    syncing_ = true;
    const auto selected = model_->selectedObjectID();
    const int row = selected ? model_->blocks().rowOf(*selected) : -1;
    if (row >= 0)
        blocks_->setCurrentIndex(model_->blocks().index(row));
    else {
        // Current row and selection are separate states in Qt, and clearing one leaves the other,
        // so both are cleared when no row matches.
        blocks_->selectionModel()->clearCurrentIndex();
        blocks_->clearSelection();
    }
    syncing_ = false;
}

void SequencePanel::showBlockMenu(const QPoint& position)
{
    // The position is in the coordinates of the list's viewport, so it can go to indexAt unchanged
    // and is mapped to the screen from the viewport. A request below the last row finds no index
    // and opens no menu.
    const QModelIndex index = blocks_->indexAt(position);
    if (!index.isValid())
        return;
    // The actions keep the plain row number rather than the index. They run while exec is open, so
    // the menu can live on the stack.
    const int row = index.row();
    QMenu menu(this);
    menu.addAction("Merge with Next Block", this, [this, row] { model_->blocks().mergeWithNext(row); });
    menu.addAction("Move Up", this, [this, row] { model_->blocks().moveUp(row); });
    menu.addAction("Move Down", this, [this, row] { model_->blocks().moveDown(row); });
    menu.exec(blocks_->viewport()->mapToGlobal(position));
}

void SequencePanel::refresh()
{
    auto* editor = model_->editor();
    // Without a workspace the panel falls back to the sequence tab.
    const bool checks = model_->workspace() && model_->workspace()->showChecks();
    // An exclusive group ignores unchecking its checked button, so on a switch to the checks the
    // first call has no effect and the second one moves the mark.
    sequenceTab_->setChecked(!checks);
    checksTab_->setChecked(checks);
    tabs_->setCurrentIndex(checks ? 1 : 0);

    regroup_->setEnabled(model_->canRegroupByColor());
    offerWhenAvailable(suggest_, editorSheetAvailable(EditorSheet::sequenceOptimization), model_->canSuggestOrder());
    settings_->setEnabled(model_->settingsEnabled());
    ties_->setCurrentIndex(static_cast<int>(model_->tiePolicy()));
    travel_->setChecked(model_->hiddenTravel());
    notice_->setText(model_->notice());
    notice_->setVisible(!model_->notice().isEmpty());
    const auto* design = model_->design();
    const auto count = design ? design->objects.size() : 0;
    blocks_->setAccessibleDescription(design ? blockListAccessibilityValue(*design) : QString());
    // The list is sized to its number of objects, 0 without a design, and the selection area below
    // takes the remaining height.
    blocks_->setFixedHeight(SequencePanelModel::blockListIdealHeight(count));
    syncSelection();

    switch (model_->selectionArea()) {
    case SequencePanelModel::SelectionArea::records:
        offerWhenAvailable(recover_, editorSheetAvailable(EditorSheet::recovery), model_->canRecoverBlock());
        records_->refresh();
        area_->setCurrentIndex(0);
        break;
    case SequencePanelModel::SelectionArea::nothingSelected:
        area_->setCurrentIndex(1);
        break;
    case SequencePanelModel::SelectionArea::inspector: {
        // The id is dereferenced without a test, which relies on the model choosing this area only
        // while an object is selected.
        const auto id = *model_->selectedObjectID();
        // A fresh inspector for every other object.
        if (inspectorFor_ != id) {
            // The old inspector is released later rather than at once, since one of its own
            // controls may have set off this refresh.
            if (inspector_)
                inspector_->deleteLater();
            inspector_ = inspectorFactory_ ? inspectorFactory_(editor, id) : nullptr;
            if (inspector_)
                inspectorHost_->layout()->addWidget(inspector_);
            // The id is recorded even when no inspector was made, so later refreshes for the same
            // object do not ask the factory again.
            inspectorFor_ = id;
        }
        area_->setCurrentIndex(2);
        break;
    }
    }
    // Leaving the inspector forgets its object. If A is selected, then nothing, then A again, the
    // empty value differs from A and a new inspector replaces the one left on the hidden page.
    if (model_->selectionArea() != SequencePanelModel::SelectionArea::inspector)
        inspectorFor_.reset();
}

} // namespace qm

#include "moc_SequencePanel.cpp"
