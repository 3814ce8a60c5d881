#include "Engine/Document/DesignJsonPreservation.h"

#include <algorithm>
#include <array>
#include <new>
#include <unordered_map>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Model/DesignJson.h"

namespace qm {

namespace {

constexpr std::array<std::string_view, 9> knownKinds = {"run",       "satin",     "fill",
                                                       "motif",     "footprint", "applique",
                                                       "lettering", "importedStitches", "curveRun"};

constexpr std::array<std::string_view, 7> knownTopLevelKeys = {"id",      "name",     "colors", "objects",
                                                              "hoop",    "metadata", "artwork"};

constexpr std::array<std::string_view, 9> knownMetadataKeys = {
    "author",         "notes",              "created",   "machineProfileID", "fabricPresetID",
    "productionSettings", "tiePolicy",      "tieStyle",  "hiddenTravel"};

constexpr std::array<std::string_view, 5> optionalBaseKeys = {"decisionTrail", "jumpBefore", "trimBefore",
                                                             "toneSpacing", "sewingClip"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

// The parameter keys of each kind that a fresh encoding may leave out.
std::vector<std::string_view> optionalParameterKeys(std::string_view kind)
{
    if (kind == "fill")
        return {"entryPoint", "exitPoint", "crossStitchCellSizeMM", "pullCompensationPercent"};
    if (kind == "satin")
        return {"entryPoint",          "exitPoint",          "endDensity",       "blendProfile",
                "pullCompensationPercent", "startCompensationMM", "endCompensationMM", "splitFractions",
                "splitPaths"};
    if (kind == "lettering")
        return {"alignment",          "lineSpacing", "origin", "letterOverrides", "satinWidthCompensationPercent",
                "coverRowSpacingMM", "adaptUnderlayToWidth"};
    if (kind == "run" || kind == "curveRun")
        return {"corner", "cornerRadiusMM"};
    return {};
}

// Removes from `stored` each key of `keys` that `fresh` lacks.
template <class Keys>
void dropClearedKeys(Json& stored, const Json& fresh, const Keys& keys)
{
    for (std::string_view key : keys) {
        const std::string name(key);
        if (!fresh.contains(name))
            stored.erase(name);
    }
}

const Json* dictionaryAt(const Json* object, const std::string& key)
{
    if (object == nullptr || !object->is_object())
        return nullptr;
    auto found = object->find(key);
    if (found == object->end() || !found->is_object())
        return nullptr;
    return &*found;
}

bool isListOfDictionaries(const Json& value)
{
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const Json& e) { return e.is_object(); });
}

std::string kindText(const Json& object)
{
    auto kind = object.find("kind");
    if (kind != object.end() && kind->is_string())
        return kind->get<std::string>();
    return "?";
}

// Takes the objects of unknown kinds out of a design dictionary whose "objects" is a list of
// dictionaries.
std::vector<QMDesignDocument::ForeignObject> takeForeignObjects(Json& design)
{
    std::vector<QMDesignDocument::ForeignObject> foreign;
    Json& objects = design["objects"];
    Json kept = Json::array();
    std::int64_t index = 0;
    for (auto& object : objects) {
        std::string kind = kindText(object);
        if (DesignJsonPreservation::isKnownObjectKind(kind))
            kept.push_back(std::move(object));
        else
            foreign.push_back({index, std::move(kind), dumpJson(object)});
        ++index;
    }
    objects = std::move(kept);
    return foreign;
}

// A stored record as this version reads and writes it again: every key it leaves out is one
// this version does not know (or one that holds no value). Nothing when the record does not
// decode; the merge then falls back to the fixed key lists alone.
template <class Record>
std::optional<Json> knownForm(const Json& stored)
{
    try {
        return toJson(fromJson<Record>(stored));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// True when the stored dictionary holds a key the target lacks, here or in a dictionary both
// hold: only then is there anything to merge.
bool lacksStoredKeys(const Json& target, const Json& stored)
{
    if (!target.is_object() || !stored.is_object())
        return false;
    for (const auto& [key, value] : stored.items()) {
        auto present = target.find(key);
        if (present == target.end())
            return true;
        if (present->is_object() && value.is_object() && lacksStoredKeys(*present, value))
            return true;
    }
    return false;
}

// Indexes a list of dictionaries by a text id; the first of several equal ids wins.
template <class IdOf>
std::unordered_map<std::string, const Json*> indexByID(const Json* list, IdOf idOf)
{
    std::unordered_map<std::string, const Json*> index;
    if (list == nullptr || !list->is_array())
        return index;
    for (const auto& element : *list) {
        if (!element.is_object())
            continue;
        if (auto id = idOf(element))
            index.emplace(std::move(*id), &element);
    }
    return index;
}

std::optional<std::string> layerID(const Json& layer)
{
    auto id = layer.find("id");
    if (id != layer.end() && id->is_string())
        return id->get<std::string>();
    return std::nullopt;
}

const Json* lookup(const std::unordered_map<std::string, const Json*>& index, const std::optional<std::string>& id)
{
    if (!id)
        return nullptr;
    auto found = index.find(*id);
    return found == index.end() ? nullptr : found->second;
}

// Calls `visit` with each character of JSON text outside its strings, the opening quote of a
// string included; stops early when `visit` returns false. Returns whether it went through.
template <class Visit>
bool forEachOutsideStrings(std::string_view text, Visit&& visit)
{
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        inString = c == '"';
        if (!visit(c))
            return false;
    }
    return true;
}

// Deepest nesting of arrays and objects in JSON text, counted without parsing.
bool nestingWithin(std::string_view text, int limit)
{
    int depth = 0;
    return forEachOutsideStrings(text, [&](char c) {
        if (c == '[' || c == '{')
            return ++depth <= limit;
        if (c == ']' || c == '}')
            --depth;
        return true;
    });
}

// Parses the foreign objects and inserts them at their indexes (in ascending index, later
// ones after earlier ones of the same index); `sources`, when given, gets -1 at each place.
void insertForeignObjects(Json::array_t& list, const std::vector<QMDesignDocument::ForeignObject>& foreignObjects,
                          std::vector<std::ptrdiff_t>* sources)
{
    std::vector<const QMDesignDocument::ForeignObject*> ordered;
    ordered.reserve(foreignObjects.size());
    for (const auto& foreign : foreignObjects)
        ordered.push_back(&foreign);
    std::stable_sort(ordered.begin(), ordered.end(), [](auto* a, auto* b) { return a->index < b->index; });
    for (const auto* foreign : ordered) {
        Json raw = DesignJsonPreservation::parse(foreign->raw);
        const auto position = std::min(static_cast<std::size_t>(std::max<std::int64_t>(foreign->index, 0)), list.size());
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(position), std::move(raw));
        if (sources != nullptr)
            sources->insert(sources->begin() + static_cast<std::ptrdiff_t>(position), -1);
    }
}

} // namespace

