#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Engine/Foundation/Json.h"

namespace qm::test {

// Decodes `text` as T and returns the decode error, or nothing when it decoded.
template <class T>
std::optional<JsonDecodeError> decodeError(const std::string& text)
{
    try {
        (void)fromJson<T>(parseJson(text));
    } catch (const JsonDecodeError& e) {
        return e;
    }
    return std::nullopt;
}

// Encodes, decodes and compares; also checks that the compact text is stable.
template <class T>
void expectRoundTrip(const T& value)
{
    Json json = toJson(value);
    T back = fromJson<T>(parseJson(dumpJson(json)));
    EXPECT_TRUE(back == value) << dumpJson(json);
    EXPECT_EQ(dumpJson(toJson(back)), dumpJson(json));
}

// A decode case of a table: JSON text and whether it must decode.
struct DecodeCase {
    const char* name;
    std::string json;
    bool decodes;
};

template <class T>
void runDecodeTable(const std::vector<DecodeCase>& cases)
{
    for (const auto& c : cases) {
        auto error = decodeError<T>(c.json);
        EXPECT_EQ(!error.has_value(), c.decodes) << c.name << ": " << (error ? error->caseText() : std::string("decoded"));
    }
}

} // namespace qm::test
