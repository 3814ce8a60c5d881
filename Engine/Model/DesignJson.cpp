#include "Engine/Model/DesignJson.h"

#include <unordered_map>


namespace qm {

namespace {

bool isKnownObjectKind(std::string_view kind)
{
    return kind == "curveRun" || designObjectKindFromRawValue(kind).has_value();
}

// Imported blocks from this many records on are written as text rather than through the tree.
constexpr std::size_t directTextRecords = 1024;

// Writes a JSON tree exactly as dumpJsonPretty does, except that the nodes listed in `blocks`
// (stand-ins with no records) are written by their stitch block's own text coder.
class PrettyTreeWriter {
public:
    PrettyTreeWriter(std::string& out, const std::unordered_map<const Json*, const StitchBlock*>& blocks)
        : out_(out), blocks_(blocks)
    {
    }

    void value(const Json& node, int level)
    {
        if (auto block = blocks_.find(&node); block != blocks_.end()) {
            block->second->appendPrettyJsonText(out_, level);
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

std::string designJsonText(const Design& design)
{
    std::size_t directRecords = 0;
    for (const auto& object : design.objects)
        if (const auto* imported = object.as<ImportedStitchObject>();
            imported && imported->block.stitches().size() >= directTextRecords)
            directRecords += imported->block.stitches().size();
    if (directRecords == 0)
        return dumpJsonPretty(toJson(design));

    // A tree of millions of small records costs more than all the rest: the large blocks go
    // into the tree without their records and are written as text in their places.
    Design outline;
    outline.id = design.id;
    outline.name = design.name;
    outline.colors = design.colors;
    outline.hoop = design.hoop;
    outline.metadata = design.metadata;
    outline.artwork = design.artwork;
    Json tree = toJson(outline);
    Json objects = Json::array();
    std::vector<std::pair<std::size_t, const ImportedStitchObject*>> large;
    for (const auto& object : design.objects) {
        const auto* imported = object.as<ImportedStitchObject>();
        if (imported && imported->block.stitches().size() >= directTextRecords) {
            large.emplace_back(objects.size(), imported);
            objects.push_back(toJson(DesignObject(ImportedStitchObject(imported->base, StitchBlock(imported->block.colorIndex)))));
        } else {
            objects.push_back(toJson(object));
        }
    }
    tree["objects"] = std::move(objects);
    std::unordered_map<const Json*, const StitchBlock*> blocks;
    const Json& placed = tree.at("objects");
    for (const auto& [index, imported] : large) {
        const Json& element = placed.at(index);
        blocks.emplace(&element.at(std::string(rawValue(DesignObjectKind::importedStitches))).at("block"), &imported->block);
    }

    std::string text;
    // About 170 bytes a record as nested here, and room for the rest.
    text.reserve(directRecords * 176 + 4096 * design.objects.size());
    PrettyTreeWriter(text, blocks).value(tree, 0);
    return text;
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