bool DesignJsonPreservation::isKnownObjectKind(std::string_view kind)
{
    return contains(knownKinds, kind);
}

Json DesignJsonPreservation::parse(std::string_view text)
{
    if (!nestingWithin(text, maxJsonDepth))
        throw JsonDecodeError(JsonDecodeError::Kind::dataCorrupted,
                              "The given data was not valid JSON. Nesting is too deep.");
    return parseJson(text);
}

std::optional<std::string> DesignJsonPreservation::objectID(const Json& object)
{
    if (!object.is_object())
        return std::nullopt;
    auto kind = object.find("kind");
    if (kind == object.end() || !kind->is_string())
        return std::nullopt;
    const Json* payload = dictionaryAt(&object, kind->get<std::string>());
    const Json* base = dictionaryAt(payload, "base");
    if (base == nullptr)
        return std::nullopt;
    auto id = base->find("id");
    if (id == base->end() || !id->is_string())
        return std::nullopt;
    return id->get<std::string>();
}

std::size_t DesignJsonPreservation::longestWhiteSpaceRun(std::string_view text)
{
    std::size_t longest = 0;
    std::size_t run = 0;
    forEachOutsideStrings(text, [&](char c) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            longest = std::max(longest, ++run);
        else
            run = 0;
        return true;
    });
    return longest;
}

std::uint64_t DesignJsonPreservation::decodingCost(std::string_view text)
{
    // Sizes in the JSON library as built here: a value is 16 bytes; an object member adds a
    // map node with its key (about 80); an array slot is a value plus growth slack; strings
    // beyond the small-string buffer keep their bytes on the heap.
    constexpr std::uint64_t valueBytes = 16;
    constexpr std::uint64_t memberBytes = 80;
    constexpr std::uint64_t slotBytes = 16;
    constexpr std::size_t inlineString = 15;

    std::uint64_t cost = 0;
    bool inString = false;
    bool escaped = false;
    bool expectValue = true;
    std::size_t stringStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"') {
                inString = false;
                if (i - stringStart > inlineString)
                    cost += i - stringStart;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            stringStart = i + 1;
            // A key's string lives in its member node; a value's counts as a value.
            if (expectValue)
                cost += valueBytes;
            expectValue = false;
            break;
        case '{':
        case '[':
            cost += valueBytes;
            expectValue = true;
            break;
        case ':':
            cost += memberBytes;
            expectValue = true;
            break;
        case ',':
            cost += slotBytes;
            expectValue = true;
            break;
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '}':
        case ']': break;
        default:
            // The first character of a number, true, false or null.
            if (expectValue)
                cost += valueBytes;
            expectValue = false;
            break;
        }
    }
    return cost;
}

