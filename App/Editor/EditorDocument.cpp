#include "App/Editor/EditorDocument.h"

#include <type_traits>
#include <vector>
#include <utility>
#include <variant>

namespace qm {

namespace {

using Change = EditorDocument::Change;

bool sameApartFromSettings(const DesignMetadata& a, const DesignMetadata& b)
{
    DesignMetadata comparable = a;
    comparable.productionSettings = b.productionSettings;
    return comparable == b;
}

// True for a batch that inserts, removes or moves objects at any depth: the net effect of
// such a batch is found by comparing designs.
bool isStructural(const DesignCommand& command)
{
    const auto* batch = std::get_if<DesignCommand::Batch>(&command.value);
    if (!batch)
        return false;
    for (const auto& member : batch->commands) {
        if (std::holds_alternative<DesignCommand::Insert>(member.value) ||
            std::holds_alternative<DesignCommand::Remove>(member.value) ||
            std::holds_alternative<DesignCommand::Move>(member.value) || isStructural(member))
            return true;
    }
    return false;
}

// What applying the command did (or what its inverse undid), judged from the command and the
// inverse of its application, without the design before it. Not for structural batches.
Change effect(const DesignCommand& command, const DesignCommand::Inverse& inverse)
{
    using C = DesignCommand;
    using I = DesignCommand::Inverse;
    const auto differs = [](const auto& a, const auto& b) { return !(a == b); };
    return std::visit(
        [&](const auto& c) -> Change {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, C::Insert> || std::is_same_v<T, C::Remove>) {
                return {true, false};
            } else if constexpr (std::is_same_v<T, C::TransformObject>) {
                // Made only for objects the transform changes.
                return {true, false};
            } else if constexpr (std::is_same_v<T, C::Move>) {
                const auto* back = std::get_if<I::MoveBack>(&inverse.value);
                return {!back || back->to != c.to, false};
            } else if constexpr (std::is_same_v<T, C::ReplaceObject>) {
                const auto* restore = std::get_if<I::RestoreObject>(&inverse.value);
                return {!restore || differs(restore->before, c.after), false};
            } else if constexpr (std::is_same_v<T, C::SetArtwork>) {
                const auto* before = std::get_if<C::SetArtwork>(&inverse.value);
                return {!before || differs(before->layers, c.layers), true};
            } else if constexpr (std::is_same_v<T, C::SetMetadata>) {
                const auto* before = std::get_if<C::SetMetadata>(&inverse.value);
                if (!before)
                    return {true, false};
                return {differs(before->metadata, c.metadata), sameApartFromSettings(before->metadata, c.metadata)};
            } else if constexpr (std::is_same_v<T, C::Batch>) {
                const auto* inverses = std::get_if<I::Batch>(&inverse.value);
                if (!inverses || inverses->inverses.size() != c.commands.size())
                    return {true, false};
                Change total{false, true};
                for (std::size_t i = 0; i < c.commands.size(); ++i) {
                    const Change member = effect(c.commands[i], inverses->inverses[i]);
                    if (member.changed) {
                        total.changed = true;
                        total.stitchesUnchanged = total.stitchesUnchanged && member.stitchesUnchanged;
                    }
                }
                return total;
            } else {
                // Rename, palette, hoop: the inverse is the same case with the old value.
                const auto* before = std::get_if<T>(&inverse.value);
                return {!before || differs(*before, c), false};
            }
        },
        command.value);
}

// What changed from `before` to `after`, compared whole.
Change compared(const Design& before, const Design& after)
{
    if (before == after)
        return {false, false};
    Design comparable = before;
    comparable.artwork = after.artwork;
    comparable.metadata.productionSettings = after.metadata.productionSettings;
    return {true, comparable == after};
}

// The last value each member of a batch without structural members gives to each part of
// the design: the net effect of the batch when every member applies.
struct FinalValues {
    std::vector<std::pair<Uuid, const DesignObject*>> objects;
    const decltype(DesignCommand::Rename::to)* name = nullptr;
    const decltype(DesignCommand::SetPalette::colors)* colors = nullptr;
    const decltype(DesignCommand::SetHoop::hoop)* hoop = nullptr;
    const decltype(DesignCommand::SetArtwork::layers)* artwork = nullptr;
    const decltype(DesignCommand::SetMetadata::metadata)* metadata = nullptr;
    // A transform step is made only for an object the transform changes.
    bool transforms = false;

    void collect(const DesignCommand& command)
    {
        using C = DesignCommand;
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, C::ReplaceObject>) {
                    for (auto& entry : objects)
                        if (entry.first == c.id) {
                            entry.second = &c.after;
                            return;
                        }
                    objects.emplace_back(c.id, &c.after);
                } else if constexpr (std::is_same_v<T, C::TransformObject>) {
                    transforms = true;
                } else if constexpr (std::is_same_v<T, C::Rename>) {
                    name = &c.to;
                } else if constexpr (std::is_same_v<T, C::SetPalette>) {
                    colors = &c.colors;
                } else if constexpr (std::is_same_v<T, C::SetHoop>) {
                    hoop = &c.hoop;
                } else if constexpr (std::is_same_v<T, C::SetArtwork>) {
                    artwork = &c.layers;
                } else if constexpr (std::is_same_v<T, C::SetMetadata>) {
                    metadata = &c.metadata;
                } else if constexpr (std::is_same_v<T, C::Batch>) {
                    for (const auto& member : c.commands)
                        collect(member);
                }
            },
            command.value);
    }

    // What the values change in the design; a missing object counts as a change (the
    // command then fails).
    Change against(const Design& design) const
    {
        bool stitches = false;
        for (const auto& [id, after] : objects) {
            const auto index = design.indexOf(id);
            if (!index || !(design.objects[*index] == *after))
                stitches = true;
        }
        stitches = stitches || transforms || (name && *name != design.name) || (colors && !(*colors == design.colors)) ||
                   (hoop && !(*hoop == design.hoop)) ||
                   (metadata && !sameApartFromSettings(*metadata, design.metadata));
        const bool other = (artwork && !(*artwork == design.artwork)) || (metadata && !(*metadata == design.metadata));
        return {stitches || other, !stitches};
    }
};

} // namespace

