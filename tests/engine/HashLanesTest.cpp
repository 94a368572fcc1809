// Streams hashed on lanes while the feeding thread goes on: each stream's digest is that of its
// bytes in the order they came, whatever the lanes and however the blocks interleave.

#include "HashLanes.h"
#include "Sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct THashLanesCase {
    const char* Name;
    int Streams;
    int Lanes;
};

class HashLanesTest : public ::testing::TestWithParam<THashLanesCase> {};

TEST_P(HashLanesTest, EachStreamsDigestIsThatOfItsBytesInOrder) {
    const THashLanesCase& c = GetParam();
    constexpr std::size_t BlockSize = 4096;
    std::vector<std::string> streams(static_cast<std::size_t>(c.Streams));
    THashLanes lanes(c.Streams, BlockSize, c.Lanes);
    std::vector<unsigned char> block(3 * BlockSize);
    // Row by row, the streams in turn, pieces of uneven lengths: some empty, some longer than
    // a lane's block.
    for (int row = 0; row < 40; ++row)
        for (int s = 0; s < c.Streams; ++s) {
            const std::size_t length =
                (static_cast<std::size_t>(row) * 2977 + s * 131) % block.size();
            for (std::size_t n = 0; n < length; ++n)
                block[n] = static_cast<unsigned char>(row * 7 + s * 13 + n);
            lanes.Update(s, block.data(), length);
            streams[static_cast<std::size_t>(s)].append(block.begin(), block.begin() + length);
        }
    const std::vector<std::string> digests = lanes.Finish();
    ASSERT_EQ(digests.size(), streams.size());
    for (std::size_t s = 0; s < streams.size(); ++s)
        EXPECT_EQ(digests[s], Sha256Hex(streams[s])) << "stream " << s;
}

INSTANTIATE_TEST_SUITE_P(Lanes, HashLanesTest,
                         ::testing::Values(THashLanesCase{"OneStreamOneLane", 1, 1},
                                           THashLanesCase{"TenStreamsTwoLanes", 10, 2},
                                           THashLanesCase{"TwoStreamsMoreLanesThanStreams", 2, 5},
                                           THashLanesCase{"FiftyStreamsThreeLanes", 50, 3}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(HashLanesStop, LanesLeftWithBlocksQueuedStopAtOnce) {
    std::vector<unsigned char> block(1 << 16, 0xA5);
    THashLanes lanes(4, block.size(), 2);
    for (int n = 0; n < 16; ++n)
        lanes.Update(n % 4, block.data(), block.size());
    // Destroyed without Finish, as when the pass that feeds them raises.
}

} // namespace
