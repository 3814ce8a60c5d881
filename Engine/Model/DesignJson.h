#pragma once

#include <string>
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
// milliseconds. Fails with JsonEncodeError where a number is not finite.
std::string designJsonText(const Design& design);

// Moves every element of "objects" whose "kind" is a text no object form uses out of the
// design object into the returned list, in their order. Anything else stays for the decoder.
std::vector<Json> setAsideUnknownObjects(Json& designObject);

// Parses design.json text, sets unknown objects aside and decodes the design. Fails with
// JsonDecodeError (malformed text, missing or mistyped keys, dates that are not RFC 3339) and
// with ParameterError for an embedded font component of a kind other than run, satin, fill.
DesignJsonContent readDesignJson(std::string_view text);

} // namespace qm
