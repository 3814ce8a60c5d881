/*
 * Edits a fill's boundary by a straight knife cut, by an offset, or by an operation with an
 * adjacent fill. All the choices live in one values struct in the model: each control copies it,
 * changes one member and hands the whole back. The model's changed signal then runs refresh, which
 * shows just the panel that fits the values and updates the messages and the Apply button. Changes
 * in the design, when there is an editor, take the same path.
 */
#include "App/Sheets/Editing/Views/FillGeometrySheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Editor/DesignEditorModel.h"
#include "App/Help/HelpTopic.h"
#include "App/Sheets/Editing/FillGeometryModel.h"

namespace qm {

namespace {

using FillValues = FillGeometryModel::Values;

// A caption label above a number field of the values.
QWidget* fillSheetValueField(FillGeometryModel* m, const char* label, double FillValues::*member)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = sheetKit::note(label);
    caption->setForegroundRole(QPalette::WindowText);
    column->addWidget(caption);
    auto* field = sheetKit::numberField(label, [m, member] { return m->values().*member; },
                                        [m, member](double value) {
                                            // The copy is taken at commit time, not when the field
                                            // is built, so changes made through other controls in
                                            // the meantime are kept. The rest of the handlers in
                                            // this sheet follow the same pattern.
                                            auto values = m->values();
                                            values.*member = value;
                                            m->setValues(values);
                                        });
    // The label doubles as the object name, so the labels have to differ for a field to be found
    // by name.
    field->setObjectName(label);
    column->addWidget(field);
    return box;
}

} // namespace

