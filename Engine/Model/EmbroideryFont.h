#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Model/FillObject.h"
#include "Engine/Model/RunObject.h"
#include "Engine/Model/SatinObject.h"

namespace qm {

class DesignObject;

// A stitch font: every glyph is made of ordinary run, satin and fill objects in font units.
// Its JSON form is both the .qmfont file and a lettering object's embedded copy. Decoding
// does not check the font's limits.
struct EmbroideryFont {
    // One part of a glyph: a run, satin or fill object. Coded as {"kind": k, k: payload}.
    struct Component {
        std::variant<RunObject, SatinObject, FillObject> value;

        Component() = default;
        Component(RunObject run) : value(std::move(run)) {}
        Component(SatinObject satin) : value(std::move(satin)) {}
        Component(FillObject fill) : value(std::move(fill)) {}

        // The payload as a design object of the same kind.
        DesignObject object() const;

        bool operator==(const Component&) const = default;

        Json toJson() const;
        // Fails with ParameterError::invalidParameter for a kind other than run, satin, fill.
        static Component fromJson(const Json& json);
    };

    struct Glyph {
        // Pen movement after the glyph, in font units.
        double advance = 0;
        // In sewing order.
        std::vector<Component> components;
        // Whether every column drawn between the cap line and the baseline that lettering
        // widens (at a small size) past either is scaled back between them, not only one that
        // stands on both (kept where the glyph sews better so). Coded only where set.
        bool widenedBetweenLines = false;

        Glyph() = default;
        Glyph(double advance, std::vector<Component> components) : advance(advance), components(std::move(components)) {}

        bool operator==(const Glyph&) const = default;

        Json toJson() const;
        static Glyph fromJson(const Json& json);
    };

    // Added to the gap between `left` followed by `right` (font units; negative tightens).
    struct Kerning {
        std::string left;
        std::string right;
        double adjustment = 0;

        Kerning() = default;
        Kerning(std::string left, std::string right, double adjustment)
            : left(std::move(left)), right(std::move(right)), adjustment(adjustment)
        {
        }

        bool operator==(const Kerning&) const = default;

        Json toJson() const;
        static Kerning fromJson(const Json& json);
    };

    std::int64_t version = 1;
    std::string id;
    std::string name;
    std::string license;
    double capHeight = 0;
    // Keyed by one-character texts.
    std::map<std::string, Glyph> glyphs;
    std::vector<Kerning> kerning;

    EmbroideryFont() = default;
    EmbroideryFont(std::string id, std::string name, std::string license, double capHeight,
                   std::map<std::string, Glyph> glyphs, std::vector<Kerning> kerning)
        : id(std::move(id)), name(std::move(name)), license(std::move(license)), capHeight(capHeight),
          glyphs(std::move(glyphs)), kerning(std::move(kerning))
    {
    }

    bool operator==(const EmbroideryFont&) const = default;

    Json toJson() const;
    static EmbroideryFont fromJson(const Json& json);
};

} // namespace qm
