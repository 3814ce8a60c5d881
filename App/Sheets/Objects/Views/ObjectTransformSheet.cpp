/*
 * Builds a dialog that edits a set of objects' move, scale, skew, rotation and mirror values
 * through a model. The constructor lays out the widgets once and gives each input a getter and a
 * setter on the model, so the sheet keeps no copy of the numbers. When the model signals a change,
 * refresh reads the model again and updates texts, visibility and the Apply button. The checklist
 * is the exception: its last shown rows are kept and compared, so it is rebuilt only when they
 * differ.
 */
#include "App/Sheets/Objects/Views/ObjectTransformSheet.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "App/Sheets/Objects/ObjectTransformModel.h"
#include "App/Help/HelpTopic.h"
#include "App/Sheets/Kit/Views/SheetKit.h"

namespace qm {

// The base class is initialised before model_, so the close callback captures the model parameter
// and not the member.
ObjectTransformSheet::ObjectTransformSheet(ObjectTransformModel* model, QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model)
{
    setObjectName("ObjectTransformSheet");
    auto* column = sheetKit::frame(this, ObjectTransformModel::title, HelpTopic::canvas, 530, 14);
    // A local pointer lets the callbacks below copy the model's address, so they stay usable after
    // the constructor returns.
    auto* m = model_;

    const auto checklist = sheetKit::objectChecklist(column, "transformCount", "transformObjects", 100,
                                                     [m] { m->selectAllUnlocked(); });
    count_ = checklist.count;
    list_ = checklist.list;

    size_ = sheetKit::note("", false);
    size_->setObjectName("transformSize");
    column->addWidget(size_);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    using Values = ObjectTransformModel::Values;
    // Makes one number field bound to a member of Values. The setter copies the current values,
    // replaces that one member and hands the whole set back, so the other entries are kept. For
    // "Move X" with &Values::moveX, entering 5 changes moveX alone.
    const auto field = [m](const char* name, double Values::*member) {
        auto* edit = sheetKit::numberField(name, [m, member] { return m->values().*member; },
                                           [m, member](double value) {
                                               auto values = m->values();
                                               values.*member = value;
                                               m->setValues(values);
                                           });
        edit->setObjectName(name);
        edit->setFixedWidth(130);
        edit->setPlaceholderText(name);
        return edit;
    };
    // A null name in the second pair marks a row with a single field, as for rotation, which gets
    // one "Angle" box in place of X and Y.
    const std::tuple<const char*, std::pair<const char*, double Values::*>, std::pair<const char*, double Values::*>>
        rows[] = {{"Move (mm)", {"Move X", &Values::moveX}, {"Move Y", &Values::moveY}},
                  {"Scale (%)", {"Scale X", &Values::scaleX}, {"Scale Y", &Values::scaleY}},
                  {"Skew (degrees)", {"Skew X", &Values::skewX}, {"Skew Y", &Values::skewY}},
                  {"Rotate (degrees)", {"Rotation", &Values::rotation}, {nullptr, nullptr}}};
    int r = 0;
    for (const auto& [label, first, second] : rows) {
        grid->addWidget(new QLabel(label), r, 0);
        if (second.first) {
            grid->addWidget(sheetKit::captioned("X", field(first.first, first.second)), r, 1);
            grid->addWidget(sheetKit::captioned("Y", field(second.first, second.second)), r, 2);
        } else {
            grid->addWidget(sheetKit::captioned("Angle", field(first.first, first.second)), r, 1);
        }
        ++r;
    }
    // Columns 0 to 2 hold the label and fields; the empty column 3 takes the spare width, keeping
    // them to the left.
    grid->setColumnStretch(3, 1);
    column->addLayout(grid);

    auto* mirrors = new QHBoxLayout;
    mirrors->addWidget(sheetKit::toggle("Mirror horizontally", [m] { return m->values().mirrorX; }, [m](bool on) {
        auto values = m->values();
        values.mirrorX = on;
        m->setValues(values);
    }));
    mirrors->addWidget(sheetKit::toggle("Mirror vertically", [m] { return m->values().mirrorY; }, [m](bool on) {
        auto values = m->values();
        values.mirrorY = on;
        m->setValues(values);
    }));
    mirrors->addStretch(1);
    column->addLayout(mirrors);
    column->addWidget(sheetKit::note(ObjectTransformModel::centreNote, false));

    warning_ = new QLabel(ObjectTransformModel::densityWarning);
    warning_->setWordWrap(true);
    // The orange colour carries no meaning for a screen reader, so the accessible name says in
    // words that this is a warning.
    warning_->setAccessibleName(QString("Warning: ") + ObjectTransformModel::densityWarning);
    QPalette orange = warning_->palette();
    orange.setColor(QPalette::WindowText, QColor(230, 126, 0));
    warning_->setPalette(orange);
    column->addWidget(warning_);
    consent_ = sheetKit::toggle(ObjectTransformModel::densityConsent, [m] { return m->densityAcknowledged(); },
                                [m](bool on) { m->setDensityAcknowledged(on); });
    consent_->setObjectName("densityConsent");
    column->addWidget(consent_);
    authored_ = sheetKit::note(ObjectTransformModel::authoredNote, false);
    column->addWidget(authored_);
    failure_ = sheetKit::failureLine();
    column->addWidget(failure_);

    apply_ = sheetKit::buttonRow(this, column, "Apply", "applyTransform", [this] { return model_->apply(); });
    // refresh dereferences every widget pointer set above, so the first call has to come after
    // they are all created.
    connect(model_, &ObjectTransformModel::changed, this, &ObjectTransformSheet::refresh);
    refresh();
}

ObjectTransformSheet* ObjectTransformSheet::make(DesignEditorModel& editor, QWidget* parent)
{
    // Each call creates a new model on the editor, so two sheets made here do not share one.
    return new ObjectTransformSheet(new ObjectTransformModel(&editor), parent);
}

void ObjectTransformSheet::showRows(const std::vector<ObjectTransformModel::Row>& rows)
{
    std::vector<sheetKit::ChecklistRow> boxes;
    for (const auto& row : rows)
        boxes.push_back({row.name, row.checked, row.enabled});
    // The callback holds its own copy of rows, so index i still finds the id of the box it was
    // built with after shownRows_ is replaced.
    sheetKit::showChecklist(list_, boxes, [this, rows](std::size_t i, bool on) { model_->setChecked(rows[i].id, on); });
}

void ObjectTransformSheet::refresh()
{
    count_->setText(QString::fromStdString(model_->countText()));
    auto rows = model_->rows();
    // On the first call shownRows_ is empty, so an empty list builds nothing.
    if (rows != shownRows_)
        showRows(rows);
    // The move leaves rows unspecified, so it must follow both the comparison and showRows.
    shownRows_ = std::move(rows);
    const auto size = model_->sizeLine();
    size_->setText(QString::fromStdString(size.value_or("")));
    size_->setVisible(size.has_value());
    const bool warn = model_->needsDensityAcknowledgement();
    // The warning and its consent box appear together, and the authored note takes their place
    // when no acknowledgement is needed.
    warning_->setVisible(warn);
    consent_->setVisible(warn);
    authored_->setVisible(!warn);
    sheetKit::refreshFields(this);
    sheetKit::showFailure(failure_, model_->error() ? std::optional<QString>(QString::fromStdString(*model_->error()))
                                                    : std::nullopt);
    apply_->setEnabled(model_->applyEnabled());
    // Comes last because the lines above show or hide widgets and change texts, which alters the
    // room the sheet needs.
    sheetKit::fit(this);
}

} // namespace qm

#include "moc_ObjectTransformSheet.cpp"
