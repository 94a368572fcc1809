// Throughput of the recovery code in memory (never run by the tests): coding k = 10 parts into
// N = 1 .. 8 recovery blocks row by row, as the slicer's pass does (blocks handed over one at a
// time, every block's CRC-32C taken), over 1 GiB of source; XOR parity (ISA-L xor_gen) beside
// N = 1; and rebuilding one lost part from the nine others and recovery file 1.
//
//   build/bench/fileslicer-recovery-code [GiB] [runs]     (default 1 GiB, 3 runs; median)

#include "Crc32c.h"
#include "RecoveryCode.h"
#include "RecoveryLayout.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <isa-l/raid.h>
#include <memory>
#include <vector>

namespace {

constexpr int Parts = 10;
constexpr std::int64_t GiB = std::int64_t{1} << 30;

using TBlocks = std::vector<std::unique_ptr<unsigned char[]>>;

// The fixed seed gives the same bytes in every run of the benchmark, and the state carries on from
// block to block so that the blocks differ. Filling them also touches their memory before any
// clock starts, which keeps first-use page faults out of the timings.
TBlocks MakeBlocks(int Count, std::size_t Size) {
    TBlocks blocks;
    std::uint32_t state = 12345;
    for (int b = 0; b < Count; ++b) {
        blocks.push_back(std::make_unique<unsigned char[]>(Size));
        for (std::size_t i = 0; i < Size; ++i) {
            // The product wraps modulo 2^32, as unsigned arithmetic does. The top byte is taken
            // because the low bits of such a generator repeat after short periods.
            state = state * 1664525u + 1013904223u;
            blocks.back()[i] = static_cast<unsigned char>(state >> 24);
        }
    }
    return blocks;
}

// Work runs Runs times, so it must be repeatable. Runs has to be at least 1; for an even count the
// upper middle value is taken, the third smallest of 4.
double MedianSeconds(int Runs, const std::function<void()>& Work) {
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        Work();
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void Report(const char* What, int Recovery, double Seconds, std::int64_t Bytes) {
    std::printf("%-34s N=%d  %7.3f s  %7.2f GiB/s\n", What, Recovery, Seconds,
                static_cast<double>(Bytes) / GiB / Seconds);
}

// The rows of Layout coded from blocks in memory, k blocks reused for every row.
void Encode(const TRecoveryLayout& Layout, const TBlocks& Data, TRowCoder& Coder) {
    std::uint32_t sink = 0;
    for (std::int64_t row = 0; row < Layout.RowCount; ++row) {
        const auto length = static_cast<std::size_t>(Layout.RowLength(row));
        // The order matters: BeginRow sets the row's length, every part is then added, and only
        // after that are the outputs complete enough to read.
        Coder.BeginRow(length);
        for (int part = 0; part < Layout.PartsCount; ++part) {
            sink ^= Crc32c(Data[part].get(), length);
            Coder.AddSource(part, Data[part].get());
        }
        for (std::size_t n = 0; n < Coder.Wanted().size(); ++n)
            sink ^= Crc32c(Coder.Output(n), length);
    }
    // Makes the checksums count for something visible, so the optimiser cannot drop them. A match
    // merely prints an empty line.
    if (sink == 0x12345678)
        std::puts("");
}

} // namespace

int main(int Argc, char** Argv) {
    const std::int64_t size = (Argc > 1 ? std::atoll(Argv[1]) : 1) * GiB;
    const int runs = Argc > 2 ? std::atoi(Argv[2]) : 3;
    std::printf("k=%d, %lld GiB of source, median of %d runs\n", Parts,
                static_cast<long long>(size / GiB), runs);

    for (int recovery = 1; recovery <= MaxRecoveryCount; ++recovery) {
        // The layout depends on N, so the blocks and the coder are made anew for each count,
        // outside the timed work. PlanEncoding is called once, and its plan serves all rows and
        // runs.
        const TRecoveryLayout layout = MakeRecoveryLayout(Parts, recovery, size);
        const auto blockSize = static_cast<std::size_t>(layout.BlockSize);
        const TBlocks data = MakeBlocks(Parts, blockSize);
        const TRecoveryCode code(Parts, recovery);
        TRowCoder coder(code, blockSize);
        coder.PlanEncoding();
        Report("encode + CRC-32C", recovery,
               MedianSeconds(runs, [&] { Encode(layout, data, coder); }), size);
    }

    const TRecoveryLayout layout = MakeRecoveryLayout(Parts, 1, size);
    const auto blockSize = static_cast<std::size_t>(layout.BlockSize);
    // Blocks 0 to 9 are the parts; block 10 is the parity that xor_gen writes and the recovery
    // block that the rebuild reads.
    TBlocks blocks = MakeBlocks(Parts + 1, blockSize);
    // A baseline for the N=1 encoding line: 10 checksums a row here, against 11 there with the
    // recovery block's own.
    Report("CRC-32C only", 1,
           MedianSeconds(runs,
                         [&] {
                             std::uint32_t sink = 0;
                             for (std::int64_t row = 0; row < layout.RowCount; ++row)
                                 for (int part = 0; part < Parts; ++part)
                                     sink ^= Crc32c(blocks[part].get(), blockSize);
                             if (sink == 0x12345678)
                                 std::puts("");
                         }),
           size);
    // These raw pointers stay valid because blocks is not changed after this.
    std::vector<void*> pointers;
    for (auto& block : blocks)
        pointers.push_back(block.get());
    Report("xor_gen parity (all k in memory)", 1,
           MedianSeconds(runs,
                         [&] {
                             // xor_gen counts the destination among its vectors and takes the last
                             // pointer for it, so 11 vectors mean ten read and blocks[10]
                             // overwritten.
                             for (std::int64_t row = 0; row < layout.RowCount; ++row)
                                 xor_gen(Parts + 1, static_cast<int>(blockSize), pointers.data());
                         }),
           size);

    const TRecoveryCode code(Parts, 1);
    TRowCoder rebuild(code, blockSize);
    // One flag for each block, in the order of blocks: index 3 is the lost part, and is also the
    // one asked for.
    std::vector<bool> usable(Parts + 1, true);
    usable[3] = false;
    rebuild.Plan(usable, {3});
    Report("rebuild one lost part", 1,
           MedianSeconds(runs,
                         [&] {
                             for (std::int64_t row = 0; row < layout.RowCount; ++row) {
                                 rebuild.BeginRow(blockSize);
                                 // Sources gives indexes into blocks, so the two must keep the
                                 // same numbering. No checksum is taken here, so this line times
                                 // the rebuilding alone.
                                 for (int source : rebuild.Sources())
                                     rebuild.AddSource(source, blocks[source].get());
                             }
                         }),
           size);
    return 0;
}