DesignJsonPreservation::Decoded DesignJsonPreservation::decodeDesignJSON(std::string_view bytes)
{
    const auto corrupt = [] { return QMDesignDocument::Error::corruptEntry(std::string(QMDesignDocument::designEntry)); };
    // Refused before parsing: a tree past the budget would take many times the text's size,
    // and the parser keeps every character of a run of white space while it skips it.
    if (decodingCost(bytes) > maxDecodingBytes || longestWhiteSpaceRun(bytes) > maxWhiteSpaceRun)
        throw corrupt();
    Json json = parse(bytes);
    if (!json.is_object() || json.empty())
        throw corrupt();
    auto objects = json.find("objects");
    if (objects == json.end() || !isListOfDictionaries(*objects))
        throw corrupt();

    Decoded decoded;
    decoded.foreignObjects = takeForeignObjects(json);
    try {
        decoded.design = Design::fromJson(json);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        throw corrupt();
    }
    // What a save merges against: the stored tree without the records, the foreign objects
    // back in their places.
    StoredDesignJson::dropImportedRecords(json);
    insertForeignObjects(json["objects"].get_ref<Json::array_t&>(), decoded.foreignObjects, nullptr);
    decoded.outline = std::move(json);
    return decoded;
}

namespace {

// mergeUnknownKeys in place, so that nested records are not copied at every level.
void mergeUnknownKeysInto(Json& target, const Json& stored, const Json* known)
{
    if (!target.is_object() || !stored.is_object())
        return;
    if (known != nullptr && !known->is_object())
        known = nullptr;
    for (const auto& [key, storedValue] : stored.items()) {
        auto present = target.find(key);
        if (present == target.end()) {
            // A key this version knows and left out holds a value the user cleared.
            if (known == nullptr || !known->contains(key))
                target[key] = storedValue;
        } else if (present->is_object() && storedValue.is_object()) {
            mergeUnknownKeysInto(*present, storedValue, dictionaryAt(known, key));
        }
    }
}

// Merges a stored record of type Record into the fresh one, judging unknown keys by what
// this version makes of the stored record.
template <class Record>
void mergeRecord(Json& target, const Json& stored)
{
    if (!lacksStoredKeys(target, stored))
        return;
    const auto known = knownForm<Record>(stored);
    mergeUnknownKeysInto(target, stored, known ? &*known : nullptr);
}

} // namespace

Json DesignJsonPreservation::mergeUnknownKeys(const Json& fresh, const Json& stored, const Json* known)
{
    Json result = fresh;
    mergeUnknownKeysInto(result, stored, known);
    return result;
}

Json DesignJsonPreservation::mergeObjectJSON(const Json& fresh, const Json& stored, const Json* known)
{
    if (!fresh.is_object() || !stored.is_object())
        return fresh;
    auto kindValue = fresh.find("kind");
    if (kindValue == fresh.end() || !kindValue->is_string())
        return fresh;
    const std::string kind = kindValue->get<std::string>();
    const Json* payload = dictionaryAt(&fresh, kind);
    if (payload == nullptr)
        return fresh;

    Json reduced = stored;
    for (std::string_view other : knownKinds)
        if (other != kind)
            reduced.erase(std::string(other));

    auto storedPayload = reduced.find(kind);
    if (storedPayload != reduced.end() && storedPayload->is_object()) {
        Json& old = *storedPayload;
        const Json* freshBase = dictionaryAt(payload, "base");
        if (freshBase != nullptr && old.contains("base") && old["base"].is_object())
            dropClearedKeys(old["base"], *freshBase, optionalBaseKeys);
        if (kind == "lettering") {
            dropClearedKeys(old, *payload, std::array<std::string_view, 2>{"embeddedFont", "transform"});
            auto font = old.find("embeddedFont");
            if (font != old.end() && font->is_object())
                font->erase("glyphs");
        } else if (kind == "fill") {
            dropClearedKeys(old, *payload, std::array<std::string_view, 1>{"coverage"});
        } else if (kind == "motif") {
            dropClearedKeys(old, *payload, std::array<std::string_view, 2>{"customMotif", "area"});
        }
        const Json* freshParameters = dictionaryAt(payload, "parameters");
        if (freshParameters != nullptr && old.contains("parameters") && old["parameters"].is_object())
            dropClearedKeys(old["parameters"], *freshParameters, optionalParameterKeys(kind));
    }
    Json result = fresh;
    mergeUnknownKeysInto(result, reduced, known);
    return result;
}

