/*
 * Implements the parts of a design object that depend on which kind it holds: replacing the shared
 * base, the JSON form and the sewing entry and exit points. The variant's active alternative
 * decides the path when writing, and the "kind" text decides it when reading. Curve runs are a
 * separate kind only in JSON; in memory they are runs with a curve set.
 */
#include "Engine/Model/DesignObject.h"

#include <string>

namespace qm {

void DesignObject::setBase(ObjectBase base)
{
    // Just the active alternative is visited, so moving from base inside the lambda happens once.
    std::visit([&](auto& payload) { payload.base = std::move(base); }, payload_);
    keepFootprintProvenance();
}

void DesignObject::keepFootprintProvenance()
{
    // Uses get_if directly because the mutable as() is not available for footprints. For the other
    // kinds this does nothing.
    if (auto* footprint = std::get_if<FootprintObject>(&payload_))
        footprint->base.provenance = Provenance::recoveredFromStitches;
}

Json DesignObject::toJson() const
{
    JsonWriter writer;
    // Runs are handled apart because one in-memory kind has two JSON forms, chosen by whether a
    // curve is set.
    if (const auto* run = as<RunObject>()) {
        if (run->curve) {
            writer.set("kind", std::string("curveRun")).set("curveRun", *run).setRaw("run", nullptr);
        } else {
            writer.set("kind", std::string("run")).set("run", *run).setRaw("curveRun", nullptr);
        }
        return writer.take();
    }
    // The same text serves as the value of "kind" and as the payload's key, for example "satin" in
    // both places.
    const auto kindText = rawValue(kind());
    writer.set("kind", kind());
    std::visit([&](const auto& payload) { writer.set(kindText, payload); }, payload_);
    return writer.take();
}

namespace {

template <class T>
DesignObject readPayload(const JsonReader& reader, std::string_view key)
{
    return DesignObject(reader.required<T>(key));
}

} // namespace

DesignObject DesignObject::fromJson(const Json& json)
{
    JsonReader r(json);
    const auto kindText = r.required<std::string>("kind");
    // Must come before the kind is decoded as an enumerator, since "curveRun" has none of its own.
    if (kindText == "curveRun") {
        auto run = r.required<RunObject>("curveRun");
        // Without a curve the object would be written back as a plain "run", so such input is
        // refused.
        if (!run.curve)
            throw JsonDecodeError(JsonDecodeError::Kind::dataCorrupted, "curveRun requires cubic source", "run");
        return DesignObject(std::move(run));
    }
    switch (r.required<Kind>("kind")) {
    case Kind::run: return readPayload<RunObject>(r, "run");
    case Kind::satin: return readPayload<SatinObject>(r, "satin");
    case Kind::fill: return readPayload<FillObject>(r, "fill");
    case Kind::motif: return readPayload<MotifObject>(r, "motif");
    case Kind::footprint: return readPayload<FootprintObject>(r, "footprint");
    case Kind::applique: return readPayload<AppliqueObject>(r, "applique");
    case Kind::lettering: return readPayload<LetteringObject>(r, "lettering");
    case Kind::importedStitches: return readPayload<ImportedStitchObject>(r, "importedStitches");
    }
    throwDataCorrupted("Unknown object kind " + kindText);
}

// Satin and fill keep their entry and exit points in their parameters.

std::optional<FPoint> DesignObject::sewingEntry() const
{
    if (const auto* satin = as<SatinObject>())
        return satin->parameters.entryPoint;
    if (const auto* fill = as<FillObject>())
        return fill->parameters.entryPoint;
    return std::nullopt;
}

// Passing no point clears the stored one.
void DesignObject::setSewingEntry(std::optional<FPoint> point)
{
    if (auto* satin = as<SatinObject>())
        satin->parameters.entryPoint = point;
    else if (auto* fill = as<FillObject>())
        fill->parameters.entryPoint = point;
}

std::optional<FPoint> DesignObject::sewingExit() const
{
    if (const auto* satin = as<SatinObject>())
        return satin->parameters.exitPoint;
    if (const auto* fill = as<FillObject>())
        return fill->parameters.exitPoint;
    return std::nullopt;
}

void DesignObject::setSewingExit(std::optional<FPoint> point)
{
    if (auto* satin = as<SatinObject>())
        satin->parameters.exitPoint = point;
    else if (auto* fill = as<FillObject>())
        fill->parameters.exitPoint = point;
}

} // namespace qm
