/*
 * Checks that TFileSlicer refuses to slice when the source's or the project's name could not be
 * written into a project file. Each row gives the names and the exact message, and the test
 * demands that message both from the separate check and from slicing itself, with nothing created
 * and no message shown. A last test makes sure that unusual but valid names are let through.
 */
#include "Errors.h"
#include "FileSlicer.h"
#include "ProjectFile.h"
#include "RecordingHooks.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

struct TNameCase {
    const char* Name;
    std::string Source;  // the source file's name
    std::string Project; // the project file's name; "" for the default one
    // Starts with the source's name in escaped form, because the test puts only the directory in
    // front of it.
    std::string Message; // what follows "Невозможно разделить файл DIR/SOURCE: "
};

class UnholdableNameTest : public testing::TestWithParam<TNameCase> {};

// A name the project file cannot hold is refused before anything is asked or created.
TEST_P(UnholdableNameTest, IsRefusedBeforeAnythingIsCreated) {
    const TNameCase& c = GetParam();
    TTempDir dir;
    WriteFile(dir / c.Source, Pattern(10));
    TRecordingHooks hooks;
    TFileSlicer slicer;
    slicer.SetFileName(dir / c.Source);
    // Makes sure the setter kept the name byte for byte. If it had changed the name, the checks
    // below would be testing another one.
    ASSERT_EQ(slicer.FileName(), dir / c.Source);
    if (!c.Project.empty())
        slicer.SetProjectFileName(dir / c.Project);

    const std::string expected = "Невозможно разделить файл " + dir.Path() + c.Message;
    // Both ways in must refuse with the same words. The std::function wrappers give the two
    // lambdas one common type, which the braced list needs.
    for (const auto& step : {std::function<void()>([&] { slicer.CheckOutputIsNotSource(); }),
                             std::function<void()>([&] { slicer.SliceFile(); })}) {
        try {
            step();
            // ADD_FAILURE records the failure and goes on, so the second step is still tried when
            // the first raises nothing.
            ADD_FAILURE() << "no error raised";
        } catch (const EEngineError& error) {
            EXPECT_EQ(error.what(), expected);
        }
    }
    // The source must be the only entry left: no project file, no part and no temporary file.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{c.Source});
    EXPECT_TRUE(hooks.Messages.empty());
}

// In the row that is not UTF-8, 0xE9 announces a three-byte character, but a plain "." follows it.
// Project names in the messages end in .spr, which the slicer added to the name it was given.
INSTANTIATE_TEST_SUITE_P(
    Names, UnholdableNameTest,
    testing::Values(
        TNameCase{
            "SourceWithLf", "notes\nbackup", "",
            "notes\\nbackup: имя \"notes\\nbackup\" содержит управляющий символ \\n и не может "
            "быть записано в файл проекта"},
        TNameCase{"SourceWithCr", "a\r.bin", "",
                  "a\\r.bin: имя \"a\\r.bin\" содержит управляющий символ \\r и не может быть "
                  "записано в файл проекта"},
        TNameCase{"SourceWithCtrlZ", "a\x1a.bin", "",
                  "a\\x1a.bin: имя \"a\\x1a.bin\" содержит управляющий символ \\x1a и не может "
                  "быть записано в файл проекта"},
        TNameCase{"SourceWithBackslash", "a\\b.bin", "",
                  "a\\b.bin: имя \"a\\b.bin\" содержит символ \\ и не может быть записано в "
                  "файл проекта"},
        TNameCase{"SourceNotUtf8", "caf\xe9.bin", "",
                  "caf\\xe9.bin: имя \"caf\\xe9.bin\" не является текстом в кодировке UTF-8 и не "
                  "может быть записано в файл проекта"},
        TNameCase{
            "ProjectWithLf", "photo.jpg", "notes\nbackup",
            "photo.jpg: имя \"notes\\nbackup.spr\" содержит управляющий символ \\n и не может "
            "быть записано в файл проекта"},
        TNameCase{"ProjectWithEscape", "photo.jpg", "\x1b[2J",
                  "photo.jpg: имя \"\\x1b[2J.spr\" содержит управляющий символ \\x1b и не может "
                  "быть записано в файл проекта"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ProjectNameCheck, NamesAProjectCanHoldPass) {
    // "...x" begins with dots but is neither "." nor "..". The bytes C2 A0 are a no-break space,
    // which comes just after the control characters that end at C2 9F.
    for (const char* name : {"Документы 2026.zip", "a b(1).tar.gz", "...x", "\xc2\xa0nbsp"})
        EXPECT_EQ(ProjectNameFault(name), "") << name;
    EXPECT_NO_THROW(CheckNamesFitProject("/d/Отчёт.zip", "/d/ОтчётZip.spr",
                                         MakePartNames("/d/ОтчётZip.spr", 50)));
}

} // namespace
