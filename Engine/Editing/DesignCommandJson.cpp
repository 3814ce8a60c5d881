// The history coding of commands and inverses: an object with one key naming the case,
// holding an object of the case's payload.

#include <array>
#include <optional>
#include <string_view>

#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Foundation/Overloaded.h"

namespace qm {

namespace {

// Every key here except batch needs its own branch in decodeCommandCase or decodeShared, because a
// key that no branch takes is decoded as a batch.
constexpr std::array<std::string_view, 11> commandKeys = {
    "insert",     "remove",  "move",       "replaceObject", "rename",         "setPalette",
    "setHoop",    "setArtwork", "setMetadata", "batch",        "transformObject"};
// Inverse keys share rename, setPalette, setHoop, setArtwork, setMetadata and batch with the
// commands. Both tables must stay the same length, since caseOf takes an array of exactly eleven
// keys.
constexpr std::array<std::string_view, 11> inverseKeys = {
    "removeInserted", "reinsert",   "moveBack",    "restoreObject", "rename",           "setPalette",
    "setHoop",        "setArtwork", "setMetadata", "batch",         "restoreTransformed"};

// Wraps a finished payload under its case key, so a rename to "A" becomes {"rename": {"to": "A"}}.
// The writer is taken by value and emptied, which is why callers move their chained temporary into
// it.
Json single(std::string_view key, JsonWriter payload)
{
    Json out = Json::object();
    out[std::string(key)] = payload.take();
    return out;
}

// The one case key of a command or inverse object; keys that name no case do not count.
std::pair<std::string_view, const Json*> caseOf(const Json& json, const std::array<std::string_view, 11>& keys)
{
    if (!json.is_object())
        throwTypeMismatch("Dictionary", json);
    // The returned key views the static key table and the payload points into the caller's json,
    // so that json must outlive the result.
    std::string_view found;
    const Json* payload = nullptr;
    int count = 0;
    for (auto key : keys) {
        auto it = json.find(std::string(key));
        if (it != json.end()) {
            ++count;
            found = key;
            payload = &*it;
        }
    }
    // Having no known key and having several are the same failure. An object with insert and move
    // counts 2 and is refused, while insert beside an unknown key counts 1 and passes.
    if (count != 1)
        throw JsonDecodeError(JsonDecodeError::Kind::typeMismatch, "Invalid number of keys found, expected one.");
    return {found, payload};
}

// Layers read from a history are validated before a command can hold them. A refusal by the
// artwork check is turned into a decode error, so that the callers' handlers can prefix it with
// its location; other exceptions pass through unchanged.
std::vector<ArtworkLayer> checkedLayers(std::vector<ArtworkLayer> layers)
{
    for (const auto& layer : layers) {
        try {
            validateHistoryArtworkLayer(layer);
        } catch (const RasterArtwork::Error&) {
            throw JsonDecodeError(JsonDecodeError::Kind::dataCorrupted, std::string(UndoStack::unsafeArtworkDetail));
        }
    }
    return layers;
}

// A depth equal to the maximum is still accepted; only the next level fails.
void checkDepth(int depth)
{
    if (depth > DesignCommand::maxNestingDepth)
        throw JsonDecodeError(JsonDecodeError::Kind::dataCorrupted, "Batches nest too deeply.");
}

Json encodeCommand(const DesignCommand& command);
Json encodeInverse(const DesignCommand::Inverse& inverse);

// The cases that a command and its inverse share, coded alike in both.
Json encodeShared(const DesignCommand::Rename& c) { return single("rename", std::move(JsonWriter().set("to", c.to))); }
Json encodeShared(const DesignCommand::SetPalette& c)
{
    return single("setPalette", std::move(JsonWriter().set("_0", c.colors)));
}
// The hoop may be absent, so it goes through the optional form here and in decodeShared, unlike
// the other shared values.
Json encodeShared(const DesignCommand::SetHoop& c)
{
    return single("setHoop", std::move(JsonWriter().setOptional("_0", c.hoop)));
}
Json encodeShared(const DesignCommand::SetArtwork& c)
{
    return single("setArtwork", std::move(JsonWriter().set("_0", c.layers)));
}
Json encodeShared(const DesignCommand::SetMetadata& c)
{
    return single("setMetadata", std::move(JsonWriter().set("_0", c.metadata)));
}

// A batch of commands or of inverses: its members in order, a failing member's location
// prefixed with its index.
template <class Member, class Encode>
Json encodeBatch(const std::vector<Member>& members, Encode encode)
{
    Json list = Json::array();
    for (std::size_t i = 0; i < members.size(); ++i) {
        // Each nesting level adds its own index while the error travels outward, so a failure in
        // the third member is prefixed with [2] at this level.
        try {
            list.push_back(encode(members[i]));
        } catch (const JsonEncodeError& e) {
            throw e.prefixed("[" + std::to_string(i) + "]");
        }
    }
    return single("batch", std::move(JsonWriter().setRaw("_0", std::move(list))));
}

// Overload resolution prefers the lambdas that name a type, which leaves the generic one at the
// end for the cases shared with the inverse. A new alternative needs either its own lambda here or
// an encodeShared overload. The keys and field names written must match those that
// decodeCommandCase reads.
Json encodeCommand(const DesignCommand& command)
{
    using C = DesignCommand;
    return std::visit(
        Overloaded{
            [](const C::Insert& c) { return single("insert", std::move(JsonWriter().set("at", c.at).set("object", c.object))); },
            [](const C::Remove& c) { return single("remove", std::move(JsonWriter().set("id", c.id))); },
            [](const C::Move& c) { return single("move", std::move(JsonWriter().set("id", c.id).set("to", c.to))); },
            [](const C::ReplaceObject& c) {
                return single("replaceObject", std::move(JsonWriter().set("after", c.after).set("id", c.id)));
            },
            [](const C::Batch& c) { return encodeBatch(c.commands, encodeCommand); },
            [](const C::TransformObject& c) {
                return single("transformObject", std::move(JsonWriter().set("id", c.id).set("transform", c.transform)));
            },
            [](const auto& shared) { return encodeShared(shared); },
        },
        command.value);
}

// Works like encodeCommand: the shared alternatives are the command's own payload types, so they
// fall to the generic lambda and the same encodeShared. Batches recurse with encodeInverse, so
// their members are written with the inverse keys.
Json encodeInverse(const DesignCommand::Inverse& inverse)
{
    using I = DesignCommand::Inverse;
    return std::visit(
        Overloaded{
            [](const I::RemoveInserted& i) { return single("removeInserted", std::move(JsonWriter().set("id", i.id))); },
            [](const I::Reinsert& i) {
                return single("reinsert", std::move(JsonWriter().set("at", i.at).set("object", i.object)));
            },
            [](const I::MoveBack& i) { return single("moveBack", std::move(JsonWriter().set("id", i.id).set("to", i.to))); },
            [](const I::RestoreObject& i) {
                return single("restoreObject", std::move(JsonWriter().set("before", i.before).set("id", i.id)));
            },
            [](const I::Batch& i) { return encodeBatch(i.inverses, encodeInverse); },
            [](const I::RestoreTransformed& i) {
                // This inverse holds both the transform and the object as it was before, and
                // decoding requires both.
                return single("restoreTransformed", std::move(JsonWriter()
                                                                  .set("before", i.before)
                                                                  .set("id", i.id)
                                                                  .set("transform", i.transform)));
            },
            [](const auto& shared) { return encodeShared(shared); },
        },
        inverse.value);
}

DesignCommand decodeCommand(const Json& json, int depth);
DesignCommand::Inverse decodeInverse(const Json& json, int depth);

template <class T, class Decode>
std::vector<T> decodeMembers(const Json& payload, int depth, Decode decode)
{
    // The check comes before the array is read, which bounds the recursion and makes even an empty
    // batch count as a level. A top-level batch arrives with depth 0 and checks 1; a batch among
    // its members arrives with depth 1 and checks 2.
    checkDepth(depth + 1);
    JsonReader reader(payload);
    const Json& array = reader.requiredValue("_0");
    if (!array.is_array())
        throw JsonDecodeError(JsonDecodeError::Kind::typeMismatch, "Expected to decode Array.", "_0");
    std::vector<T> members;
    members.reserve(array.size());
    std::size_t i = 0;
    for (const auto& member : array) {
        try {
            members.push_back(decode(member, depth + 1));
        } catch (const JsonDecodeError& e) {
            // The location grows from the inside out: a bad move as the second member of a batch
            // is prefixed with move, then _0[1], then batch.
            throw e.prefixed("_0[" + std::to_string(i) + "]");
        }
        ++i;
    }
    return members;
}

// The cases a command and its inverse share, decoded alike for both; none for any other key.
template <class T>
std::optional<T> decodeShared(std::string_view key, const JsonReader& r)
{
    using C = DesignCommand;
    // T is DesignCommand or its Inverse; each of these payload types can be held by both, so one
    // set of branches serves the two decoders.
    if (key == "rename")
        return T{C::Rename{r.required<std::string>("to")}};
    if (key == "setPalette")
        return T{C::SetPalette{r.required<std::vector<ColorStop>>("_0")}};
    if (key == "setHoop")
        return T{C::SetHoop{r.optional<Hoop>("_0")}};
    // Artwork is the only shared payload that gets a further check after it is decoded.
    if (key == "setArtwork")
        return T{C::SetArtwork{checkedLayers(r.required<std::vector<ArtworkLayer>>("_0"))}};
    if (key == "setMetadata")
        return T{C::SetMetadata{r.required<DesignMetadata>("_0")}};
    // An empty result tells the caller that the key is not a shared one, which by then leaves only
    // batch.
    return std::nullopt;
}

// Expects a key that caseOf took from commandKeys, because the last return treats whatever is left
// as a batch.
DesignCommand decodeCommandCase(std::string_view key, const Json& payload, int depth)
{
    using C = DesignCommand;
    JsonReader r(payload);
    // Braced fields are read left to right in the struct's order, so when both are missing the
    // error is about object, not at.
    if (key == "insert")
        return C::Insert{r.required<DesignObject>("object"), r.required<std::int64_t>("at")};
    if (key == "remove")
        return C::Remove{r.required<Uuid>("id")};
    if (key == "move")
        return C::Move{r.required<Uuid>("id"), r.required<std::int64_t>("to")};
    if (key == "replaceObject")
        return C::ReplaceObject{r.required<Uuid>("id"), r.required<DesignObject>("after")};
    if (key == "transformObject")
        return C::TransformObject{r.required<Uuid>("id"), r.required<AffineTransformMM>("transform")};
    if (auto decoded = decodeShared<DesignCommand>(key, r))
        return std::move(*decoded);
    // The depth is handed on unchanged; decodeMembers does the counting, so only batches add to
    // it.
    return C::Batch{decodeMembers<DesignCommand>(payload, depth, decodeCommand)};
}

// Mirrors decodeCommandCase with the inverse's keys, and likewise depends on batch being the one
// key without a branch.
DesignCommand::Inverse decodeInverseCase(std::string_view key, const Json& payload, int depth)
{
    using I = DesignCommand::Inverse;
    JsonReader r(payload);
    if (key == "removeInserted")
        return I::RemoveInserted{r.required<Uuid>("id")};
    if (key == "reinsert")
        return I::Reinsert{r.required<DesignObject>("object"), r.required<std::int64_t>("at")};
    if (key == "moveBack")
        return I::MoveBack{r.required<Uuid>("id"), r.required<std::int64_t>("to")};
    if (key == "restoreObject")
        return I::RestoreObject{r.required<Uuid>("id"), r.required<DesignObject>("before")};
    if (key == "restoreTransformed")
        return I::RestoreTransformed{r.required<Uuid>("id"), r.required<AffineTransformMM>("transform"),
                                     r.required<DesignObject>("before")};
    if (auto decoded = decodeShared<DesignCommand::Inverse>(key, r))
        return std::move(*decoded);
    return I::Batch{decodeMembers<DesignCommand::Inverse>(payload, depth, decodeInverse)};
}

DesignCommand decodeCommand(const Json& json, int depth)
{
    // The case is looked up outside the try block: when no single case is found there is no key to
    // prefix, so the error keeps the location of the enclosing object.
    auto [key, payload] = caseOf(json, commandKeys);
    try {
        return decodeCommandCase(key, *payload, depth);
    } catch (const JsonDecodeError& e) {
        throw e.prefixed(key);
    }
}

// Same scheme as decodeCommand, but with the inverse's key table, so a command's key such as
// insert is refused here.
DesignCommand::Inverse decodeInverse(const Json& json, int depth)
{
    auto [key, payload] = caseOf(json, inverseKeys);
    try {
        return decodeInverseCase(key, *payload, depth);
    } catch (const JsonDecodeError& e) {
        throw e.prefixed(key);
    }
}

} // namespace

Json DesignCommand::toJson() const
{
    return encodeCommand(*this);
}

DesignCommand DesignCommand::fromJson(const Json& json)
{
    // Outermost commands start at depth 0, so a command that is not a batch never reaches the
    // depth check.
    return decodeCommand(json, 0);
}

Json DesignCommand::Inverse::toJson() const
{
    return encodeInverse(*this);
}

DesignCommand::Inverse DesignCommand::Inverse::fromJson(const Json& json)
{
    return decodeInverse(json, 0);
}

} // namespace qm
