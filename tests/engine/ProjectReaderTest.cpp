/*
 * Tests how project text is read when the file is too large, is no regular file, may not be
 * opened, or holds text that needs care in an error message. Refusals are compared word for word,
 * mostly through a helper that turns an exception into its text. The last tests cover encoding:
 * names in Windows-1251 are converted to UTF-8, so parts with UTF-8 names are found and joined,
 * while text that is already UTF-8 is kept.
 */
#include "Errors.h"
#include "FileSplicer.h"
#include "ProjectFile.h"
#include "RecordingHooks.h"
#include "RunAsNobody.h"
#include "TestFiles.h"
#include "TextEncoding.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Repeat(const std::string& Text, std::size_t Count) {
    std::string out;
    out.reserve(Text.size() * Count);
    for (std::size_t i = 0; i < Count; ++i)
        out += Text;
    return out;
}

// Gives "no error" when nothing is thrown, so a missing refusal shows up as an ordinary text
// mismatch.
std::string ErrorOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

TEST(ProjectReader, RefusesOversizedProjectsWithoutReadingThem) {
    TTempDir dir;
    // 64 MiB of blank lines, sparse: refused from its size alone.
    WriteFile(dir / "sparse.spr", "x.bin\r\n1\r\n");
    // Extends the length without writing any data, so the file costs hardly any disk space.
    std::filesystem::resize_file(dir / "sparse.spr", 64 << 20);
    // Written out, one line end over the cap.
    WriteFile(dir / "blank.spr", "x.bin\r\n1\r\n" + Repeat("\r\n", MaxProjectFileSize / 2));
    // The most parts a project may list, each line as short as it gets.
    const std::string most = "x.bin\r\n1\r\n" + Repeat("\n", MaxProjectParts);
    // Each empty line is one part and takes one byte, so this file stays far below the size cap
    // and only the limit on parts is tested.
    WriteFile(dir / "most.spr", most);
    // One more line end makes one part too many.
    WriteFile(dir / "many.spr", most + "\n");

    for (const char* name : {"sparse.spr", "blank.spr"})
        EXPECT_EQ(ErrorOf([&] { ReadProject(dir / name); }),
                  "Слишком большой файл проекта " + dir / name + ": больше 1048576 байт")
            << name;
    EXPECT_EQ(ReadProject(dir / "most.spr").PartNames.size(), MaxProjectParts);
    EXPECT_EQ(ErrorOf([&] { ReadProject(dir / "many.spr"); }),
              "Слишком много частей в файле проекта " + dir / "many.spr" + ": больше 10000");
}

TEST(ProjectReader, TextAfterByte26IsNeverParsed) {
    TTempDir dir;
    // The lines after 0x1A each hold a control byte, which would be refused as a part name if it
    // were parsed.
    WriteFile(dir / "p.spr", "x.bin\r\n1\r\na.spt\r\n\x1a" + Repeat("\x01\r\n", 1000));
    EXPECT_EQ(ReadProject(dir / "p.spr").PartNames, TFileNameList{dir / "a.spt"});
}

// Something other than a regular file placed at the project's path, and the reason the refusal
// must give.
struct TNotAFileCase {
    const char* Name;
    std::function<void(const std::string& Path)> Make;
    std::string Reason;
};

class ProjectThatIsNoFileTest : public testing::TestWithParam<TNotAFileCase> {};

// Opening never waits for a writer or reads a device without end.
TEST_P(ProjectThatIsNoFileTest, IsRefusedAtOnce) {
    TTempDir dir;
    const std::string project = dir / "p.spr";
    GetParam().Make(project);
    try {
        ReadProject(project);
        FAIL() << "no error raised";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Path(), project);
        EXPECT_EQ(std::string(error.what()), project + ": " + GetParam().Reason);
    }
}

