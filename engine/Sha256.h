#pragma once
// SHA-256 through Nettle, which uses the processor's SHA instructions where it has them: as
// fast as OpenSSL's, from a library a tenth of its size that needs no start-up of its own.

#include <nettle/sha2.h>

#include <cstddef>
#include <string>
#include <string_view>

// One SHA-256 computation at a time: feed the message with Update, take the digest with
// Final, which also starts a new, empty message.
class TSha256 {
public:
    TSha256();
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;

    // Adds Size bytes from Data to the message; Data may be null when Size is 0.
    void Update(const void* Data, std::size_t Size);
    // The digest of everything added since the last Final (or construction): 64 lowercase
    // hexadecimal digits. Starts a new message.
    std::string Final();
    // Drops what was added and starts a new message.
    void Reset();

private:
    sha256_ctx FContext;
};

// The digest of Bytes in one call, as TSha256::Final gives it.
std::string Sha256Hex(std::string_view Bytes);

// True when Text is 64 hexadecimal digits, lowercase or uppercase.
bool IsSha256Hex(std::string_view Text);
