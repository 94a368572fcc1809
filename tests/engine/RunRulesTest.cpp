// The rules around a run that both programs present: every outcome's kind and text, and the
// steps before a slice or splice on real files (what is asked, refused, and left on disk).

#include "BackgroundClose.h"
#include "Errors.h"
#include "FileChecks.h"
#include "FileSlicer.h"
#include "FileSplicer.h"
#include "ProjectDeletion.h"
#include "ProjectFile.h"
#include "RecordingHooks.h"
#include "RunMessages.h"
#include "SliceRun.h"
#include "SpliceRun.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// Short names for the kinds the expected messages below are built from. Question and RiskyQuestion
// stand for two different kinds, Confirmation and RiskyConfirmation, so a message with the right
// words but the milder kind still fails its comparison.
const TMessageKind Error = TMessageKind::Error;
const TMessageKind Warning = TMessageKind::Warning;
const TMessageKind Information = TMessageKind::Information;
const TMessageKind Question = TMessageKind::Confirmation;
const TMessageKind RiskyQuestion = TMessageKind::RiskyConfirmation;

// Serves only as text: the message functions put this path into their sentences, and no test here
// creates a file there. The tests that need real files use a TTempDir instead.
const std::string P = "/d/p.spr";

// One row of the message table. Message is a function so that the call under test happens inside
// the test body and not while the table is built. An empty Expected means that the outcome has
// nothing to tell the user.
struct TOutcome {
    const char* Name;
    std::function<std::optional<TUserMessage>()> Message;
    std::optional<TUserMessage> Expected;
};

