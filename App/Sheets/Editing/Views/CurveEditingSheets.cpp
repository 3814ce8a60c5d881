/*
 * Builds two dialogs over curve objects, one that edits a run's nodes and stitch settings and one
 * that joins two open curves. User actions go straight to the model's setters, and the model's
 * changed signal brings control back to refresh, which redraws from the model, so the widgets hold
 * no edits of their own beyond text still being typed. The editor's changed signal leads to the
 * same refresh, when there is an editor. Each constructor must build its widgets and connections
 * before its closing refresh call, because refresh uses those widgets without null checks.
 */
#include "App/Sheets/Editing/Views/CurveEditingSheets.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Editor/DesignEditorModel.h"
#include "App/Help/HelpTopic.h"
#include "App/Inspector/NumberRow.h"
#include "App/Kit/Views/LiteralText.h"
#include "App/Sheets/Editing/CurveJoinModel.h"
#include "App/Sheets/Editing/CurveRunPropertiesModel.h"

namespace qm {

namespace {

QString curveSheetText(const std::string& text)
{
    return QString::fromStdString(text);
}

// Formats with eight significant digits in the default locale, so 12.3456789 is shown as
// 12.345679. The text can therefore differ from the stored value, and callers must not write it
// back unless the user has changed it.
QString curveSheetNumber(double value)
{
    return QLocale().toString(value, 'g', 8);
}

// Wraps content in a frameless scroll area that grows no taller than maxHeight. The widget follows
// the viewport's width, which is why the horizontal bar can be off. The vertical bar is on from
// the start, so the width left for the rows does not jump when their number changes. The scroll
// area takes ownership of content.
QScrollArea* curveSheetScroll(QWidget* content, int maxHeight)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setMaximumHeight(maxHeight);
    scroll->setWidget(content);
    return scroll;
}

// A coordinate field that edits the draft when the user commits the text (Return or leaving).
QLineEdit* curveSheetCoordinate(const QString& accessibleName, double value, std::function<void(double)> commit)
{
    const QString shown = curveSheetNumber(value);
    auto* field = new QLineEdit(shown);
    field->setAccessibleName(accessibleName);
    // The object name equals the accessible name, for example a row label followed by " X", so one
    // field can be found among all the rows.
    field->setObjectName(accessibleName);
    field->setFixedWidth(120);
    // Only a changed text moves the node: the shown text may round the coordinate.
    QObject::connect(field, &QLineEdit::editingFinished, field, [field, shown, commit] {
        // Qt emits editingFinished on leaving the field even when nothing was typed. With a stored
        // 12.3456789 shown as 12.345679, tabbing through would otherwise commit the rounded number
        // and shift the node slightly.
        if (field->text() == shown)
            return;
        // Text that does not parse as a number commits nothing, so the draft keeps its coordinate.
        if (auto typed = numberRow::parseField(field->text()))
            commit(*typed);
    });
    return field;
}

} // namespace

// ---- Curve run properties -------------------------------------------------------------------

