/*
 * Tests the main window: its captions, the dialogs its buttons open and its exit. An opened dialog
 * runs an event loop of its own inside the click, so OpenDialog queues the test's steps beforehand
 * and they run within that loop. The dialogs are opened twice to show that nothing chosen in the
 * first carries over to the second.
 */
#include "UiTestSupport.h"

#include "Application.h"
#include "DelProjectFrm.h"
#include "FSlicerFrm.h"
#include "FSplicerFrm.h"
#include "MainFrm.h"

#include <QApplication>
#include <QDialog>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <ostream>

namespace {

// A main window for one test, stored in MainForm as start-up does.
class MainFormTest : public TUiTest {
protected:
    // MainForm is a plain pointer to the window FForm owns, valid until TearDown destroys it.
    void SetUp() override {
        FForm = std::make_unique<TMainForm>();
        MainForm = FForm.get();
        FForm->show();
    }
    void TearDown() override {
        FForm.reset();
        TUiTest::TearDown();
    }

    // Clicks a button of the main window; Steps run once the dialog it opens is modal.
    void OpenDialog(const char* Button, const std::function<void(QDialog*)>& Steps) {
        bool ran = false;
        // Queued, not called: the steps wait until an event loop runs, and the next one to do so
        // is that of the dialog the click below opens. Captures by reference hold because Click
        // does not return before the dialog closes.
        QMetaObject::invokeMethod(
            FForm.get(),
            [&] {
                ran = true;
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                // Returns from the lambda alone, so Steps is not called with a null dialog.
                ASSERT_NE(dialog, nullptr);
                Steps(dialog);
                // Steps may leave the dialog open; unless it is closed here, its loop would go on
                // and Click would not return.
                if (dialog->isVisible())
                    dialog->reject();
            },
            Qt::QueuedConnection);
        Click(FForm.get(), Button);
        EXPECT_TRUE(ran) << Button << " opened no modal dialog";
    }

    std::unique_ptr<TMainForm> FForm;
};

TEST_F(MainFormTest, ShowsTitleAndFiveButtons) {
    EXPECT_EQ(FForm->windowTitle(), QStringLiteral("Tovrin File Slicer"));
    EXPECT_EQ(FForm->size(), QSize(542, 316));
    const std::vector<std::pair<const char*, QString>> buttons{
        {"BtnShowSliceFrm", QStringLiteral("&Разделитель Файлов")},
        {"BtnShowSpliceFrm", QStringLiteral("&Склейщик файлов")},
        {"BtnShowDelPrjFrm", QStringLiteral("&Удаление проекта")},
        {"BtnAbout", QStringLiteral("&О программе")},
        {"BtnClose", QStringLiteral("&Выход")},
    };
    for (const auto& [name, caption] : buttons)
        EXPECT_EQ(Control<QPushButton>(FForm.get(), name)->text(), caption) << name;
    // The search covers nested children too, so an extra button anywhere in the window fails the
    // test.
    EXPECT_EQ(FForm->findChildren<QPushButton*>().size(), 5);
}

struct TDialogCase {
    const char* Name;
    const char* Button;
    QString Caption;
    // A function, since the global pointer has to be read anew at each check: it is set while a
    // dialog is open and null afterwards.
    std::function<QDialog*()> Variable;
    const char* Browse;    // the button that makes a choice: the first opening uses it
    const char* Chosen;    // a file in the test's directory, chosen through it
    const char* RunButton; // enabled by the choice, disabled in a fresh dialog
};

void PrintTo(const TDialogCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class MainFormOpensDialogTest : public MainFormTest,
                                public ::testing::WithParamInterface<TDialogCase> {};

TEST_P(MainFormOpensDialogTest, EachOpeningIsAFreshModalDialogDestroyedAfter) {
    const TDialogCase& c = GetParam();
    WriteFile("data.bin", "0123456789");
    // A project with a single part: data.spt holds all 10 bytes, so it is complete, and the same
    // three files serve every dialog.
    WriteFile("data.spr", "data.bin\r\n10\r\ndata.spt\r\n");
    WriteFile("data.spt", "0123456789");
    QPointer<QDialog> first;
    OpenDialog(c.Button, [&](QDialog* Dialog) {
        // Unlike a plain pointer, QPointer turns null when the dialog is destroyed, which can then
        // be checked after the click returns.
        first = Dialog;
        EXPECT_EQ(c.Variable(), Dialog);
        EXPECT_EQ(Dialog->windowTitle(), c.Caption);
        EXPECT_TRUE(Dialog->isModal());
        User.Files.push_back(Path(c.Chosen));
        Click(Dialog, c.Browse);
        EXPECT_NE(Text(Dialog, "LEdtProjectFName"), "");
        EXPECT_TRUE(Control(Dialog, c.RunButton)->isEnabled());
        // Closes the dialog with a file still chosen, so leftovers would show at the next opening.
        Click(Dialog, "BtnCancel");
        EXPECT_FALSE(Dialog->isVisible());
    });
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(c.Variable(), nullptr);

    // No file is chosen this time: an empty field and a disabled button prove a new start.
    // OpenDialog closes the dialog itself.
    OpenDialog(c.Button, [&](QDialog* Dialog) {
        EXPECT_EQ(c.Variable(), Dialog);
        EXPECT_EQ(Text(Dialog, "LEdtProjectFName"), "");
        EXPECT_FALSE(Control(Dialog, c.RunButton)->isEnabled());
    });
    EXPECT_EQ(c.Variable(), nullptr);
    EXPECT_TRUE(FForm->isEnabled());
}

QDialog* TheSlicerDialog() {
    return FSlicerForm;
}
QDialog* TheSplicerDialog() {
    return FSplicerForm;
}
QDialog* TheDeleteDialog() {
    return DelProjectForm;
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, MainFormOpensDialogTest,
    ::testing::Values(TDialogCase{"Slicer", "BtnShowSliceFrm", QStringLiteral("Разделитель файлов"),
                                  TheSlicerDialog, "BtnBrowseFile", "data.bin", "BtnSliceFile"},
                      TDialogCase{"Splicer", "BtnShowSpliceFrm", QStringLiteral("Склейщик файлов"),
                                  TheSplicerDialog, "BtnBrowsePFName", "data.spr", "BtnSpliceFile"},
                      TDialogCase{"DeleteProject", "BtnShowDelPrjFrm",
                                  QStringLiteral("Удаление проекта"), TheDeleteDialog,
                                  "BtnBrowsePFName", "data.spr", "BtnDeletePrj"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The click is queued because a request to quit has no effect before exec() has started its loop.
TEST_F(MainFormTest, ExitEndsTheProgram) {
    QMetaObject::invokeMethod(
        FForm.get(), [this] { Click(FForm.get(), "BtnClose"); }, Qt::QueuedConnection);
    // Should the loop go on, end it after many idle turns instead of hanging the test.
    int turns = 0;
    QTimer failsafe;
    // An interval of 0 fires whenever the loop has handled its pending events, so the limit counts
    // turns, not time.
    failsafe.setInterval(0);
    QObject::connect(&failsafe, &QTimer::timeout, [&] {
        if (++turns == 100000)
            QCoreApplication::exit(1);
    });
    failsafe.start();
    // The regular exit returns 0 and the failsafe 1, so a button that fails to end the loop shows
    // up here.
    EXPECT_EQ(Application->exec(), 0);
    EXPECT_FALSE(FForm->isVisible());
}

} // namespace
