/*
 * Writes and reads the JSON form of the fields shared by design objects and of the recorded
 * decisions nested in them. ObjectBase hands its decision list to the JSON layer as a whole, and
 * DigitizingDecision supplies the form of one entry. Neither direction looks at ranges, so
 * colorIndex is not compared with a palette here.
 */
#include "Engine/Model/ObjectBase.h"

namespace qm {

Json DigitizingDecision::toJson() const
{
    return JsonWriter().set("title", title).set("detail", detail).take();
}

DigitizingDecision DigitizingDecision::fromJson(const Json& json)
{
    JsonReader r(json);
    DigitizingDecision value;
    value.title = r.required<std::string>("title");
    value.detail = r.required<std::string>("detail");
    return value;
}

Json ObjectBase::toJson() const
{
    return JsonWriter()
        .set("id", id)
        .set("name", name)
        .set("colorIndex", colorIndex)
        .set("provenance", provenance)
        .set("visible", visible)
        .set("locked", locked)
        .setOptional("jumpBefore", jumpBefore)
        .setOptional("trimBefore", trimBefore)
        .setOptional("toneSpacing", toneSpacing)
        .setOptional("decisionTrail", decisionTrail)
        .setOptional("sewingClip", sewingClip)
        .take();
}

ObjectBase ObjectBase::fromJson(const Json& json)
{
    JsonReader r(json);
    ObjectBase value;
    value.id = r.required<Uuid>("id");
    value.name = r.required<std::string>("name");
    value.colorIndex = r.required<std::int64_t>("colorIndex");
    value.provenance = r.required<Provenance>("provenance");
    value.visible = r.required<bool>("visible");
    value.locked = r.required<bool>("locked");
    // These five stay optional so that an absent setting remains distinct from false: an object
    // without jumpBefore and one holding false compare unequal, although only true has an effect.
    value.jumpBefore = r.optional<bool>("jumpBefore");
    value.trimBefore = r.optional<bool>("trimBefore");
    value.toneSpacing = r.optional<bool>("toneSpacing");
    value.decisionTrail = r.optional<std::vector<DigitizingDecision>>("decisionTrail");
    value.sewingClip = r.optional<SewingClip>("sewingClip");
    return value;
}

} // namespace qm
