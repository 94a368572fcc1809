#include "UiTestSupport.h"

#include "ProcessStateFrm.h"

#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

using ProcessStateFormTest = TUiTest;

TEST_F(ProcessStateFormTest, RefusesEveryCloseAndOnlyRaisesTheStopFlag) {
    ProcessStateForm = new TProcessStateForm(nullptr);
    QPointer<TProcessStateForm> form = ProcessStateForm;
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tovrin File Slicer"));
    EXPECT_FALSE(form->FCancelRequested);
    EXPECT_FALSE(ReportProgress(40));
    EXPECT_EQ(form->ProgressBar1->value(), 40);

    Click(form, "BtnCancel");
    Click(form, "BtnCancel");
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->FCancelRequested);
    EXPECT_TRUE(ReportProgress(100));

    EXPECT_FALSE(form->close()); // the title bar's close button
    EXPECT_TRUE(form->isVisible());

    form->Release();
    FlushEvents();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(ProcessStateForm, nullptr);
}

TEST_F(ProcessStateFormTest, EnterOnTheFocusedCancelButtonRequestsTheStop) {
    TProcessStateForm form(nullptr);
    form.show();
    auto* cancel = form.findChild<QPushButton*>("BtnCancel");
    ASSERT_NE(cancel, nullptr);
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    EXPECT_TRUE(form.FCancelRequested);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(ProcessStateFormTest, ClosingThroughTheTitleBarAloneRequestsTheStop) {
    TProcessStateForm form(nullptr);
    form.show();
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.FCancelRequested);
    EXPECT_TRUE(form.isVisible());
}

} // namespace
