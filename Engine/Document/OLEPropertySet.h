#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Engine/Formats/Bytes.h"
#include "Engine/Foundation/Date.h"

namespace qm {

// One property-set stream (as in the summary-information streams of compound documents),
// first section only, as typed values keyed by property identifier. 8-bit strings are
// decoded in the code page that property 1 names. Failures are CodecError values.
class OLEPropertySet {
public:
    // One property value. Types without a mapping are kept as `unsupported` with their type
    // code.
    struct Value {
        enum class Kind { integer, double_, bool_, string, date, blob, unsupported };

        Kind kind = Kind::integer;
        std::int64_t integerValue = 0; // integer
        double doubleValue = 0;        // double_
        bool boolValue = false;        // bool_
        std::string stringValue;       // string
        Date dateValue;                // date
        Bytes blobValue;               // blob
        std::uint16_t typeCode = 0;    // unsupported

        static Value integer(std::int64_t v);
        static Value real(double v);
        static Value boolean(bool v);
        static Value string(std::string v);
        static Value date(Date v);
        static Value blob(Bytes v);
        static Value unsupported(std::uint16_t typeCode);

        bool operator==(const Value&) const = default;
    };

    // Parses one property-set stream; throws CodecError (truncated, unrecognized, corrupt).
    explicit OLEPropertySet(ByteView data);
    OLEPropertySet() = default;

    const std::map<std::uint32_t, Value>& values() const { return values_; }

    // Property 1's integer; a value stored as a 16-bit signed number reads back unsigned, so
    // code page 65001 is 65001. Nothing when property 1 is missing or not an integer.
    std::optional<std::int64_t> codePage() const;
    // The integer payload of a property, or nothing when missing or of another kind.
    std::optional<std::int64_t> integer(std::uint32_t id) const;
    // The string payload of a property, or nothing when missing or of another kind.
    std::optional<std::string> string(std::uint32_t id) const;

    // Most properties a section may declare.
    static constexpr std::uint32_t maxProperties = 4096;

    bool operator==(const OLEPropertySet&) const = default;

private:
    std::map<std::uint32_t, Value> values_;
};

} // namespace qm
