/*
 * Checks that sha256Hex returns the known SHA-256 digest as 64 lowercase hex digits.
 */
#include <gtest/gtest.h>

#include "Platform/Crypto/Sha256.h"

TEST(Sha256, KnownDigests)
{
    EXPECT_EQ(qm::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(qm::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
