#include "PartHasher.h"
#include "Sha256.h"
#include "TestFiles.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The sizes of the parts hashed one after another by one hasher, for blocks of BlockSize:
// empty parts, parts inside one block, on a block boundary and across many blocks.
std::vector<std::int64_t> PartSizes(std::int64_t BlockSize) {
    return {0, 1, 7, 0, 64, 65, BlockSize, BlockSize + 1, 40 * BlockSize + 3, 0};
}

struct THasherCase {
    const char* Name;
    std::size_t BlockSize;
    std::size_t Depth; // 0: one buffer, waited for before each refill; else a ring of Depth + 1
};

std::string HasherCaseName(const testing::TestParamInfo<THasherCase>& Info) {
    return Info.param.Name;
}

class PartHasherTest : public testing::TestWithParam<THasherCase> {};

// Copies each part block by block as a copy loop would, handing every block to the hasher
// and refilling buffers as early as the hasher allows; a buffer is spoiled with other bytes
// before every refill, so a block still being hashed when the caller may reuse it would
// change the digest.
TEST_P(PartHasherTest, DigestsEqualOneShotHashing) {
    const auto [name, blockSize, depth] = GetParam();
    const std::size_t bufferCount = depth + 1;
    std::vector<std::vector<char>> buffers(bufferCount, std::vector<char>(blockSize));
    TPartHasher hasher(std::max<std::size_t>(depth, 1));
    std::size_t turn = 0;
    for (std::int64_t partSize : PartSizes(static_cast<std::int64_t>(blockSize))) {
        const std::string part = Pattern(partSize + 13).substr(13);
        hasher.BeginPart();
        for (std::size_t at = 0; at < part.size(); at += blockSize) {
            std::vector<char>& buffer = buffers[turn++ % bufferCount];
            if (depth == 0)
                hasher.WaitIdle();
            std::fill(buffer.begin(), buffer.end(), '\xA5');
            const std::size_t size = std::min(blockSize, part.size() - at);
            std::memcpy(buffer.data(), part.data() + at, size);
            hasher.Hash(buffer.data(), size);
        }
        EXPECT_EQ(hasher.EndPart(), Sha256Hex(part)) << "part of " << partSize << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, PartHasherTest,
                         testing::Values(THasherCase{"OneByteOneBuffer", 1, 0},
                                         THasherCase{"OneByteTwoBuffers", 1, 1},
                                         THasherCase{"SevenBytesTwoBuffers", 7, 1},
                                         THasherCase{"SevenBytesRingOfFive", 7, 4},
                                         THasherCase{"DiskBufferOneBuffer", 256 * 1024, 0},
                                         THasherCase{"DiskBufferTwoBuffers", 256 * 1024, 1},
                                         THasherCase{"DiskBufferRingOfFive", 256 * 1024, 4}),
                         HasherCaseName);

TEST(PartHasherLifeTest, BeginPartDropsAnUnfinishedPart) {
    const std::string block = Pattern(70000);
    TPartHasher hasher;
    hasher.Hash(block.data(), block.size());
    hasher.BeginPart();
    hasher.Hash(block.data(), 5);
    EXPECT_EQ(hasher.EndPart(), Sha256Hex(block.substr(0, 5)));
    EXPECT_EQ(hasher.EndPart(), Sha256Hex(""));
}

// The threads of this process.
std::size_t ThreadCount() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// True once the process has Count threads, within a second (a joined thread leaves
// /proc a moment after the join returns).
bool ThreadCountComesBackTo(std::size_t Count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (ThreadCount() != Count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The destructor lets the thread finish the blocks in hand and joins it: no thread is left
// to read a buffer freed after the hasher.
TEST(PartHasherLifeTest, DestroyedWithBlocksInHandJoinsItsThread) {
    const std::size_t before = ThreadCount();
    for (const std::size_t depth : {1u, 4u}) {
        for (int i = 0; i < 10; ++i) {
            auto block = std::make_unique<std::string>(Pattern(1 << 16));
            {
                TPartHasher hasher(depth);
                for (std::size_t k = 0; k < depth; ++k)
                    hasher.Hash(block->data(), block->size());
                EXPECT_EQ(ThreadCount(), before + 1);
            }
            block.reset();
            EXPECT_TRUE(ThreadCountComesBackTo(before)) << "depth " << depth << ", round " << i;
        }
    }
}

} // namespace