FillGeometrySheet::FillGeometrySheet(FillGeometryModel* model, QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model)
{
    setObjectName("FillGeometrySheet");
    auto* m = model_;
    auto* column = sheetKit::frame(this, FillGeometryModel::title, HelpTopic::geometry, 560, 14);
    auto* intro = new QLabel("Edit the selected fill's vector boundary. Holes and separate islands remain editable. "
                             "Results retain the selected fill's thread and stitch settings.");
    intro->setWordWrap(true);
    column->addWidget(intro);
    // The reason is asked for once, at construction, and the warning stays for the life of the
    // sheet. The controls are still built; whether Apply can be pressed is decided in refresh.
    if (const auto reason = model_->unavailableReason())
        column->addWidget(sheetKit::warningLine(QString::fromStdString(*reason), "unavailableReason"));
    column->addWidget(sheetKit::toggle("Straight knife cut", [m] { return m->values().knife; }, [m](bool on) {
        auto values = m->values();
        values.knife = on;
        m->setValues(values);
    }));

    // The knife panel and the boolean panel below are alternatives in the same column, and the
    // toggle above decides which one is visible.
    knife_ = new QWidget;
    auto* knife = new QVBoxLayout(knife_);
    knife->setContentsMargins(0, 0, 0, 0);
    knife->setSpacing(14);
    knife->addWidget(sheetKit::note("Cuts along the straight line through these two points, extended across the fill. "
                                    "Both sides remain editable. Coordinates are in design millimetres.",
                                    false));
    // Each tuple makes one row with an X and a Y field, so the first row gives the start of the
    // cutting line and the second its end.
    for (const auto& [first, firstMember, second, secondMember] :
         {std::tuple{"Start X (mm)", &FillValues::startX, "Start Y (mm)", &FillValues::startY},
          std::tuple{"End X (mm)", &FillValues::endX, "End Y (mm)", &FillValues::endY}}) {
        auto* row = new QHBoxLayout;
        row->addWidget(fillSheetValueField(m, first, firstMember));
        row->addWidget(fillSheetValueField(m, second, secondMember));
        row->addStretch(1);
        knife->addLayout(row);
    }
    column->addWidget(knife_);

    // This panel holds the operation picker plus two nested panels, offset_ and other_. Hiding it
    // hides them too, whatever their own visibility.
    boolean_ = new QWidget;
    auto* boolean = new QVBoxLayout(boolean_);
    boolean->setContentsMargins(0, 0, 0, 0);
    boolean->setSpacing(14);
    operation_ = new QComboBox;
    // The model supplies the operations and their order. The enum travels as an int in the item
    // data and is cast back in the handler, so the position in the list carries no meaning.
    for (const auto& [label, operation] : FillGeometryModel::operations())
        operation_->addItem(QString::fromStdString(label), int(operation));
    connect(operation_, &QComboBox::activated, this, [m, this](int index) {
        auto values = m->values();
        values.operation = PolygonGeometry::Operation(operation_->itemData(index).toInt());
        m->setValues(values);
    });
    boolean->addWidget(sheetKit::pickerRow("Operation", operation_));

    // Settings needed by the offset operation alone, which works on the selected fill without a
    // second one.
    offset_ = new QWidget;
    auto* offset = new QVBoxLayout(offset_);
    offset->setContentsMargins(0, 0, 0, 0);
    offset->setSpacing(14);
    offset->addWidget(fillSheetValueField(m, "Offset (mm)", &FillValues::offsetMM));
    // The box opens on "Round" without reading the model, so the first entry has to agree with the
    // model's initial join. Its handler runs only on a user's choice.
    auto* corners = new QComboBox;
    for (const auto& [label, join] : {std::pair{"Round", PolygonGeometry::Join::round},
                                      std::pair{"Miter", PolygonGeometry::Join::miter},
                                      std::pair{"Square", PolygonGeometry::Join::square}})
        corners->addItem(label, int(join));
    connect(corners, &QComboBox::activated, this, [m, corners](int index) {
        auto values = m->values();
        values.join = PolygonGeometry::Join(corners->itemData(index).toInt());
        m->setValues(values);
    });
    offset->addWidget(sheetKit::pickerRow("Corners", corners));
    offset->addWidget(sheetKit::note("Positive offsets expand the outside and shrink holes. Negative offsets contract "
                                     "the outside and enlarge holes. Narrow areas may disappear.",
                                     false));
    boolean->addWidget(offset_);

    other_ = new QWidget;
    auto* other = new QVBoxLayout(other_);
    other->setContentsMargins(0, 0, 0, 0);
    other->setSpacing(14);
    auto* fills = new QComboBox;
    // The first entry has no data, and the handler turns that into no second fill.
    fills->addItem("Choose adjacent fill");
    // The adjacent fills are listed once, when the sheet is built. Storing the id keeps two fills
    // with the same name apart.
    for (const auto& candidate : model_->adjacentFills())
        fills->addItem(QString::fromStdString(candidate.name), QString::fromStdString(candidate.id.string()));
    connect(fills, &QComboBox::activated, this, [m, fills](int index) {
        auto values = m->values();
        // An empty string comes from the placeholder and resets secondID. Otherwise the text is
        // the id written above, parsed back.
        const auto text = fills->itemData(index).toString();
        values.secondID = text.isEmpty() ? std::nullopt : Uuid::parse(text.toStdString());
        m->setValues(values);
    });
    other->addWidget(sheetKit::pickerRow("Other fill", fills));
    other->addWidget(sheetKit::note("Requires adjacent visible, unlocked fills with matching thread and stitch "
                                    "settings. Both source objects are replaced by the result; subtraction removes "
                                    "the other fill's area from the selected fill.",
                                    false));
    boolean->addWidget(other_);
    column->addWidget(boolean_);

    column->addWidget(sheetKit::note("Coordinates snap to 0.001 mm. Empty results are rejected. Recovered geometry "
                                     "remains marked as recovered. Review playback before sewing; Undo restores the "
                                     "source objects."));
    failure_ = sheetKit::failureLine();
    column->addWidget(failure_);
    changed_ = sheetKit::warningLine(FillGeometryModel::changedNotice, "designChanged");
    column->addWidget(changed_);
    apply_ = sheetKit::buttonRow(this, column, "Apply", "applyFillGeometry", [m] { return m->apply(); });
    connect(model_, &FillGeometryModel::changed, this, &FillGeometrySheet::refresh);
    if (auto* editor = model_->editor())
        connect(editor, &DesignEditorModel::changed, this, &FillGeometrySheet::refresh);
    // Needed to set the first state: until this call all the panels count as visible, and the
    // messages and the Apply button do not yet reflect the model.
    refresh();
}

// Returns a sheet whatever is selected. A selection that cannot be edited is reported by the
// warning line in the sheet, not by a null result.
FillGeometrySheet* FillGeometrySheet::make(DesignEditorModel& editor, QWidget* parent)
{
    return new FillGeometrySheet(new FillGeometryModel(&editor), parent);
}

// Derives the visible panels from two values, knife and operation. With knife on and the operation
// at offset, only the knife panel is seen; the operation itself is not altered, so switching the
// knife off brings the offset panel back.
void FillGeometrySheet::refresh()
{
    const auto& v = model_->values();
    knife_->setVisible(v.knife);
    boolean_->setVisible(!v.knife);
    const bool offset = v.operation == PolygonGeometry::Operation::offset;
    // Exactly one of the two nested panels is switched on: the offset settings for the offset
    // operation, the second fill for the others.
    offset_->setVisible(offset);
    other_->setVisible(!offset);
    // Number fields and toggles read the model through their getters, so the values on screen
    // match what Apply will use.
    sheetKit::refreshFields(this);
    changed_->setVisible(model_->designChanged());
    const auto& error = model_->error();
    sheetKit::showFailure(failure_, error ? std::optional<QString>(QString::fromStdString(*error)) : std::nullopt);
    apply_->setEnabled(model_->canApply());
    // Comes last because the panels and message lines changed above decide how tall the sheet has
    // to be.
    sheetKit::fit(this);
}

} // namespace qm

#include "moc_FillGeometrySheet.cpp"
