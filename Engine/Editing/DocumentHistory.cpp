/*
 * Turns an undo stack into the JSON bytes kept as a document's history and back, and settles how
 * much of it survives a save or an open. During a save the package writer calls back with the room
 * left and the design hash, the stack is trimmed to that room, and the document takes over the new
 * bytes and warning only once the write has returned. On an open the stored bytes are decoded,
 * compared with the design by hash and replayed. A history that fails any of this gives way to an
 * empty stack and a warning, which the notice functions turn into a sentence.
 */
#include "Engine/Editing/DocumentHistory.h"

#include <algorithm>
#include <new>
#include <vector>

#include "Engine/Document/PackageWriter.h"

namespace qm {

namespace {

std::string encodeHistory(const Json& json)
{
    return QMDesignMeta::makeEncoder().encode(json);
}

Json historyJson(const UndoStack& stack, const std::optional<std::string>& designHash, std::int64_t leftOutSteps = 0)
{
    Json json = stack.toJson();
    if (designHash)
        json[std::string(historyDesignHashKey)] = *designHash;
    if (leftOutSteps > 0)
        json[std::string(historyLeftOutStepsKey)] = leftOutSteps;
    return json;
}

std::string stepsText(std::int64_t count)
{
    return std::to_string(count) + (count == 1 ? " step" : " steps");
}

// The bytes one step takes in the written entry: its own pretty text with every line indented
// two levels deeper (it sits in the "steps" list of the top object), and its separator.
std::uint64_t writtenStepSize(const UndoStack::Step& step)
{
    const std::string text = encodeHistory(step.toJson());
    // The last line has no newline of its own, hence the + 1. A step of 50 bytes on 3 lines counts
    // as 50 + 4 * 3 + 2 = 64 bytes.
    const auto lines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    return text.size() + 4 * lines + 2;
}

// Undoes every applied step on a copy of the design, redoes them and every redo step, and
// checks that the design at the cursor is the design given. Throws what a step throws.
bool replaysOnto(UndoStack stack, const Design& design)
{
    // The stack was passed by value, so moving its cursor here leaves the caller's stack where it
    // was.
    const std::int64_t cursor = stack.cursor;
    Design working = design;
    while (stack.canUndo())
        stack.undo(working);
    while (stack.cursor < cursor)
        stack.redo(working);
    if (!(working == design))
        return false;
    // There is no design to compare the redo steps with; running them only shows that none of them
    // throws.
    while (stack.canRedo())
        stack.redo(working);
    return true;
}

} // namespace

void setUndoStack(QMDesignDocument& document, const UndoStack& stack)
{
    std::string text = encodeHistory(stack.toJson());
    document.history = Bytes(text.begin(), text.end());
}

std::optional<Bytes> fittedHistoryEntry(const UndoStack& stack, const std::optional<std::string>& designHash,
                                        std::uint64_t room, std::int64_t* leftOutSteps)
{
    if (leftOutSteps)
        *leftOutSteps = 0;
    {
        const std::string whole = encodeHistory(historyJson(stack, designHash));
        if (whole.size() <= room)
            return Bytes(whole.begin(), whole.end());
    }

    // Too large: measure each step as it will be written, choose the steps that fit, then
    // write and check again (the frame's numbers may grow by a few digits).
    std::vector<std::uint64_t> sizes;
    sizes.reserve(stack.steps.size());
    std::uint64_t sum = 0;
    for (const auto& step : stack.steps) {
        sizes.push_back(writtenStepSize(step));
        sum += sizes.back();
    }
    // A stack without steps but with the real cursor and dropped count, written with the highest
    // possible left-out count, measures the text around the steps.
    UndoStack frameStack(stack.maxEstimatedBytes);
    frameStack.cursor = stack.cursor;
    frameStack.droppedSteps = stack.droppedSteps;
    const auto total = static_cast<std::int64_t>(stack.steps.size());
    const std::uint64_t frame = encodeHistory(historyJson(frameStack, designHash, total)).size() + 48;

    std::size_t first = 0;
    std::size_t last = stack.steps.size();
    const auto cursor = static_cast<std::size_t>(stack.cursor);
    // Oldest applied steps go first; with none left, the newest redo steps.
    const auto dropOne = [&] {
        if (first < cursor) {
            sum -= sizes[first];
            ++first;
        } else {
            --last;
            sum -= sizes[last];
        }
    };
    // This pass works on the estimates alone, so a long history is not encoded again for each step
    // it drops.
    while (first < last && frame + sum > room)
        dropOne();
    // The encoded text has the final say: while it is over the room, one more step goes and the
    // rest is encoded again. Each round narrows the range, so the loop ends at the latest when it
    // is empty.
    for (;;) {
        UndoStack kept(stack.maxEstimatedBytes);
        kept.steps.assign(stack.steps.begin() + static_cast<std::ptrdiff_t>(first),
                          stack.steps.begin() + static_cast<std::ptrdiff_t>(last));
        // With 10 steps and the cursor at 6, dropping 4 gives first 4, last 10 and a kept cursor
        // of 2; dropping 8 gives first 6, last 8 and a kept cursor of 0.
        kept.cursor = static_cast<std::int64_t>(std::min(cursor, last) - std::min(cursor, first));
        kept.droppedSteps = stack.droppedSteps;
        // Redo steps cut from the end do not raise the dropped count, they show in leftOut alone.
        // When 8 go in the example above, 6 are added here and leftOut is 8.
        kept.addDroppedSteps(static_cast<std::int64_t>(std::min(first, cursor)));
        const auto leftOut = total - static_cast<std::int64_t>(last - first);
        if (leftOutSteps)
            *leftOutSteps = leftOut;
        const std::string text = encodeHistory(historyJson(kept, designHash, leftOut));
        if (text.size() <= room)
            return Bytes(text.begin(), text.end());
        if (first == last) {
            if (leftOutSteps)
                *leftOutSteps = total;
            return std::nullopt;
        }
        dropOne();
    }
}

std::int64_t writeDocument(QMDesignDocument& document, const UndoStack& stack, const std::filesystem::path& file,
                           std::uint64_t historyRoom)
{
    std::optional<Bytes> written;
    std::int64_t leftOut = 0;
    // The writer supplies the room and the hash, so the entry can only be built inside this
    // callback; written keeps a copy for the document.
    PackageWriter::write(document, file, [&](std::uint64_t room, const std::string& designHash) {
        written = fittedHistoryEntry(stack, designHash, std::min(room, historyRoom), &leftOut);
        return written;
    });
    document.history = std::move(written);
    // An earlier warning may carry another count, so it is removed by its case, not by its value,
    // before the new one goes in.
    std::erase_if(document.warnings, [](const QMDesignDocument::Warning& warning) {
        return warning.warningCase == QMDesignDocument::Warning::Case::shortenedHistory;
    });
    if (leftOut > 0)
        document.warnings.insert(QMDesignDocument::Warning::shortenedHistory(leftOut));
    return leftOut;
}

// Decoding errors pass to the caller, and the stored design hash is not checked here;
// openedUndoStack does both checks and recovers from failures.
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
    if (!document.history)
        return UndoStack();
    try {
        const Bytes& bytes = *document.history;
        const Json json = parseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        std::optional<std::string> storedHash;
        std::int64_t leftOut = 0;
        // A hash that is not a string is treated as absent, and a count that is not a positive
        // integer as zero.
        if (json.is_object()) {
            auto hash = json.find(std::string(historyDesignHashKey));
            if (hash != json.end() && hash->is_string())
                storedHash = hash->get<std::string>();
            auto count = json.find(std::string(historyLeftOutStepsKey));
            if (count != json.end() && count->is_number_integer() && count->get<std::int64_t>() > 0)
                leftOut = count->get<std::int64_t>();
        }
        UndoStack stack = UndoStack::fromJson(json);
        // A stored hash with no original design JSON to compare it with counts as a mismatch. A
        // matching hash does not replace the replay; both must succeed.
        const bool sameDesign =
            !storedHash ||
            (document.originalDesignJSON && QMDesignDocument::designHash(ByteView(document.originalDesignJSON->bytes())) == *storedHash);
        if (sameDesign && replaysOnto(stack, document.design)) {
            if (leftOut > 0)
                document.warnings.insert(QMDesignDocument::Warning::shortenedHistory(leftOut));
            return stack;
        }
    } catch (const std::bad_alloc&) {
        // Handled apart because bad_alloc is itself a std::exception: the handler below would turn
        // a shortage of memory into a lost history.
        throw;
    } catch (const std::exception&) {
        // Any history that does not decode or does not replay is left out below.
    }
    document.history.reset();
    document.warnings.insert(QMDesignDocument::Warning::discardedHistory());
    return UndoStack();
}

std::optional<std::string> shortenedHistoryNotice(const QMDesignDocument& document)
{
    for (const auto& warning : document.warnings)
        if (warning.warningCase == QMDesignDocument::Warning::Case::shortenedHistory)
            return "The undo history was too large to save in full: " + stepsText(warning.count) +
                   (warning.count == 1 ? " was" : " were") + " left out and cannot be undone.";
    return std::nullopt;
}

std::optional<std::string> historyNotice(const QMDesignDocument& document)
{
    // A discarded history takes precedence over a shortened one, since only one sentence is
    // returned.
    if (document.warnings.contains(QMDesignDocument::Warning::discardedHistory()))
        return std::string("The saved undo history could not be used and was left out; earlier edits cannot be "
                           "undone.");
    return shortenedHistoryNotice(document);
}

} // namespace qm
