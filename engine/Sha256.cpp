/*
 * Wraps Nettle's SHA-256 context: Update feeds it bytes, Final returns the digest as hex and
 * leaves the object ready for the next message, and Sha256Hex does both for one buffer.
 */
#include "Sha256.h"

#include <cstdint>

TSha256::TSha256() {
    Reset();
}

void TSha256::Reset() {
    sha256_init(&FContext);
}

void TSha256::Update(const void* Data, std::size_t Size) {
    // An empty update adds nothing, and skipping it keeps a null Data away from Nettle.
    if (Size > 0)
        sha256_update(&FContext, Size, static_cast<const std::uint8_t*>(Data));
}

std::string TSha256::Final() {
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&FContext, SHA256_DIGEST_SIZE, digest); // also starts a new message
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * SHA256_DIGEST_SIZE);
    for (const std::uint8_t byte : digest) {
        // High half first: byte 0x3A gives "3", then "a".
        hex += Digits[byte >> 4];
        hex += Digits[byte & 0x0F];
    }
    return hex;
}

std::string Sha256Hex(std::string_view Bytes) {
    TSha256 hash;
    hash.Update(Bytes.data(), Bytes.size());
    return hash.Final();
}

bool IsSha256Hex(std::string_view Text) {
    if (Text.size() != 64)
        return false;
    for (char c : Text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}
