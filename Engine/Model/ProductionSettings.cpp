/*
 * Converts the costing inputs to and from JSON, one key per member, with the speed profile nested
 * as a value of its own. The reader asks for all nine keys as required, so the member defaults
 * serve newly built settings and do not stand in for a key. A new member needs a line in both
 * methods, and a required read would also demand its key from data stored earlier.
 */
#include "Engine/Model/ProductionSettings.h"

namespace qm {

Json ProductionSettings::toJson() const
{
    return JsonWriter()
        .set("currency", currency)
        .set("quantity", quantity)
        .set("materialsPerItem", materialsPerItem)
        .set("machineHourlyRate", machineHourlyRate)
        .set("laborHourlyRate", laborHourlyRate)
        .set("setupMinutes", setupMinutes)
        .set("handlingMinutesPerItem", handlingMinutesPerItem)
        .set("marginPercent", marginPercent)
        .set("speed", speed)
        .take();
}

ProductionSettings ProductionSettings::fromJson(const Json& json)
{
    JsonReader r(json);
    ProductionSettings settings;
    settings.currency = r.required<std::string>("currency");
    settings.quantity = r.required<std::int64_t>("quantity");
    settings.materialsPerItem = r.required<double>("materialsPerItem");
    settings.machineHourlyRate = r.required<double>("machineHourlyRate");
    settings.laborHourlyRate = r.required<double>("laborHourlyRate");
    settings.setupMinutes = r.required<double>("setupMinutes");
    settings.handlingMinutesPerItem = r.required<double>("handlingMinutesPerItem");
    settings.marginPercent = r.required<double>("marginPercent");
    settings.speed = r.required<SewSpeedProfile>("speed");
    return settings;
}

} // namespace qm
