#pragma once

// One reversible change of a design. Applying a command changes the design and returns its
// inverse, which undoes exactly that application when applied to the design as the command
// left it. Both are plain values that own full copies of their payloads; both are stored in
// the document's undo history (UndoStack, Engine/Editing/DocumentHistory.h).
//
// Every check of a case comes before its change, and a batch works on a copy of the design,
// so a failing command or inverse leaves the design exactly as it was. Failures are
// Design::Error, RasterArtwork::Error (artwork layers) and DesignCommandError.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Geometry/AffineTransformMM.h"
#include "Engine/Model/ArtworkLayer.h"
#include "Engine/Model/Design.h"
#include "Engine/Model/DesignMetadata.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Model/Hoop.h"
#include "Engine/Stitches/ColorStop.h"

namespace qm {

struct DesignCommand {
    // Batches (of commands and of inverses) nest at most this deep; a batch counts as one
    // level, its members one deeper. Deeper values fail to decode and to apply.
    static constexpr int maxNestingDepth = 32;

    struct Insert {
        DesignObject object;
        std::int64_t at = 0;
        bool operator==(const Insert&) const = default;
    };
    struct Remove {
        Uuid id;
        bool operator==(const Remove&) const = default;
    };
    struct Move {
        Uuid id;
        std::int64_t to = 0;
        bool operator==(const Move&) const = default;
    };
    // The replacement must carry the same id (DesignCommandError::objectIDMismatch).
    struct ReplaceObject {
        Uuid id;
        DesignObject after;
        bool operator==(const ReplaceObject&) const = default;
    };
    // The object carried through the transform (transformed(), ObjectTransforms.h), stored as
    // the transform rather than as the object it gives: an imported block of a million records
    // moves in a step of a few hundred bytes. Fails as transformed() fails.
    struct TransformObject {
        Uuid id;
        AffineTransformMM transform;
        bool operator==(const TransformObject&) const = default;
    };
    struct Rename {
        std::string to;
        bool operator==(const Rename&) const = default;
    };
    struct SetPalette {
        std::vector<ColorStop> colors;
        bool operator==(const SetPalette&) const = default;
    };
    struct SetHoop {
        std::optional<Hoop> hoop;
        bool operator==(const SetHoop&) const = default;
    };
    struct SetArtwork {
        std::vector<ArtworkLayer> layers;
        bool operator==(const SetArtwork&) const = default;
    };
    struct SetMetadata {
        DesignMetadata metadata;
        bool operator==(const SetMetadata&) const = default;
    };
    struct Batch {
        std::vector<DesignCommand> commands;
        bool operator==(const Batch&) const = default;
    };

    using Value = std::variant<Insert, Remove, Move, ReplaceObject, Rename, SetPalette, SetHoop, SetArtwork,
                               SetMetadata, Batch, TransformObject>;

    // What undoes one application of a command.
    struct Inverse {
        struct RemoveInserted {
            Uuid id;
            bool operator==(const RemoveInserted&) const = default;
        };
        struct Reinsert {
            DesignObject object;
            std::int64_t at = 0;
            bool operator==(const Reinsert&) const = default;
        };
        struct MoveBack {
            Uuid id;
            std::int64_t to = 0;
            bool operator==(const MoveBack&) const = default;
        };
        struct RestoreObject {
            Uuid id;
            DesignObject before;
            bool operator==(const RestoreObject&) const = default;
        };
        // Undoes a transform of an imported block whose records the inverse transform maps back
        // exactly: the records are the current ones mapped by `transform`, everything else is
        // `before`, which is stored without its records. (A transform that loses records to
        // rounding is undone by RestoreObject with one copy of the original object instead;
        // any other kind of object too.)
        struct RestoreTransformed {
            Uuid id;
            AffineTransformMM transform;
            DesignObject before;
            bool operator==(const RestoreTransformed&) const = default;
        };
        // Members in the order in which the command's members were applied.
        struct Batch {
            std::vector<Inverse> inverses;
            bool operator==(const Batch&) const = default;
        };

        using Value = std::variant<RemoveInserted, Reinsert, MoveBack, RestoreObject, Rename, SetPalette, SetHoop,
                                   SetArtwork, SetMetadata, Batch, RestoreTransformed>;
        Value value;

        Inverse(Value value) : value(std::move(value)) {}
        template <class Case>
            requires std::is_constructible_v<Value, Case&&>
        Inverse(Case&& payload) : value(std::forward<Case>(payload))
        {
        }

        bool operator==(const Inverse&) const = default;

        // Changes the design back. Restored artwork layers are checked again (a stored
        // history may have been altered); a batch undoes its members last to first on a copy.
        void apply(Design& design) const;

        // Deepest batch nesting: 0 for a single inverse, 1 for a batch of single inverses.
        int nestingDepth() const;

        // {"<case>": {payload}}; see DesignCommand::toJson.
        Json toJson() const;
        // Fails as corrupt data (JsonDecodeError) for an object without exactly one case key,
        // a batch nested deeper than maxNestingDepth or an unsafe artwork layer.
        static Inverse fromJson(const Json& json);
    };

    Value value;

    DesignCommand(Value value) : value(std::move(value)) {}
    template <class Case>
        requires std::is_constructible_v<Value, Case&&>
    DesignCommand(Case&& payload) : value(std::forward<Case>(payload))
    {
    }

    bool operator==(const DesignCommand&) const = default;

    // Changes the design and returns the inverse of this application.
    Inverse apply(Design& design) const;

    // "replace:<ID>", "rename", "palette", "hoop", "metadata"; every other case gives
    // "structural:" and a new random UUID, so it never coalesces.
    std::string mergeClass() const;

    int nestingDepth() const;

    // {"<case>": {payload}} with the payload keyed by name ("_0" for an unlabelled one); the
    // model's own coding for objects, colours, hoops, layers and metadata.
    Json toJson() const;
    static DesignCommand fromJson(const Json& json);
};

// Checks one artwork layer as a stored history must hold it: RasterArtwork::validate, and a
// vector source, when present, a safe ".svg" path under the package's vector source folder.
// Throws RasterArtwork::Error.
void validateHistoryArtworkLayer(const ArtworkLayer& layer);
// Checks a whole layer list: the package's list rule (RasterArtwork::validateLayerList), then
// each layer as above. Throws RasterArtwork::Error.
void validateHistoryArtworkLayers(const std::vector<ArtworkLayer>& layers);

} // namespace qm

// Hashes agree with equality. Objects are hashed by kind and id, artwork layers by id and
// asset path: equal commands still hash alike, and whole objects are not walked.
template <>
struct std::hash<qm::DesignCommand> {
    std::size_t operator()(const qm::DesignCommand& command) const noexcept;
};
template <>
struct std::hash<qm::DesignCommand::Inverse> {
    std::size_t operator()(const qm::DesignCommand::Inverse& inverse) const noexcept;
};
