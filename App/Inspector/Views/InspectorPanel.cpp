/*
 * Keeps the side panel in step with the editor's selection. Changes of selection or design lead to
 * `follow`, which compares object ids and rebuilds the inspector and its view only when the id
 * differs. The inspector belongs to the panel and is replaced together with its view, never reused
 * for another object.
 */
#include "App/Inspector/Views/InspectorPanel.h"

#include <QLabel>
#include <QStackedLayout>

#include "App/Editor/DesignEditorModel.h"
#include "App/Inspector/ObjectInspector.h"
#include "App/Inspector/Views/ObjectInspectorView.h"

namespace qm {

InspectorPanel::InspectorPanel(DesignEditorModel* editor, SheetAvailability sheets, std::shared_ptr<Clock> clock,
                               QWidget* parent)
    : QWidget(parent), editor_(editor), sheets_(std::move(sheets)), clock_(std::move(clock))
{
    setObjectName("inspectorPanel");
    stack_ = new QStackedLayout(this);
    placeholder_ = new QLabel("Select one object to see its settings.", this);
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setWordWrap(true);
    placeholder_->setForegroundRole(QPalette::PlaceholderText);
    stack_->addWidget(placeholder_);
    if (editor_)
        connect(editor_, &DesignEditorModel::changed, this, [this](EditorField field) {
            if (field == EditorField::selectedObjectID || field == EditorField::design)
                follow();
        });
    // Picks up an object that was already selected before the panel existed.
    follow();
}

void InspectorPanel::follow()
{
    const auto selected = editor_ ? editor_->selectedObject() : std::nullopt;
    const std::optional<Uuid> id = selected ? std::optional(selected->id()) : std::nullopt;
    // An edit to the shown object keeps its id, so the inspector and any drag in progress survive.
    // With nothing selected at the start this also returns, leaving the placeholder, the stack's
    // first widget, in front.
    if (id == shownID_ && (view_ || !id))
        return;
    shownID_ = id;
    if (view_) {
        stack_->removeWidget(view_);
        view_->deleteLater();
        view_ = nullptr;
    }
    if (inspector_) {
        // Deletion is deferred, so the live edit has to end now, before a new inspector starts on
        // the same editor.
        inspector_->dropLiveEdit();
        // Later: the change may come from inside one of the inspector's own calls.
        inspector_->deleteLater();
        inspector_ = nullptr;
    }
    if (!selected) {
        stack_->setCurrentWidget(placeholder_);
        return;
    }
    inspector_ = new ObjectInspector(editor_, *selected, clock_, std::chrono::nanoseconds(16'666'667), this);
    view_ = new ObjectInspectorView(inspector_, sheets_, this);
    stack_->addWidget(view_);
    stack_->setCurrentWidget(view_);
}

} // namespace qm

#include "moc_InspectorPanel.cpp"
