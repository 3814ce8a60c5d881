/*
 * Paces live lettering previews and runs two kinds of editing session on top of that pacing. Both
 * sessions keep the lettering as it was at the start and derive each preview from it, so previews
 * do not build on one another. Moves and keystrokes go through a coalescer that may hold the
 * newest one back until the frame ends. Ending a session therefore first runs or drops the waiting
 * update, and only then commits the preview or rebuilds the scene.
 */
#include "App/Canvas/LetteringCanvasSessions.h"

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/LetteringCanvasOperations.h"

namespace qm {

namespace canvasOps = letteringCanvasOperations;

// ---- FrameCoalescer ------------------------------------------------------------------------

FrameCoalescer::FrameCoalescer(QObject* parent) : QObject(parent)
{
    frame_.setSingleShot(true);
    frame_.setInterval(frameMilliseconds);
    connect(&frame_, &QTimer::timeout, this, &FrameCoalescer::frameEnded);
}

void FrameCoalescer::post(std::function<void()> update)
{
    if (frame_.isActive()) {
        pending_ = std::move(update);
        return;
    }
    // The timer starts before the update runs, so an update that itself posts has to wait for the
    // frame's end and does not recurse.
    frame_.start();
    update();
}

void FrameCoalescer::flush()
{
    if (!pending_)
        return;
    // Taken out and cleared before it runs; otherwise anything posted by the update would be wiped
    // afterwards.
    auto update = std::move(pending_);
    pending_ = nullptr;
    update();
}

void FrameCoalescer::cancel()
{
    // The timer keeps running, so a post right after a cancel still waits for the current frame to
    // end.
    pending_ = nullptr;
}

void FrameCoalescer::frameEnded()
{
    if (!pending_)
        return;
    // Restarted before the update runs so that a steady stream stays paced. With nothing waiting
    // the timer stays stopped, and the next post runs at once.
    frame_.start();
    flush();
}

// ---- BaselineDragSession -------------------------------------------------------------------

BaselineDragSession::BaselineDragSession(DesignEditorModel* editor, LetteringBaselineEditing::Handle handle,
                                         QObject* parent)
    : QObject(parent), editor_(editor), handle_(handle)
{
}

void BaselineDragSession::moved(std::optional<FPoint> start, std::optional<FPoint> current)
{
    if (!editor_)
        return;
    // A separate flag, because original_ stays empty when the selection is not lettering. Without
    // it a later move could pick up a selection made in mid-drag.
    if (!captured_) {
        captured_ = true;
        if (const auto selected = editor_->selectedObject())
            if (const auto* lettering = selected->as<LetteringObject>()) {
                original_ = *lettering;
                start_ = start;
            }
    }
    if (!original_ || !start_ || !current)
        return;
    // May run after this call returns, so the points are copied and the editor and original are
    // checked again.
    coalescer_.post([this, from = *start_, to = *current] {
        if (editor_ && original_)
            canvasOps::previewBaselineDrag(*editor_, handle_, *original_, from, to);
    });
}

void BaselineDragSession::ended()
{
    // Brings in the last move first; otherwise the commit could miss up to one frame of movement.
    coalescer_.flush();
    if (editor_ && original_)
        editor_->commitObjectPreview(std::string(canvasOps::undoLabel(handle_)));
    original_.reset();
    start_.reset();
    captured_ = false;
}

void BaselineDragSession::dropped()
{
    // A move left waiting could otherwise run in a following drag with this drag's points.
    coalescer_.cancel();
    if (editor_ && original_)
        editor_->rebuildScene();
    original_.reset();
    start_.reset();
    captured_ = false;
}

// ---- TextEntrySession ----------------------------------------------------------------------

TextEntrySession::TextEntrySession(DesignEditorModel* editor, const Uuid& objectID, QObject* parent)
    : QObject(parent), editor_(editor), objectID_(objectID)
{
}

std::optional<LetteringObject> TextEntrySession::shownLettering(const DesignEditorModel& editor, const Uuid& objectID)
{
    const auto shown = editor.previewObject() ? editor.previewObject() : editor.selectedObject();
    const auto* lettering = shown ? shown->as<LetteringObject>() : nullptr;
    // The selection may have moved to another object while the entry is open, so the id must
    // match.
    if (!lettering || lettering->base.id != objectID)
        return std::nullopt;
    return *lettering;
}

std::optional<TextEntrySession::Placement> TextEntrySession::placement(const DesignEditorModel& editor,
                                                                        const CanvasViewModel& canvas,
                                                                        const Uuid& objectID)
{
    const auto lettering = shownLettering(editor, objectID);
    if (!lettering)
        return std::nullopt;
    std::optional<FPoint> origin;
    // A baseline that cannot be evaluated counts as having no placement, so the exception stops
    // here.
    try {
        origin = LetteringBaselineEditing::position(LetteringBaselineEditing::Handle::origin, *lettering);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!origin)
        return std::nullopt;
    const auto anchor = canvas.viewPoint(Float2{float(origin->x), float(origin->y)});
    if (!anchor)
        return std::nullopt;
    return Placement{*anchor, canvasOps::entryFontSize(lettering->parameters.heightMM, canvas.viewport().scale,
                                                 canvas.backingScale())};
}

void TextEntrySession::open()
{
    if (!editor_)
        return;
    original_ = shownLettering(*editor_, objectID_);
    if (!original_)
        return;
    text_ = original_->text == canvasOps::placedText ? std::string() : original_->text;
    if (!text_.empty())
        preview();
}

void TextEntrySession::setText(const std::string& text)
{
    // Unchanged text posts no preview, and changes that arrive after the finish or revert are
    // ignored.
    if (text == text_ || finished_)
        return;
    text_ = text;
    preview();
}

void TextEntrySession::preview()
{
    if (!original_)
        return;
    // The typed lettering is built now and held by value, so a delayed run shows the text as of
    // this call.
    coalescer_.post([this, typed = canvasOps::typedLettering(*original_, text_)] {
        if (editor_)
            editor_->previewObjectChange(DesignObject(typed));
    });
}

void TextEntrySession::finish()
{
    if (finished_)
        return;
    // Set before the commit, so a loss of focus that this call brings about returns at once and
    // cannot commit twice.
    finished_ = true;
    coalescer_.flush();
    if (!editor_)
        return;
    if (!canvasOps::isBlankText(text_))
        editor_->commitObjectPreview(std::string(canvasOps::textUndoLabel));
    else
        editor_->rebuildScene();
}

void TextEntrySession::revert()
{
    if (finished_)
        return;
    finished_ = true;
    // The waiting preview checks only the editor, so without this it would run after the rebuild
    // and show the discarded text again.
    coalescer_.cancel();
    if (editor_)
        editor_->rebuildScene();
}

} // namespace qm

#include "moc_LetteringCanvasSessions.cpp"
