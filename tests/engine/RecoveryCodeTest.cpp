/*
 * Exercises TRecoveryCode and TRowCoder on single rows of blocks held in memory. One coder
 * computes the recovery blocks from random parts, and a second one rebuilds chosen sets of lost
 * blocks, which are compared with the originals. A coder has to be used in order: plan, begin the
 * row, add the sources, then read the outputs. Blocks are numbered with the parts first and the
 * recovery blocks after them.
 */
#include "RecoveryCode.h"
#include "Errors.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace {

// The size of every block buffer and the longest row the coders are built for, so no RowLength in
// the table may exceed it.
constexpr std::size_t Capacity = 4096;

struct TCodeCase {
    int PartsCount;
    int RecoveryCount;
    std::size_t RowLength;
};

void PrintTo(const TCodeCase& Case, std::ostream* Out) {
    *Out << Case.PartsCount << "+" << Case.RecoveryCount << "/" << Case.RowLength;
}

// Every set of 1 .. N + 1 of the row's blocks where there are few, else some drawn at random
// (fewer for the widest rows, whose plans take a large matrix inversion each); each set in
// ascending order.
std::vector<std::vector<int>> LostPatterns(int Blocks, int RecoveryCount, std::mt19937& Random) {
    std::vector<std::vector<int>> patterns;
    // Up to 12 blocks there are at most 4095 sets to go through. In the table this covers rows of
    // 2, 3 and 7 blocks, and the larger ones are sampled.
    if (Blocks <= 12) {
        // Each bit stands for one block: mask 5, binary 101, means that blocks 0 and 2 are lost.
        // Starting at 1 leaves out the empty set.
        for (std::uint32_t mask = 1; mask < (1u << Blocks); ++mask) {
            std::vector<int> lost;
            for (int j = 0; j < Blocks; ++j)
                if (mask & (1u << j))
                    lost.push_back(j);
            if (static_cast<int>(lost.size()) <= RecoveryCount + 1)
                patterns.push_back(lost);
        }
        return patterns;
    }
    std::vector<int> all(Blocks);
    for (int j = 0; j < Blocks; ++j)
        all[j] = j;
    // A row of 58 blocks still gets 2000 samples, one of 255 gets 12.
    const int count = Blocks > 60 ? 12 : 2000;
    for (int n = 0; n < count; ++n) {
        std::shuffle(all.begin(), all.end(), Random);
        // Gives 1 to N + 1 blocks, so with N = 8 some samples hold nine and must be refused.
        const auto size = 1 + Random() % static_cast<unsigned>(RecoveryCount + 1);
        // The front of a shuffled list cannot name a block twice, which Plan would reject.
        std::vector<int> lost(all.begin(), all.begin() + size);
        std::sort(lost.begin(), lost.end());
        patterns.push_back(lost);
    }
    return patterns;
}

class RowCoderTest : public testing::TestWithParam<TCodeCase> {};

// Codes one row, then rebuilds it for every pattern of up to N + 1 unusable blocks (a sample
// of them where there are many): each unusable block, part or recovery block, comes back exactly,
// and one more unusable block than N is refused.
TEST_P(RowCoderTest, RebuildsEveryPatternOfUpToNLostBlocks) {
    const TCodeCase& c = GetParam();
    const TRecoveryCode code(c.PartsCount, c.RecoveryCount);
    const int blocks = code.BlocksPerRow();
    // The seed depends only on the case, so a failure can be repeated: 4 + 3 blocks of length 100
    // give 7100.
    std::mt19937 random(static_cast<unsigned>(blocks * 1000 + c.RowLength));
    std::vector<std::unique_ptr<unsigned char[]>> row;
    for (int j = 0; j < blocks; ++j) {
        row.push_back(std::make_unique<unsigned char[]>(Capacity));
        for (std::size_t t = 0; t < Capacity; ++t)
            row[j][t] = static_cast<unsigned char>(random());
    }
    TRowCoder encoder(code, Capacity);
    encoder.PlanEncoding();
    encoder.BeginRow(c.RowLength);
    for (int part = 0; part < c.PartsCount; ++part)
        encoder.AddSource(part, row[part].get());
    // Replaces the random filling of the recovery blocks with the computed bytes. With 4 parts and
    // 3 recovery blocks these are blocks 4 to 6.
    for (int n = 0; n < c.RecoveryCount; ++n)
        std::copy_n(encoder.Output(n), c.RowLength, row[c.PartsCount + n].get());

    // One decoder serves all the patterns, so anything left over from an earlier plan or row would
    // spoil a later result.
    TRowCoder decoder(code, Capacity);
    for (const std::vector<int>& lost : LostPatterns(blocks, c.RecoveryCount, random)) {
        std::vector<bool> usable(blocks, true);
        for (int j : lost)
            usable[j] = false;
        const bool repairable = static_cast<int>(lost.size()) <= c.RecoveryCount;
        // Too many lost blocks make Plan return false; it does not throw for that.
        ASSERT_EQ(decoder.Plan(usable, lost), repairable) << lost.size();
        if (!repairable)
            continue;
        decoder.BeginRow(c.RowLength);
        // The plan decides which of the usable blocks are read, and only those are added.
        for (int source : decoder.Sources())
            decoder.AddSource(source, row[source].get());
        // Outputs follow the order of the lost list, not the block numbers: for {2, 5}, Output(1)
        // is block 5.
        for (std::size_t w = 0; w < lost.size(); ++w)
            ASSERT_TRUE(
                std::equal(decoder.Output(w), decoder.Output(w) + c.RowLength, row[lost[w]].get()))
                << "block " << lost[w];
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, RowCoderTest,
                         testing::Values(TCodeCase{1, 1, 1}, TCodeCase{2, 1, 4096},
                                         TCodeCase{4, 3, 100}, TCodeCase{5, 8, 4033},
                                         TCodeCase{10, 8, 777}, TCodeCase{50, 8, 64},
                                         TCodeCase{247, 8, 33}));

TEST(RowCoderTest, RefusesAPlanThatNamesAUsableOrUnknownBlock) {
    const TRecoveryCode code(3, 2);
    TRowCoder coder(code, Capacity);
    // Three parts and two recovery blocks make blocks 0 to 4, of which only block 1 is unusable.
    // The plans below name a usable block, a block past the end and the same block twice, and the
    // last passes two flags where five are needed.
    const std::vector<bool> usable = {true, false, true, true, true};
    EXPECT_THROW(coder.Plan(usable, {0}), EEngineError);
    EXPECT_THROW(coder.Plan(usable, {5}), EEngineError);
    EXPECT_THROW(coder.Plan(usable, {1, 1}), EEngineError);
    EXPECT_THROW(coder.Plan({true, true}, {}), EEngineError);
    ASSERT_TRUE(coder.Plan(usable, {1}));
    // Block 1 is the one being rebuilt, so it is no source of this plan. It must be refused by its
    // number, before the null pointer is read.
    EXPECT_THROW(coder.AddSource(1, nullptr), EEngineError);
    EXPECT_THROW(coder.BeginRow(Capacity + 1), EEngineError);
}

} // namespace
