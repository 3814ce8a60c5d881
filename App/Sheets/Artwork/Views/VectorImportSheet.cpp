/*
 * Builds the review dialog for a pending SVG and carries the user's choices to its model. The
 * fixed parts and the layer switches are made once, the shape rows again whenever a drawing unit
 * is picked, and refresh() then fills in what varies. Per-shape widgets are kept in parallel
 * vectors, where index i is shape i of shapeRows(), so these must be cleared and filled together.
 * The Import button only starts the work: the sheet is accepted when the model emits imported.
 */
#include "App/Sheets/Artwork/Views/VectorImportSheet.h"

#include <limits>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "App/Editor/DesignEditorModel.h"
#include "App/Help/HelpTopic.h"
#include "App/Sessions/EditorScreenModel.h"

namespace qm {

// As the base is built before model_ is set, the callback uses the parameter. layers_ and shapes_
// must exist before buildLayers() and buildShapes() are called, and refresh() needs both to have
// run.
VectorImportSheet::VectorImportSheet(VectorImportReviewModel* model, QWidget* parent)
    : ModelSheet(model, [model] { model->cancel(); }, parent), model_(model)
{
    setObjectName("VectorImportSheet");
    auto* m = model_;
    auto* outer = sheetKit::frame(this, QString::fromStdString(m->title()), HelpTopic::digitizing,
                                  620, 14);
    setAccessibleName(QString::fromStdString(m->title()));

    auto* column = sheetKit::scrollingColumn(outer, "vectorImportScroll", 420, 14);

    intro_ = new QLabel(QString::fromStdString(m->introText()));
    intro_->setWordWrap(true);
    column->addWidget(intro_);

    auto* filter = new QHBoxLayout;
    filter->addWidget(new QLabel("Skip shapes smaller than (mm)"));
    auto* minimum = sheetKit::numberField("Minimum shape size (mm)", [m] { return m->minimumSizeMM(); },
                                          [m](double value) { m->setMinimumSizeMM(value); });
    minimum->setObjectName("vectorMinimumSize");
    minimum->setPlaceholderText("Minimum shape size (mm)");
    // An entry that is no number at all disables Import, as a size out of range does.
    connect(minimum, &QLineEdit::textEdited, this, [m](const QString& text) {
        // textEdited is sent for typing but not for setText(), so an update made by the program
        // does not get here. Blank text, such as two spaces, trims to empty and becomes NaN, for
        // which range comparisons are false.
        if (text.trimmed().isEmpty())
            m->setMinimumSizeMM(std::numeric_limits<double>::quiet_NaN());
    });
    filter->addWidget(minimum);
    filter->addStretch(1);
    column->addLayout(filter);
    skipCount_ = sheetKit::note("");
    skipCount_->setObjectName("vectorSkipCount");
    skipCount_->setForegroundRole(QPalette::WindowText);
    column->addWidget(skipCount_);

    // When the picker is not offered, unit_ stays null, which is why refresh() tests it.
    if (m->showsUnitPicker()) {
        auto* unitRow = new QHBoxLayout;
        unitRow->addWidget(new QLabel("Drawing units"));
        unit_ = new QComboBox;
        unit_->setObjectName("vectorDrawingUnits");
        unit_->setAccessibleName("Drawing units");
        // Each item carries the unit value itself, so the handler reads a number back instead of
        // looking up a choice by index.
        for (const auto& [title, unit] : VectorImportReviewModel::unitChoices())
            unit_->addItem(QString::fromStdString(title), unit);
        connect(unit_, &QComboBox::activated, this, [this, m](int index) {
            m->setUnitMM(unit_->itemData(index).toDouble());
            // The titles and path lines are written only when a row is built, so a new unit needs
            // new rows. The refresh that follows fills in their mapping, layer and problem lines.
            buildShapes();
            refresh();
        });
        unitRow->addWidget(unit_);
        unitRow->addStretch(1);
        column->addLayout(unitRow);
        unitNotice_ = sheetKit::colouredLabel(sheetKit::note(VectorImportReviewModel::undeclaredUnitNotice), sheetKit::warningColour);
        unitNotice_->setForegroundRole(QPalette::WindowText);
        unitNotice_->setVisible(m->showsUndeclaredUnitNotice());
        column->addWidget(unitNotice_);
    }
    size_ = new QLabel;
    size_->setObjectName("vectorArtworkSize");
    column->addWidget(size_);
    skipped_ = sheetKit::note("");
    skipped_->setObjectName("vectorSkippedKinds");
    column->addWidget(skipped_);

    layersBox_ = new QWidget;
    layers_ = new QVBoxLayout(layersBox_);
    layers_->setContentsMargins(0, 0, 0, 0);
    layers_->setSpacing(6);
    column->addWidget(layersBox_);
    buildLayers();

    auto* shapeBox = new QWidget;
    shapes_ = new QVBoxLayout(shapeBox);
    shapes_->setContentsMargins(0, 0, 0, 0);
    shapes_->setSpacing(12);
    column->addWidget(shapeBox);
    buildShapes();

    column->addWidget(sheetKit::note(VectorImportReviewModel::rulesText));
    changed_ = sheetKit::colouredLabel(new QLabel(VectorImportReviewModel::changedNotice), sheetKit::warningColour);
    changed_->setObjectName("vectorDesignChanged");
    column->addWidget(changed_);
    failure_ = sheetKit::failureLine();
    column->addWidget(failure_);
    column->addStretch(1);

    // Import waits for the shapes' checks; the line beside the buttons says why meanwhile.
    checking_ = sheetKit::note(VectorImportReviewModel::checkingNotice);
    checking_->setObjectName("vectorChecking");
    // Placed in outer, so it does not scroll out of sight with the shapes.
    outer->addWidget(checking_);
    // The sheet closes when the import is committed, which may be after the click returns.
    import_ = sheetKit::buttonRow(this, outer, "Import", "importVectors", [this] {
        model_->importShapes();
        return false;
    });
    connect(model_, &VectorImportReviewModel::imported, this, &QDialog::accept);
    connect(model_, &VectorImportReviewModel::changed, this, &VectorImportSheet::refresh);
    refresh();
}

// Returns null, with nothing created, if the editor has no pending SVG; callers have to allow for
// that.
VectorImportSheet* VectorImportSheet::make(DesignEditorModel& editor, QWidget* parent)
{
    const auto& pending = EditorScreenModel::of(editor).pendingSVG();
    if (!pending)
        return nullptr;
    return new VectorImportSheet(new VectorImportReviewModel(&editor, *pending), parent);
}

// Runs once. Without layers the box is hidden and layerSwitches_ stays empty, so refresh() has
// nothing to match and the grouping switch is not offered either.
void VectorImportSheet::buildLayers()
{
    const auto rows = model_->layerRows();
    layersBox_->setVisible(!rows.empty());
    if (rows.empty())
        return;
    layers_->addWidget(sheetKit::heading("Layers"));
    auto* m = model_;
    for (const auto& row : rows) {
        auto* toggle = new QCheckBox(QString::fromStdString(row.title));
        toggle->setChecked(row.included);
        // rows is local to this function, so the handler keeps a copy of the name. Layers are
        // addressed by name, shapes by index.
        const auto name = row.name;
        connect(toggle, &QCheckBox::toggled, this, [m, name](bool on) { m->setLayerIncluded(name, on); });
        layers_->addWidget(toggle);
        // Kept in the order of layerRows(), which refresh() relies on. The grouping switch below
        // is bound by its own getter and is not among them.
        layerSwitches_.push_back(toggle);
    }
    auto* group = sheetKit::toggle("Gather each layer's shapes by color", [m] { return m->groupByColor(); },
                                   [m](bool on) { m->setGroupByColor(on); });
    group->setObjectName("vectorGroupByColor");
    group->setToolTip(VectorImportReviewModel::groupHelp);
    layers_->addWidget(group);
}

// Deletes the old rows at once, so it must not be called from a signal of a control inside a row;
// the unit picker that calls it lies outside them.
void VectorImportSheet::buildShapes()
{
    while (auto* item = shapes_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The deleted widgets are still listed here, and refresh() would follow stale pointers if one
    // of these lists were kept.
    layerLines_.clear();
    sizeLines_.clear();
    mappingPickers_.clear();
    includeBoxes_.clear();
    problemLines_.clear();
    auto* m = model_;
    const auto rows = m->shapeRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        // People see numbers from 1, the model counts from 0: the first row is named vectorShape1
        // and calls setShapeIncluded(0, on).
        const QString number = QString::number(i + 1);
        auto* box = new QFrame;
        box->setFrameShape(QFrame::StyledPanel);
        box->setObjectName("vectorShape" + number);
        auto* rowColumn = new QVBoxLayout(box);
        rowColumn->setContentsMargins(8, 8, 8, 8);
        rowColumn->setSpacing(8);
        auto* title = sheetKit::heading(QString::fromStdString(row.title));
        title->setToolTip(QString::fromStdString(row.hex));
        auto* include = new QCheckBox;
        include->setAccessibleName("Include shape " + number);
        include->setObjectName("vectorIncludeShape" + number);
        // Set before the connection is made, so the initial state is not sent back to the model as
        // a user's choice.
        include->setChecked(row.included);
        connect(include, &QCheckBox::toggled, this, [m, i](bool on) { m->setShapeIncluded(i, on); });
        includeBoxes_.push_back(include);
        auto* titleRow = new QHBoxLayout;
        titleRow->addWidget(include);
        titleRow->addWidget(title, 1);
        rowColumn->addLayout(titleRow);
        // Why the shape cannot be converted as mapped, once its check is back.
        auto* problem = sheetKit::colouredLabel(sheetKit::note(""), sheetKit::warningColour);
        problem->setObjectName("vectorProblemShape" + number);
        rowColumn->addWidget(problem);
        problemLines_.push_back(problem);
        auto* layer = sheetKit::note("");
        rowColumn->addWidget(layer);
        layerLines_.push_back(layer);
        auto* size = new QLabel("Skipped by size filter");
        size->setForegroundRole(QPalette::PlaceholderText);
        rowColumn->addWidget(size);
        sizeLines_.push_back(size);
        auto* mapping = new QComboBox;
        mapping->setAccessibleName("Map shape " + number);
        mapping->setObjectName("vectorMapShape" + number);
        // The enum value is stored with each item as an integer. refresh() finds the item by that
        // value, so the order of the choices does not matter.
        for (const auto& [label, value] : VectorImportReviewModel::mappingChoices())
            mapping->addItem(QString::fromStdString(label), static_cast<int>(value));
        connect(mapping, &QComboBox::activated, this, [m, mapping, i](int index) {
            m->setMapping(i, static_cast<VectorPathMapping>(mapping->itemData(index).toInt()));
        });
        auto* mapRow = new QHBoxLayout;
        mapRow->addWidget(new QLabel("Map shape " + number));
        mapRow->addWidget(mapping);
        mapRow->addStretch(1);
        rowColumn->addLayout(mapRow);
        mappingPickers_.push_back(mapping);
        auto* widthRow = new QHBoxLayout;
        widthRow->addWidget(new QLabel("Open-path width (mm)"));
        // The getter outlives this loop and checks the index itself: with 3 widths, index 3 gives
        // 0.0 instead of reading past the end.
        auto* width = sheetKit::numberField(
            "Width for shape " + number, [m, i] { return i < m->widths().size() ? m->widths()[i] : 0.0; },
            [m, i](double value) { m->setWidth(i, value); });
        width->setPlaceholderText("Width for shape " + number);
        width->setObjectName("vectorWidthShape" + number);
        widthRow->addWidget(width);
        widthRow->addStretch(1);
        rowColumn->addLayout(widthRow);
        rowColumn->addWidget(sheetKit::note(QString::fromStdString(row.pathsLine)));
        shapes_->addWidget(box);
    }
}

void VectorImportSheet::refresh()
{
    const auto& m = *model_;
    intro_->setText(QString::fromStdString(m.introText()));
    skipCount_->setText(QString::fromStdString(m.skipCountText()));
    if (unit_) {
        const QSignalBlocker quiet(unit_);
        const auto choice = m.unitChoice();
        // An absent choice gives -1, which leaves the combo box with nothing selected; a choice of
        // 2 selects the third unit.
        unit_->setCurrentIndex(choice ? static_cast<int>(*choice) : -1);
    }
    const auto size = m.artworkSizeText();
    size_->setText(QString::fromStdString(size.value_or("")));
    size_->setVisible(size.has_value());
    const auto skipped = m.skippedText();
    skipped_->setText(QString::fromStdString(skipped.value_or("")));
    skipped_->setVisible(skipped.has_value());
    const auto layers = m.layerRows();
    // Stops at the shorter list, so a mismatch between the model's layers and the switches built
    // cannot index out of range.
    for (std::size_t i = 0; i < layers.size() && i < layerSwitches_.size(); ++i) {
        // setChecked() emits toggled on a change, and the handler would write the value to the
        // model again and could bring control back into this function. The blocker lasts until the
        // end of the iteration.
        const QSignalBlocker quiet(layerSwitches_[i]);
        layerSwitches_[i]->setChecked(layers[i].included);
    }
    const auto rows = m.shapeRows();
    // buildShapes() adds one entry to each of the five vectors per row, so checking layerLines_
    // covers the others.
    for (std::size_t i = 0; i < rows.size() && i < layerLines_.size(); ++i) {
        layerLines_[i]->setText(QString::fromStdString(rows[i].layerLine.value_or("")));
        layerLines_[i]->setVisible(rows[i].layerLine.has_value());
        sizeLines_[i]->setVisible(rows[i].skippedBySize);
        const QSignalBlocker quiet(mappingPickers_[i]);
        // findData() gives -1 for a mapping that is not among the choices, and the picker then
        // shows none.
        mappingPickers_[i]->setCurrentIndex(mappingPickers_[i]->findData(static_cast<int>(rows[i].mapping)));
        const QSignalBlocker quietBox(includeBoxes_[i]);
        includeBoxes_[i]->setChecked(rows[i].included);
        problemLines_[i]->setText(QString::fromStdString(rows[i].problem.value_or("")));
        problemLines_[i]->setVisible(rows[i].problem.has_value());
    }
    changed_->setVisible(m.designChanged());
    checking_->setVisible(m.isChecking());
    sheetKit::refreshFields(this);
    sheetKit::showFailure(failure_, m.error() ? std::optional<QString>(QString::fromStdString(*m.error())) : std::nullopt);
    import_->setEnabled(m.canImport());
    // Runs after the labels and notices have been shown or hidden, as that changes the height the
    // content needs.
    sheetKit::fit(this);
}

} // namespace qm

#include "moc_VectorImportSheet.cpp"
