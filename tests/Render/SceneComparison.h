/*
 * Compares two stitch scenes part by part for tests and labels each mismatch with the given name.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Render/Scene/StitchScene.h"

namespace qm::test {

// Everything two scenes show, bit for bit (their ids aside).
inline void expectSameScene(const StitchScene& actual, const StitchScene& expected, const std::string& name)
{
    // Has to end the comparison on a mismatch: the memcmp below reads the expected length from
    // both arrays and would run past the end of a shorter one.
    ASSERT_EQ(actual.segments().size(), expected.segments().size()) << name;
    EXPECT_EQ(std::memcmp(actual.segments().data(), expected.segments().data(),
                          expected.segments().size() * sizeof(ThreadSegment)),
              0)
        << name;
    EXPECT_EQ(actual.jumps(), expected.jumps()) << name;
    EXPECT_EQ(actual.bounds(), expected.bounds()) << name;
    EXPECT_EQ(actual.colors(), expected.colors()) << name;
    EXPECT_EQ(actual.blocks(), expected.blocks()) << name;
    EXPECT_EQ(actual.objectRanges(), expected.objectRanges()) << name;
}

} // namespace qm::test
