#include "Engine/Model/DesignJson.h"

#include <unordered_map>

#include "Engine/Stitches/StitchRecordsText.h"


namespace qm {

namespace {

bool isKnownObjectKind(std::string_view kind)
{
    return kind == "curveRun" || designObjectKindFromRawValue(kind).has_value();
}

// Imported blocks from this many records on are written as text rather than through the tree,
// their records compact: pretty-printed, a record takes about four times the bytes, and the
// largest designs would not fit in a document.
constexpr std::size_t directTextRecords = 1024;

// Writes a JSON tree exactly as dumpJsonPretty does, except that the nodes listed in `blocks`
// (empty "stitches" arrays standing in for records) are filled with their block's records,
// compact, by the block's own text coder.
class PrettyTreeWriter {
public:
    PrettyTreeWriter(std::string& out, const std::unordered_map<const Json*, const StitchBlock*>& blocks)
        : out_(out), blocks_(blocks)
    {
    }

    void value(const Json& node, int level)
    {
        if (auto block = blocks_.find(&node); block != blocks_.end()) {
            out_.push_back('[');
            appendCompactRecordsText(*block->second, out_);
            out_.push_back(']');
            return;
        }
        if (node.is_object()) {
            if (node.empty()) {
                out_.append("{}");
                return;
            }
            out_.append("{\n");
            bool first = true;
            for (auto item = node.begin(); item != node.end(); ++item) {
                if (!first)
                    out_.append(",\n");
                first = false;
                indent(level + 1);
                out_.append(dumpJsonPretty(Json(item.key())));
                out_.append(": ");
                value(item.value(), level + 1);
            }
            closing(level, '}');
        } else if (node.is_array()) {
            if (node.empty()) {
                out_.append("[]");
                return;
            }
            out_.append("[\n");
            bool first = true;
            for (const Json& element : node) {
                if (!first)
                    out_.append(",\n");
                first = false;
                indent(level + 1);
                value(element, level + 1);
            }
            closing(level, ']');
        } else {
            out_.append(dumpJsonPretty(node));
        }
    }

private:
    void indent(int level) { out_.append(static_cast<std::size_t>(level) * 2, ' '); }
    void closing(int level, char bracket)
    {
        out_.push_back('\n');
        indent(level);
        out_.push_back(bracket);
    }

    std::string& out_;
    const std::unordered_map<const Json*, const StitchBlock*>& blocks_;
};

} // namespace

DesignJsonTree designJsonTree(const Design& design)
{
    // A tree of millions of small records costs more than all the rest: the large blocks go
    // into the tree without their records and are written as text in their places.
    Design outline;
    outline.id = design.id;
    outline.name = design.name;
    outline.colors = design.colors;
    outline.hoop = design.hoop;
    outline.metadata = design.metadata;
    outline.artwork = design.artwork;
    DesignJsonTree result{toJson(outline), {}};
    Json objects = Json::array();
    for (std::size_t index = 0; index < design.objects.size(); ++index) {
        const DesignObject& object = design.objects[index];
        const auto* imported = object.as<ImportedStitchObject>();
        if (imported && imported->block.stitches().size() >= directTextRecords) {
            result.largeBlocks.emplace(index, &imported->block);
            objects.push_back(toJson(DesignObject(ImportedStitchObject(imported->base, StitchBlock(imported->block.colorIndex)))));
        } else {
            objects.push_back(toJson(object));
        }
    }
    result.tree["objects"] = std::move(objects);
    return result;
}

const Json* DesignJsonTree::standIn(const Json& object)
{
    const auto member = [](const Json& dictionary, const std::string& key) -> const Json* {
        if (!dictionary.is_object())
            return nullptr;
        auto found = dictionary.find(key);
        return found == dictionary.end() ? nullptr : &*found;
    };
    const Json* payload = member(object, std::string(rawValue(DesignObjectKind::importedStitches)));
    if (payload == nullptr)
        return nullptr;
    const Json* block = member(*payload, "block");
    const Json* records = block == nullptr ? nullptr : member(*block, "stitches");
    return records != nullptr && records->is_array() && records->empty() ? records : nullptr;
}

std::string designJsonText(const Json& tree, const std::unordered_map<const Json*, const StitchBlock*>& blocks)
{
    std::size_t recordBytes = 0;
    for (const auto& [node, block] : blocks)
        recordBytes += static_cast<std::size_t>(block->compactRecordsTextSize());
    std::string text;
    // The records and, for the rest, the few kilobytes an object takes at most as a rule.
    text.reserve(recordBytes + 4096 * (tree.contains("objects") ? tree.at("objects").size() + 1 : 1));
    try {
        PrettyTreeWriter(text, blocks).value(tree, 0);
    } catch (const Json::exception& e) {
        throw JsonEncodeError(e.what());
    }
    return text;
}

std::string designJsonText(const Design& design)
{
    const DesignJsonTree made = designJsonTree(design);
    if (made.largeBlocks.empty())
        return dumpJsonPretty(made.tree);
    std::unordered_map<const Json*, const StitchBlock*> blocks;
    const Json& objects = made.tree.at("objects");
    for (const auto& [index, block] : made.largeBlocks)
        blocks.emplace(DesignJsonTree::standIn(objects.at(index)), block);
    return designJsonText(made.tree, blocks);
}

std::vector<Json> setAsideUnknownObjects(Json& designObject)
{
    std::vector<Json> setAside;
    if (!designObject.is_object())
        return setAside;
    auto objects = designObject.find("objects");
    if (objects == designObject.end() || !objects->is_array())
        return setAside;
    auto& array = objects->get_ref<Json::array_t&>();
    auto isUnknown = [](const Json& element) {
        if (!element.is_object())
            return false;
        auto kind = element.find("kind");
        return kind != element.end() && kind->is_string() &&
               !isKnownObjectKind(kind->get_ref<const std::string&>());
    };
    std::size_t kept = 0;
    for (std::size_t i = 0; i < array.size(); ++i) {
        if (isUnknown(array[i])) {
            setAside.push_back(std::move(array[i]));
        } else {
            if (kept != i)
                array[kept] = std::move(array[i]);
            ++kept;
        }
    }
    array.resize(kept);
    return setAside;
}

DesignJsonContent readDesignJson(std::string_view text)
{
    Json json = parseJson(text);
    auto setAside = setAsideUnknownObjects(json);
    return DesignJsonContent{Design::fromJson(json), std::move(setAside)};
}

} // namespace qm
