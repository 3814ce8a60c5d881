/*
 * Keeps the edits of a design as a list of steps, each pairing a command with the inverse that
 * takes it back. cursor splits the list: steps before it are applied and can be undone, steps from
 * it on can be redone. perform drops the redo steps and adds or merges a step, while undo and redo
 * run one half of a step and then move the cursor. The design is passed in each time and has to be
 * in the state the cursor stands for. Step sizes feed a budget that drops the oldest steps.
 */
#include "Engine/Editing/UndoStack.h"

#include <functional>
#include <limits>
#include <type_traits>
#include <utility>

#include "Engine/Editing/HistoryStepSize.h"
#include "Engine/Geometry/MachineGeometry.h"

namespace qm {

std::string UndoStack::Error::caseText() const
{
    switch (case_) {
    case Case::nothingToUndo: return "nothingToUndo";
    case Case::nothingToRedo: return "nothingToRedo";
    case Case::invalidHistory: return "invalidHistory";
    }
    return "unknown";
}

// Measures the command by its written form. One that cannot be encoded gets a fixed estimate
// instead, so sizing does not make the edit fail.
std::int64_t UndoStack::estimatedSize(const DesignCommand& command)
{
    try {
        return writtenHistorySize(command);
    } catch (const JsonEncodeError&) {
        return unwritableEstimate;
    }
}

std::int64_t UndoStack::estimatedSize(const DesignCommand::Inverse& inverse)
{
    try {
        return writtenHistorySize(inverse);
    } catch (const JsonEncodeError&) {
        return unwritableEstimate;
    }
}

// A matching coalescing key and merge class fold the command into the last applied step, so one
// undo takes back the whole series. Without a key nothing merges.
void UndoStack::perform(DesignCommand command, std::string label, Design& design,
                        std::optional<std::string> coalescingKey)
{
    // Applying either changes the design completely or throws having changed nothing.
    DesignCommand::Inverse inverse = command.apply(design);
    // The step that stays last once the redo steps are dropped.
    const Step* last = cursor > 0 ? &steps[static_cast<std::size_t>(cursor - 1)] : nullptr;
    std::optional<Step> built;
    std::shared_ptr<const Step> step;
    bool coalesce = false;
    try {
        coalesce = coalescingKey && last && last->coalescingKey == coalescingKey &&
                   last->command.mergeClass() == command.mergeClass();
        // Makes room for the final list now, so the push_back after the catch needs no allocation.
        steps.reserve(static_cast<std::size_t>(cursor) + 1);
        if (coalesce) {
            // The step keeps its first inverse, so that is what it is counted with.
            const std::int64_t size = estimatedSize(command) + estimatedSize(last->inverse);
            built.emplace(Step{std::move(label), std::move(command), last->inverse, last->coalescingKey, size});
        } else {
            const std::int64_t size = estimatedSize(command) + estimatedSize(inverse);
            built.emplace(Step{std::move(label), std::move(command), std::move(inverse), std::move(coalescingKey), size});
        }
        // make_shared gets its memory before it moves the step, so if that fails built still holds
        // the inverse for the rollback.
        step = std::make_shared<const Step>(std::move(*built));
    } catch (...) {
        // Only memory can run out here; the design goes back to how it was.
        (built && !coalesce ? built->inverse : inverse).apply(design);
        throw;
    }
    // Nothing below throws.
    const std::int64_t kept = coalesce ? cursor - 1 : cursor;
    steps.erase(steps.begin() + kept, steps.end());
    steps.push_back(std::move(step));
    cursor = static_cast<std::int64_t>(steps.size());
    trimToBudget();
}

void UndoStack::undo(Design& design)
{
    if (cursor <= 0)
        throw Error(Error::Case::nothingToUndo);
    // The cursor moves only after the inverse has run, so a throw leaves it in place. The step
    // stays in the list for redo.
    steps[static_cast<std::size_t>(cursor - 1)].inverse.apply(design);
    --cursor;
}

void UndoStack::redo(Design& design)
{
    if (!canRedo())
        throw Error(Error::Case::nothingToRedo);
    const auto index = static_cast<std::size_t>(cursor);
    const Step& step = steps[index];
    // Running the command again yields a new inverse, which can differ from the stored one. A
    // merged step, for one, pairs its latest command with its first inverse.
    DesignCommand::Inverse inverse = step.command.apply(design);
    // The step stays the same shared step while its inverse does not change.
    if (!(inverse == step.inverse)) {
        std::optional<Step> renewed;
        try {
            // The renewed inverse may differ in size from the one it replaces.
            const std::int64_t size = estimatedSize(step.command) + estimatedSize(inverse);
            renewed.emplace(Step{step.label, step.command, std::move(inverse), step.coalescingKey, size});
            // Steps are const and can have other owners, so a new step takes the slot instead of
            // the old one being changed in place.
            steps.replace(index, std::make_shared<const Step>(std::move(*renewed)));
        } catch (...) {
            (renewed ? renewed->inverse : inverse).apply(design);
            throw;
        }
    }
    ++cursor;
}

UndoStack::Steps::Steps(std::initializer_list<Step> steps)
{
    steps_.reserve(steps.size());
    for (const auto& step : steps)
        push_back(step);
}

// Compares pointers first, so steps shared by both lists skip the deep comparison; separate steps
// with equal content still count as equal.
bool UndoStack::Steps::operator==(const Steps& other) const
{
    if (steps_.size() != other.steps_.size())
        return false;
    for (std::size_t i = 0; i < steps_.size(); ++i)
        if (steps_[i] != other.steps_[i] && !(*steps_[i] == *other.steps_[i]))
            return false;
    return true;
}

Json UndoStack::Steps::toJson() const
{
    // The coding of a list of steps, errors prefixed with the index as it prefixes them.
    Json out = Json::array();
    auto& array = out.get_ref<Json::array_t&>();
    array.reserve(steps_.size());
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        try {
            array.push_back(steps_[i]->toJson());
        } catch (const JsonEncodeError& e) {
            throw e.prefixed("[" + std::to_string(i) + "]");
        }
    }
    return out;
}