CurveRunPropertiesSheet::CurveRunPropertiesSheet(CurveRunPropertiesModel* model, QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model)
{
    setObjectName("CurveRunPropertiesSheet");
    // The closures below capture this local pointer by value instead of the sheet, so they stay
    // valid after the constructor returns as long as the model lives.
    auto* m = model_;
    auto* column = sheetKit::frame(this, CurveRunPropertiesModel::title, HelpTopic::geometry, 720, 12);
    auto* content = new QWidget;
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 12, 0);
    body->setSpacing(12);
    auto* intro = sheetKit::note("Exact cubic source · millimetres. Moving an anchor also moves its adjacent handles.");
    intro->setForegroundRole(QPalette::WindowText);
    body->addWidget(intro);
    for (const char* text :
         {"Delete Anchor joins neighboring anchors with their outer handles; deleting an endpoint removes its segment. "
          "Open curves retain one segment; closed curves retain three anchors. Deleting the closed starting anchor "
          "advances the sewing start.",
          "Smooth aligns handles using neighboring anchors and restores collapsed handles. Corner collapses adjacent "
          "handles. These are one-time edits; dragging a handle afterward moves it independently.",
          "Apply & Break Here creates two objects at an interior anchor, retaining each half's stitch settings. "
          "Stitches regenerate separately, including repeats and ties; review playback after breaking."})
        body->addWidget(sheetKit::note(text));
    body->addWidget(sheetKit::textField("Name", "Name", [m] { return m->draft().base().name; },
                                        [m](std::string name) { m->setName(std::move(name)); }));
    // An empty holder for the node rows. Only the widget inside it is swapped by rebuildNodes, so
    // the scroll area around it survives each change to the draft.
    nodes_ = new QWidget;
    nodeColumn_ = new QVBoxLayout(nodes_);
    nodeColumn_->setContentsMargins(0, 0, 0, 0);
    auto* nodeScroll = curveSheetScroll(nodes_, 240);
    // rebuildNodes looks the scroll area up by this name to set its height. Renaming it here alone
    // would silently stop the list from resizing.
    nodeScroll->setObjectName("nodeList");
    body->addWidget(nodeScroll);
    closed_ = sheetKit::toggle("Closed path", [m] { return m->closed(); }, [m](bool on) { m->setClosed(on); });
    closed_->setToolTip("When the endpoints differ, closing adds a straight sewing edge from end to start.");
    body->addWidget(closed_);
    // Looks the run up in the current draft on each call instead of keeping a pointer, which could
    // go stale when the model replaces its draft. The result can be null, so each reader below
    // supplies a fallback: 0.0 for lengths, false for ties and 1 for passes.
    const auto run = [m] { return m->draft().as<RunObject>(); };
    auto* length = new QHBoxLayout;
    length->addWidget(new QLabel("Stitch length (mm)"));
    length->addStretch(1);
    length->addWidget(sheetKit::numberField("Stitch length",
                                            [run] { return run() ? run()->parameters.stitchLength : 0.0; },
                                            [m](double v) { m->setStitchLength(v); }));
    body->addLayout(length);
    auto* passes = new QComboBox;
    for (const auto& [label, value] : {std::pair{"Single", 1}, std::pair{"Double", 2}, std::pair{"Triple", 3}})
        passes->addItem(label, value);
    // findData gives -1 for a pass count that is not in the list, and max turns that into index 0,
    // "Single". A run with 2 passes finds index 1, "Double".
    passes->setCurrentIndex(std::max(0, passes->findData(int(run() ? run()->parameters.passes : 1))));
    // The activated signal comes only from a user's choice, so setting the index in code does not
    // write a value back to the model.
    connect(passes, &QComboBox::activated, this,
            [m, passes](int index) { m->setPasses(passes->itemData(index).toInt()); });
    body->addWidget(sheetKit::pickerRow("Passes", passes));
    auto* ties = new QHBoxLayout;
    ties->addWidget(sheetKit::toggle("Tie-in", [run] { return run() && run()->parameters.tieIn; },
                                     [m](bool on) { m->setTieIn(on); }));
    ties->addWidget(sheetKit::toggle("Tie-off", [run] { return run() && run()->parameters.tieOff; },
                                     [m](bool on) { m->setTieOff(on); }));
    ties->addStretch(1);
    body->addLayout(ties);
    // The tie length has its own container so that refresh can show or hide the label and the
    // field together.
    tieLength_ = new QWidget;
    auto* tie = new QHBoxLayout(tieLength_);
    tie->setContentsMargins(0, 0, 0, 0);
    tie->addWidget(new QLabel("Tie length (mm)"));
    tie->addStretch(1);
    tie->addWidget(sheetKit::numberField("Tie length (mm)", [run] { return run() ? run()->parameters.tieLength : 0.0; },
                                         [m](double v) { m->setTieLength(v); }));
    body->addWidget(tieLength_);
    body->addStretch(1);
    auto* scroll = curveSheetScroll(content, 420);
    // Overrides the always-on bar of the helper. The minimum height set next equals the maximum
    // passed above, so this area is 420 high however many rows the inner node list has.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setMinimumHeight(420);
    column->addWidget(scroll);
    failure_ = sheetKit::failureLine();
    column->addWidget(failure_);
    apply_ = sheetKit::buttonRow(this, column, "Apply", "applyCurveRun", [m] { return m->apply(); });
    // Edits of the draft and changes of the design both lead to refresh, since either may affect
    // whether the draft can be applied. The model may have no editor, and then only its own signal
    // is used.
    connect(model_, &CurveRunPropertiesModel::changed, this, &CurveRunPropertiesSheet::refresh);
    if (auto* editor = model_->editor())
        connect(editor, &DesignEditorModel::changed, this, &CurveRunPropertiesSheet::refresh);
    refresh();
}

