/*
 * Runs a sparse file of more than 2 GiB through slicing and joining, to show that sizes and
 * offsets survive past the 31-bit limit. Seven single-byte marks are written into a hole, the file
 * is cut into three parts and removed, and the joined result is scanned from start to end. The
 * writer and the scan share one table of offsets, which must stay in ascending order because the
 * scan meets the marks in file order.
 */
#include "BlockFile.h"
#include "FileSlicer.h"
#include "FileSplicer.h"
#include "TestFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

constexpr std::int64_t LargeSize = (std::int64_t{1} << 31) + 12345; // over 2 GiB

// Division rounded up: 2147495993 bytes give 715831998 per part, so the last part is one byte
// shorter.
constexpr std::int64_t PartSize = (LargeSize + 2) / 3;

// Marks at the start, at the part boundaries, around the 2 GiB boundary and at the end, in
// file order; the rest of the file is a hole.
const std::vector<std::int64_t> MarkOffsets{0,
                                            PartSize - 1,
                                            PartSize,
                                            2 * PartSize,
                                            (std::int64_t{1} << 31) - 1,
                                            std::int64_t{1} << 31,
                                            LargeSize - 1};

// Letters 'A' to 'G' are distinct and nonzero, so a mark stands out from the hole and a swapped
// one is noticed.
char MarkAt(std::size_t I) {
    return static_cast<char>('A' + I);
}

void WriteMarks(const std::string& Path) {
    const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, LargeSize), 0);
    for (std::size_t i = 0; i < MarkOffsets.size(); ++i) {
        const char mark = MarkAt(i);
        ASSERT_EQ(::pwrite(fd, &mark, 1, MarkOffsets[i]), 1);
    }
    ::close(fd);
}

// Reads the whole file: every byte is zero except the marks, and the size is right.
void ExpectMarks(const std::string& Path) {
    TBlockFile file = TBlockFile::OpenRead(Path);
    std::vector<char> buffer(1 << 20);
    std::int64_t offset = 0;
    std::size_t nextMark = 0;
    while (std::size_t n = file.Read(buffer.data(), buffer.size())) {
        for (std::size_t i = 0; i < n; ++i) {
            if (buffer[i] == 0)
                continue;
            // Checked before the table is indexed, since a nonzero byte after the last mark would
            // read past its end.
            ASSERT_LT(nextMark, MarkOffsets.size()) << "stray byte at " << offset + i;
            ASSERT_EQ(offset + static_cast<std::int64_t>(i), MarkOffsets[nextMark]);
            ASSERT_EQ(buffer[i], MarkAt(nextMark));
            ++nextMark;
        }
        offset += static_cast<std::int64_t>(n);
    }
    EXPECT_EQ(offset, LargeSize);
    // Catches marks that were lost, which the loop skips as zeros.
    EXPECT_EQ(nextMark, MarkOffsets.size());
}

TEST(LargeFile, SlicesAndSplicesAFileOverTwoGigabytes) {
    TTempDir dir;
    WriteMarks(dir / "big.img");
    TFileSlicer slicer;
    slicer.SetFileName(dir / "big.img");
    EXPECT_EQ(slicer.FileSize(), LargeSize);
    slicer.SetPartsCount(3);
    ASSERT_EQ(slicer.SliceFile(), TRunResult::Done);
    // With the source gone, the file checked at the end can only come from the join.
    DeleteFile(dir / "big.img");

    TFileSplicer splicer;
    splicer.SetProjectFileName(dir / "bigImg.spr");
    EXPECT_EQ(splicer.FileSize(), LargeSize);
    ASSERT_EQ(splicer.SpliceFile(), TRunResult::Done);
    for (const std::string& part : splicer.PartNames())
        DeleteFile(part);
    ExpectMarks(dir / "big.img");
}

} // namespace
