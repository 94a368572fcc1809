// Checking a project's parts in the splicer dialog, and joining through the recovery data: real
// projects cut by the slicer, spoilt the way transfers spoil them.

#include "UiTestSupport.h"

#include "FSUtils.h"
#include "FSplicerFrm.h"
#include "FileSlicer.h"
#include "GlyphLegend.h"
#include "PartsVerdict.h"
#include "ProcessStateFrm.h"
#include "Text.h"

#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPointer>

#include <cstdio>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>

namespace {

// Spoils the parts of a project (full paths, in order).
using TSpoil = std::function<void(const TFileNameList& Parts)>;

void FlipByte(const std::string& Part, std::size_t Offset) {
    std::string bytes = ReadFile(Part);
    bytes[Offset] ^= 0x20;
    WriteFile(Part, bytes);
}

void Truncate(const std::string& Part) {
    WriteFile(Part, ReadFile(Part).substr(0, 1000));
}

void Remove(const std::string& Part) {
    ASSERT_EQ(::unlink(Part.c_str()), 0) << Part;
}

class PartsCheckTest : public TUiTest {
protected:
    void SetUp() override {
        FForm = std::make_unique<TFSplicerForm>(nullptr);
        FSplicerForm = FForm.get();
        FForm->show();
    }
    void TearDown() override {
        FForm.reset();
        TUiTest::TearDown();
    }

    // Cuts Data into a project p/data.spr of 4 parts with Recovery recovery files, as the
    // slicer does, and loads it into the dialog after Spoil has spoilt its parts.
    void LoadProject(const std::string& Data, int Recovery, const TSpoil& Spoil) {
        QDir().mkpath(ToQt(Path("src")));
        QDir().mkpath(ToQt(Path("p")));
        TFileSlicer slicer;
        slicer.SetFileName(WriteFile("src/data.bin", Data));
        slicer.SetPartsCount(4);
        slicer.SetRecoveryCount(Recovery);
        slicer.SetProjectFileName(Path("p/data.spr"));
        ASSERT_EQ(slicer.SliceFile(), TRunResult::Done);
        FParts = slicer.PartNames();
        for (const std::string& part : FParts)
            FNames.push_back(ExtractFileName(part));
        if (Spoil)
            Spoil(FParts);
        User.Files.push_back(Path("p/data.spr"));
        Click(FForm.get(), "BtnBrowsePFName");
    }

    // The marks the list draws now, told apart by their pixels.
    std::vector<TPartMark> Marks() const {
        FlushEvents(); // the list lays its items out
        QListWidget* list = Control<QListWidget>(FForm.get(), "LstBoxFNameList");
        const QImage image = list->viewport()->grab().toImage();
        std::vector<TPartMark> marks;
        for (int row = 0; row < list->count(); ++row) {
            const QRect rect = list->visualItemRect(list->item(row));
            const auto pixel = [&](int X, int Y) {
                return image.pixel(rect.left() + 2 + X, rect.top() + 2 + Y);
            };
            marks.push_back(pixel(2, 2) == qRgb(208, 0, 0)    ? TPartMark::Damaged
                            : pixel(3, 2) == qRgb(0, 84, 204) ? TPartMark::Rebuildable
                            : pixel(8, 2) == qRgb(0, 0, 0)    ? TPartMark::Sound
                                                              : TPartMark::Missing);
        }
        return marks;
    }

    bool Enabled(const char* Name) const { return Control(FForm.get(), Name)->isEnabled(); }

    // The words of the legend under the list, left to right.
    std::vector<QString> LegendTexts() const {
        std::vector<QString> texts;
        for (const TLegendEntry& entry :
             Control<TGlyphLegend>(FForm.get(), "LblPartMarks")->Entries())
            texts.push_back(entry.Text);
        return texts;
    }

