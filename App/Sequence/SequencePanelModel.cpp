/*
 * Turns the editor's state into what the panel shows and the panel's commands into editor actions.
 * A change of the editor passes through editorChanged, which updates the record list or the checks
 * where the field concerns them and then emits changed, so that a view reads the getters again.
 * Those getters keep no copies: they work from the editor at each call and give a neutral answer
 * once it is gone. Edits go through sequenceOperations with the editor's current revision, while
 * order suggestion and block recovery are only opened as sheets.
 */
#include "App/Editor/SequenceOperations.h"
#include "App/Sequence/SequencePanelModel.h"

#include <algorithm>

#include "App/Canvas/CanvasWorkspace.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Sessions/EditorCommands.h"
#include "App/Playback/PlaybackModel.h"
#include "Engine/Document/ImportedStitchEditing.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Render/Scene/StitchScene.h"

namespace qm {

// The three child models take this panel as their QObject parent, which deletes them; the raw
// pointers own nothing.
SequencePanelModel::SequencePanelModel(DesignEditorModel* editor, PlaybackModel* playback, CanvasWorkspace* workspace,
                                       std::shared_ptr<Executor> executor, PlaybackChecksModel::Checks checks,
                                       QObject* parent)
    : QObject(parent), editor_(editor), playback_(playback), workspace_(workspace),
      checks_(new PlaybackChecksModel(std::move(executor), std::move(checks), this)),
      blocks_(new BlockListModel(editor, this)), records_(new StitchListModel(editor, playback, this))
{
    if (editor_) {
        connect(editor_, &DesignEditorModel::changed, this,
                [this](EditorField field) { editorChanged(static_cast<int>(field)); });
        // The connection reports later changes only, so the selection and scene already in the
        // editor are taken over once by hand.
        records_->setBlock(editor_->selectedImportedBlock(), editor_->selectedObjectID());
        restartChecks();
    }
}

DesignEditorModel* SequencePanelModel::editor() const { return editor_; }

const Design* SequencePanelModel::design() const
{
    return editor_ ? &editor_->design() : nullptr;
}

std::optional<Uuid> SequencePanelModel::selectedObjectID() const
{
    return editor_ ? editor_->selectedObjectID() : std::nullopt;
}

PlaybackModel* SequencePanelModel::playback() const { return playback_; }

CanvasWorkspace* SequencePanelModel::workspace() const { return workspace_; }

// This body runs before QObject deletes the children, so checks_ still exists here.
SequencePanelModel::~SequencePanelModel()
{
    // The panel's analysis ends with it.
    checks_->cancel();
}

void SequencePanelModel::editorChanged(int raw)
{
    const auto field = static_cast<EditorField>(raw);
    switch (field) {
    case EditorField::scene:
        restartChecks();
        break;
    case EditorField::design:
    case EditorField::selectedObjectID:
    case EditorField::selectedObjectIDs: {
        const auto area = selectionArea();
        // The list keeps "show all" only while it stays in its place.
        if (area != SelectionArea::records)
            records_->setShowAll(false);
        // Without a records area the block is cleared but the object id still passes on. setBlock
        // ignores equal values, so a signal that changes neither causes no reset.
        records_->setBlock(area == SelectionArea::records ? editor_->selectedImportedBlock() : std::nullopt,
                           editor_->selectedObjectID());
        break;
    }
    default:
        break;
    }
    // Sent also for fields the switch passes over, because the getters read more of the editor
    // than its cases name.
    emit changed();
}

void SequencePanelModel::restartChecks()
{
    const auto& scene = editor_->scene();
    // The scene id marks what was last handed to the checks; a repeated signal for the same scene
    // must not cancel and restart its analysis.
    if (checkedScene_ && *checkedScene_ == scene->id())
        return;
    checkedScene_ = scene->id();
    checks_->analyze(editor_->design(), *scene);
}

QString SequencePanelModel::notice() const
{
    if (!editor_)
        return {};
    // Read-only comes first: adding objects, as the other notice advises, would not help there.
    if (editor_->isReadOnly())
        return QString::fromUtf8(readOnlyNotice);
    if (editor_->design().objects.size() <= 1)
        return QString::fromUtf8(twoObjectsNotice);
    return {};
}

bool SequencePanelModel::canSuggestOrder() const
{
    return editor_ && !editor_->isReadOnly() && editor_->design().objects.size() >= 2 &&
           editorSheetAvailable(EditorSheet::sequenceOptimization);
}

bool SequencePanelModel::settingsEnabled() const { return editor_ && !editor_->isReadOnly(); }

bool SequencePanelModel::canRecoverBlock() const
{
    if (!editor_ || editor_->isReadOnly() || !editorSheetAvailable(EditorSheet::recovery))
        return false;
    const auto object = editor_->selectedObject();
    return object && !object->base().locked;
}

SequencePanelModel::SelectionArea SequencePanelModel::selectionArea() const
{
    if (!editor_ || !editor_->selectedObjectID())
        return SelectionArea::nothingSelected;
    // Tested before the general object case, since a selected imported block would otherwise fall
    // through to the inspector. An id without a matching object counts as nothing selected.
    if (editor_->selectedImportedBlock())
        return SelectionArea::records;
    return editor_->selectedObject() ? SelectionArea::inspector : SelectionArea::nothingSelected;
}

int SequencePanelModel::blockListIdealHeight(std::size_t objectCount)
{
    // Clamped before the cast to int, so a huge count cannot overflow. 3 objects give 84, raised
    // to 96; 4 give 112; 8 or more give 224.
    const auto counted = std::clamp<std::size_t>(objectCount, 2, 8);
    return std::max(96, static_cast<int>(counted) * 28);
}

void SequencePanelModel::chooseRow(std::optional<Uuid> id)
{
    if (!editor_)
        return;
    editor_->setSelectedObjectID(std::move(id));
    // A record index counts within one block, so it would point at an unrelated record once
    // another object is selected.
    editor_->setSelectedStitchIndex(std::nullopt);
}

bool SequencePanelModel::canRegroupByColor() const
{
    return editor_ && !isGroupedByColor(editor_->design());
}

void SequencePanelModel::regroupByColor()
{
    // The condition is tested again here, so a call from a button that was not yet updated does
    // nothing.
    if (canRegroupByColor())
        sequenceOperations::regroupByColor(*editor_, editor_->revision(), "Regroup by Color");
}

void SequencePanelModel::suggestSewingOrder()
{
    if (canSuggestOrder())
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::sequenceOptimization, true);
}

void SequencePanelModel::recoverSelectedBlock()
{
    if (canRecoverBlock())
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::recovery, true);
}

TiePolicy SequencePanelModel::tiePolicy() const
{
    // A design that stores no policy reads as manual, the same answer as having no editor.
    return editor_ ? editor_->design().metadata.tiePolicy.value_or(TiePolicy::manual) : TiePolicy::manual;
}

void SequencePanelModel::setTiePolicy(TiePolicy policy)
{
    if (editor_)
        sequenceOperations::setTieMode(*editor_, editor_->revision(), policy);
}

bool SequencePanelModel::hiddenTravel() const
{
    return editor_ && editor_->design().metadata.hiddenTravel.value_or(false);
}

void SequencePanelModel::setHiddenTravel(bool hidden)
{
    if (editor_)
        sequenceOperations::setHiddenTravel(*editor_, editor_->revision(), hidden);
}

} // namespace qm

#include "moc_SequencePanelModel.cpp"
