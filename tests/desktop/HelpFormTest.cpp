// The two help windows: one layout, each with its own text.
#include "ChecksumFile.h"
#include "FSUtils.h"
#include "HelpFrm.h"
#include "ProjectFile.h"
#include "WindowTestSupport.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <ostream>

namespace {

// One help window as the shared tests see it. Create hands over a new window, which the caller
// must delete unless an owner does. Current is a function because the global variable changes as
// windows come and go; a value copied into the table would be stale.
struct THelpCase {
    const char* Name;
    std::function<QDialog*(QWidget*)> Create;
    std::function<QDialog*()> Current; // the window's global variable
    const char* FirstLine;
    // The captions of the dialog the text explains: every «quoted» name must be one of them.
    QStringList Captions;
};

void PrintTo(const THelpCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

const QStringList SlicerCaptions = {"Разделяемый файл",
                                    "Выберите файл",
                                    "Обзор...",
                                    "Размер файла",
                                    "Параметры разделения файла",
                                    "Количество частей",
                                    "Размер части",
                                    "Изменение количества частей",
                                    "Части восстановления",
                                    "Файл проекта",
                                    "Имя файла проекта",
                                    "Справка",
                                    "Разделить файл",
                                    "Отмена"};
const QStringList SplicerCaptions = {"Файл проекта",  "Выберите файл проекта", "Обзор...",
                                     "Файлы проекта", "Склеиваемый файл",      "Имя файла",
                                     "Директория",    "Размер файла",          "Справка",
                                     "Проверить",     "Склеить файл",          "Отмена"};

// The button of a run's success box, which both texts may name.
const QStringList ResultBoxCaptions = {"Открыть папку"};

// The caption lists must stay above this table: objects in one source file are initialised from
// top to bottom, and the rows copy the lists while being built.
const THelpCase HelpCases[] = {
    {"Slicer", [](QWidget* Owner) -> QDialog* { return new THelpForm(Owner, THelpTopic::Slicer); },
     []() -> QDialog* { return SlicerHelpForm; }, "Разделение файла",
     SlicerCaptions + ResultBoxCaptions},
    {"Splicer",
     [](QWidget* Owner) -> QDialog* { return new THelpForm(Owner, THelpTopic::Splicer); },
     []() -> QDialog* { return SplicerHelpForm; }, "Склеивание файла",
     SplicerCaptions + ResultBoxCaptions},
};

class HelpFormTest : public WindowTest, public testing::WithParamInterface<THelpCase> {
protected:
    QString HelpText(QDialog& Form) {
        auto* Memo = Child<QPlainTextEdit>(Form, "Memo1");
        // A missing memo yields an empty text, so the calling test fails on its comparisons and
        // does not crash.
        return Memo ? Memo->toPlainText() : QString();
    }
};

TEST_P(HelpFormTest, HasTheSharedLayout) {
    // Created without an owner, so the test has to delete the window itself.
    std::unique_ptr<QDialog> Form(GetParam().Create(nullptr));
    EXPECT_EQ(Form->windowTitle(), "Справка");
    EXPECT_EQ(Form->size(), QSize(492, 350));
    EXPECT_EQ(Form->minimumSize(), Form->maximumSize()) << "not resizable";
    EXPECT_FALSE(Form->windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // This point is below the memo, which ends at y 296, and left of the button, which starts at x
    // 386, so it shows the bare background.
    EXPECT_EQ(PaintedColor(*Form, {200, 330}), QColor(0xCCCCCC));

    auto* Memo = Child<QPlainTextEdit>(*Form, "Memo1");
    ASSERT_NE(Memo, nullptr);
    Memo->ensurePolished();
    EXPECT_EQ(Memo->geometry(), QRect(8, 8, 476, 289));
    EXPECT_TRUE(Memo->isReadOnly());
    // With the memo out of the tab order, the first focus can go to the Close button, as a later
    // test expects.
    EXPECT_FALSE(Memo->focusPolicy() & Qt::TabFocus) << "not a tab stop";
    EXPECT_EQ(Memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(Memo->lineWrapMode(), QPlainTextEdit::WidgetWidth)
        << "lines wrap, nothing to scroll sideways";
    EXPECT_EQ(Memo->font().family(), "Arial");
    EXPECT_EQ(Memo->font().pixelSize(), 15);
    // In the text's right margin, where no letter is drawn.
    EXPECT_EQ(PaintedColor(*Memo->viewport(), {Memo->viewport()->width() - 2, 280}),
              QColor(0xD4D4D4));

    auto* Close = Child<QPushButton>(*Form, "BtnClose");
    ASSERT_NE(Close, nullptr);
    EXPECT_EQ(Close->geometry(), QRect(386, 312, 85, 25));
    // The ampersand marks the next letter as the keyboard shortcut and is part of the text that is
    // compared.
    EXPECT_EQ(Close->text(), "&Закрыть");
}

TEST_P(HelpFormTest, TextOpensWithItsTitleAndNamesOnlyRealControls) {
    std::unique_ptr<QDialog> Form(GetParam().Create(nullptr));
    const QString Text = HelpText(*Form);
    EXPECT_EQ(Text.section('\n', 0, 0), QString::fromUtf8(GetParam().FirstLine));

    // The class excludes the closing quote, so two quoted names on one line give two matches.
    // Group 1 is the name without its quotes, which must equal a caption exactly, dots included.
    static const QRegularExpression Quoted("«([^»]*)»");
    int Count = 0;
    for (const auto& Match : Quoted.globalMatch(Text)) {
        ++Count;
        EXPECT_TRUE(GetParam().Captions.contains(Match.captured(1)))
            << "no control is called " << Match.captured(1).toStdString();
    }
    // Without this a text that quotes nothing would pass, as the loop would have checked nothing.
    // At least six names are needed, repeats included.
    EXPECT_GT(Count, 5) << "the text walks through the dialog's controls";
}

// The size as the dialogs show it, without the megabytes: "3540 KB".
QString KilobyteText(std::int64_t Size) {
    // Keeps what stands before the first " (", or the whole string if there is none.
    return QString::fromStdString(FileSizeToStr(Size)).section(" (", 0, 0);
}

// The example: Documents.zip of 3540 KB in three parts, named as the program names them.
TEST_P(HelpFormTest, WorkedExampleNamesTheFilesAsTheProgramDoes) {
    std::unique_ptr<QDialog> Form(GetParam().Create(nullptr));
    const QString Text = HelpText(*Form);
    const std::int64_t Size = 3540 * 1024;
    // Adding 2 before dividing by 3 rounds up. Here 3624960 divides evenly, so a part is 1208320
    // bytes, or 1180 KB.
    const std::int64_t PartSize = (Size + 2) / 3;
    EXPECT_TRUE(Text.contains("Documents.zip размером " + KilobyteText(Size)));
    EXPECT_TRUE(Text.contains("три части по " + KilobyteText(PartSize)));

    QStringList Lines; // the file names stand indented on lines of their own
    for (const QString& Line : Text.split('\n'))
        Lines << Line.trimmed();
    const std::string Project = DefaultProjectName("Documents.zip");
    EXPECT_TRUE(Lines.contains(QString::fromStdString(Project))) << Project;
    QStringList Expected;
    // Only the file name is compared, without any directory in front of it.
    for (const auto& Part : MakePartNames(Project, 3))
        Expected << QString::fromStdString(ExtractFileName(Part));
    // The whole lists are compared, so the part names must appear in order, once each, and no
    // other line may end in .spt.
    EXPECT_EQ(Lines.filter(QRegularExpression("\\.spt$")), Expected);
}

TEST_P(HelpFormTest, IsCentredOnItsOwner) {
    QWidget Owner;
    ShowAsMainWindow(Owner);
    // Declared after Owner, so the window is deleted first and leaves its parent; the other way
    // round both would delete it.
    std::unique_ptr<QDialog> Form(GetParam().Create(&Owner));
    Form->show();
    EXPECT_LE(DistanceFromOwnerCentre(*Form), 2);
}

TEST_P(HelpFormTest, CloseButtonHasFirstFocusAndEndsTheModalRunWithOk) {
    QWidget Owner;
    Owner.show();
    // A QPointer becomes null when its window is destroyed, so the delete at the end is harmless
    // even if closing had already destroyed the window.
    QPointer<QDialog> Form = GetParam().Create(&Owner);
    EXPECT_EQ(GetParam().Current(), Form.data());

    auto* Close = Child<QPushButton>(*Form, "BtnClose");
    ASSERT_NE(Close, nullptr);
    QWidget* FocusWhenShown = nullptr;
    // Has to be set up before exec, which blocks until the window closes; the timer then fires
    // inside exec's own event loop. The captured locals outlive the callback because this function
    // is still waiting in exec.
    QTimer::singleShot(0, Form, [&] {
        // Focus may arrive some time after the window is shown, so wait for it. This is EXPECT and
        // not ASSERT because an early return would skip the click below and leave exec waiting for
        // ever.
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }))
            << "the window never took the focus";
        // Read before the click, since closing the window moves the focus elsewhere.
        FocusWhenShown = QApplication::focusWidget();
        Close->click();
    });
    EXPECT_EQ(Form->exec(), QDialog::Accepted);
    EXPECT_EQ(FocusWhenShown, Close);

    delete Form;
    EXPECT_TRUE(Form.isNull());
    EXPECT_EQ(GetParam().Current(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Windows, HelpFormTest, testing::ValuesIn(HelpCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

using SlicerHelpTest = WindowTest;

// The checksum file is named as the program names it, with the command that checks the parts.
TEST_F(SlicerHelpTest, NamesTheChecksumFileAndHowToCheckIt) {
    // Only the slicer's text is checked for this, so the test stands outside the parameterised
    // suite.
    THelpForm Form(nullptr, THelpTopic::Slicer);
    auto* Memo = Child<QPlainTextEdit>(Form, "Memo1");
    ASSERT_NE(Memo, nullptr);
    const QString Sums =
        QString::fromStdString(ChecksumFileName(DefaultProjectName("Documents.zip")));
    // The command and the file name are searched as one string, so they must stand on one line
    // with a single space between them.
    EXPECT_TRUE(Memo->toPlainText().contains("sha256sum -c " + Sums)) << Sums.toStdString();
}

} // namespace
