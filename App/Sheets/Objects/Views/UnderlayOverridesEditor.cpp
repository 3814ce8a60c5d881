/*
 * Keeps a column of toggles and number rows in step with the model's override blocks. The
 * constructor builds a fixed frame, an empty inner column above an explanatory note, and refresh()
 * fills that column from the model's layout. The controls read and write the model through
 * callbacks, so the widget itself remembers just a signature of what it last built.
 */
#include "App/Sheets/Objects/Views/UnderlayOverridesEditor.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include "App/Sheets/Kit/Views/SheetKit.h"
#include "App/Sheets/Objects/ObjectPropertiesModel.h"

namespace qm {

UnderlayOverridesEditor::UnderlayOverridesEditor(ObjectPropertiesModel* model, QWidget* parent)
    : QWidget(parent), model_(model)
{
    setObjectName("underlayOverridesEditor");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The blocks get a container of their own so that refresh() can empty their layout without
    // touching the note below.
    auto* blocks = new QWidget;
    blocks->setObjectName("underlayOverrides");
    blocks_ = new QVBoxLayout(blocks);
    blocks_->setContentsMargins(0, 0, 0, 0);
    blocks_->setSpacing(10);
    column->addWidget(blocks);
    column->addWidget(sheetKit::note("Independent settings affect only their underlay type. Turning them off restores "
                                     "the shared settings. Test sew on your fabric."));
}

void UnderlayOverridesEditor::refresh()
{
    const auto blocks = model_->layout().overrideBlocks;
    // Each block adds its kind number and a sign: kinds 0 and 2 with just the second enabled give
    // "0-2+". Labels and values are left out, so a change in those alone rebuilds nothing.
    std::string shape;
    for (const auto& block : blocks)
        shape += std::to_string(int(block.kind)) + (block.enabled ? "+" : "-");
    // Without this exit every call would replace the row being edited.
    if (shape == shape_)
        return;
    shape_ = shape;
    // The change may come from a toggle of these blocks while it emits its signal: the old
    // blocks leave at once but are deleted once that has returned.
    while (auto* item = blocks_->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // Deleting a layout item does not delete its widget, so the two are disposed of
        // separately.
        delete item;
    }
    auto* m = model_;
    using Key = ObjectPropertiesModel::OverrideKey;
    for (const auto& block : blocks) {
        // The callbacks outlive this call, so they capture the kind and the model pointer by
        // value.
        const auto kind = block.kind;
        blocks_->addWidget(sheetKit::toggle(QString::fromStdString(block.toggleTitle),
                                            [m, kind] {
                                                for (const auto& entry : m->draft().underlayOverrides)
                                                    if (entry.kind == kind)
                                                        return true;
                                                return false;
                                            },
                                            [m, kind](bool on) { m->setOverrideEnabled(kind, on); }));
        // A block without a label for a setting gets no row for it.
        const auto row = [&](const std::optional<std::string>& label, Key key) {
            if (label)
                blocks_->addWidget(sheetKit::numberRow(QString::fromStdString(*label), std::nullopt,
                                                       [m, kind, key] { return m->overrideValue(kind, key); },
                                                       [m, kind, key](double v) { m->setOverrideValue(kind, key, v); }));
        };
        if (block.enabled) {
            row(block.spacingLabel, Key::spacingMM);
            row(block.insetLabel, Key::insetMM);
            row(block.stitchLabel, Key::stitchLengthMM);
        }
    }
}

} // namespace qm

#include "moc_UnderlayOverridesEditor.cpp"