namespace {

// Merges the stored tree's keys this version does not know into the fresh design tree and
// puts the foreign objects back. Returns, for each object of the result, the index of the
// fresh object it is, or -1 for a foreign object.
std::vector<std::ptrdiff_t> mergeTrees(Json& design, const Json* old,
                                       const std::vector<QMDesignDocument::ForeignObject>& foreignObjects)
{
    Json objects = Json::array();
    if (design.is_object()) {
        auto found = design.find("objects");
        if (found != design.end() && found->is_array())
            objects = std::move(*found);
    } else {
        design = Json::object();
    }

    if (old != nullptr && old->is_object()) {
        for (const auto& [key, value] : old->items()) {
            if (!design.contains(key) && !contains(knownTopLevelKeys, key))
                design[key] = value;
        }

        const Json* oldMetadata = dictionaryAt(old, "metadata");
        if (oldMetadata != nullptr && design.contains("metadata") && design["metadata"].is_object()) {
            Json& metadata = design["metadata"];
            for (const auto& [key, value] : oldMetadata->items())
                if (!metadata.contains(key) && !contains(knownMetadataKeys, key))
                    metadata[key] = value;
            // Unknown keys inside the records the metadata holds.
            for (auto& [key, value] : metadata.items()) {
                const Json* storedValue = dictionaryAt(oldMetadata, key);
                if (storedValue != nullptr && value.is_object() && lacksStoredKeys(value, *storedValue)) {
                    const auto known = knownForm<DesignMetadata>(*oldMetadata);
                    mergeUnknownKeysInto(value, *storedValue, dictionaryAt(known ? &*known : nullptr, key));
                }
            }
        }

        const Json* oldHoop = dictionaryAt(old, "hoop");
        if (oldHoop != nullptr && design.contains("hoop") && design["hoop"].is_object())
            mergeRecord<Hoop>(design["hoop"], *oldHoop);

        auto oldArtwork = old->find("artwork");
        if (oldArtwork != old->end() && isListOfDictionaries(*oldArtwork) && design.contains("artwork") &&
            isListOfDictionaries(design["artwork"])) {
            const auto storedLayers = indexByID(&*oldArtwork, layerID);
            for (auto& layer : design["artwork"])
                if (const Json* storedLayer = lookup(storedLayers, layerID(layer)))
                    mergeRecord<ArtworkLayer>(layer, *storedLayer);
        }

        auto oldObjects = old->find("objects");
        if (oldObjects != old->end() && isListOfDictionaries(*oldObjects)) {
            const auto storedObjects = indexByID(&*oldObjects, DesignJsonPreservation::objectID);
            for (auto& object : objects) {
                const Json* storedObject = lookup(storedObjects, DesignJsonPreservation::objectID(object));
                if (storedObject == nullptr || !lacksStoredKeys(object, *storedObject))
                    continue;
                const auto known = knownForm<DesignObject>(*storedObject);
                object = DesignJsonPreservation::mergeObjectJSON(object, *storedObject, known ? &*known : nullptr);
            }
        }
    }

    std::vector<std::ptrdiff_t> sources(objects.size());
    for (std::size_t i = 0; i < sources.size(); ++i)
        sources[i] = static_cast<std::ptrdiff_t>(i);
    insertForeignObjects(objects.get_ref<Json::array_t&>(), foreignObjects, &sources);
    design["objects"] = std::move(objects);
    return sources;
}

} // namespace

std::string DesignJsonPreservation::mergeDesignJSON(std::string_view encoded, const std::optional<std::string_view>& stored,
                                                   const std::vector<QMDesignDocument::ForeignObject>& foreignObjects)
{
    Json design = parse(encoded);
    std::optional<Json> old;
    if (stored)
        old = parse(*stored);
    mergeTrees(design, old ? &*old : nullptr, foreignObjects);
    try {
        return dumpJsonPretty(design);
    } catch (const Json::exception& e) {
        throw JsonEncodeError(e.what());
    }
}

std::string DesignJsonPreservation::mergeDesignJSON(const Design& design, const StoredDesignJson* stored,
                                                   const std::vector<QMDesignDocument::ForeignObject>& foreignObjects)
{
    DesignJsonTree made = designJsonTree(design);
    const auto sources = mergeTrees(made.tree, stored ? &stored->outline() : nullptr, foreignObjects);
    // The large blocks' stand-ins, found again in the merged tree.
    std::unordered_map<const Json*, const StitchBlock*> blocks;
    const Json& objects = made.tree.at("objects");
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] < 0)
            continue;
        auto large = made.largeBlocks.find(static_cast<std::size_t>(sources[i]));
        if (large == made.largeBlocks.end())
            continue;
        if (const Json* standIn = DesignJsonTree::standIn(objects.at(i)))
            blocks.emplace(standIn, large->second);
    }
    return designJsonText(made.tree, blocks);
}

} // namespace qm