// GoogleTest finds this by argument-dependent lookup, which is why it stands in the same namespace
// as the row type. A failed test then prints the row's name instead of the raw bytes of the
// object. The other PrintTo functions below work the same way.
void PrintTo(const TOutcome& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class RunOutcomeTest : public testing::TestWithParam<TOutcome> {};

// Both sides are optionals, so presence is compared as well as content: for DeleteNotFound, which
// expects std::nullopt, a message of whatever text would fail the test.
TEST_P(RunOutcomeTest, HasItsKindAndText) {
    EXPECT_EQ(GetParam().Message(), GetParam().Expected);
}

// Builds a row for RunResultMessage. The lambda has to capture Kind and Result by value: it is
// called by the test long after this function has returned, when references to the parameters
// would dangle.
TOutcome Run(const char* Name, TRunKind Kind, TRunResult Result, TMessageKind Expected,
             const std::string& Text) {
    return {Name, [=] { return RunResultMessage(Kind, Result); }, TUserMessage{Expected, Text}};
}

// Builds a row for DeletionMessage, always about the project P. Expected is optional here, unlike
// in Run, because a deletion that found no project gives no message at all.
TOutcome Deletion(const char* Name, TDeleteResult Result, std::optional<TUserMessage> Expected) {
    return {Name, [=] { return DeletionMessage(Result, P); }, Expected};
}

// The leading space is part of the value: the text is appended straight to the project's path,
// giving "… проект /d/p.spr имеющий файлы …". Deleting and overwriting a read-only project share
// this ending.
const std::string ReadOnlyFiles = " имеющий файлы с атрибутом Только чтение";

// A run that returns NotDone and one that raises are reported by different functions,
// RunResultMessage and RunInterruptedMessage, yet must read the same: the SliceNotDone and
// SliceRaised rows both expect Error with "Разделение файла прервано". A change to one function's
// wording has to be made in the other too.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, RunOutcomeTest,
    testing::Values(
        Run("SliceDone", TRunKind::Slice, TRunResult::Done, Information,
            "Разделение файла успешно завершено"),
        Run("SliceCancelled", TRunKind::Slice, TRunResult::Cancelled, Warning,
            "Разделение файла прервано пользователем"),
        Run("SliceNotDone", TRunKind::Slice, TRunResult::NotDone, Error,
            "Разделение файла прервано"),
        Run("SpliceDone", TRunKind::Splice, TRunResult::Done, Information,
            "Склеивание файла успешно завершено"),
        Run("SpliceCancelled", TRunKind::Splice, TRunResult::Cancelled, Warning,
            "Склеивание файла прервано пользователем"),
        Run("SpliceNotDone", TRunKind::Splice, TRunResult::NotDone, Error,
            "Склеивание файла прервано"),
        TOutcome{"SliceRaised", [] { return RunInterruptedMessage(TRunKind::Slice); },
                 TUserMessage{Error, "Разделение файла прервано"}},
        TOutcome{"SpliceRaised", [] { return RunInterruptedMessage(TRunKind::Splice); },
                 TUserMessage{Error, "Склеивание файла прервано"}},
        Deletion("DeleteDeleted", TDeleteResult::Deleted,
                 TUserMessage{Information, "Проект " + P + " успешно удалён"}),
        Deletion("DeleteReadOnly", TDeleteResult::ReadOnly,
                 TUserMessage{Warning, "Невозможно удалить проект " + P + ReadOnlyFiles}),
        Deletion("DeleteFailed", TDeleteResult::Failed,
                 TUserMessage{Error, "Невозможно удалить проект " + P}),
        Deletion("DeleteNotFound", TDeleteResult::NotFound, std::nullopt),
        TOutcome{"DeleteRaised", [] { return DeletionFailedMessage(P); },
                 TUserMessage{Error, "Невозможно удалить проект " + P}},
        TOutcome{"ReplaceReadOnly", [] { return ReadOnlyProjectRefusal(P); },
                 TUserMessage{Warning, "Невозможно перезаписать проект " + P + ReadOnlyFiles}},
        TOutcome{"ReplaceProjectQuestion", [] { return ReplaceProjectQuestion(P); },
                 TUserMessage{Question, "Проект " + P + " уже существует. Заменить его?"}},
        TOutcome{"ReplaceTargetQuestion", [] { return ReplaceTargetQuestion("/d/a.bin"); },
                 TUserMessage{Question, "Файл /d/a.bin уже существует. Заменить его?"}},
        TOutcome{
            "ReadOnlyTarget", [] { return ReadOnlyTargetRefusal("/d/a.bin"); },
            TUserMessage{Warning,
                         "Невозможно перезаписать Файл /d/a.bin имеющий атрибут Только чтение"}},
        TOutcome{"CannotOpenFile", [] { return CannotOpenFileMessage("/d/a.bin: причина"); },
                 TUserMessage{Error, "Невозможно открыть файл /d/a.bin: причина"}},
        TOutcome{"ProjectReadError", [] { return ProjectReadErrorMessage(P); },
                 TUserMessage{Error, "Ошибка при чтении файла проекта: " + P}},
        TOutcome{"MissingPart", [] { return MissingPartMessage("/d/a.spt"); },
                 TUserMessage{Error, "Файл /d/a.spt не найден"}},
        TOutcome{"ProjectInUse",
                 [] {
                     // ProjectInUseText gives bare text and no kind, so the row wraps it in a
                     // message itself. The kind therefore matches by construction, and what the
                     // row really checks is the wording. FileInUse below is built the same way.
                     return TUserMessage{Error, ProjectInUseText(P)};
                 },
                 TUserMessage{Error, "Проект " + P + " используется другим запуском программы"}},
        TOutcome{"FileInUse",
                 [] {
                     return TUserMessage{Error, FileInUseText("/d/a.bin")};
                 },
                 TUserMessage{Error, "Файл /d/a.bin используется другим запуском программы"}},
        TOutcome{"NotAProjectFile", [] { return NotProjectFileRefusal("/d/notes.txt"); },
                 TUserMessage{Error, "Файл /d/notes.txt не является главным файлом проекта"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Fixes the order of the lines: the outcome, then the number of parts or the file name, then the
// folder, then the notes in the order given. The slice sets no FileName and no Notes and the join
// no PartsCount, and the expected texts have no line for what was left unset. The root folder
// appears as a plain "/".
TEST(RunDoneMessage, NamesTheFolderThePartsOrTheFileAndTheNotes) {
    TRunDone slice;
    slice.Folder = "/d/Документы";
    slice.PartsCount = 3;
    EXPECT_EQ(RunDoneMessage(TRunKind::Slice, slice),
              (TUserMessage{Information, "Разделение файла успешно завершено\nЧастей: 3\n"
                                         "Папка: /d/Документы"}));
    TRunDone join;
    join.Folder = "/";
    join.FileName = "orig.bin";
    join.Notes = {"first note", "second note"};
    EXPECT_EQ(RunDoneMessage(TRunKind::Splice, join),
              (TUserMessage{Information, "Склеивание файла успешно завершено\nФайл: orig.bin\n"
                                         "Папка: /\nfirst note\nsecond note"}));
}

// A failure's one box: the run's "… прервано", the error's own text, and the advice its kind
// calls for (none where there is nothing to advise).
struct TFailure {
    // Inside this struct Error names the function that makes the exception; in the test body below
    // the same word means the message kind again. The function hands back an exception_ptr, so
    // rows can hold exceptions of unrelated types in one table.
    const char* Name;
    TRunKind Kind;
    std::function<std::exception_ptr()> Error;
    // Must point to a string even where there is no advice, because the test dereferences it to
    // see whether it is empty. A null pointer is not a way to say "none" here.
    const char* Advice; // "": none
};

void PrintTo(const TFailure& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class RunFailedMessageTest : public testing::TestWithParam<TFailure> {};

// Throwing the stored exception again lets the message function receive it as std::exception while
// its real type is kept, which is what the advice depends on. The expected text takes the reason
// from error.what(), so the wording of the reason itself is not checked here. With empty advice
// there is no third line: AnyOtherError expects "Разделение файла прервано\nчто-то".
TEST_P(RunFailedMessageTest, GivesTheReasonAndTheAdviceOfItsKind) {
    try {
        std::rethrow_exception(GetParam().Error());
    } catch (const std::exception& error) {
        // The parentheses around the condition are needed because + binds tighter than ?:. Without
        // them the sum of the strings would become the condition, which does not compile.
        const std::string expected =
            RunInterruptedMessage(GetParam().Kind).Text + "\n" + error.what() +
            (*GetParam().Advice ? "\n" + std::string(GetParam().Advice) : "");
        EXPECT_EQ(RunFailedMessage(GetParam().Kind, error), (TUserMessage{Error, expected}));
    }
}

// TError is named by the caller and TArgs are deduced. Taking the arguments by value turns string
// literals into pointers that can be copied into the lambda, and a literal lives as long as the
// program, so the pointer stays valid until the test calls it. Each call makes a fresh exception.
template <class TError, class... TArgs> std::function<std::exception_ptr()> Raised(TArgs... Args) {
    return [=] {
        return std::make_exception_ptr(TError(Args...));
    };
}

const auto SliceKind = TRunKind::Slice;
const auto SpliceKind = TRunKind::Splice;

// The same system error can call for different advice depending on the run, hence the pairs of
// rows. ENOENT in a join asks for the named file to be put back, while in a slice it gives no
// advice; ENOSPC offers another folder "для проекта" only in a slice. EBADMSG shows that a system
// error without advice of its own still gives its reason and nothing more.
INSTANTIATE_TEST_SUITE_P(
    Failures, RunFailedMessageTest,
    testing::Values(
        TFailure{"DamagedPart", SpliceKind,
                 [] { return std::make_exception_ptr(DamagedPartError("/d/a.spt")); },
                 "Скопируйте этот файл заново и повторите склеивание"},
        TFailure{"PartGone", SpliceKind, Raised<EInOutError>("/d/a.spt", ENOENT),
                 "Верните названный файл на место или скопируйте его заново и повторите"},
        TFailure{"SliceOutputGone", SliceKind, Raised<EInOutError>("/d/a.spt", ENOENT), ""},
        TFailure{"SliceDiskFull", SliceKind, Raised<EInOutError>("/d/a.spt", ENOSPC),
                 "Освободите место на устройстве или выберите для проекта другую папку"},
        TFailure{"JoinOverQuota", SpliceKind, Raised<EInOutError>("/d/a.bin", EDQUOT),
                 "Освободите место на устройстве или выберите другую папку"},
        TFailure{"SliceFileTooLarge", SliceKind, Raised<EInOutError>("/d/a.spt", EFBIG),
                 "Файлы такого размера не помещаются на это устройство: выберите больше частей "
                 "или другую папку для проекта"},
        TFailure{"JoinFileTooLarge", SpliceKind, Raised<EInOutError>("/d/a.bin", EFBIG),
                 "Файл такого размера не помещается на это устройство: выберите другую папку"},
        TFailure{"ReadOnlyDevice", SpliceKind, Raised<EInOutError>("/d/a.bin", EROFS),
                 "Устройство доступно только для чтения: выберите другую папку"},
        TFailure{"NoPermission", SliceKind, Raised<EInOutError>("/d/a.spt", EACCES),
                 "Проверьте права доступа к названному файлу и его папке"},
        TFailure{"DeviceFault", SpliceKind, Raised<EInOutError>("/d/a.spt", EIO),
                 "Проверьте устройство: носитель может быть повреждён или отключён"},
        TFailure{"SystemNameTooLong", SliceKind, Raised<EInOutError>("/d/a.spt", ENAMETOOLONG),
                 "Выберите более короткое имя проекта"},
        TFailure{"NameTooLong", SliceKind,
                 Raised<EEngineError>("Имя файла слишком длинное", TEngineErrorKind::NameTooLong),
                 "Выберите более короткое имя проекта"},
        TFailure{"PathTooLong", SpliceKind,
                 Raised<EEngineError>("Путь слишком длинный", TEngineErrorKind::PathTooLong),
                 "Выберите папку с более коротким путём"},
        TFailure{"InUse", SliceKind, Raised<EEngineError>("Проект занят", TEngineErrorKind::InUse),
                 "Дождитесь окончания другого запуска и повторите"},
        TFailure{"SourceChanged", SliceKind,
                 [] { return std::make_exception_ptr(SourceChangedError("/d/a.bin")); },
                 "Дождитесь, пока файл перестанут изменять, и разделите его снова"},
        TFailure{"OtherEngineError", SpliceKind, Raised<EEngineError>("Размер не совпадает"), ""},
        TFailure{"UnknownSystemError", SpliceKind, Raised<EInOutError>("/d/a.spt", EBADMSG), ""},
        TFailure{"AnyOtherError", SliceKind, Raised<std::runtime_error>("что-то"), ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Three ways to the same box, each starting with "Невозможно удалить проект " and the path: a
// failed result with a reason passed as text, an engine error and a system error. The last two
// also add advice. For ENOSPC that advice ends after freeing space, where the table above goes on
// to suggest another folder.
TEST(DeletionMessages, AFailureSaysItsReasonInTheSameBox) {
    EXPECT_EQ(
        DeletionOutcome(TDeleteResult::Failed, P, P + ": Доступ запрещён"),
        (TUserMessage{Error, "Невозможно удалить проект " + P + "\n" + P + ": Доступ запрещён"}));
    EXPECT_EQ(DeletionErrorMessage(P, EEngineError(ProjectInUseText(P), TEngineErrorKind::InUse)),
              (TUserMessage{Error, "Невозможно удалить проект " + P + "\n" + ProjectInUseText(P) +
                                       "\nДождитесь окончания другого запуска и повторите"}));
    // Here the reason is spelled out in full rather than taken from what(), so this also fixes how
    // EInOutError words itself: the path, a colon and the Russian text for ENOSPC.
    EXPECT_EQ(
        DeletionErrorMessage(P, EInOutError(P, ENOSPC)),
        (TUserMessage{Error, "Невозможно удалить проект " + P + "\n" + P +
                                 ": Нет места на устройстве\nОсвободите место на устройстве"}));
}

// A repair writes in place: no other folder to choose.
TEST(RepairMessages, AFailureSaysItsReasonAndWhatToDoInPlace) {
    // The expected advice is the short form that deletion uses too. A change to the shared ENOSPC
    // advice therefore has to keep runs, which may offer another folder, apart from deletion and
    // repair, which may not.
    EXPECT_EQ(
        RepairFailedMessage(EInOutError(P, ENOSPC)),
        (TUserMessage{Error, "Восстановление проекта прервано\n" + P +
                                 ": Нет места на устройстве\nОсвободите место на устройстве"}));
    EXPECT_EQ(
        RepairStoppedMessage(),
        (TUserMessage{TMessageKind::Warning, "Восстановление проекта прервано пользователем"}));
}

// The labels are the same words that open the result messages tested above, so that "Разделение
// файла" reads alike as a label and in "Разделение файла успешно завершено".
TEST(RunLabel, NamesTheRun) {
    EXPECT_EQ(RunLabel(TRunKind::Slice), "Разделение файла");
    EXPECT_EQ(RunLabel(TRunKind::Splice), "Склеивание файла");
}

// One candidate for the source. Make receives the full path and puts the object there, so a row
// decides what kind of thing the name refers to. A null Refusal marks a candidate that must be
// taken; an empty string would count as a refusal.
struct TSourceChoice {
    const char* Name;
    const char* Source; // made by Make in the test's directory
    std::function<void(const std::string&)> Make;
    const char* Refusal; // after "Невозможно открыть файл " + path + ": "; none: taken
};

void PrintTo(const TSourceChoice& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class ChooseSliceSourceTest : public testing::TestWithParam<TSourceChoice> {};

// A refused source says why once and leaves the chosen one; a file is taken in silence.
TEST_P(ChooseSliceSourceTest, TakesAFileOrSaysWhyNot) {
    TTempDir dir;
    // hooks is not handed to the functions under test, yet it collects their messages, so it has
    // to exist before the first call that may show one.
    TRecordingHooks hooks;
    TFileSlicer slicer;
    WriteFile(dir / "first.bin", Pattern(10));
    // Gives the slicer a source that a refusal must leave in place. The recorded messages are not
    // cleared afterwards, so both branches below also prove that this first choice was silent.
    ASSERT_TRUE(ChooseSliceSource(slicer, dir / "first.bin"));
    const std::string source = dir / GetParam().Source;
    GetParam().Make(source);
    const bool taken = ChooseSliceSource(slicer, source);
    if (!GetParam().Refusal) {
        EXPECT_TRUE(taken);
        EXPECT_TRUE(hooks.Messages.empty());
        EXPECT_EQ(slicer.FileName(), source);
        return;
    }
    // Comparing the whole vector checks the number of messages too: a refusal that was reported
    // twice would fail. The last check then shows that the slicer still holds first.bin and was
    // not left with the refused path or with none.
    EXPECT_FALSE(taken);
    EXPECT_EQ(hooks.Messages,
              (std::vector<TRecordedMessage>{
                  {"Невозможно открыть файл " + source + ": " + GetParam().Refusal, Error}}));
    EXPECT_EQ(slicer.FileName(), dir / "first.bin");
}

// An empty file is a valid source, so size zero must not be taken for a failure. The Fifo row also
// guards against opening the candidate before looking at its type: an ordinary open of a pipe for
// reading waits for a writer, and none ever comes here.
INSTANTIATE_TEST_SUITE_P(
    Sources, ChooseSliceSourceTest,
    testing::Values(
        TSourceChoice{"File", "b.dat", [](const std::string& F) { WriteFile(F, Pattern(9)); },
                      nullptr},
        TSourceChoice{"EmptyFile", "e.dat", [](const std::string& F) { WriteFile(F, ""); },
                      nullptr},
        TSourceChoice{"Directory", "folder",
                      [](const std::string& F) { std::filesystem::create_directory(F); },
                      "это каталог, а не обычный файл"},
        TSourceChoice{"Fifo", "pipe", [](const std::string& F) { ::mkfifo(F.c_str(), 0600); },
                      "это именованный канал, а не обычный файл"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// "{dir}" in Text stands for the test's directory.
std::string InDir(std::string Text, const std::string& Dir) {
    // Replaces the marks one at a time, searching from the start again until none is left; 5 is
    // the length of "{dir}". The directory brings its own closing slash, so with "/tmp/x/" the
    // text "{dir}p.spr" becomes "/tmp/x/p.spr". A question about two parts holds two marks, which
    // is why one replacement is not enough.
    for (std::size_t at; (at = Text.find("{dir}")) != std::string::npos;)
        Text.replace(at, 5, Dir);
    return Text;
}

// The text is kept with a mark because the temporary directory gets its name only when the test
// runs, after the table has been written down.
struct TExpectedMessage {
    TMessageKind Kind;
    const char* Text; // "{dir}" for the directory
};

// Turns a row's messages into the form the hooks record. The two types hold their fields in
// opposite order, kind then text here and text then kind in TRecordedMessage, so the swap in the
// loop is deliberate. The order of the messages is kept, since the tests also check which one came
// first.
std::vector<TRecordedMessage> Expected(const std::vector<TExpectedMessage>& Messages,
                                       const std::string& Dir) {
    std::vector<TRecordedMessage> result;
    for (const TExpectedMessage& message : Messages)
        result.push_back({InDir(message.Text, Dir), message.Kind});
    return result;
}

// Slices old.bin into p.spr with three parts: the project a new slice may replace.
void MakeOldProject(const TTempDir& Dir) {
    // Three parts are chosen so that the old names, "of 3", differ from the "of 2" names a later
    // slice with the default count gives. That makes leftovers of the old project visible in a
    // listing. A failed ASSERT_EQ returns from this helper only: the failure is recorded, but the
    // test that called it goes on.
    WriteFile(Dir / "old.bin", "old");
    TFileSlicer slicer;
    slicer.SetFileName(Dir / "old.bin");
    slicer.SetPartsCount(3);
    slicer.SetProjectFileName(Dir / "p.spr");
    ASSERT_EQ(slicer.SliceFile(), TRunResult::Done);
}

// What the directory holds after MakeOldProject, data.bin being the test's own source. The names
// stand in byte order, because they are compared directly with a listing: "(" sorts before ".", so
// the parts come ahead of p.spr.
const std::vector<std::string> OldProject{
    "data.bin", "old.bin",     "p(part 1 of 3 ).spt", "p(part 2 of 3 ).spt", "p(part 3 of 3 ).spt",
    "p.spr",    "p.spr.sha256"};

// One situation met before a slice. Answers are given to the questions in turn, and one may stay
// unused: OldProjectListingTheSource is refused without a question but still carries a Yes. An
// unexpected question would then be answered and show up as an extra message.
struct TSliceStart {
    const char* Name;
    std::function<void(const TTempDir&)> Before; // after data.bin is written
    std::deque<bool> Answers;
    TRunStart Expected;
    std::vector<TExpectedMessage> Messages;
    std::vector<std::string> Left; // the directory afterwards
};

void PrintTo(const TSliceStart& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class SliceRunTest : public testing::TestWithParam<TSliceStart> {};

// The source is data.bin, the project p.spr.
TEST_P(SliceRunTest, AsksAndRefusesBeforeTheRun) {
    const TSliceStart& row = GetParam();
    TTempDir dir;
    WriteFile(dir / "data.bin", Pattern(10));
    row.Before(dir);
    TFileSlicer slicer;
    slicer.SetFileName(dir / "data.bin");
    slicer.SetProjectFileName(dir / "p.spr");
    TRecordingHooks hooks;
    hooks.Answers = row.Answers;

    // Only the preparation is called, never SliceFile. So even where the user said Yes and the
    // result is Go, the old project must still be complete on disk: agreeing to a replacement
    // deletes nothing yet.
    EXPECT_EQ(PrepareSliceRun(slicer), row.Expected);
    EXPECT_EQ(hooks.Messages, Expected(row.Messages, dir.Path()));
    EXPECT_EQ(dir.Entries(), row.Left);
    // Matters most where an output is the source under another name, since writing to or emptying
    // that output would destroy the user's data.
    EXPECT_EQ(ReadFile(dir / "data.bin"), Pattern(10));
}

const TExpectedMessage ReplaceQuestion{Question, "Проект {dir}p.spr уже существует. Заменить его?"};

// The rows also fix the order of the checks. A read-only file is reported only after the user
// agreed to replace it, so those rows expect a question and then a warning. A source that is among
// the files to be replaced is refused at once, without a question, because no answer could make
// the run possible.
INSTANTIATE_TEST_SUITE_P(
    Steps, SliceRunTest,
    testing::Values(
        TSliceStart{"NoOldProject", [](const TTempDir&) {}, {}, TRunStart::Go, {}, {"data.bin"}},
        TSliceStart{"OldProjectKeptOnNo",
                    MakeOldProject,
                    {false},
                    TRunStart::Declined,
                    {ReplaceQuestion},
                    OldProject},
        TSliceStart{"OldProjectKeptUntilTheRunOnYes",
                    MakeOldProject,
                    {true},
                    TRunStart::Go,
                    {ReplaceQuestion},
                    OldProject},
        TSliceStart{"UnreadableOldProjectAskedAbout",
                    [](const TTempDir& Dir) { WriteFile(Dir / "p.spr", "../data.bin\r\n10\r\n"); },
                    {true},
                    TRunStart::Go,
                    {ReplaceQuestion},
                    {"data.bin", "p.spr"}},
        TSliceStart{"PartsWithoutAProjectAskedAboutByName",
                    [](const TTempDir& Dir) {
                        // With no p.spr to name, the question has to name the files themselves.
                        // Two files take the plural, "Файлы … их", and the single file in the next
                        // row takes the singular, "Файл … его".
                        WriteFile(Dir / "p(part 1 of 2 ).spt", "a");
                        WriteFile(Dir / "p(part 2 of 2 ).spt", "b");
                    },
                    {false},
                    TRunStart::Declined,
                    {{Question, "Файлы {dir}p(part 1 of 2 ).spt, {dir}p(part 2 of 2 ).spt уже "
                                "существуют. Заменить их?"}},
                    {"data.bin", "p(part 1 of 2 ).spt", "p(part 2 of 2 ).spt"}},
        TSliceStart{"OnePartAskedAbout",
                    [](const TTempDir& Dir) { WriteFile(Dir / "p(part 2 of 2 ).spt", "b"); },
                    {true},
                    TRunStart::Go,
                    {{Question, "Файл {dir}p(part 2 of 2 ).spt уже существует. Заменить его?"}},
                    {"data.bin", "p(part 2 of 2 ).spt"}},
        TSliceStart{"ReadOnlyPartWithoutAProject",
                    [](const TTempDir& Dir) {
                        WriteFile(Dir / "p(part 1 of 2 ).spt", "a");
                        SetReadOnly(Dir / "p(part 1 of 2 ).spt", true);
                    },
                    {true},
                    TRunStart::Refused,
                    {{Question, "Файл {dir}p(part 1 of 2 ).spt уже существует. Заменить его?"},
                     {Warning, "Невозможно перезаписать Файл {dir}p(part 1 of 2 ).spt имеющий "
                               "атрибут Только чтение"}},
                    {"data.bin", "p(part 1 of 2 ).spt"}},
        TSliceStart{"OldProjectWithAReadOnlyPart",
                    [](const TTempDir& Dir) {
                        // The project has to be made first, as the slicer must still be able to
                        // write the part that is then marked. The expected warning speaks of the
                        // project but adds the name of the one file that stands in the way.
                        MakeOldProject(Dir);
                        SetReadOnly(Dir / "p(part 2 of 3 ).spt", true);
                    },
                    {true},
                    TRunStart::Refused,
                    {ReplaceQuestion,
                     {Warning, "Невозможно перезаписать проект {dir}p.spr имеющий файлы с "
                               "атрибутом Только чтение\nФайл только для чтения: "
                               "{dir}p(part 2 of 3 ).spt"}},
                    OldProject},
        TSliceStart{
            "OldProjectListingTheSource",
            [](const TTempDir& Dir) { WriteFile(Dir / "p.spr", "data.bin\r\n10\r\ndata.bin\r\n"); },
            {true},
            TRunStart::Refused,
            {{Error, "Невозможно разделить файл {dir}data.bin: файл {dir}data.bin "
                     "совпадает с разделяемым файлом"}},
            {"data.bin", "p.spr"}},
        TSliceStart{"PartThatIsTheSource",
                    [](const TTempDir& Dir) {
                        // A hard link gives the same file a second name, so comparing paths would
                        // find two different files here. The match can be seen only by comparing
                        // the identity of the files, and writing this part would overwrite the
                        // source.
                        std::filesystem::create_hard_link(Dir / "data.bin",
                                                          Dir / "p(part 1 of 2 ).spt");
                    },
                    {true},
                    TRunStart::Refused,
                    {{Error, "Невозможно разделить файл {dir}data.bin: файл {dir}p(part 1 of 2 "
                             ").spt совпадает с разделяемым файлом"}},
                    {"data.bin", "p(part 1 of 2 ).spt"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// One object standing where the slice would write. Type holds the file type bits of stat, and the
// test uses it twice: to create the object and to ask NotAPlainFileReason for the expected text.
struct TOutputObject {
    const char* Name;
    const char* Output; // in the test's directory
    unsigned Type;      // what stands there: S_IFLNK, S_IFIFO or S_IFDIR
};

void PrintTo(const TOutputObject& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class SliceOutputObjectTest : public testing::TestWithParam<TOutputObject> {};

// The refusal is the reason alone, before any question, and nothing is touched.
TEST_P(SliceOutputObjectTest, IsRefusedBeforeTheQuestion) {
    const TOutputObject& row = GetParam();
    TTempDir dir;
    WriteFile(dir / "data.bin", Pattern(10));
    // The symbolic link points to this file. Since it is an ordinary file, a check that follows
    // links would find nothing wrong with the output, and the run would then write over it; the
    // content is compared at the end.
    WriteFile(dir / "victim", "precious");
    const std::string output = dir / row.Output;
    // The mkfifo result is checked by hand because it reports failure through its return value,
    // while the std::filesystem calls throw.
    if (row.Type == S_IFLNK)
        std::filesystem::create_symlink(dir / "victim", output);
    else if (row.Type == S_IFIFO)
        ASSERT_EQ(::mkfifo(output.c_str(), 0644), 0);
    else
        std::filesystem::create_directory(output);
    TFileSlicer slicer;
    slicer.SetFileName(dir / "data.bin");
    slicer.SetProjectFileName(dir / "p.spr");
    TRecordingHooks hooks;
    // No question is expected, but a Yes is ready in case one is asked: it would then appear in
    // the recorded messages, and the comparison below would fail.
    hooks.Answers = {true};

    EXPECT_EQ(PrepareSliceRun(slicer), TRunStart::Refused);
    EXPECT_EQ(hooks.Messages, (std::vector<TRecordedMessage>{
                                  {output + ": " + NotAPlainFileReason(row.Type), Error}}));
    EXPECT_EQ(ReadFile(dir / "victim"), "precious");
    // The list is in sorted order for every row, because the output names all begin with "p" and
    // so fall between data.bin and victim.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"data.bin", row.Output, "victim"}));
}

// The rows cover the three sorts of output: the project file, a part and the checksum file. The
// part names say "of 2" because the test sets no parts count and the slicer then makes two parts;
// under "of 3" the object would not be in the way of this run.
INSTANTIATE_TEST_SUITE_P(
    Objects, SliceOutputObjectTest,
    testing::Values(TOutputObject{"LinkAtTheProject", "p.spr", S_IFLNK},
                    TOutputObject{"LinkAtAPart", "p(part 2 of 2 ).spt", S_IFLNK},
                    TOutputObject{"FifoAtAPart", "p(part 1 of 2 ).spt", S_IFIFO},
                    TOutputObject{"DirectoryAtTheChecksumFile", "p.spr.sha256", S_IFDIR}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct TReplacement {
    const char* Name;
    std::function<void(const TTempDir&)> Before; // after data.bin is written
    TRunResult Expected; // NotDone: the source changes during the run, which then raises
    std::vector<std::string> Left;
};

void PrintTo(const TReplacement& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class SliceReplacementTest : public testing::TestWithParam<TReplacement> {};

// The slice in MakeOldProject has already written a checksum file, as OldProject shows. This
// replaces its content with text that is no list of checksums, so the new run has to cope with an
// old file it could not use.
void MakeOldProjectWithChecksums(const TTempDir& Dir) {
    MakeOldProject(Dir);
    WriteFile(Dir / "p.spr.sha256", "old checksums");
}

// The whole click: the question answered Yes, then the run; the old project goes only when
// the new one is complete, and only the files the new one did not replace.
TEST_P(SliceReplacementTest, OldProjectGoesOnlyOnceTheNewOneIsComplete) {
    const TReplacement& row = GetParam();
    TTempDir dir;
    WriteFile(dir / "data.bin", Pattern(10));
    row.Before(dir);
    // Has to be read before the run, since a completed run replaces p.spr. A stopped or failed run
    // is later compared with this copy byte for byte.
    const std::string oldProject = FileExists(dir / "p.spr") ? ReadFile(dir / "p.spr") : "";
    TFileSlicer slicer;
    slicer.SetFileName(dir / "data.bin");
    slicer.SetProjectFileName(dir / "p.spr");
    TRecordingHooks hooks;
    hooks.Answers = {true};
    ASSERT_EQ(PrepareSliceRun(slicer), TRunStart::Go);
    std::stop_source stop;
    // Brings about the row's event in the middle of the run, once the slicer reports progress. For
    // Done neither condition holds and the handler does nothing. Being called again does no harm:
    // a second stop request has no effect, and rewriting data.bin puts the same content there. It
    // captures by reference, which works because SliceFile is called while row, dir and stop are
    // still alive.
    slicer.SetOnProgress([&dir, &row, &stop](TFileSlicer&) {
        if (row.Expected == TRunResult::Cancelled)
            stop.request_stop();
        if (row.Expected == TRunResult::NotDone) // the source changes: the run fails
            WriteFile(dir / "data.bin", Pattern(11));
    });

    // NotDone is only the table's mark for a failure. SliceFile is expected to throw in that case
    // and not to return the value, so the two outcomes need different checks.
    if (row.Expected == TRunResult::NotDone) {
        EXPECT_THROW(slicer.SliceFile(stop.get_token()), EEngineError);
    } else {
        EXPECT_EQ(slicer.SliceFile(stop.get_token()), row.Expected);
    }
    // Comes before the directory is listed, so that closing files left to the background has ended
    // and can no longer affect what the checks below see.
    WaitForBackgroundCloses();
    EXPECT_EQ(dir.Entries(), row.Left);
    // After a finished run the project on disk must name exactly the parts the slicer reports.
    // After a stop or a failure p.spr must be the old one, unchanged, which a listing of names
    // alone could not show.
    if (row.Expected == TRunResult::Done)
        EXPECT_EQ(ReadProject(dir / "p.spr").PartNames, slicer.PartNames());
    else
        EXPECT_EQ(ReadFile(dir / "p.spr"), oldProject);
}

// What a finished replacement leaves. The three "of 3" parts are gone, but old.bin stays: it was
// the source of the old project and not one of its files.
const std::vector<std::string> NewProject{
    "data.bin", "old.bin", "p(part 1 of 2 ).spt", "p(part 2 of 2 ).spt", "p.spr", "p.spr.sha256"};

// Adds a name and keeps the list sorted and free of duplicates, as a directory listing is. Sorting
// has to come first, since std::unique drops only neighbouring equals. A name already present
// changes nothing: OldProject has 7 names including p.spr.sha256, the call makes 8, and removing
// the double gives 7 again.
std::vector<std::string> With(std::vector<std::string> Names, const std::string& Name) {
    Names.push_back(Name);
    std::sort(Names.begin(), Names.end());
    Names.erase(std::unique(Names.begin(), Names.end()), Names.end());
    return Names;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SliceReplacementTest,
    testing::Values(TReplacement{"Finished", MakeOldProjectWithChecksums, TRunResult::Done,
                                 NewProject},
                    TReplacement{"Stopped", MakeOldProjectWithChecksums, TRunResult::Cancelled,
                                 With(OldProject, "p.spr.sha256")},
                    TReplacement{"Failed", MakeOldProjectWithChecksums, TRunResult::NotDone,
                                 With(OldProject, "p.spr.sha256")},
                    TReplacement{"OldPartsUnderTheNewNamesAreReplaced",
                                 [](const TTempDir& Dir) {
                                     // Slices with the default count, so the old parts have the
                                     // very names the new ones will get. Removing the old
                                     // project's files after the run must then spare these names,
                                     // or the new parts would be deleted along with it.
                                     WriteFile(Dir / "old.bin", "old");
                                     TFileSlicer slicer;
                                     slicer.SetFileName(Dir / "old.bin");
                                     slicer.SetProjectFileName(Dir / "p.spr");
                                     ASSERT_EQ(slicer.SliceFile(), TRunResult::Done);
                                 },
                                 TRunResult::Done, NewProject},
                    TReplacement{"UnreadableProjectIsReplacedAlone",
                                 [](const TTempDir& Dir) {
                                     // The project format is the file name, the size and then the
                                     // parts, so old.bin stands here in the place of a part. It
                                     // must nevertheless survive, as the expected list shows: what
                                     // an unreadable project names is not deleted on its word.
                                     WriteFile(Dir / "p.spr", "../data.bin\r\n10\r\nold.bin\r\n");
                                     WriteFile(Dir / "old.bin", "old");
                                     WriteFile(Dir / "p.spr.sha256", "old checksums");
                                 },
                                 TRunResult::Done, With(NewProject, "p.spr.sha256")}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// One situation met before a join. Before runs when the project is already complete, so it can
// damage the checksum file or link to a part. TargetAfter is read through the target's name and
// therefore, where that is a link, gives the content of the file behind it.
struct TSpliceStart {
    const char* Name;
    std::function<void(const TTempDir&)> Before; // after the project p.spr of data.bin
    const char* OutputDir;                       // below the test's directory
    std::deque<bool> Answers;
    TRunStart Expected;
    std::vector<TExpectedMessage> Messages;
    const char* TargetAfter; // nullptr: no target
};

void PrintTo(const TSpliceStart& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class SpliceRunTest : public testing::TestWithParam<TSpliceStart> {};

TEST_P(SpliceRunTest, AsksAndRefusesBeforeTheRun) {
    const TSpliceStart& row = GetParam();
    TTempDir dir;
    WriteFile(dir / "data.bin", Pattern(10));
    TFileSlicer slicer;
    slicer.SetFileName(dir / "data.bin");
    slicer.SetProjectFileName(dir / "p.spr");
    ASSERT_EQ(slicer.SliceFile(), TRunResult::Done);
    // The join goes to a folder of its own because the project's original data.bin lies in the
    // directory above. Joined there, the target would exist in every row, and NoTarget could not
    // be tested.
    std::filesystem::create_directory(dir / "out");
    row.Before(dir);
    TFileSplicer splicer;
    splicer.SetProjectFileName(dir / "p.spr");
    splicer.SetOutputDir(dir / row.OutputDir);
    TRecordingHooks hooks;
    hooks.Answers = row.Answers;

    EXPECT_EQ(PrepareSpliceRun(splicer), row.Expected);
    EXPECT_EQ(hooks.Messages, Expected(row.Messages, dir.Path()));
    // A run allowed to start never stops at the checksum file.
    if (row.Expected == TRunStart::Go) {
        // This also holds after the user agreed to join without checking: the checksum file is
        // still garbage then, so PrepareSpliceRun must have told the splicer not to use it.
        // Otherwise the run would start and then stop over a problem already answered.
        EXPECT_EQ(splicer.ChecksumProblem(), "");
    }
    if (row.TargetAfter)
        EXPECT_EQ(ReadFile(splicer.TargetFileName()), row.TargetAfter);
    else
        EXPECT_FALSE(std::filesystem::exists(splicer.TargetFileName()));
    // One list fits every row, because what the rows add lies inside out and the listing does not
    // go into folders. It shows that preparing a join neither removes nor adds project files.
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{"data.bin", "out", "p(part 1 of 2 ).spt",
                                        "p(part 2 of 2 ).spt", "p.spr", "p.spr.sha256"}));
}

void OldTarget(const TTempDir& Dir) {
    WriteFile(Dir / "out/data.bin", "old");
}

const TExpectedMessage ReplaceTarget{Question,
                                     "Файл {dir}out/data.bin уже существует. Заменить его?"};
// Asked as a risky question, unlike the replacement of a target: a Yes gives up the check that the
// parts are undamaged. The "строка 1" in the text is the single line that GarbageChecksums writes.
const TExpectedMessage JoinUnchecked{
    RiskyQuestion, "Проверить части нельзя: файл контрольных сумм {dir}p.spr.sha256 испорчен: "
                   "строка 1: не строка контрольной суммы SHA-256. Склеить без проверки?"};

// A checksum file that cannot be used.
void GarbageChecksums(const TTempDir& Dir) {
    WriteFile(Dir / "p.spr.sha256", "garbage\n");
}

// As with slicing, a read-only target is refused only after a Yes to replacing it, while a target
// that is a link or a project file is refused without a question. The Yes given in those last two
// rows stays unused.
INSTANTIATE_TEST_SUITE_P(
    Steps, SpliceRunTest,
    testing::Values(
        TSpliceStart{"NoTarget", [](const TTempDir&) {}, "out", {}, TRunStart::Go, {}, nullptr},
        TSpliceStart{"UncheckablePartsNotJoinedOnNo",
                     GarbageChecksums,
                     "out",
                     {false},
                     TRunStart::Declined,
                     {JoinUnchecked},
                     nullptr},
        TSpliceStart{"UncheckablePartsJoinedUncheckedOnYes",
                     GarbageChecksums,
                     "out",
                     {true},
                     TRunStart::Go,
                     {JoinUnchecked},
                     nullptr},
        TSpliceStart{"UncheckedJoinAskedBeforeReplacing",
                     [](const TTempDir& Dir) {
                         // Both problems at once, to fix the order of the questions. The first
                         // answer, Yes, goes to joining without a check and the second, No, to
                         // replacing the target, so the run is declined and the old target keeps
                         // its content.
                         GarbageChecksums(Dir);
                         OldTarget(Dir);
                     },
                     "out",
                     {true, false},
                     TRunStart::Declined,
                     {JoinUnchecked, ReplaceTarget},
                     "old"},
        TSpliceStart{"TargetKeptOnNo",
                     OldTarget,
                     "out",
                     {false},
                     TRunStart::Declined,
                     {ReplaceTarget},
                     "old"},
        TSpliceStart{"TargetToBeReplacedOnYes",
                     OldTarget,
                     "out",
                     {true},
                     TRunStart::Go,
                     {ReplaceTarget},
                     "old"},
        TSpliceStart{"ReadOnlyTarget",
                     [](const TTempDir& Dir) {
                         OldTarget(Dir);
                         SetReadOnly(Dir / "out/data.bin", true);
                     },
                     "out",
                     {true},
                     TRunStart::Refused,
                     {ReplaceTarget,
                      {Warning, "Невозможно перезаписать Файл {dir}out/data.bin имеющий "
                                "атрибут Только чтение"}},
                     "old"},
        TSpliceStart{"LinkAtTheTarget",
                     [](const TTempDir& Dir) {
                         // The link's file holds "old" so that reading the target afterwards shows
                         // whether that file was touched. The link itself is the reason for the
                         // refusal, although it leads to an ordinary file.
                         WriteFile(Dir / "out/victim", "old");
                         std::filesystem::create_symlink(Dir / "out/victim", Dir / "out/data.bin");
                     },
                     "out",
                     {true},
                     TRunStart::Refused,
                     {{Error, "{dir}out/data.bin: это символическая ссылка, а не обычный файл"}},
                     "old"},
        TSpliceStart{"TargetThatIsAPart",
                     [](const TTempDir& Dir) {
                         // Also a symbolic link, but the expected refusal says that the target
                         // belongs to the project, so that check has to come before the one for
                         // links. The content expected afterwards is part 2 itself: the 10 bytes
                         // of data.bin cut in two leave it bytes 5 to 9.
                         std::filesystem::create_symlink(Dir / "p(part 2 of 2 ).spt",
                                                         Dir / "out/data.bin");
                     },
                     "out",
                     {true},
                     TRunStart::Refused,
                     {{Error, "Невозможно склеить файл {dir}out/data.bin: он является файлом "
                              "проекта {dir}p.spr"}},
                     "\x05\x06\x07\x08\x09"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct TProjectName {
    const char* Name;
    const char* File;
    bool Accepted;
};

void PrintTo(const TProjectName& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class ProjectFileNameTest : public testing::TestWithParam<TProjectName> {};

// The refusal is built for every row but compared only where the name is not accepted; an accepted
// name must produce no message. No file is created, so the decision has to rest on the name alone.
TEST_P(ProjectFileNameTest, OnlyTheProjectExtensionIsAccepted) {
    TRecordingHooks hooks;
    EXPECT_EQ(CheckProjectFileName(GetParam().File), GetParam().Accepted);
    const std::vector<TRecordedMessage> refusal{
        {std::string("Файл ") + GetParam().File + " не является главным файлом проекта", Error}};
    EXPECT_EQ(hooks.Messages, GetParam().Accepted ? std::vector<TRecordedMessage>{} : refusal);
}

// The extension is compared with regard to case, so p.SPR is refused. It is also looked for in the
// last part of the path only: "/d.spr/p" has the right letters in the folder's name but none in
// the file's.
INSTANTIATE_TEST_SUITE_P(Names, ProjectFileNameTest,
                         testing::Values(TProjectName{"Project", "/d/p.spr", true},
                                         TProjectName{"OtherExtension", "/d/p.txt", false},
                                         TProjectName{"UpperCase", "/d/p.SPR", false},
                                         TProjectName{"Part", "/d/p(part 1 of 2 ).spt", false},
                                         TProjectName{"DotInDirectory", "/d.spr/p", false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
