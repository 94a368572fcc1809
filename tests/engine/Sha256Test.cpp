/*
 * Checks SHA-256 against known digests, through the one-call Sha256Hex and through a TSha256 fed
 * in pieces. One hash object takes two messages in a row, so state that outlived Final would spoil
 * the second digest. Separate tests cover Reset and the recognition of digest text.
 */
#include "Sha256.h"
#include "Errors.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct TVector {
    const char* Name;
    std::string Message;
    const char* Digest;
};

std::string VectorName(const testing::TestParamInfo<TVector>& Info) {
    return Info.param.Name;
}

class Sha256VectorTest : public testing::TestWithParam<TVector> {};

TEST_P(Sha256VectorTest, GivesTheKnownDigestWholeAndInPieces) {
    const TVector& vector = GetParam();
    EXPECT_EQ(Sha256Hex(vector.Message), vector.Digest);

    // Uneven pieces, and a second message after Final: Final starts afresh.
    TSha256 hash;
    hash.Update("left over", 9);
    hash.Final();
    // Pieces grow 1, 4, 13, 40 and the last is clipped: the 56-byte message goes in as 1, 4, 13
    // and 38 bytes. An empty message skips the loop.
    for (std::size_t at = 0, piece = 1; at < vector.Message.size();
         at += piece, piece = piece * 3 + 1)
        hash.Update(vector.Message.data() + at, std::min(piece, vector.Message.size() - at));
    hash.Update(nullptr, 0);
    EXPECT_EQ(hash.Final(), vector.Digest);
}

// Padding takes at least 9 bytes, so 56 message bytes spill into a second 64-byte block; a million
// bytes fill exactly 15625 blocks, and padding gets one of its own.
INSTANTIATE_TEST_SUITE_P(
    Fips180, Sha256VectorTest,
    testing::Values(
        TVector{"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        TVector{"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        TVector{"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        TVector{"MillionA", std::string(1000000, 'a'),
                "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}),
    VectorName);

TEST(Sha256Test, ResetDropsWhatWasAdded) {
    TSha256 hash;
    hash.Update("xyz", 3);
    hash.Reset();
    hash.Update("abc", 3);
    EXPECT_EQ(hash.Final(), Sha256Hex("abc"));
}

TEST(Sha256Test, RecognisesDigestText) {
    const std::string digest(Sha256Hex("abc"));
    EXPECT_TRUE(IsSha256Hex(digest));
    std::string upper = digest;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(IsSha256Hex(upper));
    EXPECT_FALSE(IsSha256Hex(digest.substr(1)));
    EXPECT_FALSE(IsSha256Hex(digest + "0"));
    // Still 64 characters long, so only the letter g can make it fail.
    EXPECT_FALSE(IsSha256Hex("g" + digest.substr(1)));
    EXPECT_FALSE(IsSha256Hex(""));
}

} // namespace
