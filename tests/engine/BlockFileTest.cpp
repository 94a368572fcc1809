#include "BlockFile.h"
#include "Errors.h"
#include "InProcessFaults.h"
#include "StagedFile.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// A staged file has no name until its commit, which finishes it; nothing is written after.
TEST(StagedFile, IsFinishedAndNamedOnlyByItsCommit) {
    TTempDir dir;
    TStagedFile staged(dir / "out.bin", 0600);
    staged.File().Write("abc", 3);
    staged.File().Sync();
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
    staged.File().Write("def", 3);
    staged.Commit();
    EXPECT_EQ(ReadFile(dir / "out.bin"), "abcdef");
    EXPECT_THROW(staged.File().Write("x", 1), EInOutError);
    EXPECT_EQ(ReadFile(dir / "out.bin"), "abcdef");
}

// Whole chunks, a last short one and the end of the source, in the kernel or (where it cannot
// copy) not at all: nothing is lost or doubled on the way, and the source stands where the
// copy ended, for a copy through memory to go on from.
TEST(BlockFile, CopyFromAppendsWhatTheKernelCopies) {
    TTempDir dir;
    const std::string bytes = Pattern(3 * 4096 + 17);
    WriteFile(dir / "in.bin", bytes);
    for (const bool inKernel : {true, false}) {
        SCOPED_TRACE(inKernel ? "in the kernel" : "through memory");
        std::optional<TNoKernelCopy> noKernelCopy;
        if (!inKernel)
            noKernelCopy.emplace();
        TBlockFile in = TBlockFile::OpenRead(dir / "in.bin");
        TBlockFile out = TBlockFile::Create(dir / "out.bin");
        out.Write("head", 4);
        std::optional<std::size_t> copied;
        while ((copied = out.CopyFrom(in, 4096)) && *copied > 0) {
        }
        if (!copied) {
            std::string rest(bytes.size(), '\0');
            rest.resize(in.Read(rest.data(), rest.size()));
            out.Write(rest.data(), rest.size());
        }
        out.Sync();
        out.Close();
        EXPECT_EQ(ReadFile(dir / "out.bin"), "head" + bytes);
    }
}

} // namespace
