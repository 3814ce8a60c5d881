#include "Engine/Editing/UndoStack.h"

#include <functional>
#include <limits>
#include <type_traits>
#include <utility>

#include "Engine/Geometry/MachineGeometry.h"

namespace qm {

namespace {

// Milliseconds from 1970-01-01 to 2001-01-01, the epoch of the size estimate's dates.
constexpr std::int64_t referenceEpochMilliseconds = 978'307'200'000;

// The estimate writes dates as seconds since 2001 rather than as RFC 3339 text. The only
// date a command carries is the metadata's creation date.
void numericDates(Json& json, int depth)
{
    if (!json.is_object() || depth > DesignCommand::maxNestingDepth + 1)
        return;
    if (auto it = json.find("setMetadata"); it != json.end() && it->is_object()) {
        auto payload = it->find("_0");
        if (payload != it->end() && payload->is_object()) {
            auto created = payload->find("created");
            if (created != payload->end() && created->is_string()) {
                if (auto date = parseRFC3339(created->get<std::string>()))
                    *created = static_cast<double>(date->millisecondsSince1970 - referenceEpochMilliseconds) / 1000.0;
            }
        }
    }
    if (auto it = json.find("batch"); it != json.end() && it->is_object()) {
        auto members = it->find("_0");
        if (members != it->end() && members->is_array())
            for (auto& member : *members)
                numericDates(member, depth + 1);
    }
}

// Stitch records are the bulk of an imported object: the measure writes the object without
// them and counts their text instead, which is the same number of bytes.
struct Lightened {
    std::int64_t recordBytes = 0;

    DesignObject object(const DesignObject& object)
    {
        const auto* imported = object.as<ImportedStitchObject>();
        if (!imported)
            return object;
        recordBytes += imported->block.compactRecordsTextSize();
        return DesignObject(ImportedStitchObject(imported->base, StitchBlock(imported->block.colorIndex)));
    }

    DesignCommand command(const DesignCommand& command)
    {
        return std::visit(
            [&](const auto& payload) -> DesignCommand {
                using T = std::decay_t<decltype(payload)>;
                if constexpr (std::is_same_v<T, DesignCommand::Insert>) {
                    return DesignCommand::Insert{object(payload.object), payload.at};
                } else if constexpr (std::is_same_v<T, DesignCommand::ReplaceObject>) {
                    return DesignCommand::ReplaceObject{payload.id, object(payload.after)};
                } else if constexpr (std::is_same_v<T, DesignCommand::Batch>) {
                    DesignCommand::Batch batch;
                    batch.commands.reserve(payload.commands.size());
                    for (const auto& member : payload.commands)
                        batch.commands.push_back(this->command(member));
                    return batch;
                } else {
                    return payload;
                }
            },
            command.value);
    }

    DesignCommand::Inverse inverse(const DesignCommand::Inverse& inverse)
    {
        using Inverse = DesignCommand::Inverse;
        return std::visit(
            [&](const auto& payload) -> Inverse {
                using T = std::decay_t<decltype(payload)>;
                if constexpr (std::is_same_v<T, Inverse::Reinsert>) {
                    return Inverse::Reinsert{object(payload.object), payload.at};
                } else if constexpr (std::is_same_v<T, Inverse::RestoreObject>) {
                    return Inverse::RestoreObject{payload.id, object(payload.before)};
                } else if constexpr (std::is_same_v<T, Inverse::Batch>) {
                    Inverse::Batch batch;
                    batch.inverses.reserve(payload.inverses.size());
                    for (const auto& member : payload.inverses)
                        batch.inverses.push_back(this->inverse(member));
                    return batch;
                } else {
                    return payload;
                }
            },
            inverse.value);
    }
};

template <class T>
std::int64_t measure(const T& value)
{
    try {
        Json json = value.toJson();
        numericDates(json, 0);
        return static_cast<std::int64_t>(dumpJson(json).size());
    } catch (const JsonEncodeError&) {
        return UndoStack::unwritableEstimate;
    }
}

// The measure of the value written out, taken without writing its stitch records.
template <class T, class Lighten>
std::int64_t measureLightened(const T& value, Lighten lighten)
{
    Lightened lightened;
    std::int64_t size;
    // Nesting beyond what the coding accepts fails as the full value would.
    try {
        size = measure(lighten(lightened, value));
    } catch (const std::exception&) {
        return measure(value);
    }
    return size == UndoStack::unwritableEstimate ? size : size + lightened.recordBytes;
}

} // namespace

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
    return measureLightened(command, [](Lightened& l, const DesignCommand& c) { return l.command(c); });
}

std::int64_t UndoStack::estimatedSize(const DesignCommand::Inverse& inverse)
{
    return measureLightened(inverse, [](Lightened& l, const DesignCommand::Inverse& i) { return l.inverse(i); });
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
