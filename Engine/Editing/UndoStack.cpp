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

void UndoStack::perform(const DesignCommand& command, std::string label, Design& design,
                        std::optional<std::string> coalescingKey)
{
    Design working = design;
    DesignCommand::Inverse inverse = command.apply(working);

    // The step that stays last once the redo steps are dropped.
    const Step* last = cursor > 0 ? &steps[static_cast<std::size_t>(cursor - 1)] : nullptr;
    const bool coalesce = coalescingKey && last && last->coalescingKey == coalescingKey &&
                          last->command.mergeClass() == command.mergeClass();

    design = std::move(working);
    steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(cursor), steps.end());
    if (coalesce) {
        // The step keeps its first inverse, so that is what it is counted with.
        Step& kept = steps.back();
        kept.label = std::move(label);
        kept.command = command;
        kept.estimatedBytes = estimatedSize(command) + estimatedSize(kept.inverse);
    } else {
        const std::int64_t size = estimatedSize(command) + estimatedSize(inverse);
        steps.push_back(Step{std::move(label), command, std::move(inverse), std::move(coalescingKey), size});
        cursor = static_cast<std::int64_t>(steps.size());
    }
    trimToBudget();
}

void UndoStack::undo(Design& design)
{
    if (cursor <= 0)
        throw Error(Error::Case::nothingToUndo);
    steps[static_cast<std::size_t>(cursor - 1)].inverse.apply(design);
    --cursor;
}

void UndoStack::redo(Design& design)
{
    if (!canRedo())
        throw Error(Error::Case::nothingToRedo);
    Step& step = steps[static_cast<std::size_t>(cursor)];
    Design working = design;
    DesignCommand::Inverse inverse = step.command.apply(working);
    design = std::move(working);
    step.inverse = std::move(inverse);
    // The renewed inverse may differ in size from the one it replaces.
    step.estimatedBytes = estimatedSize(step.command) + estimatedSize(step.inverse);
    ++cursor;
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
    stack.steps = r.required<std::vector<Step>>("steps");
    if (stack.cursor < 0 || stack.cursor > static_cast<std::int64_t>(stack.steps.size()))
        throw Error(Error::Case::invalidHistory);
    if (stack.droppedSteps < 0 || (stack.maxEstimatedBytes && *stack.maxEstimatedBytes < 0))
        throw Error(Error::Case::invalidHistory);
    // Stored sizes are not trusted: the budget works from sizes measured here.
    for (auto& step : stack.steps)
        step.estimatedBytes = estimatedSize(step.command) + estimatedSize(step.inverse);
    return stack;
}

} // namespace qm

std::size_t std::hash<qm::UndoStack::Step>::operator()(const qm::UndoStack::Step& step) const noexcept
{
    using qm::detail::hashCombine;
    std::size_t seed = std::hash<std::string>{}(step.label);
    seed = hashCombine(seed, std::hash<qm::DesignCommand>{}(step.command));
    seed = hashCombine(seed, std::hash<qm::DesignCommand::Inverse>{}(step.inverse));
    seed = hashCombine(seed, step.coalescingKey ? hashCombine(1, std::hash<std::string>{}(*step.coalescingKey)) : 0);
    return hashCombine(seed, std::hash<std::int64_t>{}(step.estimatedBytes));
}

std::size_t std::hash<qm::UndoStack>::operator()(const qm::UndoStack& stack) const noexcept
{
    using qm::detail::hashCombine;
    std::size_t seed = stack.steps.size();
    for (const auto& step : stack.steps)
        seed = hashCombine(seed, std::hash<qm::UndoStack::Step>{}(step));
    seed = hashCombine(seed, std::hash<std::int64_t>{}(stack.cursor));
    const auto& budget = stack.maxEstimatedBytes;
    seed = hashCombine(seed, budget ? hashCombine(1, std::hash<std::int64_t>{}(*budget)) : 0);
    return hashCombine(seed, std::hash<std::int64_t>{}(stack.droppedSteps));
}