    std::unique_ptr<TFSplicerForm> FForm;
    TFileNameList FParts;
    std::vector<std::string> FNames;
};

constexpr auto S = TPartMark::Sound;
constexpr auto M = TPartMark::Missing;
constexpr auto D = TPartMark::Damaged;
constexpr auto R = TPartMark::Rebuildable;

struct TCheckCase {
    const char* Name;
    int Recovery;
    TSpoil Spoil;
    std::vector<TPartMark> Marks;
    TMessageKind Kind;
    // The summary box's text, from the parts' names.
    std::function<std::string(const std::vector<std::string>& N)> Text;
    bool JoinOffered;
};

void PrintTo(const TCheckCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class PartsCheckCaseTest : public PartsCheckTest,
                           public ::testing::WithParamInterface<TCheckCase> {};

TEST_P(PartsCheckCaseTest, MarksEveryPartAndSaysWhatToDo) {
    const TCheckCase& c = GetParam();
    // 4 parts of 47501 bytes, the last one shorter: one row of recovery blocks.
    LoadProject(Pattern(190001), c.Recovery, c.Spoil);
    ASSERT_TRUE(Enabled("BtnCheckParts"));
    User.Boxes.clear();
    User.ProgressShownAtBox.clear();
    Click(FForm.get(), "BtnCheckParts");

    ASSERT_EQ(User.Boxes.size(), 1u);
    EXPECT_EQ(User.Boxes[0], Box(c.Text(FNames), c.Kind));
    EXPECT_EQ(User.ProgressShownAtBox, std::vector{false}) << "the progress window goes first";
    EXPECT_EQ(Marks(), c.Marks);
    EXPECT_EQ(Enabled("BtnSpliceFile"), c.JoinOffered);
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_TRUE(FForm->isEnabled());
    EXPECT_TRUE(Control(FForm.get(), "LblPartMarks")->isVisible());
    EXPECT_EQ(LegendTexts().front(), QStringLiteral("цела")) << "the parts were compared";
    FlushEvents();
    EXPECT_EQ(ProcessStateForm, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Projects, PartsCheckCaseTest,
    ::testing::Values(
        TCheckCase{"AllSound",
                   0,
                   {},
                   {S, S, S, S},
                   TMessageKind::Information,
                   [](const auto&) { return "Все части целы: 4 из 4\nПроект готов к склеиванию"; },
                   true},
        TCheckCase{"PartTruncated",
                   0,
                   [](const TFileNameList& P) { Truncate(P[1]); },
                   {S, D, S, S},
                   TMessageKind::Error,
                   [](const auto& N) {
                       return "Целы: 3 из 4; повреждены: " + N[1] +
                              "\nСкопируйте заново части: " + N[1];
                   },
                   true},
        TCheckCase{"PartRemoved",
                   0,
                   [](const TFileNameList& P) { Remove(P[2]); },
                   {S, S, M, S},
                   TMessageKind::Error,
                   [](const auto& N) {
                       return "Целы: 3 из 4; недостаёт: " + N[2] +
                              "\nСкопируйте заново части: " + N[2];
                   },
                   false},
        TCheckCase{"DamagedWithRecoveryData",
                   1,
                   [](const TFileNameList& P) { FlipByte(P[1], 30000); },
                   {S, R, S, S},
                   TMessageKind::Warning,
                   [](const auto& N) {
                       return "Целы: 3 из 4; повреждены: " + N[1] +
                              "\n«Склеить файл» восстановит её по данным восстановления при "
                              "склеивании";
                   },
                   true},
        TCheckCase{"TruncatedAndRemovedWithTwoRecoveryFiles",
                   2,
                   [](const TFileNameList& P) {
                       Truncate(P[0]);
                       Remove(P[3]);
                   },
                   {R, S, S, R},
                   TMessageKind::Warning,
                   [](const auto& N) {
                       return "Целы: 2 из 4; повреждены: " + N[0] + "; недостаёт: " + N[3] +
                              "\n«Склеить файл» восстановит их по данным восстановления при "
                              "склеивании";
                   },
                   true},
        TCheckCase{"TwoDamagedInOneRowWithOneRecoveryFile",
                   1,
                   [](const TFileNameList& P) {
                       FlipByte(P[0], 100);
                       FlipByte(P[2], 100);
                   },
                   {D, S, D, S},
                   TMessageKind::Error,
                   [](const auto& N) {
                       return "Целы: 2 из 4; повреждены: " + N[0] + ", " + N[2] +
                              "\nФайлов восстановления не хватает: нужно 2, а их 1"
                              "\nСкопируйте заново части: " +
                              N[0] + ", " + N[2];
                   },
                   true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The marks before any check: what loading sees. A missing part the recovery files can make up
// for is marked for rebuilding, and the join is offered.
TEST_F(PartsCheckTest, LoadingMarksAMissingPartRebuildableWhenRecoveryFilesSuffice) {
    LoadProject(Pattern(190001), 1, [](const TFileNameList& P) { Remove(P[1]); });
    EXPECT_EQ(Marks(), (std::vector{S, R, S, S}));
    EXPECT_TRUE(Enabled("BtnSpliceFile"));
    EXPECT_TRUE(Enabled("BtnBrowseDir"));
    EXPECT_EQ(LegendTexts(), (std::vector<QString>{"на месте", "повреждена", "не найдена",
                                                   "будет восстановлена"}));
    const QString tip = Control<QListWidget>(FForm.get(), "LstBoxFNameList")->item(1)->toolTip();
    EXPECT_TRUE(tip.contains(QStringLiteral("восстановит"))) << FromQt(tip);
}

// The join rebuilds what is missing or damaged into the joined file only, whether the part was
// known to be bad before (loading, a check) or found by the join itself, and names it.
struct TRepairCase {
    const char* Name;
    TSpoil Spoil;
    int Rebuilt; // the part rebuilt, or found under another name
    bool CheckFirst;
    const char* FoundAs = nullptr; // the name it was found under in p/, if it was
};

void PrintTo(const TRepairCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class RepairingJoinTest : public PartsCheckTest,
                          public ::testing::WithParamInterface<TRepairCase> {};

TEST_P(RepairingJoinTest, JoinsTheOriginalAndNamesTheRebuiltPart) {
    const TRepairCase& c = GetParam();
    const std::string data = Pattern(190001);
    LoadProject(data, 1, c.Spoil);
    if (c.CheckFirst)
        Click(FForm.get(), "BtnCheckParts");
    ASSERT_TRUE(Enabled("BtnSpliceFile"));
    const std::vector<std::string> before = Dir.Entries("p");
    const std::string spoilt = Exists(FParts[c.Rebuilt]) ? ReadFile(FParts[c.Rebuilt]) : "";
    User.Boxes.clear();
    Click(FForm.get(), "BtnSpliceFile");

    const std::string line = "Часть " + FNames[c.Rebuilt] +
                             (c.FoundAs ? " найдена под именем " + Path("p/") + c.FoundAs
                                        : std::string(" восстановлена по данным восстановления"));
    EXPECT_EQ(User.Boxes,
              std::vector{DoneBox("Склеивание файла успешно завершено\nФайл: data.bin\nПапка: " +
                                  Path("p") + "\n" + line)});
    EXPECT_TRUE(ReadFile(Path("p/data.bin")) == data);
    std::vector<std::string> after = before;
    after.insert(std::lower_bound(after.begin(), after.end(), "data.bin"), "data.bin");
    EXPECT_EQ(Dir.Entries("p"), after) << "the project is not changed";
    if (!spoilt.empty()) {
        EXPECT_TRUE(ReadFile(FParts[c.Rebuilt]) == spoilt);
    }
    EXPECT_FALSE(FForm->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Parts, RepairingJoinTest,
    ::testing::Values(
        TRepairCase{"MissingAtLoading", [](const TFileNameList& P) { Remove(P[1]); }, 1, false},
        TRepairCase{"DamagedFoundByTheJoin", [](const TFileNameList& P) { FlipByte(P[2], 47000); },
                    2, false},
        TRepairCase{"ShortLastPartDamagedFoundByACheck",
                    [](const TFileNameList& P) { FlipByte(P[3], 10); }, 3, true},
        TRepairCase{
            "RenamedPartFoundByItsContent",
            [](const TFileNameList& P) {
                ASSERT_EQ(::rename(P[1].c_str(), (ExtractFilePath(P[1]) + "moved.bin").c_str()), 0);
            },
            1, false, "moved.bin"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Beyond repair the join writes nothing, names every bad part and how many recovery files it
// would have taken; the dialog stays open with the parts crossed.
TEST_F(PartsCheckTest, JoinBeyondRepairWritesNothingAndCrossesTheParts) {
    LoadProject(Pattern(190001), 1, [](const TFileNameList& P) {
        FlipByte(P[0], 5);
        FlipByte(P[1], 5);
    });
    const std::vector<std::string> before = Dir.Entries("p");
    User.Boxes.clear();
    Click(FForm.get(), "BtnSpliceFile");

    ASSERT_EQ(User.Boxes.size(), 1u);
    const std::string& text = User.Boxes[0].Text;
    EXPECT_EQ(User.Boxes[0].Caption, "Ошибка");
    EXPECT_EQ(
        text.rfind("Склеивание файла прервано\nПроект " + Path("p/data.spr") + " не восстановить; ",
                   0),
        0u)
        << text;
    for (const std::string& part : {FNames[0], FNames[1]})
        EXPECT_NE(text.find("повреждён: " + part), std::string::npos) << text;
    EXPECT_NE(text.find("нужно файлов восстановления: 2, а их 1"), std::string::npos) << text;
    EXPECT_EQ(Dir.Entries("p"), before);
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_EQ(Marks(), (std::vector{D, D, S, S}));
}

// A check stopped by Cancel says so and leaves the marks as they were and the dialog open; the
// project's damaged part, which a whole check would cross, stays ticked.
TEST_F(PartsCheckTest, StoppedCheckLeavesTheMarksAndTheDialog) {
    // Parts of 1.5 MiB: the check reports progress more than once per part.
    LoadProject(Pattern(6 << 20), 0, [](const TFileNameList& P) { FlipByte(P[3], 10); });
    const std::vector<TPartMark> loaded = Marks();
    ASSERT_EQ(loaded, (std::vector{S, S, S, S}));
    User.Boxes.clear();
    QPointer<TProcessStateForm> progress;
    TOnRunProgress onProgress([&](int) {
        if (progress || !ProcessStateForm)
            return;
        progress = ProcessStateForm;
        EXPECT_EQ(progress->Label1->text(), QStringLiteral("Проверка частей"));
        EXPECT_FALSE(FForm->isEnabled());
        progress->close(); // as Cancel does
    });
    Click(FForm.get(), "BtnCheckParts");

    ASSERT_FALSE(progress.isNull());
    EXPECT_EQ(User.Boxes,
              std::vector{Box("Проверка частей прервана пользователем", TMessageKind::Warning)});
    EXPECT_EQ(Marks(), loaded);
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_TRUE(FForm->isEnabled());
    EXPECT_TRUE(Enabled("BtnSpliceFile"));
    FlushEvents();
    EXPECT_TRUE(progress.isNull());
}

} // namespace
