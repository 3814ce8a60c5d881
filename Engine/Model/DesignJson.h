#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Model/Design.h"

namespace qm {

// The content of a design.json entry: the design and, untouched, the objects whose "kind"
// this version does not know (set aside before decoding so that newer object kinds do not
// stop a design from opening).
struct DesignJsonContent {
    Design design;
    std::vector<Json> setAsideObjects;
};

// The design.json text: keys sorted, pretty-printed, dates as RFC 3339 UTC text with
// milliseconds; the records of imported blocks of 1,024 stitches or more are written compact
// (the rest of the block pretty), which keeps the largest designs well inside a document.
// Fails with JsonEncodeError where a number is not finite.
std::string designJsonText(const Design& design);

// A design's JSON tree for writing: the imported blocks that design.json holds compact stand in
// the tree without their records, listed by object index.
struct DesignJsonTree {
    Json tree;
    std::map<std::size_t, const StitchBlock*> largeBlocks;

    // The stand-in of an imported object's records (its empty "importedStitches" → "block" →
    // "stitches" array), or null for any other object.
    static const Json* standIn(const Json& object);
};
DesignJsonTree designJsonTree(const Design& design);

// The text of a design tree as designJsonText(design) writes it, each node in `blocks` (a
// stand-in) written as its block's records, compact.
std::string designJsonText(const Json& tree, const std::unordered_map<const Json*, const StitchBlock*>& blocks);

// Moves every element of "objects" whose "kind" is a text no object form uses out of the
// design object into the returned list, in their order. Anything else stays for the decoder.
std::vector<Json> setAsideUnknownObjects(Json& designObject);

// Parses design.json text, sets unknown objects aside and decodes the design. Fails with
// JsonDecodeError (malformed text, missing or mistyped keys, dates that are not RFC 3339) and
// with ParameterError for an embedded font component of a kind other than run, satin, fill.
DesignJsonContent readDesignJson(std::string_view text);

} // namespace qm
