#pragma once

// The document an editor edits: the design, the native document (package) it was loaded from
// or will be saved into, the undo history, a revision that increases on every change of the
// design or the history, and the saved state.
//
// Every change goes through commit(), which performs the command in place on the design and
// records one step, or through undo(); neither copies the design or the history (history steps
// are shared). "Unsaved" is decided by the history's position against the position at the last
// save: the step last applied is the same shared step, or both are none; only when they differ
// are the design and history compared with the saved ones.
//
// A plain value type of the main thread; whoever holds it notifies observers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Model/Design.h"

namespace qm {

// What a commit or an undo did.
struct EditorChange {
    // False when the command changed nothing; no step was recorded.
    bool changed = false;
    // True when only the artwork layers or the production settings changed, which the
    // stitches do not depend on.
    bool stitchesUnchanged = false;
};

class EditorDocument {
public:
    using Change = EditorChange;

    // A document of the design, with a new package and an empty history within the default
    // budget.
    explicit EditorDocument(Design design);

    const Design& design() const { return design_; }
    const QMDesignDocument& package() const { return package_; }
    const UndoStack& history() const { return history_; }
    // Increases on every change of the design or the history.
    std::uint64_t revision() const { return revision_; }
    const Design& savedDesign() const { return savedDesign_; }
    const UndoStack& savedHistory() const { return savedHistory_; }

    // Performs the command as one step labelled `label` when the document is still at
    // `expectedRevision`. Returns nothing when it is not (a stale request, nothing changed).
    // A command that changes nothing records nothing. Throws the command's error, changing
    // nothing.
    std::optional<Change> commit(std::uint64_t expectedRevision, std::string label, DesignCommand command);
    // Steps the history back, or forward. Throws UndoStack::Error or the step's error, changing
    // nothing.
    Change undo();
    Change redo();

    // Replaces the design outside the history; true when the new design differs.
    bool replaceDesign(Design design);
    // Replaces the history (a loaded document's); the saved state follows it.
    void setLoadedHistory(UndoStack history);
    void setPackage(QMDesignDocument package) { package_ = std::move(package); }
    // The current design and history become the saved state.
    void markSaved();
    // True when the design and history are those of the last save (or of the opening).
    bool isAtSavedState() const;

private:
    // The step last applied, or none.
    const UndoStack::Step* position() const;

    Design design_;
    QMDesignDocument package_;
    UndoStack history_;
    std::uint64_t revision_ = 0;
    Design savedDesign_;
    UndoStack savedHistory_;
    // The history's step last applied at the save, held so that it stays recognisable.
    std::shared_ptr<const UndoStack::Step> savedPosition_;
};

} // namespace qm
