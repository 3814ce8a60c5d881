#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Foundation/Json.h"
#include "Engine/Model/Design.h"

namespace qm {

// Keeps what a newer version stored in "design.json" alive across an open and save: objects
// of unknown kinds are taken out raw on reading and put back at their positions on writing,
// and JSON keys this version does not know are copied back from the stored JSON. A key this
// version does know but left out of the fresh encoding (a value the user cleared) is never
// copied back, at any depth. All functions are pure.
struct DesignJsonPreservation {
    DesignJsonPreservation() = delete;

    struct Decoded {
        Design design;
        // In ascending index.
        std::vector<QMDesignDocument::ForeignObject> foreignObjects;
        // The parsed text with the records of imported blocks left out (StoredDesignJson).
        Json outline;
    };

    // Splits the stored bytes into the design of the known objects and the foreign objects.
    // Throws QMDesignDocument::Error::corruptEntry("design.json") for JSON of the wrong shape
    // or a design that does not decode, and the parser's JsonDecodeError for bytes that are
    // not JSON.
    static Decoded decodeDesignJSON(std::string_view bytes);

    // The design JSON to write: the fresh encoding, with the stored keys this version does
    // not know merged back and the foreign objects reinserted at their indexes. Throws the
    // parser's error when the stored JSON or a foreign object does not parse, and
    // JsonEncodeError when the result cannot be written.
    static std::string mergeDesignJSON(std::string_view encoded, const std::optional<std::string_view>& stored,
                                       const std::vector<QMDesignDocument::ForeignObject>& foreignObjects);
    // The same for a design, written as designJsonText writes it (large imported blocks go
    // straight to text, never through a tree), merged with the stored text's outline.
    static std::string mergeDesignJSON(const Design& design, const StoredDesignJson* stored,
                                       const std::vector<QMDesignDocument::ForeignObject>& foreignObjects);

    // Merges one freshly encoded object with the stored dictionary of the same object.
    // `known`, when given, is the stored object decoded and encoded again by this version:
    // a stored key that it lacks is one this version does not know.
    static Json mergeObjectJSON(const Json& fresh, const Json& stored, const Json* known = nullptr);

    // The fresh dictionary with every stored key it lacks, recursively into dictionaries both
    // hold; with `known` given, only keys that `known` lacks at the same place are copied.
    static Json mergeUnknownKeys(const Json& fresh, const Json& stored, const Json* known = nullptr);

    // The object's id text: kind text, the payload under it, "base", "id".
    static std::optional<std::string> objectID(const Json& object);

    // The known object kinds, including "curveRun".
    static bool isKnownObjectKind(std::string_view kind);

    // An estimate, from one pass over the text without building anything, of the bytes the
    // parsed JSON tree takes: every value, object member and array slot, and the heap of
    // long strings. decodeDesignJSON refuses text whose estimate exceeds
    // maxDecodingBytes. The budget admits the largest design this program writes (imported
    // stitches up to the readers' 2,000,000 records take about 930 MB as a tree), so every
    // saved document opens again, and bounds a hostile package to the budget plus its text.
    static std::uint64_t decodingCost(std::string_view text);
    static constexpr std::uint64_t maxDecodingBytes = 1'073'741'824;
    // The longest run of white space between JSON tokens. Pretty-printed text, nested as deep
    // as maxJsonDepth, has runs of about a thousand; decodeDesignJSON refuses text with a run
    // longer than maxWhiteSpaceRun, which would cost the parser its length in memory and time.
    static std::size_t longestWhiteSpaceRun(std::string_view text);
    static constexpr std::size_t maxWhiteSpaceRun = 65'536;

    // Parses package JSON text; malformed text or nesting deeper than maxJsonDepth fails
    // with JsonDecodeError.
    static Json parse(std::string_view text);
    static constexpr int maxJsonDepth = 512;
};

} // namespace qm