UndoStack::Steps UndoStack::Steps::fromJson(const Json& json)
{
    Steps steps;
    for (auto& step : qm::fromJson<std::vector<Step>>(json))
        steps.push_back(std::move(step));
    return steps;
}

std::optional<std::string> UndoStack::undoLabel() const
{
    if (!canUndo())
        return std::nullopt;
    return steps[static_cast<std::size_t>(cursor - 1)].label;
}

std::optional<std::string> UndoStack::redoLabel() const
{
    if (!canRedo())
        return std::nullopt;
    return steps[static_cast<std::size_t>(cursor)].label;
}

std::int64_t UndoStack::estimatedBytes() const
{
    std::int64_t total = 0;
    for (const auto& step : steps)
        total += step.estimatedBytes;
    return total;
}

// Drops the oldest steps until the total, redo steps included, fits, but keeps at least one
// applied step and removes no redo step. Sizes 40, 50 and 30 with cursor 3 and a budget of 60 go
// from 120 to 80 to 30, leaving one step and cursor 1. With a budget of 20 that step would stay as
// well.
void UndoStack::trimToBudget()
{
    if (!maxEstimatedBytes)
        return;
    // One sum, lowered as steps go, rather than a new sum for every dropped step.
    std::int64_t total = estimatedBytes();
    std::size_t dropped = 0;
    while (total > *maxEstimatedBytes && cursor - static_cast<std::int64_t>(dropped) >= 2) {
        total -= steps[dropped].estimatedBytes;
        ++dropped;
    }
    if (dropped == 0)
        return;
    steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(dropped));
    cursor -= static_cast<std::int64_t>(dropped);
    addDroppedSteps(static_cast<std::int64_t>(dropped));
}