EditorDocument::EditorDocument(Design design)
    : design_(std::move(design)), package_(design_), savedDesign_(design_)
{
}

std::optional<Change> EditorDocument::commit(std::uint64_t expectedRevision, std::string label,
                                             DesignCommand command)
{
    if (expectedRevision != revision())
        return std::nullopt;
    if (!isStructural(command)) {
        // The net effect is known before applying: a command that changes nothing is not
        // performed at all.
        FinalValues values;
        values.collect(command);
        const bool inserts = std::holds_alternative<DesignCommand::Insert>(command.value) ||
                             std::holds_alternative<DesignCommand::Remove>(command.value);
        Change change = inserts ? Change{true, false} : values.against(design_);
        if (const auto* move = std::get_if<DesignCommand::Move>(&command.value)) {
            const auto index = design_.indexOf(move->id);
            change = {!index || static_cast<std::int64_t>(*index) != move->to, false};
        }
        if (!change.changed)
            return change;
        const std::int64_t cursor = history_.cursor;
        stateRevisions_.reserve(static_cast<std::size_t>(cursor) + 2);
        history_.perform(std::move(command), std::move(label), design_, std::nullopt);
        enterNewState(cursor);
        return change;
    }
    // A structural batch is judged by its net effect, on a copy of the design before it
    // (copies share their stitch records) and of the history (copies share their steps).
    Design before = design_;
    UndoStack history = history_;
    const std::int64_t cursor = history_.cursor;
    stateRevisions_.reserve(static_cast<std::size_t>(cursor) + 2);
    history_.perform(std::move(command), std::move(label), design_, std::nullopt);
    const Change change = compared(before, design_);
    if (!change.changed) {
        design_ = std::move(before);
        history_ = std::move(history);
        return change;
    }
    enterNewState(cursor);
    return change;
}

Change EditorDocument::redo()
{
    const auto index = static_cast<std::size_t>(history_.cursor);
    const std::shared_ptr<const UndoStack::Step> recorded =
        index < history_.steps.size() ? history_.steps.shared(index) : nullptr;
    history_.redo(design_);
    // A step whose inverse came out differently was redone onto another design than the one it
    // was recorded on: the states from here on are not the ones their revisions named.
    if (history_.steps.shared(index) != recorded)
        renewStates(index + 1);
    const UndoStack::Step& step = history_.steps[index];
    return isStructural(step.command) ? Change{true, false} : effect(step.command, step.inverse);
}

Change EditorDocument::undo()
{
    history_.undo(design_);
    const UndoStack::Step& step = history_.steps[static_cast<std::size_t>(history_.cursor)];
    return isStructural(step.command) ? Change{true, false} : effect(step.command, step.inverse);
}

bool EditorDocument::replaceDesign(Design design)
{
    if (design == design_)
        return false;
    design_ = std::move(design);
    // Outside the history: no state it reaches is the one it was, this one included.
    renewStates(0);
    return true;
}

void EditorDocument::setLoadedHistory(UndoStack history)
{
    std::vector<std::uint64_t> states(history.steps.size() + 1);
    history_ = std::move(history);
    stateRevisions_ = std::move(states);
    renewStates(0);
    markSaved();
}

void EditorDocument::enterNewState(std::int64_t cursorBefore) noexcept
{
    // No step coalesces here, so the step performed follows the state it started from. The
    // room was reserved before the step was performed.
    stateRevisions_.resize(static_cast<std::size_t>(cursorBefore) + 1);
    stateRevisions_.push_back(nextRevision_++);
    const std::size_t dropped = stateRevisions_.size() - (history_.steps.size() + 1);
    stateRevisions_.erase(stateRevisions_.begin(), stateRevisions_.begin() + static_cast<std::ptrdiff_t>(dropped));
}

void EditorDocument::renewStates(std::size_t first) noexcept
{
    for (std::size_t i = first; i < stateRevisions_.size(); ++i)
        stateRevisions_[i] = nextRevision_++;
}

void EditorDocument::markSaved()
{
    savedDesign_ = design_;
    savedHistory_ = history_;
    savedPosition_ = history_.cursor > 0 ? history_.steps.shared(static_cast<std::size_t>(history_.cursor - 1)) : nullptr;
}

const UndoStack::Step* EditorDocument::position() const
{
    return history_.cursor > 0 ? &history_.steps[static_cast<std::size_t>(history_.cursor - 1)] : nullptr;
}

bool EditorDocument::isAtSavedState() const
{
    if (position() == savedPosition_.get())
        return true;
    // A history that reached the same state by other steps (decoded again, say).
    return design_ == savedDesign_ && history_ == savedHistory_;
}

} // namespace qm
