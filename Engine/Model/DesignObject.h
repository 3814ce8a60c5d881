#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "Engine/Foundation/Json.h"
#include "Engine/Model/AppliqueObject.h"
#include "Engine/Model/FillObject.h"
#include "Engine/Model/FootprintObject.h"
#include "Engine/Model/ImportedStitchObject.h"
#include "Engine/Model/LetteringObject.h"
#include "Engine/Model/MotifObject.h"
#include "Engine/Model/ObjectBase.h"
#include "Engine/Model/ObjectKind.h"
#include "Engine/Model/RunObject.h"
#include "Engine/Model/SatinObject.h"

namespace qm {


// One object of a design: one of eight kinds, each a record whose first field is the shared
// ObjectBase. The payload alternatives are in the order of DesignObject::Kind.
//
// JSON form: {"kind": text, <kind text>: payload}. A run defined by a curve is written with
// the kind "curveRun" under "curveRun" and "run": null; a polyline run under "run" with
// "curveRun": null.
class DesignObject {
public:
    using Kind = DesignObjectKind;
    using Payload = std::variant<RunObject, SatinObject, FillObject, MotifObject, FootprintObject, AppliqueObject,
                                 LetteringObject, ImportedStitchObject>;

    DesignObject(RunObject run) : payload_(std::move(run)) {}
    DesignObject(SatinObject satin) : payload_(std::move(satin)) {}
    DesignObject(FillObject fill) : payload_(std::move(fill)) {}
    DesignObject(MotifObject motif) : payload_(std::move(motif)) {}
    DesignObject(FootprintObject footprint) : payload_(std::move(footprint)) {}
    DesignObject(AppliqueObject applique) : payload_(std::move(applique)) {}
    DesignObject(LetteringObject lettering) : payload_(std::move(lettering)) {}
    DesignObject(ImportedStitchObject imported) : payload_(std::move(imported)) {}
    explicit DesignObject(Payload payload) : payload_(std::move(payload)) {}

    // The kind of the case; a run defined by a curve is a run.
    Kind kind() const { return static_cast<Kind>(payload_.index()); }

    // The payload's shared fields.
    const ObjectBase& base() const
    {
        return std::visit([](const auto& payload) -> const ObjectBase& { return payload.base; }, payload_);
    }
    // Replaces the payload's shared fields. A footprint always keeps the provenance
    // recoveredFromStitches, whatever the written base holds.
    void setBase(ObjectBase base);
    // Reads the base, lets `change` edit the copy and writes it back through setBase.
    template <class Change>
    void modifyBase(Change&& change)
    {
        ObjectBase copy = base();
        std::forward<Change>(change)(copy);
        setBase(std::move(copy));
    }

    const Uuid& id() const { return base().id; }

    const Payload& payload() const { return payload_; }
    // Lets `change` edit the payload in place; a footprint then gets its provenance
    // recoveredFromStitches back, as after setBase. There is no mutable reference to the
    // whole payload, so no write of a footprint's base can skip that rule.
    template <class Change>
    void modifyPayload(Change&& change)
    {
        std::forward<Change>(change)(payload_);
        keepFootprintProvenance();
    }

    // The payload record when the object is of that kind, else nullptr. A footprint's
    // record is changed through modifyPayload only, which keeps its provenance.
    template <class T>
    const T* as() const
    {
        return std::get_if<T>(&payload_);
    }
    template <class T>
        requires(!std::is_same_v<T, FootprintObject>)
    T* as()
    {
        return std::get_if<T>(&payload_);
    }

    // Where a satin or fill begins and ends sewing (its parameters' entry and exit points);
    // absent for the other kinds, where setting one changes nothing.
    std::optional<FPoint> sewingEntry() const;
    void setSewingEntry(std::optional<FPoint> point);
    std::optional<FPoint> sewingExit() const;
    void setSewingExit(std::optional<FPoint> point);

    bool operator==(const DesignObject&) const = default;

    Json toJson() const;
    static DesignObject fromJson(const Json& json);

private:
    void keepFootprintProvenance();

    Payload payload_;
};

} // namespace qm
