/*
 * Holds one design object for editing: object_ is the object as last read from the design and
 * draft_ is the working copy the rows show. One-step edits change a copy and go through commit()
 * at once. Slider drags and typed lettering set dragging_, send previews at most once per frame
 * and are recorded together by finishLiveEdit(). Changes to the design come back through
 * setObject(), which leaves the draft alone while a live edit runs.
 */
#include "App/Inspector/ObjectInspector.h"

#include <algorithm>

#include "App/Editor/DesignEditorModel.h"
#include "App/Inspector/InspectorEditing.h"
#include "App/Inspector/ThreadNames.h"
#include "App/Kit/Clock.h"
#include "App/Kit/Observable.h"
#include "App/Sessions/EditorScreenModel.h"

namespace qm {

ObjectInspector::ObjectInspector(DesignEditorModel* editor, DesignObject object, std::shared_ptr<Clock> clock,
                                 std::chrono::nanoseconds frame, QObject* parent)
    : QObject(parent), editor_(editor), object_(object), draft_(object), nameDraft_(object.base().name),
      clock_(clock ? std::move(clock) : systemClock()), frame_(frame)
{
    if (editor) {
        // The object follows the design (undo, redo, edits elsewhere) for as long as it exists.
        connect(editor, &DesignEditorModel::changed, this, [this](EditorField field) {
            if (field != EditorField::design || !editor_)
                return;
            // An id the design no longer holds gives nothing here, and the inspector keeps its
            // last copies.
            if (auto current = editor_->design().object(object_.id()))
                setObject(std::move(*current));
        });
    }
}

ObjectInspector::~ObjectInspector()
{
    dropLiveEdit();
}

DesignEditorModel* ObjectInspector::editor() const
{
    return editor_.data();
}

// Ends a live edit without recording it. The scene is rebuilt only when the editor's preview
// belongs to this object, so a preview of another object is left as it is.
void ObjectInspector::dropLiveEdit()
{
    dropPendingPreview();
    if (!dragging_)
        return;
    dragging_ = false;
    if (editor_ && editor_->previewOriginal() && editor_->previewOriginal()->id() == object_.id())
        editor_->rebuildScene();
}

void ObjectInspector::setObject(DesignObject object)
{
    bool differs = false;
    if (!(object == object_)) {
        object_ = std::move(object);
        differs = true;
    }
    // During a live edit object_ still follows the design, but draft_ and the name being typed
    // stay; otherwise a design change would replace the value under the user's hand.
    if (!dragging_) {
        if (!(draft_ == object_)) {
            draft_ = object_;
            differs = true;
        }
        if (nameDraft_ != object_.base().name) {
            nameDraft_ = object_.base().name;
            differs = true;
        }
    }
    // One signal covers the object, draft and name together, and none is sent when nothing
    // differed.
    if (differs)
        emit changed();
}

void ObjectInspector::setDraft(DesignObject draft)
{
    if (assignIfChanged(draft_, std::move(draft)))
        emit changed();
}

void ObjectInspector::setFailure(std::optional<std::string> failure)
{
    if (assignIfChanged(failure_, std::move(failure)))
        emit changed();
}

// ---- Frame ---------------------------------------------------------------------------------------

bool ObjectInspector::isReadOnly() const
{
    return !editor_ || editor_->isReadOnly();
}

std::optional<std::string> ObjectInspector::hoopSectionNotice() const
{
    if (!object_.base().sewingClip)
        return std::nullopt;
    return std::string("Hoop section: only stitches inside this section sew. Source geometry remains editable.");
}

std::optional<std::string> ObjectInspector::stateNotice() const
{
    // Read-only comes first because the other notice tells the user to unlock, which is an edit
    // too.
    if (isReadOnly())
        return std::string("This document is read-only. Editing controls are unavailable.");
    if (isLocked())
        return std::string("Source geometry is locked. Unlock it below to edit.");
    return std::nullopt;
}

std::vector<InspectorRow> ObjectInspector::rows() const
{
    if (object_.kind() == DesignObject::Kind::importedStitches)
        return {};
    // The values come from draft_, so rows show an edit before it is recorded, while the check
    // above uses the recorded kind.
    return kindRows(draft_);
}

ThreadLabel ObjectInspector::threadLabel() const
{
    ThreadLabel label;
    const auto index = object_.base().colorIndex;
    const auto* colors = editor_ ? &editor_->design().colors : nullptr;
    // The index is signed and may lie outside the colour list. With three colours, index 7 gives
    // the title "Color 8", and valid is not set.
    if (colors && index >= 0 && index < static_cast<std::int64_t>(colors->size())) {
        const auto& stop = (*colors)[static_cast<std::size_t>(index)];
        label.valid = true;
        label.title = colorStopDisplayName(stop, index);
        label.rgb = stop.rgb;
        label.tooltip = label.title + " · " + stop.rgb.hex();
        label.accessibleValue = label.title;
    } else {
        label.title = "Color " + std::to_string(index + 1);
        label.accessibleValue = "No thread";
    }
    return label;
}

std::vector<ThreadItem> ObjectInspector::threadItems() const
{
    std::vector<ThreadItem> items;
    if (!editor_)
        return items;
    const auto& colors = editor_->design().colors;
    for (std::size_t i = 0; i < colors.size(); ++i)
        items.push_back({static_cast<std::int64_t>(i), colorStopDisplayName(colors[i], static_cast<std::int64_t>(i)),
                         colors[i].rgb});
    return items;
}

// ---- The edit path ---------------------------------------------------------------------------

bool ObjectInspector::commit(const DesignObject& object, const std::string& label)
{
    if (!editor_)
        return false;
    // A preview still waiting for its timer would otherwise send draft_ to the editor after this
    // change had been applied.
    dropPendingPreview();
    editor_->rebuildScene();
    if (inspectorEditing::applyObjectChange(*editor_, object, label)) {
        setFailure(std::nullopt);
        return true;
    }
    // After a refusal the draft and name return to the recorded object, so the rows do not go on
    // showing a value the design did not take.
    setFailure(editor_->lastError());
    setDraft(object_);
    if (assignIfChanged(nameDraft_, object_.base().name))
        emit changed();
    return false;
}

// Changes the draft without recording it. For a value to be previewed and recorded,
// dragChanged(true) must come before it and dragChanged(false) after it; an end without a start
// returns early and records nothing.
void ObjectInspector::setValue(const ValueRow& row, double value)
{
    DesignObject copy = draft_;
    row.write(copy, value);
    setDraft(std::move(copy));
    if (dragging_)
        requestPreview();
}

void ObjectInspector::typeValue(const ValueRow& row, double typed)
{
    if (const auto stored = numberRow::typedValue(typed, row.value(draft_)))
        setValue(row, *stored);
}

void ObjectInspector::slideValue(const ValueRow& row, double raw)
{
    // The result is snapped but not clamped to the row's bounds: with step 0.1, a raw 2.46 becomes
    // 2.5.
    setValue(row, numberRow::sliderValue(raw, row.spec.step));
}

void ObjectInspector::dragChanged(bool dragging, const std::string& label)
{
    if (dragging) {
        if (assignIfChanged(dragging_, true))
            emit changed();
        return;
    }
    if (!dragging_)
        return;
    finishLiveEdit(label);
}

void ObjectInspector::finishLiveEdit(const std::string& label)
{
    // The last value of the run may still wait for its frame: it is the one to record.
    if (previewPending_)
        flushPreview();
    // The drop must follow the flush, since it clears the pending mark that the flush tests.
    // Clearing dragging_ before the commit lets a design change announced during it reach the
    // draft through setObject().
    dropPendingPreview();
    dragging_ = false;
    if (editor_) {
        editor_->commitObjectPreview(label);
        if (auto selected = editor_->selectedObject())
            draft_ = std::move(*selected);
        failure_ = editor_->lastError();
        if (auto current = editor_->design().object(object_.id()))
            object_ = std::move(*current);
        nameDraft_ = object_.base().name;
    }
    // Sent without a comparison, because the fields above are assigned directly and not through
    // the setters that signal.
    emit changed();
}

// Limits previews to one per frame without losing the last value. With a 16 ms frame and a preview
// at 0 ms, a value at 5 ms starts an 11 ms timer, a value at 9 ms just updates the draft, and the
// flush at 16 ms sends the newer one. A frame of zero or less previews every value at once.
void ObjectInspector::requestPreview()
{
    previewPending_ = true;
    const auto now = clock_->monotonicNow();
    if (!lastPreview_ || frame_.count() <= 0 || now - *lastPreview_ >= frame_) {
        flushPreview();
        return;
    }
    // A running timer is kept, not restarted; restarting it on each value would put the preview
    // off for as long as values kept coming quickly.
    if (!previewTimer_ || !previewTimer_->isActive()) {
        const auto wait = std::chrono::duration_cast<Clock::Duration>(*lastPreview_ + frame_ - now);
        previewTimer_ = clock_->schedule(wait, false, [this] { flushPreview(); });
    }
}

void ObjectInspector::flushPreview()
{
    previewTimer_.reset();
    if (!previewPending_ || !editor_)
        return;
    previewPending_ = false;
    // The time is taken before the preview call, so the frame is measured from start to start and
    // includes the time the preview itself takes.
    lastPreview_ = clock_->monotonicNow();
    editor_->previewObjectChange(draft_);
}

void ObjectInspector::dropPendingPreview()
{
    previewPending_ = false;
    previewTimer_.reset();
}

void ObjectInspector::setFlag(const Flag& row, bool on)
{
    // The copy starts from draft_, so values set there but not yet recorded are committed together
    // with the flag, under the flag's label.
    DesignObject copy = draft_;
    row.write(copy, on);
    setDraft(copy);
    commit(copy, row.label);
}

void ObjectInspector::choose(const ChoiceRow& row, const std::string& key)
{
    if (!row.choose)
        return;
    auto chosen = row.choose(draft_, key);
    // None means the choice does nothing: the draft stays and no undo step is made.
    if (!chosen)
        return;
    setDraft(*chosen);
    commit(*chosen, row.undoLabel);
}

void ObjectInspector::toggleUnderlayKind(const UnderlayButtons& row, UnderlayKind kind)
{
    DesignObject copy = draft_;
    row.write(copy, toggledUnderlay(row.read(draft_), kind));
    setDraft(copy);
    commit(copy, underlayKindName(kind) + " Underlay");
}

void ObjectInspector::run(InspectorCommand command)
{
    switch (command) {
    case InspectorCommand::convertToOrdinaryFill: convertToOrdinaryFill(); break;
    }
}

// ---- Header --------------------------------------------------------------------------------------

void ObjectInspector::setNameDraft(std::string text)
{
    if (assignIfChanged(nameDraft_, std::move(text)))
        emit changed();
}

// Strips spaces and tabs at both ends: for "  Leaf " first is 2 and last is 5, so four characters
// are kept. An empty or unchanged name puts the recorded one back in the field and commits
// nothing.
void ObjectInspector::rename()
{
    const auto first = nameDraft_.find_first_not_of(" \t");
    const auto last = nameDraft_.find_last_not_of(" \t");
    const std::string trimmed = first == std::string::npos ? std::string() : nameDraft_.substr(first, last - first + 1);
    if (trimmed.empty() || trimmed == object_.base().name) {
        setNameDraft(object_.base().name);
        return;
    }
    // Built from object_, not draft_, so unrecorded row values do not become part of the rename.
    DesignObject copy = object_;
    copy.modifyBase([&](ObjectBase& base) { base.name = trimmed; });
    commit(copy, "Rename");
}

void ObjectInspector::chooseThread(std::int64_t index)
{
    // Also built from the recorded object. The index is stored as given; threadLabel() copes with
    // one outside the colour list.
    DesignObject copy = object_;
    copy.modifyBase([&](ObjectBase& base) { base.colorIndex = index; });
    commit(copy, "Thread");
}

void ObjectInspector::openPalette()
{
    raiseEditorFlag(EditorSheet::palette);
}

// ---- Fill ----------------------------------------------------------------------------------------

void ObjectInspector::convertToOrdinaryFill()
{
    DesignObject copy = draft_;
    // Dropping the coverage is the whole conversion; the fill's other settings stay as the draft
    // has them.
    copy.modifyPayload([](DesignObject::Payload& payload) {
        if (auto* fill = std::get_if<FillObject>(&payload))
            fill->coverage.reset();
    });
    setDraft(copy);
    commit(copy, "Convert Photo Fill");
}

// ---- Lettering -----------------------------------------------------------------------------------

std::string ObjectInspector::letteringText() const
{
    const auto* lettering = draft_.as<LetteringObject>();
    return lettering ? lettering->text : std::string();
}

namespace {
// Writes the text and drops the per-letter choices made for the old one.
void writeLetteringText(DesignObject& object, std::string text)
{
    object.modifyPayload([&](DesignObject::Payload& payload) {
        if (auto* lettering = std::get_if<LetteringObject>(&payload)) {
            lettering->text = std::move(text);
            lettering->parameters.letterOverrides.reset();
        }
    });
}
} // namespace

void ObjectInspector::setLetteringText(std::string text)
{
    DesignObject copy = draft_;
    writeLetteringText(copy, std::move(text));
    // Typing shares the drag state, so a run of keystrokes becomes one live edit recorded by
    // commitText(). The flag is set before setDraft() signals, so a design change arriving from
    // then on cannot overwrite the text.
    dragging_ = true;
    setDraft(std::move(copy));
    requestPreview();
}

void ObjectInspector::commitText()
{
    finishLiveEdit("Text");
}

void ObjectInspector::setTextFocused(bool focused)
{
    const bool lost = textFocused_ && !focused;
    // Stored before the commit, which signals a change: a listener that calls back in then finds
    // the new focus state and does not commit a second time.
    textFocused_ = focused;
    if (lost && dragging_)
        commitText();
}

void ObjectInspector::useFont(const EmbroideryFont& font)
{
    DesignObject copy = draft_;
    copy.modifyPayload([&](DesignObject::Payload& payload) {
        if (auto* lettering = std::get_if<LetteringObject>(&payload)) {
            // The embedded font and the id change together so that both name the same font. The
            // per-letter choices are dropped, as they are when the text changes.
            lettering->embeddedFont = font;
            lettering->fontID = font.id;
            lettering->parameters.letterOverrides.reset();
        }
    });
    setDraft(copy);
    commit(copy, "Font");
}

void ObjectInspector::openFontConversion()
{
    setShowFontConversion(true);
}

void ObjectInspector::openCharacters()
{
    setShowCharacters(true);
}

void ObjectInspector::setShowFontConversion(bool shown)
{
    if (assignIfChanged(showFontConversion_, shown))
        emit changed();
}

void ObjectInspector::setShowCharacters(bool shown)
{
    if (assignIfChanged(showCharacters_, shown))
        emit changed();
}

// Replaces the text as one committed step, without the preview and frame timing that typing goes
// through.
void ObjectInspector::setTextFromCharacters(std::string text)
{
    DesignObject copy = draft_;
    writeLetteringText(copy, std::move(text));
    setDraft(copy);
    commit(copy, "Text");
}

// ---- Actions -------------------------------------------------------------------------------------

bool ObjectInspector::readTrimBefore(const DesignObject& object)
{
    // A missing value reads as off, and switching off removes the value instead of storing false,
    // so on and then off leaves an object equal to one that never had it.
    return object.base().trimBefore.value_or(false);
}

void ObjectInspector::writeTrimBefore(DesignObject& object, bool on)
{
    object.modifyBase([&](ObjectBase& base) {
        if (on)
            base.trimBefore = true;
        else
            base.trimBefore.reset();
    });
}

void ObjectInspector::setTrimBefore(bool on)
{
    DesignObject copy = draft_;
    writeTrimBefore(copy, on);
    setDraft(copy);
    commit(copy, "Trim before this object");
}

void ObjectInspector::raiseEditorFlag(EditorSheet sheet)
{
    if (editor_ && !EditorScreenModel::of(*editor_).isShowing(sheet))
        EditorScreenModel::of(*editor_).setShowing(sheet, true);
}

void ObjectInspector::toggleLock()
{
    // The new state is the opposite of the recorded lock, whatever the draft holds.
    if (editor_)
        inspectorEditing::setGeometryLocked(*editor_, object_.id(), !object_.base().locked);
}

void ObjectInspector::convertToApplique()
{
    // The recorded object is passed, so draft values not yet committed take no part in the
    // conversion.
    if (editor_)
        inspectorEditing::convertFillToApplique(*editor_, object_);
}

void ObjectInspector::addParallelRun(ParallelOffset::Side side, double distanceMM)
{
    if (editor_)
        inspectorEditing::addParallelRun(*editor_, object_.id(), side, distanceMM);
}

} // namespace qm

#include "moc_ObjectInspector.cpp"