// The link is judged by its target: the refusal speaks of a device, not of a link.
INSTANTIATE_TEST_SUITE_P(
    Objects, ProjectThatIsNoFileTest,
    testing::Values(
        TNotAFileCase{"Fifo", [](const std::string& P) { ASSERT_EQ(::mkfifo(P.c_str(), 0644), 0); },
                      "это именованный канал, а не обычный файл"},
        TNotAFileCase{"LinkToADevice",
                      [](const std::string& P) { ASSERT_EQ(::symlink("/dev/zero", P.c_str()), 0); },
                      "это устройство, а не обычный файл"},
        TNotAFileCase{"Directory",
                      [](const std::string& P) { std::filesystem::create_directory(P); },
                      "это каталог, а не обычный файл"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ProjectReader, AnUnreadableProjectNamesTheSystemsReason) {
    TTempDir dir;
    // Opens the directory to other users. Otherwise the reading could fail at the directory,
    // before the file's own permissions came into play.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms(0755));
    WriteFile(dir / "p.spr", "x.bin\r\n1\r\n");
    // Replaces the whole mode with write access for the owner, so nobody may read the file.
    std::filesystem::permissions(dir / "p.spr", std::filesystem::perms::owner_write);
    // Root may read files whatever their mode, so the reading is done as another user. "read"
    // would come back only if it succeeded.
    EXPECT_EQ(RunAsNobody([&] {
                  ReadProject(dir / "p.spr");
                  return std::string("read");
              }),
              dir / "p.spr" + ": " + SystemErrorText(EACCES));
}

TEST(ProjectReader, RefusalsShowControlBytesEscaped) {
    const std::string text =
        ErrorOf([] { ParseProject("x.bin\r\n1\r\nclear\x1b[2J\rscreen\x1a.spt", "/p/\x07.spr"); });
    // The quoted name ends where 0x1A ended the text, the reason names the first control byte in
    // it, and the project's path is escaped as well.
    EXPECT_EQ(text, "Недопустимое имя файла \"clear\\x1b[2J\\rscreen\" в файле проекта "
                    "/p/\\x07.spr: содержит управляющий символ \\x1b");
    EXPECT_EQ(ErrorOf([] { ParseProject("x.bin\r\n\t1\r\n", "/p/p.spr"); }),
              "Недопустимый размер файла в файле проекта /p/p.spr: \"\\t1\"");
}

TEST(ProjectReader, AQuotedLineIsCutToAReadableLength) {
    // The slash makes the name invalid. The cut counts characters, not bytes: "/" and 79 letters
    // make 80, although each of these letters takes two bytes in UTF-8.
    const std::string longName = "/" + Repeat("Ж", 2000) + ".spt";
    EXPECT_EQ(ErrorOf([&] { ParseProject("x.bin\r\n1\r\n" + longName, "/p/p.spr"); }),
              "Недопустимое имя файла \"/" + Repeat("Ж", 79) +
                  "…\" в файле проекта /p/p.spr: содержит символ /");
    EXPECT_EQ(ErrorOf([&] { ParseProject("x.bin\r\n" + Repeat("9", 100000), "/p/p.spr"); }),
              "Недопустимый размер файла в файле проекта /p/p.spr: \"" + Repeat("9", 80) + "…\"");
}

// "Отчёт.zip" sliced on Windows into "ОтчётZip.spr": its names in Windows-1251.
const std::string WindowsName = "\xCE\xF2\xF7\xB8\xF2";
const std::string Utf8Name = "Отчёт";

TEST(ProjectReader, AWindowsProjectLoadsFindsItsUtf8PartsAndJoinsToAUtf8Name) {
    TTempDir dir;
    const std::string data = Pattern(1001);
    // CE opens a two-byte UTF-8 character, but F2 cannot continue one, so this text is not valid
    // UTF-8 and has to be read as Windows-1251.
    WriteFile(dir / "ОтчётZip.spr", WindowsName + ".zip\r\n1001\r\n" + WindowsName +
                                        "Zip(part 1 of 2 ).spt\r\n" + WindowsName +
                                        "Zip(part 2 of 2 ).spt\r\n");
    // The files themselves have UTF-8 names, so they are found only if the names in the project
    // were converted. The 1001 bytes are split into 501 and 500.
    WriteFile(dir / "ОтчётZip(part 1 of 2 ).spt", data.substr(0, 501));
    WriteFile(dir / "ОтчётZip(part 2 of 2 ).spt", data.substr(501));
    std::filesystem::create_directory(dir / "out");

    TRecordingHooks hooks;
    TFileSplicer splicer;
    splicer.SetProjectFileName(dir / "ОтчётZip.spr");
    EXPECT_EQ(splicer.FileName(), "Отчёт.zip");
    EXPECT_EQ(splicer.PartNames(), (TFileNameList{dir / "ОтчётZip(part 1 of 2 ).spt",
                                                  dir / "ОтчётZip(part 2 of 2 ).spt"}));
    EXPECT_EQ(splicer.FilesFound(), (TFilesFound{true, true}));
    splicer.SetOutputDir(dir / "out");
    // ASSERT stops the test here, since without a finished run there is no joined file to read.
    ASSERT_EQ(splicer.SpliceFile(), TRunResult::Done);
    EXPECT_EQ(ReadFile(dir / "out/Отчёт.zip"), data);
    EXPECT_TRUE(hooks.Messages.empty());
}

TEST(ProjectReader, UnicodeTextIsReadAsItIs) {
    // Valid UTF-8 that also means something in Windows-1251 ("Ð¾" and so on) stays UTF-8.
    const TProject project = ParseProject(Utf8Name + ".zip\r\n1\r\n", "/p/p.spr");
    EXPECT_EQ(project.FileName, "Отчёт.zip");
}

} // namespace