// Tests count against the room left, since adding first could overflow. This needs droppedSteps
// not to be negative, which fromJson checks for a loaded history.
void UndoStack::addDroppedSteps(std::int64_t count)
{
    // A count, not an amount: it stops at the largest value rather than wrapping.
    droppedSteps = count > std::numeric_limits<std::int64_t>::max() - droppedSteps
                       ? std::numeric_limits<std::int64_t>::max()
                       : droppedSteps + count;
}

Json UndoStack::Step::toJson() const
{
    return JsonWriter()
        .setOptional("coalescingKey", coalescingKey)
        .set("command", command)
        .set("estimatedBytes", estimatedBytes)
        .set("inverse", inverse)
        .set("label", label)
        .take();
}

UndoStack::Step UndoStack::Step::fromJson(const Json& json)
{
    JsonReader r(json);
    // The values follow the member order of Step, not the alphabetical order of toJson.
    return Step{r.required<std::string>("label"), r.required<DesignCommand>("command"),
                r.required<DesignCommand::Inverse>("inverse"), r.optional<std::string>("coalescingKey"),
                r.required<std::int64_t>("estimatedBytes")};
}

Json UndoStack::toJson() const
{
    return JsonWriter()
        .set("cursor", cursor)
        .set("droppedSteps", droppedSteps)
        .setOptional("maxEstimatedBytes", maxEstimatedBytes)
        .set("steps", steps)
        .take();
}

UndoStack UndoStack::fromJson(const Json& json)
{
    JsonReader r(json);
    UndoStack stack(r.optional<std::int64_t>("maxEstimatedBytes"));
    stack.cursor = r.required<std::int64_t>("cursor");
    stack.droppedSteps = r.required<std::int64_t>("droppedSteps");
    std::vector<Step> decoded = r.required<std::vector<Step>>("steps");
    // A cursor equal to the number of steps is valid and means nothing can be redone. Outside this
    // range, undo and redo would index past the list.
    if (stack.cursor < 0 || stack.cursor > static_cast<std::int64_t>(decoded.size()))
        throw Error(Error::Case::invalidHistory);
    if (stack.droppedSteps < 0 || (stack.maxEstimatedBytes && *stack.maxEstimatedBytes < 0))
        throw Error(Error::Case::invalidHistory);
    // Stored sizes are not trusted: the budget works from sizes measured here.
    stack.steps.reserve(decoded.size());
    for (auto& step : decoded) {
        step.estimatedBytes = estimatedSize(step.command) + estimatedSize(step.inverse);
        stack.steps.push_back(std::move(step));
    }
    // No trimming happens here, so a history over its budget loads whole.
    return stack;
}

} // namespace qm

std::size_t std::hash<qm::UndoStack::Step>::operator()(const qm::UndoStack::Step& step) const noexcept
{
    using qm::detail::hashCombine;
    std::size_t seed = std::hash<std::string>{}(step.label);
    seed = hashCombine(seed, std::hash<qm::DesignCommand>{}(step.command));
    seed = hashCombine(seed, std::hash<qm::DesignCommand::Inverse>{}(step.inverse));
    // A present key is mixed with 1 while a missing one gives 0, so presence itself enters the
    // hash.
    seed = hashCombine(seed, step.coalescingKey ? hashCombine(1, std::hash<std::string>{}(*step.coalescingKey)) : 0);
    return hashCombine(seed, std::hash<std::int64_t>{}(step.estimatedBytes));
}

std::size_t std::hash<qm::UndoStack>::operator()(const qm::UndoStack& stack) const noexcept
{
    using qm::detail::hashCombine;
    std::size_t seed = stack.steps.size();
    // Steps are hashed by content, not by pointer, to agree with Steps::operator==.
    for (const auto& step : stack.steps)
        seed = hashCombine(seed, std::hash<qm::UndoStack::Step>{}(step));
    seed = hashCombine(seed, std::hash<std::int64_t>{}(stack.cursor));
    const auto& budget = stack.maxEstimatedBytes;
    seed = hashCombine(seed, budget ? hashCombine(1, std::hash<std::int64_t>{}(*budget)) : 0);
    return hashCombine(seed, std::hash<std::int64_t>{}(stack.droppedSteps));
}
