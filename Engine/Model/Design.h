#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Foundation/Error.h"
#include "Engine/Foundation/Json.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Model/ArtworkLayer.h"
#include "Engine/Model/DesignMetadata.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Model/Hoop.h"
#include "Engine/Stitches/ColorStop.h"

namespace qm {

struct StitchSequence;

// The editable embroidery design: a palette, the objects in sewing order, an optional hoop,
// metadata and reference artwork. Its JSON form is the design.json entry of the native
// document.
//
// `objects` is changed through the list operations below (and the engine's editing
// operations); code outside the engine only reads it. Object ids are unique in a design
// built through these operations: insert and append refuse an id already present.
struct Design {
    // Failures of the object-list operations. No case carries a sentence of its own; the
    // user sees the case name with its payload.
    class Error : public qm::Error {
    public:
        enum class Case {
            // No object has the id.
            unknownObject,
            // A target position lies outside the allowed range.
            indexOutOfRange,
            // An object with the id is already in the design.
            duplicateObject,
        };

        static Error unknownObject(const Uuid& id) { return Error(Case::unknownObject, id, 0); }
        static Error indexOutOfRange(std::int64_t index) { return Error(Case::indexOutOfRange, Uuid{}, index); }
        static Error duplicateObject(const Uuid& id) { return Error(Case::duplicateObject, id, 0); }

        Case errorCase() const { return case_; }
        // The id of unknownObject and duplicateObject.
        const Uuid& objectID() const { return id_; }
        // The position of indexOutOfRange.
        std::int64_t index() const { return index_; }

        bool operator==(const Error& other) const
        {
            return case_ == other.case_ && id_ == other.id_ && index_ == other.index_;
        }

        std::string caseText() const override;

    private:
        Error(Case errorCase, const Uuid& id, std::int64_t index) : case_(errorCase), id_(id), index_(index) {}

        Case case_;
        Uuid id_;
        std::int64_t index_;
    };

    // A finding of validationIssues.
    struct ValidationIssue {
        enum class Case {
            // The object's colour index does not address a palette entry.
            colorIndexOutOfRange,
            // An imported-stitches object claims an origin such an object cannot have.
            invalidProvenance,
            // The object repeats the id of an earlier object (at `index` in sewing order).
            duplicateObjectID,
        };

        Case issueCase = Case::colorIndexOutOfRange;
        Uuid objectID;
        // colorIndexOutOfRange: the object's colour index.
        std::int64_t colorIndex = 0;
        // duplicateObjectID: the position of the repeating object.
        std::int64_t index = 0;

        static ValidationIssue colorIndexOutOfRange(const Uuid& id, std::int64_t colorIndex)
        {
            return {Case::colorIndexOutOfRange, id, colorIndex, 0};
        }
        static ValidationIssue invalidProvenance(const Uuid& id) { return {Case::invalidProvenance, id, 0, 0}; }
        static ValidationIssue duplicateObjectID(const Uuid& id, std::int64_t index)
        {
            return {Case::duplicateObjectID, id, 0, index};
        }

        bool operator==(const ValidationIssue&) const = default;

        // The case name with its payload, e.g. "colorIndexOutOfRange(objectID: …, colorIndex: 5)".
        std::string caseText() const;
    };

    Uuid id;
    std::string name;
    std::vector<ColorStop> colors;
    // In sewing order; objects refer to `colors` by position.
    std::vector<DesignObject> objects;
    std::optional<Hoop> hoop;
    DesignMetadata metadata;
    std::vector<ArtworkLayer> artwork;

    Design() = default;
    // Every field but `artwork`, which starts empty.
    Design(Uuid id, std::string name, std::vector<ColorStop> colors, std::vector<DesignObject> objects,
           std::optional<Hoop> hoop, DesignMetadata metadata)
        : id(id), name(std::move(name)), colors(std::move(colors)), objects(std::move(objects)),
          hoop(std::move(hoop)), metadata(std::move(metadata))
    {
    }

    bool operator==(const Design&) const = default;

    // Position of the first object with the id.
    std::optional<std::size_t> indexOf(const Uuid& id) const;
    // A copy of the first object with the id.
    std::optional<DesignObject> object(const Uuid& id) const;

    // Hands a copy of the first object with the id to `step`, which may change it and may
    // throw; the object is replaced only when the step returns. A throwing step leaves the
    // design unchanged. Fails with unknownObject.
    template <class Step>
    void update(const Uuid& id, Step&& step)
    {
        auto position = indexOf(id);
        if (!position)
            throw Error::unknownObject(id);
        DesignObject working = objects[*position];
        std::forward<Step>(step)(working);
        objects[*position] = std::move(working);
    }

    // Inserts at 0 ≤ position ≤ number of objects. Fails with indexOutOfRange, or with
    // duplicateObject when an object with the same id is present.
    void insert(DesignObject object, std::int64_t position);
    // Adds at the end. Fails with duplicateObject when an object with the same id is present.
    void append(DesignObject object);
    // Removes the first object with the id. Fails with unknownObject.
    void remove(const Uuid& id);
    // Moves the first object with the id to 0 ≤ position < number of objects, where it ends.
    // Fails with unknownObject first, then indexOutOfRange.
    void move(const Uuid& id, std::int64_t position);

    // The colour index of every object in sewing order.
    std::vector<std::int64_t> colorSequence() const;
    // Number of places where the colour sequence changes.
    std::int64_t colorChangeCount() const;
    // Findings in sewing order; per object: colour index, provenance, repeated id.
    std::vector<ValidationIssue> validationIssues() const;

    Json toJson() const;
    // Fails on any object whose kind is unknown; see readDesignJson for setting those aside.
    static Design fromJson(const Json& json);
};

} // namespace qm
