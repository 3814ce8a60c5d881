/*
 * Shows the fabric presets and applies the chosen one to the design. A choice in the picker goes
 * to the model's select(); the model's changed signal leads to refresh(), which rewrites the
 * explanation and the spacing line for the new preset. Nothing in the sheet asks for the design to
 * be edited until the button calls apply().
 */
#include "App/Sheets/Objects/Views/FabricSettingsSheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Inspector/HelpTopic.h"
#include "App/Sheets/Objects/DesignSettingsSheets.h"
#include "App/Sheets/Kit/Views/SheetKit.h"

namespace qm {

FabricSettingsSheet::FabricSettingsSheet(FabricSettingsModel* model, QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model)
{
    setObjectName("FabricSettingsSheet");
    auto* column = sheetKit::frame(this, FabricSettingsModel::title, HelpTopic::spacing, 480, 16);
    picker_ = new QComboBox;
    picker_->setObjectName("fabricPicker");
    picker_->setAccessibleName("Fabric");
    // The name is what the user sees, the id is the item's data; select() and refresh() work with
    // the id, so a preset can be renamed freely.
    for (const auto& preset : FabricPreset::all())
        picker_->addItem(QString::fromStdString(preset.name), QString::fromStdString(preset.id));
    // Connected to activated, which only a user's choice emits, so the index set in refresh()
    // can't call select() again.
    connect(picker_, &QComboBox::activated, this,
            [this](int index) { model_->select(picker_->itemData(index).toString().toStdString()); });
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Fabric"));
    row->addWidget(picker_, 1);
    column->addLayout(row);
    explanation_ = new QLabel;
    explanation_->setWordWrap(true);
    column->addWidget(explanation_);
    spacing_ = sheetKit::note("", false);
    spacing_->setObjectName("fabricSpacing");
    column->addWidget(spacing_);
    auto* applyNote = new QLabel(FabricSettingsModel::applyNote);
    applyNote->setWordWrap(true);
    column->addWidget(applyNote);
    column->addWidget(sheetKit::note(FabricSettingsModel::caution, false));
    sheetKit::buttonRow(this, column, "Apply to Design", "applyFabric", [this] {
        model_->apply();
        return true; // closes whatever the edit path did
    });
    // Connected after every widget exists, since refresh() uses them without null checks.
    connect(model_, &FabricSettingsModel::changed, this, &FabricSettingsSheet::refresh);
    refresh();
}

FabricSettingsSheet* FabricSettingsSheet::make(DesignEditorModel& editor, QWidget* parent)
{
    return new FabricSettingsSheet(new FabricSettingsModel(&editor), parent);
}

void FabricSettingsSheet::refresh()
{
    // An id that isn't in the list gives -1 here, which leaves the picker blank.
    picker_->setCurrentIndex(picker_->findData(QString::fromStdString(model_->selectedID())));
    explanation_->setText(QString::fromStdString(model_->preset().explanation));
    spacing_->setText(QString::fromStdString(model_->spacingLine()));
    // The explanation wraps, so its height changes with the preset and the sheet has to be fitted
    // after the new text is in.
    sheetKit::fit(this);
}

} // namespace qm

#include "moc_FabricSettingsSheet.cpp"