// Returns nullptr when nothing is selected, when the selection is not a run, or when the run has
// no curve, so callers must check the result before showing it. The model starts from the selected
// object as it is at this moment.
CurveRunPropertiesSheet* CurveRunPropertiesSheet::make(DesignEditorModel& editor, QWidget* parent)
{
    auto object = editor.selectedObject();
    const auto* run = object ? object->as<RunObject>() : nullptr;
    if (!run || !run->curve)
        return nullptr;
    return new CurveRunPropertiesSheet(new CurveRunPropertiesModel(&editor, *object), parent);
}

// Builds a fresh row for each node of the model, with handlers tied to the node's id and not to
// its position in the list. Ids keep the handlers pointing at the right node when an edit inserts
// or removes others. It runs on every refresh, so anything stored on a row widget is lost at the
// next change.
void CurveRunPropertiesSheet::rebuildNodes()
{
    // Replaced whole: the fields of the old rows may still be finishing an edit.
    auto* old = nodes_->findChild<QWidget*>("nodeRows", Qt::FindDirectChildrenOnly);
    if (old) {
        // Deletion waits for the event loop because this can run inside a signal sent by a field
        // or button of the old rows, and deleting the sender at once would crash. Hiding them
        // first keeps both sets from being seen together.
        old->hide();
        // The old rows stay children of nodes_ until they are really deleted. Without their name
        // they cannot be found by the lookup above if a second refresh comes first, which would
        // otherwise pick the dying widget and leave the live one in place.
        old->setObjectName(QString());
        old->deleteLater();
    }
    auto* rows = new QWidget;
    rows->setObjectName("nodeRows");
    auto* list = new QVBoxLayout(rows);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(6);
    auto* m = model_;
    shownNodes_.clear();
    for (const auto& row : model_->rows()) {
        shownNodes_.push_back(row.node.id);
        // The id and the point are copied because the handlers run long after this loop's row has
        // gone.
        const auto id = row.node.id;
        const auto point = row.node.point;
        auto* line = new QHBoxLayout;
        auto* label = new QLabel(curveSheetText(row.label));
        label->setFixedWidth(110);
        line->addWidget(label);
        line->addWidget(new QLabel("X"));
        // Each field changes one coordinate and passes the other from the copied point at full
        // precision. For a node at (10.123456789, 4), typing 12 into Y sends (10.123456789, 12),
        // not the rounded X on screen. The copy stays current because a change in the model
        // rebuilds the rows.
        line->addWidget(curveSheetCoordinate(curveSheetText(row.label) + " X", point.x,
                                        [m, id, point](double x) { m->moveNode(id, FPoint{x, point.y}); }));
        line->addWidget(new QLabel("Y"));
        line->addWidget(curveSheetCoordinate(curveSheetText(row.label) + " Y", point.y,
                                        [m, id, point](double y) { m->moveNode(id, FPoint{point.x, y}); }));
        if (row.split) {
            auto* split = new QPushButton("Split ½");
            // Push buttons in a dialog become auto-default, so Return in a coordinate field could
            // press this one and split a segment while the user only meant to commit a number.
            split->setAutoDefault(false);
            connect(split, &QPushButton::clicked, this, [m, id] { m->splitSegment(id); });
            line->addWidget(split);
        }
        // Handle rows get no menu, as these actions apply to anchors alone. Smooth, break and
        // delete are greyed out by flags the model worked out for the row, while "Make Corner"
        // stays enabled for any anchor.
        if (row.anchor) {
            auto* menuButton = new QToolButton;
            menuButton->setText("Anchor");
            menuButton->setAccessibleName(curveSheetText(row.label) + " Anchor");
            menuButton->setFixedWidth(110);
            menuButton->setPopupMode(QToolButton::InstantPopup);
            // The button is the menu's parent, so the menu and its actions go away with the row at
            // the next rebuild.
            auto* menu = new QMenu(menuButton);
            menu->addAction("Make Smooth", this, [m, id] { m->shapeAnchor(id, true); })->setEnabled(row.canSmooth);
            menu->addAction("Make Corner", this, [m, id] { m->shapeAnchor(id, false); });
            // A single ampersand in a menu text marks a shortcut key, hence the pass through
            // literalText. The sheet closes only if the break succeeds; otherwise it stays open.
            menu->addAction(literalText(QStringLiteral("Apply & Break Here")), this, [this, m, id] {
                     if (m->breakHere(id))
                         accept();
                 })->setEnabled(row.canBreak);
            menu->addSeparator();
            menu->addAction("Delete Anchor", this, [m, id] { m->deleteAnchor(id); })->setEnabled(row.canDelete);
            menuButton->setMenu(menu);
            line->addWidget(menuButton);
        }
        line->addStretch(1);
        list->addLayout(line);
    }
    nodeColumn_->addWidget(rows);
    // The list shows as many rows as fit in 240 points.
    if (auto* scroll = findChild<QScrollArea*>("nodeList"))
        scroll->setMinimumHeight(std::min(240, rows->sizeHint().height() + 4));
}

