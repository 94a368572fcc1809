// Parts spread over lanes: every part done once, the waiting thread told of the progress, a
// failure or a stop ending the run with no part begun after it, each lane's buffer its own.

#include "PartLanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

struct TLanesCase {
    const char* Name;
    int Parts;
    int Lanes;
};

class PartLanesTest : public ::testing::TestWithParam<TLanesCase> {};

TEST_P(PartLanesTest, EveryPartRunsOnceAndTheProgressEndsAtTheTotal) {
    const TLanesCase& c = GetParam();
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(c.Parts));
    std::vector<std::int64_t> reports;
    const std::thread::id caller = std::this_thread::get_id();
    const bool done = RunInLanes(
        c.Parts,
        [&](int Part, TLaneProgress& Progress) {
            EXPECT_NE(std::this_thread::get_id(), caller);
            ++runs[static_cast<std::size_t>(Part)];
            // More than a progress step in all, in blocks that do not divide it.
            for (int block = 0; block < 3; ++block)
                EXPECT_TRUE(Progress.Advance(LaneProgressStep / 2 + Part));
        },
        [&](std::int64_t Done) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            reports.push_back(Done);
            return true;
        },
        {}, c.Lanes);
    EXPECT_TRUE(done);
    for (const std::atomic<int>& count : runs)
        EXPECT_EQ(count.load(), 1);
    std::int64_t total = 0;
    for (int part = 0; part < c.Parts; ++part)
        total += 3 * (LaneProgressStep / 2 + part);
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), total);
}

INSTANTIATE_TEST_SUITE_P(Counts, PartLanesTest,
                         ::testing::Values(TLanesCase{"NoParts", 0, 2},
                                           TLanesCase{"OnePartTwoLanes", 1, 2},
                                           TLanesCase{"ThreePartsTwoLanes", 3, 2},
                                           TLanesCase{"ManyPartsFourLanes", 50, 4},
                                           TLanesCase{"OneLane", 5, 1}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A job that fails ends the run with its error; no part is begun after it, and the lanes that
// were working stop at their next block.
TEST(PartLanes, AFailureIsRaisedAndNoPartBegunAfterIt) {
    std::mutex mutex;
    std::vector<int> begun;
    EXPECT_THROW(RunInLanes(
                     20,
                     [&](int Part, TLaneProgress& Progress) {
                         {
                             std::lock_guard lock(mutex);
                             begun.push_back(Part);
                         }
                         if (Part == 0)
                             throw std::runtime_error("part 0");
                         while (Progress.Advance(1)) // until the failure stops the run
                             std::this_thread::yield();
                     },
                     {}, {}, 2),
                 std::runtime_error);
    EXPECT_LE(begun.size(), 2U) << "the first part of each lane, nothing after the failure";
}

// A stop asked by the progress report or requested from another thread ends the run after the
// blocks in hand: false, and no further part begun.
TEST(PartLanes, AStopEndsTheRunAfterTheBlockInHand) {
    for (const bool fromToken : {false, true}) {
        std::stop_source stop;
        std::promise<void> started;
        std::atomic<int> begun{0};
        std::atomic<bool> announced{false};
        std::thread stopper;
        const bool done = RunInLanes(
            10,
            [&](int, TLaneProgress& Progress) {
                ++begun;
                if (!announced.exchange(true))
                    started.set_value();
                while (Progress.Advance(LaneProgressStep)) // news for the waiting thread
                    std::this_thread::yield();
            },
            [&](std::int64_t) {
                if (!fromToken)
                    return false;
                if (!stopper.joinable())
                    stopper = std::thread([&] {
                        started.get_future().wait();
                        stop.request_stop();
                    });
                return true;
            },
            stop.get_token(), 2);
        if (stopper.joinable())
            stopper.join();
        EXPECT_FALSE(done) << fromToken;
        EXPECT_LE(begun.load(), 2) << fromToken;
    }
}

} // namespace

// Equal parts that do not fill the processors' last round get as many lanes as make that round
// fill every processor, within four lanes per processor and MostLanes in all; the fewest lanes
// that do it. Many processors get MostLanes.
TEST(PartLanes, TheLastRoundOfPartsKeepsEveryProcessorBusy) {
    struct TBalanceCase {
        int Parts;
        int Processors;
        int Lanes;
    };
    for (const TBalanceCase& c :
         {TBalanceCase{0, 2, 1}, TBalanceCase{1, 2, 1}, TBalanceCase{2, 2, 2},
          TBalanceCase{3, 2, 3}, TBalanceCase{4, 2, 2}, TBalanceCase{5, 2, 5},
          TBalanceCase{51, 2, 3}, TBalanceCase{47, 2, 2}, TBalanceCase{3, 1, 1},
          TBalanceCase{7, 4, 7}, TBalanceCase{11, 3, 3}, TBalanceCase{50, 15, 8},
          TBalanceCase{5, 15, 5}, TBalanceCase{33, 8, 8}})
        EXPECT_EQ(BalancedLaneCount(c.Parts, c.Processors), c.Lanes)
            << c.Parts << " parts on " << c.Processors << " processors";
}

// A lane's buffer is its own: no other lane writes into it while a part is in hand, it is the
// same from one part to the next, and a larger request gets a buffer of the size asked.
TEST(PartLanes, EachLaneKeepsABufferOfItsOwn) {
    constexpr std::size_t small = 4096;
    std::mutex mutex;
    std::map<std::thread::id, std::set<char*>> buffers; // by lane, for the small size
    std::atomic<int> overwritten{0};
    const bool done = RunInLanes(
        40,
        [&](int Part, TLaneProgress& Progress) {
            const std::size_t size = Part % 10 == 9 ? 3 * small : small;
            char* buffer = Progress.Buffer(size);
            std::memset(buffer, Part, size);
            std::this_thread::yield(); // other lanes fill theirs meanwhile
            if (std::count(buffer, buffer + size, static_cast<char>(Part)) !=
                static_cast<std::ptrdiff_t>(size))
                ++overwritten;
            if (size == small) {
                std::lock_guard lock(mutex);
                buffers[std::this_thread::get_id()].insert(buffer);
            }
        },
        {}, {}, 4);
    EXPECT_TRUE(done);
    EXPECT_EQ(overwritten.load(), 0);
    for (const auto& [lane, seen] : buffers)
        EXPECT_LE(seen.size(), 2U) << "one buffer, and one more after a larger request at most";
}
