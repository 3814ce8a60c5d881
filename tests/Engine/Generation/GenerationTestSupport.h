#pragma once

// Helpers shared by the generator tests: the text a parameter check fails with, and the
// non-finite numbers those checks are fed.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "Engine/Foundation/ParameterError.h"
#include "Engine/Generation/GenerationError.h"

namespace qm::generationtest {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// Runs `body` and returns the invalidParameter text it fails with (`whenNone` when it
// succeeds): the generator's own, or that of a model record's check it runs first.
template <class F>
std::string failureText(F&& body, std::string whenNone = {})
{
    try {
        body();
    } catch (const GenerationError& e) {
        EXPECT_EQ(e.errorCase(), GenerationError::Case::invalidParameter);
        return e.message();
    } catch (const ParameterError& e) {
        return e.message();
    }
    return whenNone;
}

} // namespace qm::generationtest
