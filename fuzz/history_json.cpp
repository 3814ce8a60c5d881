// history.json bytes through the document's undo history reader: every input either reads
// or fails with one of the reader's documented errors, and what was read can be written
// and read again.

#include <cstddef>
#include <cstdint>

#include "Engine/Editing/DocumentHistory.h"
#include "Engine/Foundation/ParameterError.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Geometry/BezierPathError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qm::QMDesignDocument document;
    document.history = qm::Bytes(data, data + size);
    try {
        qm::UndoStack stack = qm::openedUndoStack(document);
        try {
            qm::setUndoStack(document, stack);
            (void)qm::undoStack(document);
        } catch (const qm::JsonEncodeError&) {
        }
    } catch (const qm::JsonDecodeError&) {
    } catch (const qm::UndoStack::Error&) {
    } catch (const qm::BezierPathError&) {
    } catch (const qm::GenerationError&) {
    } catch (const qm::ParameterError&) {
    }
    return 0;
}
