#pragma once

// The document an editor edits: the design, the native document (package) it was loaded from
// or will be saved into, the undo history, the revision naming the state the design is in, and
// the saved state.
//
// A revision names one state of the history: undoing back to a state gives that state's
// revision again and redoing gives the redone state's, while a new edit (after an undo too)
// gives a revision never used before. So "the design is as it was at revision r" is one
// comparison of revisions; a sheet opened at one state is current again once an undo brings the
// design back to it.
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
#include <vector>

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
    // The revision of the current state of the history.
    std::uint64_t revision() const { return stateRevisions_[static_cast<std::size_t>(history_.cursor)]; }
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
    // Records the state the step just performed from `cursorBefore` led to: the redo states are
    // gone, the new state gets a new revision, and the states of steps the history dropped
    // beyond its budget go with them.
    void enterNewState(std::int64_t cursorBefore) noexcept;
    // Gives the states from `first` on revisions never used before: what they name may no
    // longer be what those states hold.
    void renewStates(std::size_t first) noexcept;

    Design design_;
    QMDesignDocument package_;
    UndoStack history_;
    // The revision of every state the history reaches: index i is the state after its first i
    // steps (one more entry than steps).
    std::vector<std::uint64_t> stateRevisions_{0};
    std::uint64_t nextRevision_ = 1;
    Design savedDesign_;
    UndoStack savedHistory_;
    // The history's step last applied at the save, held so that it stays recognisable.
    std::shared_ptr<const UndoStack::Step> savedPosition_;
};

} // namespace qm
