// The About button of the main window and the help buttons of the slicer and splicer dialogs:
// each opening is a fresh modal window owned by the window whose button opened it, held in
// its global variable while it exists and destroyed when it closes.
#include "UiTestSupport.h"

#include "AboutFrm.h"
#include "FSlicerFrm.h"
#include "FSplicerFrm.h"
#include "HelpFrm.h"
#include "MainFrm.h"

#include <QApplication>
#include <QDialog>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <ostream>

namespace {

// Clicks Button of Owner; Steps run once the dialog it opens is the active modal window.
// A dialog Steps leave open is rejected afterwards.
void RunModal(QWidget* Owner, const char* Button, const std::function<void(QDialog*)>& Steps) {
    bool ran = false;
    QObject context; // drops the queued call when no modal run picked it up
    QMetaObject::invokeMethod(
        &context,
        [&] {
            ran = true;
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            Steps(dialog);
            if (dialog->isVisible())
                dialog->reject();
        },
        Qt::QueuedConnection);
    Click(Owner, Button);
    EXPECT_TRUE(ran) << Button << " opened no modal dialog";
}

struct TButtonCase {
    const char* Name;
    const char* OwnerButton; // the main window's button that opens the owner; none: main window
    std::function<QWidget*()> OwnerVariable;
    const char* Button;
    const char* ClassName;
    QString Caption;
    std::function<QDialog*()> Variable;
    const char* CloseButton; // none: closed through the title bar
};

void PrintTo(const TButtonCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class AboutHelpButtonsTest : public TUiTest, public ::testing::WithParamInterface<TButtonCase> {
protected:
    void SetUp() override {
        FForm = std::make_unique<TMainForm>();
        MainForm = FForm.get();
        FForm->show();
    }
    void TearDown() override {
        FForm.reset();
        TUiTest::TearDown();
    }

    // Runs Steps with the window that owns the button under test, opened as the user would.
    void InOwner(const std::function<void(QWidget*)>& Steps) {
        const TButtonCase& c = GetParam();
        if (!c.OwnerButton) {
            Steps(FForm.get());
            return;
        }
        RunModal(FForm.get(), c.OwnerButton, [&](QDialog* Owner) {
            ASSERT_EQ(c.OwnerVariable(), Owner);
            Steps(Owner);
        });
    }

    std::unique_ptr<TMainForm> FForm;
};

TEST_P(AboutHelpButtonsTest, EachOpeningIsAFreshModalWindowOwnedByItsOpener) {
    const TButtonCase& c = GetParam();
    InOwner([&](QWidget* Owner) {
        for (int opening = 1; opening <= 2; ++opening) {
            SCOPED_TRACE(opening == 1 ? "first opening" : "second opening");
            QPointer<QDialog> shown;
            RunModal(Owner, c.Button, [&](QDialog* Dialog) {
                shown = Dialog;
                EXPECT_STREQ(Dialog->metaObject()->className(), c.ClassName);
                EXPECT_EQ(c.Variable(), Dialog);
                EXPECT_EQ(Dialog->parentWidget(), Owner) << "owned by the window that opened it";
                EXPECT_EQ(Dialog->windowTitle(), c.Caption);
                EXPECT_TRUE(Dialog->isModal());
                EXPECT_FALSE(Dialog->property("openedBefore").isValid())
                    << "the window of an earlier opening came back";
                Dialog->setProperty("openedBefore", true);
                if (c.CloseButton)
                    Click(Dialog, c.CloseButton);
                else
                    Dialog->close();
                EXPECT_FALSE(Dialog->isVisible());
            });
            EXPECT_TRUE(shown.isNull()) << "not destroyed after closing";
            EXPECT_EQ(c.Variable(), nullptr) << "global not cleared";
            EXPECT_TRUE(Owner->isVisible()) << "the owner closed with it";
            EXPECT_EQ(QApplication::activeModalWidget(), Owner == FForm.get() ? nullptr : Owner);
        }
    });
    EXPECT_TRUE(FForm->isVisible());
}

QWidget* NoOwnerVariable() {
    return nullptr;
}
QWidget* SlicerVariable() {
    return FSlicerForm;
}
QWidget* SplicerVariable() {
    return FSplicerForm;
}
QDialog* AboutVariable() {
    return AboutForm;
}
QDialog* SlicerHelpVariable() {
    return SlicerHelpForm;
}
QDialog* SplicerHelpVariable() {
    return SplicerHelpForm;
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, AboutHelpButtonsTest,
    ::testing::Values(TButtonCase{"About", nullptr, NoOwnerVariable, "BtnAbout", "TAboutForm",
                                  QStringLiteral("О программе"), AboutVariable, nullptr},
                      TButtonCase{"SlicerHelp", "BtnShowSliceFrm", SlicerVariable, "BtnHelp",
                                  "THelpForm", QStringLiteral("Справка"), SlicerHelpVariable,
                                  "BtnClose"},
                      TButtonCase{"SplicerHelp", "BtnShowSpliceFrm", SplicerVariable, "BtnHelp",
                                  "THelpForm", QStringLiteral("Справка"), SplicerHelpVariable,
                                  "BtnClose"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