// Brings the whole sheet in line with the model after any change. The node rows are replaced
// before the field refresh runs over the sheet. An absent failure is passed on as nullopt, so a
// message from an earlier attempt does not linger.
void CurveRunPropertiesSheet::refresh()
{
    rebuildNodes();
    sheetKit::refreshFields(this);
    tieLength_->setVisible(model_->tieLengthShown());
    sheetKit::showFailure(failure_, model_->failure() ? std::optional<QString>(curveSheetText(*model_->failure())) : std::nullopt);
    apply_->setEnabled(model_->canApply());
}

// ---- Curve join ----------------------------------------------------------------------------

CurveJoinSheet::CurveJoinSheet(CurveJoinModel* model, QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model)
{
    setObjectName("CurveJoinSheet");
    auto* m = model_;
    auto* column = sheetKit::frame(this, CurveJoinModel::title, HelpTopic::geometry, 560, 14);
    column->addWidget(sheetKit::note("Join adjacent open curves with matching thread and stitch settings. The selected "
                                     "curve keeps its name. Joining a recovered curve keeps the result marked as "
                                     "recovered.",
                                     false));
    // Recolours the note added just above by taking the last item of the column. Nothing may be
    // added between the two statements, or another widget would get the colour, and an item that
    // is a bare layout would give a null widget here.
    column->itemAt(column->count() - 1)->widget()->setForegroundRole(QPalette::WindowText);
    column->addWidget(sheetKit::heading(curveSheetText(model_->selectedLine())));

    // Groups the choices and the gap lines so that refresh can swap them as one for the
    // no-candidates note.
    pickers_ = new QWidget;
    auto* rows = new QVBoxLayout(pickers_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(14);
    other_ = new QComboBox;
    // This entry carries no data, which is how the handler below recognises that no curve is
    // chosen.
    other_->addItem("Choose a curve");
    // The list is filled once, when the sheet is built. Ids travel as strings in the item data, so
    // the choice does not depend on names being unique or on list positions.
    for (const auto& candidate : model_->candidates())
        other_->addItem(curveSheetText(candidate.name), curveSheetText(candidate.id.string()));
    connect(other_, &QComboBox::activated, this, [m, this](int index) {
        // The placeholder's missing data reads as an empty string and clears the second curve. For
        // other entries the string is parsed back into the id.
        const auto text = other_->itemData(index).toString();
        m->setSecondID(text.isEmpty() ? std::nullopt : Uuid::parse(text.toStdString()));
    });
    rows->addWidget(sheetKit::pickerRow("Other curve", other_));
    // The item data answers "is it the start?", so "End" is false. The box opens on its first item
    // without asking the model, so the item order has to agree with the model's initial value. The
    // same holds for the other endpoint and the connection below.
    auto* firstEnd = new QComboBox;
    firstEnd->addItem("End", false);
    firstEnd->addItem("Start (reverse selected curve)", true);
    connect(firstEnd, &QComboBox::activated, this,
            [m, firstEnd](int index) { m->setFirstStart(firstEnd->itemData(index).toBool()); });
    rows->addWidget(sheetKit::pickerRow("Selected curve endpoint", firstEnd));
    auto* secondEnd = new QComboBox;
    // Here the start comes first, the opposite of the box above, so the opening pair runs from the
    // selected curve's end to the other's start and neither curve is reversed.
    secondEnd->addItem("Start", true);
    secondEnd->addItem("End (reverse other curve)", false);
    connect(secondEnd, &QComboBox::activated, this,
            [m, secondEnd](int index) { m->setSecondStart(secondEnd->itemData(index).toBool()); });
    rows->addWidget(sheetKit::pickerRow("Other curve endpoint", secondEnd));
    auto* connection = new QComboBox;
    using Connection = CurveJoinModel::Connection;
    // The enum value is stored as an int and cast back in the handler, so items may be reordered
    // without changing what a choice means.
    for (const auto c : {Connection::coincident, Connection::move, Connection::bridge})
        connection->addItem(CurveJoinModel::label(c), int(c));
    connect(connection, &QComboBox::activated, this,
            [m, connection](int index) { m->setConnection(Connection(connection->itemData(index).toInt())); });
    rows->addWidget(sheetKit::pickerRow("Connection", connection));
    gap_ = new QLabel;
    gap_->setObjectName("endpointGap");
    gap_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    rows->addWidget(gap_);
    explanation_ = new QLabel;
    explanation_->setWordWrap(true);
    rows->addWidget(explanation_);
    column->addWidget(pickers_);
    none_ = sheetKit::note(CurveJoinModel::noCandidates, false);
    column->addWidget(none_);
    column->addWidget(sheetKit::note("Joining can reverse path direction and changes stitch sampling, repeats and "
                                     "endpoint ties. Review playback before sewing. Undo restores both original "
                                     "objects."));
    changed_ = sheetKit::warningLine(CurveJoinModel::changedNotice, "designChanged");
    column->addWidget(changed_);
    failure_ = sheetKit::failureLine();
    column->addWidget(failure_);
    join_ = sheetKit::buttonRow(this, column, "Join Curves", "joinCurves", [m] { return m->join(); });
    connect(model_, &CurveJoinModel::changed, this, &CurveJoinSheet::refresh);
    if (auto* editor = m->editor())
        connect(editor, &DesignEditorModel::changed, this, &CurveJoinSheet::refresh);
    refresh();
}

// Unlike the curve run sheet's factory, this one always returns a sheet. A selection with nothing
// to join is handled inside it by the note that replaces the pickers.
CurveJoinSheet* CurveJoinSheet::make(DesignEditorModel& editor, QWidget* parent)
{
    return new CurveJoinSheet(new CurveJoinModel(&editor), parent);
}

// Shows either the pickers or the no-candidates note, never both. The gap line disappears when the
// model has no gap to report, and the explanation follows the chosen connection.
void CurveJoinSheet::refresh()
{
    const bool any = !model_->candidates().empty();
    pickers_->setVisible(any);
    none_->setVisible(!any);
    const auto gap = model_->gapLine();
    gap_->setVisible(gap.has_value());
    gap_->setText(curveSheetText(gap.value_or("")));
    explanation_->setText(CurveJoinModel::explanation(model_->connection()));
    changed_->setVisible(model_->designChanged());
    sheetKit::showFailure(failure_, model_->error() ? std::optional<QString>(curveSheetText(*model_->error())) : std::nullopt);
    join_->setEnabled(model_->joinEnabled());
}

} // namespace qm

#include "moc_CurveEditingSheets.cpp"
