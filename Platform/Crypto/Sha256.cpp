/*
 * Hashes a byte buffer with one OpenSSL call and spells the digest as text; a failed call or an
 * unexpected length throws, so a digest that comes back is complete.
 */
#include "Platform/Crypto/Sha256.h"

#include <stdexcept>

#include <openssl/evp.h>

namespace qm {

Sha256Digest sha256(std::string_view bytes)
{
    Sha256Digest digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size())
        throw std::runtime_error("SHA-256 digest failed");
    return digest;
}

std::string hexString(const Sha256Digest& digest)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (auto b : digest) {
        // The high half goes first, so the byte 0x3A becomes "3a".
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string sha256Hex(std::string_view bytes)
{
    return hexString(sha256(bytes));
}

} // namespace qm
