#include "Engine/Model/DesignJson.h"


namespace qm {

namespace {

bool isKnownObjectKind(std::string_view kind)
{
    return kind == "curveRun" || designObjectKindFromRawValue(kind).has_value();
}

} // namespace

std::string designJsonText(const Design& design)
{
    return dumpJsonPretty(toJson(design));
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
