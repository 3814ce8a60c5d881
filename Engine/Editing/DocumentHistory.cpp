#include "Engine/Editing/DocumentHistory.h"

#include <string_view>

namespace qm {

void setUndoStack(QMDesignDocument& document, const UndoStack& stack)
{
    std::string text = QMDesignMeta::makeEncoder().encode(stack.toJson());
    document.history = Bytes(text.begin(), text.end());
}

UndoStack undoStack(const QMDesignDocument& document)
{
    if (!document.history)
        return UndoStack();
    const Bytes& bytes = *document.history;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return UndoStack::fromJson(parseJson(text));
}

UndoStack openedUndoStack(QMDesignDocument& document)
{
    try {
        return undoStack(document);
    } catch (const JsonDecodeError& error) {
        if (error.detail() != UndoStack::unsafeArtworkDetail)
            throw;
    }
    document.history.reset();
    document.warnings.insert(QMDesignDocument::Warning::discardedHistory());
    return UndoStack();
}

} // namespace qm
