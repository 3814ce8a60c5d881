#pragma once

// The undo history of a native document: the "history.json" entry holds the whole UndoStack
// as JSON, written with the document's JSON writer (sorted keys, pretty printed, RFC 3339
// dates). The document keeps the entry's bytes; these functions turn a stack into them and
// back.
//
// A history written with a document also holds the hash of the design JSON it was written
// with ("designHash"), which ties it to that design: a history that cannot be tied to the
// design it is opened with is left out when the document is opened.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/UndoStack.h"

namespace qm {

// The key of the design hash beside the stack's own keys.
inline constexpr std::string_view historyDesignHashKey = "designHash";
// The key, beside the stack's own, of the number of steps left out when the history was too
// large for the package; absent when none were.
inline constexpr std::string_view historyLeftOutStepsKey = "leftOutSteps";

// Replaces the document's history bytes with the stack. Fails with JsonEncodeError when a
// value cannot be written; the history is then unchanged.
void setUndoStack(QMDesignDocument& document, const UndoStack& stack);

// The history entry for the stack, with the design hash when given, measured as written and
// at most `room` bytes long: the oldest steps are dropped first (counted as dropped), then,
// once no applied step is left, the newest redo steps; the entry then notes how many steps it
// left out. Nothing when not even an empty history fits. `leftOutSteps`, when given, receives
// the number of steps not in the entry (all of them when there is none). Fails with
// JsonEncodeError when a value cannot be written.
std::optional<Bytes> fittedHistoryEntry(const UndoStack& stack, const std::optional<std::string>& designHash,
                                        std::uint64_t room, std::int64_t* leftOutSteps = nullptr);

// Writes the document as a package with the stack as its history, fitted to the room the
// package leaves and tied to the design written; the document's history bytes become the
// entry written (none when it did not fit). Returns how many steps were left out; the
// document then carries the shortenedHistory warning with that count (and loses an earlier
// one when nothing was left out), so that the caller can tell the user. Fails as
// PackageWriter::write; the history and the warnings are then unchanged. `historyRoom` caps
// the room the history may take below what the package leaves.
std::int64_t writeDocument(QMDesignDocument& document, const UndoStack& stack, const std::filesystem::path& file,
                           std::uint64_t historyRoom = std::numeric_limits<std::uint64_t>::max());

// The stored stack; a new stack (with the default budget) when the document has no
// history. Fails with JsonDecodeError (malformed JSON or values, a command or inverse
// without exactly one case key, batches nested too deeply, an unsafe artwork layer) or
// UndoStack::Error::invalidHistory.
UndoStack undoStack(const QMDesignDocument& document);

// The history of a document just opened. A history that does not decode, or that cannot be
// tied to the document's design, is dropped: the document loses its history bytes, gains the
// discardedHistory warning and a new stack is returned. A history is tied to the design by
// its stored design hash; one without a hash must undo completely and redo back to exactly
// the design. A history that notes steps left out when it was written gives the document the
// shortenedHistory warning. Running out of memory passes on.
UndoStack openedUndoStack(QMDesignDocument& document);

// The sentence that tells the user what became of the document's undo history when it was
// opened: left out (discardedHistory) or shortened when it was written (shortenedHistory);
// nothing when the history is whole.
std::optional<std::string> historyNotice(const QMDesignDocument& document);
// The sentence for a history shortened when the document was last written (shortenedHistory
// only, for telling the user right after a save); nothing otherwise.
std::optional<std::string> shortenedHistoryNotice(const QMDesignDocument& document);

} // namespace qm
