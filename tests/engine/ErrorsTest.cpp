/*
 * Checks that system error codes turn into fixed Russian texts, and that EInOutError puts the path
 * in front of that text and keeps the code. A table drives SystemErrorText and the exception
 * directly, while the last test raises a real error by opening a missing file through TBlockFile.
 * The locale belongs to the whole process, so the tests set it to "C" first and go back to the
 * environment's locale afterwards.
 */
#include "Errors.h"
#include "BlockFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

namespace {

struct TErrorTextCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // characters that GoogleTest accepts there.
    const char* Name;
    int ErrorCode;
    const char* Text;
};

class SystemErrorTextTest : public ::testing::TestWithParam<TErrorTextCase> {
protected:
    // The texts must not depend on the user's locale: the tests run in the plain C locale,
    // where the system's own texts are English.
    void SetUp() override { std::setlocale(LC_ALL, "C"); }
    // An empty name selects the locale given by the environment, not whichever one was active
    // before SetUp.
    void TearDown() override { std::setlocale(LC_ALL, ""); }
};

TEST_P(SystemErrorTextTest, GivesTheRussianTextWhateverTheLocale) {
    const TErrorTextCase& c = GetParam();
    EXPECT_EQ(SystemErrorText(c.ErrorCode), c.Text);
    // The message is path, colon, space, text: for ENOENT it reads "/d/f: Нет такого файла или
    // директории".
    EXPECT_EQ(std::string(EInOutError("/d/f", c.ErrorCode).what()), std::string("/d/f: ") + c.Text);
    EXPECT_EQ(EInOutError("/d/f", c.ErrorCode).ErrorCode(), c.ErrorCode);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SystemErrorTextTest,
    ::testing::Values(
        TErrorTextCase{"NoSpace", ENOSPC, "Нет места на устройстве"},
        TErrorTextCase{"FileTooLarge", EFBIG, "Файл слишком велик"},
        TErrorTextCase{"PermissionDenied", EACCES, "Доступ запрещён"},
        TErrorTextCase{"NoSuchFile", ENOENT, "Нет такого файла или директории"},
        TErrorTextCase{"ReadOnlyFileSystem", EROFS, "Файловая система доступна только для чтения"},
        TErrorTextCase{"InputOutput", EIO, "Ошибка ввода-вывода"},
        TErrorTextCase{"NameTooLong", ENAMETOOLONG, "Слишком длинное имя файла"},
        TErrorTextCase{"TooManyLinks", EMLINK, "Слишком много ссылок"},
        TErrorTextCase{"SymbolicLinkLoop", ELOOP, "Слишком много уровней символьных ссылок"},
        TErrorTextCase{"IsADirectory", EISDIR, "Это директория"},
        TErrorTextCase{"QuotaExceeded", EDQUOT, "Превышена дисковая квота"},
        TErrorTextCase{"TooManyOpenFiles", EMFILE,
                       "Слишком много открытых файлов: исчерпан предел открытых файлов процесса"},
        TErrorTextCase{"TooManyOpenFilesInSystem", ENFILE,
                       "Слишком много открытых файлов в системе"},
        TErrorTextCase{"NotImplemented", ENOSYS, "Функция не реализована"},
        TErrorTextCase{"NotSupported", EOPNOTSUPP, "Операция не поддерживается"},
        TErrorTextCase{"NotPermitted", EPERM, "Операция не позволена"},
        TErrorTextCase{"Busy", EBUSY, "Устройство или ресурс занято"},
        // Any other error: a Russian text with its number, never the system's English.
        TErrorTextCase{"Unknown", 99999, "Системная ошибка 99999"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(EInOutErrorTest, ARealFailureReadsInRussianInTheCLocale) {
    std::setlocale(LC_ALL, "C");
    // The directory itself is absent, so the open fails with ENOENT.
    const std::string missing = ::testing::TempDir() + "no-such-dir/file";
    try {
        TBlockFile::OpenRead(missing);
        // ADD_FAILURE records the failure without leaving the function, so the locale is still put
        // back below.
        ADD_FAILURE() << "no error for " << missing;
    } catch (const EInOutError& E) {
        EXPECT_EQ(std::string(E.what()), missing + ": Нет такого файла или директории");
    }
    // A plain TEST has no TearDown here, so the locale is put back by hand.
    std::setlocale(LC_ALL, "");
}

} // namespace
