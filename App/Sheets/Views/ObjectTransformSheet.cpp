/*
 * Builds the dialog that transforms the selected objects by typed values, and keeps it in step
 * with an ObjectTransformModel. Each control reads from the model and writes back to it, and the
 * model's changed signal runs refresh, which updates the texts, the visible notes and the Apply
 * button. The object list is the costly part, so refresh keeps the rows it last drew in shownRows_
 * and calls showRows only when they differ.
 */
#include "App/Sheets/Views/ObjectTransformSheet.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "App/Editor/DesignEditorModel.h"
#include "App/Sheets/ObjectTransformModel.h"
#include "App/Help/HelpTopic.h"
#include "App/Sheets/Views/SheetKit.h"

namespace qm {

namespace {

constexpr const char* canvasSummary = "Transforms move, rotate, scale, skew and mirror objects about the centre of "
                                      "the whole selection.";

} // namespace

// The closing handler captures the parameter because the base is constructed before model_ is set.
ObjectTransformSheet::ObjectTransformSheet(ObjectTransformModel* model, QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model)
{
    setObjectName("ObjectTransformSheet");
    auto* column = sheetKit::frame(this, ObjectTransformModel::title, HelpTopic::canvas, canvasSummary, 530, 14);
    auto* m = model_;

    auto* countRow = new QHBoxLayout;
    count_ = new QLabel;
    count_->setObjectName("transformCount");
    countRow->addWidget(count_);
    countRow->addStretch(1);
    auto* all = new QPushButton("Select All Unlocked");
    all->setObjectName("selectAllUnlocked");
    all->setAutoDefault(false);
    connect(all, &QPushButton::clicked, this, [m] { m->selectAllUnlocked(); });
    countRow->addWidget(all);
    column->addLayout(countRow);

    auto* scroll = new QScrollArea;
    scroll->setObjectName("transformObjects");
    scroll->setFixedHeight(100);
    scroll->setWidgetResizable(true);
    auto* listWidget = new QWidget;
    list_ = new QVBoxLayout(listWidget);
    list_->setContentsMargins(6, 4, 6, 4);
    list_->setSpacing(2);
    scroll->setWidget(listWidget);
    column->addWidget(scroll);

    size_ = sheetKit::note("", false);
    size_->setObjectName("transformSize");
    column->addWidget(size_);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    using Values = ObjectTransformModel::Values;
    // Builds an editor for one member of Values. The setter takes the model's current values and
    // replaces one of them, so a typed Move X leaves the scale, skew and rotation as they are.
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
    // Each entry is one grid row: a label and up to two fields. Rotation has a single value, so
    // its second pair is null.
    const std::tuple<const char*, std::pair<const char*, double Values::*>, std::pair<const char*, double Values::*>>
        rows[] = {{"Move (mm)", {"Move X", &Values::moveX}, {"Move Y", &Values::moveY}},
                  {"Scale (%)", {"Scale X", &Values::scaleX}, {"Scale Y", &Values::scaleY}},
                  {"Skew (degrees)", {"Skew X", &Values::skewX}, {"Skew Y", &Values::skewY}},
                  {"Rotate (degrees)", {"Rotation", &Values::rotation}, {nullptr, nullptr}}};
    int r = 0;
    for (const auto& [label, first, second] : rows) {
        grid->addWidget(new QLabel(label), r, 0);
        grid->addWidget(field(first.first, first.second), r, 1);
        // Without this test the rotation row would build a second field around a null member
        // pointer.
        if (second.first)
            grid->addWidget(field(second.first, second.second), r, 2);
        ++r;
    }
    // The empty fourth column takes the spare width, which keeps the fields next to their labels.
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

    // The warning and the consent toggle are shown together, and the authored note takes their
    // place when no consent is needed. All three are built once here, and refresh switches between
    // them.
    warning_ = new QLabel(ObjectTransformModel::densityWarning);
    warning_->setWordWrap(true);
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
    connect(model_, &ObjectTransformModel::changed, this, &ObjectTransformSheet::refresh);
    // Draws the first state, since the connection reports later changes only.
    refresh();
}

ObjectTransformSheet* ObjectTransformSheet::make(DesignEditorModel& editor, QWidget* parent)
{
    return new ObjectTransformSheet(new ObjectTransformModel(&editor), parent);
}

// Replaces all the checkboxes with one for each given row. Rows that the model reports as not
// enabled are still listed, but cannot be ticked.
void ObjectTransformSheet::showRows(const std::vector<ObjectTransformModel::Row>& rows)
{
    while (auto* item = list_->takeAt(0)) {
        if (auto* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (const auto& row : rows) {
        auto* box = new QCheckBox(QString::fromStdString(row.name));
        // Done before connecting, so the initial tick is not reported to the model as a user's
        // choice.
        box->setChecked(row.checked);
        box->setEnabled(row.enabled);
        // The id is copied because the handler outlives the row it came from.
        const auto id = row.id;
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) { model_->setChecked(id, on); });
        list_->addWidget(box);
    }
    list_->addStretch(1);
}

void ObjectTransformSheet::refresh()
{
    count_->setText(QString::fromStdString(model_->countText()));
    auto rows = model_->rows();
    // Unchanged rows keep their widgets, and with them the keyboard focus, when only a number or a
    // toggle has changed.
    if (rows != shownRows_)
        showRows(rows);
    // The move empties the local rows, so it has to come after showRows has read them.
    shownRows_ = std::move(rows);
    const auto size = model_->sizeLine();
    size_->setText(QString::fromStdString(size.value_or("")));
    // The line is hidden when the model has no size to show, so it leaves no gap in the column.
    size_->setVisible(size.has_value());
    const bool warn = model_->needsDensityAcknowledgement();
    warning_->setVisible(warn);
    consent_->setVisible(warn);
    authored_->setVisible(!warn);
    sheetKit::refreshFields(this);
    sheetKit::showFailure(failure_, model_->error() ? std::optional<QString>(QString::fromStdString(*model_->error()))
                                                    : std::nullopt);
    apply_->setEnabled(model_->applyEnabled());
    // Runs last because the lines shown or hidden above change the height the sheet needs.
    sheetKit::fit(this);
}

} // namespace qm

#include "moc_ObjectTransformSheet.cpp"
