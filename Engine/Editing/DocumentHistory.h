#pragma once

// The undo history of a native document: the "history.json" entry holds the whole UndoStack
// as JSON, written with the document's JSON writer (sorted keys, pretty printed, RFC 3339
// dates). The document keeps the entry's bytes; these functions turn a stack into them and
// back.

#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/UndoStack.h"

namespace qm {

// Replaces the document's history bytes with the stack. Fails with JsonEncodeError when a
// value cannot be written; the history is then unchanged.
void setUndoStack(QMDesignDocument& document, const UndoStack& stack);

// The stored stack; a new stack (with the default budget) when the document has no
// history. Fails with JsonDecodeError (malformed JSON or values, a command or inverse
// without exactly one case key, batches nested too deeply, an unsafe artwork layer) or
// UndoStack::Error::invalidHistory.
UndoStack undoStack(const QMDesignDocument& document);

// The history of a document just opened. A history holding an unsafe artwork layer is
// dropped: the document loses its history bytes, gains the discardedHistory warning and a
// new stack is returned. Other failures pass on as for undoStack.
UndoStack openedUndoStack(QMDesignDocument& document);

} // namespace qm
