/*
 * Converts per-letter style choices to and from JSON, as the source text plus a list of items.
 * Decoding does not check the items against that text.
 */
#include "Engine/Model/LetteringOverrides.h"

namespace qm {

Json LetteringOverrides::Item::toJson() const
{
    return JsonWriter().set("characterIndex", characterIndex).set("style", style).set("widthMM", widthMM).take();
}

LetteringOverrides::Item LetteringOverrides::Item::fromJson(const Json& json)
{
    JsonReader r(json);
    Item item;
    // Neither the index's range nor its uniqueness is checked here, so users of the items must
    // allow for bad or repeated indices.
    item.characterIndex = r.required<std::int64_t>("characterIndex");
    item.style = r.required<Style>("style");
    item.widthMM = r.required<double>("widthMM");
    return item;
}

Json LetteringOverrides::toJson() const
{
    return JsonWriter().set("sourceText", sourceText).set("items", items).take();
}

LetteringOverrides LetteringOverrides::fromJson(const Json& json)
{
    JsonReader r(json);
    LetteringOverrides overrides;
    overrides.sourceText = r.required<std::string>("sourceText");
    overrides.items = r.required<std::vector<Item>>("items");
    return overrides;
}

} // namespace qm
