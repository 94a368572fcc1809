#include "Sha256.h"
#include "Errors.h"

#include <openssl/evp.h>

namespace {

void Check(int Result, const char* What) {
    if (Result != 1)
        throw EEngineError(std::string("SHA-256: ") + What + " failed");
}

} // namespace

TSha256::TSha256()
    : FContext(EVP_MD_CTX_new()) {
    if (!FContext)
        throw EEngineError("SHA-256: no memory for the digest context");
    try {
        Reset();
    } catch (...) {
        EVP_MD_CTX_free(FContext);
        throw;
    }
}

TSha256::~TSha256() {
    EVP_MD_CTX_free(FContext);
}

void TSha256::Reset() {
    Check(EVP_DigestInit_ex(FContext, EVP_sha256(), nullptr), "init");
}

void TSha256::Update(const void* Data, std::size_t Size) {
    if (Size > 0)
        Check(EVP_DigestUpdate(FContext, Data, Size), "update");
}

std::string TSha256::Final() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    Check(EVP_DigestFinal_ex(FContext, digest, &length), "final");
    Reset();
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        hex += Digits[digest[i] >> 4];
        hex += Digits[digest[i] & 0x0F];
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
