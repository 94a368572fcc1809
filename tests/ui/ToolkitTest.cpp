#include "UiTestSupport.h"

#include "Application.h"
#include "FileDialogs.h"
#include "Forms.h"
#include "MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <stdexcept>

#include <ostream>

namespace {

using ToolkitTest = TUiTest;

TEST_F(ToolkitTest, ErrorLeavingAHandlerIsReportedAndTheProgramGoesOn) {
    QPushButton button(QStringLiteral("x"));
    QObject::connect(&button, &QPushButton::clicked,
                     [] { throw std::runtime_error("/tmp/a: No space left on device"); });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(User.Boxes, (std::vector{ErrorReport("/tmp/a: No space left on device"),
                                       ErrorReport("/tmp/a: No space left on device")}));
}

struct TRealBoxCase {
    const char* Name;
    TMessageKind Kind;
    QMessageBox::Icon Icon;
    QMessageBox::StandardButtons Buttons;
    QMessageBox::StandardButton Press;
    bool Answer;
};

void PrintTo(const TRealBoxCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class RealMessageBoxTest : public TUiTest, public ::testing::WithParamInterface<TRealBoxCase> {};

TEST_P(RealMessageBoxTest, ShowsCaptionIconAndButtonsOfItsKind) {
    const TRealBoxCase& c = GetParam();
    const TMessageBoxScript script = SetMessageBoxScript(nullptr); // the real box
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool yesIsDefault = false;
    QString yesText;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        buttons = box->standardButtons();
        if (const QAbstractButton* yes = box->button(QMessageBox::Yes)) {
            yesIsDefault = box->defaultButton() == yes;
            yesText = yes->text();
        }
        box->button(c.Press)->click();
    });
    poll.start();
    const bool answer = MessageDlg("Проект /tmp/x.spr уже существует", c.Kind);
    SetMessageBoxScript(script);

    EXPECT_EQ(answer, c.Answer);
    EXPECT_EQ(text, QStringLiteral("Проект /tmp/x.spr уже существует"));
    EXPECT_EQ(title.toStdString(), std::string(MessageCaption(c.Kind)));
    EXPECT_EQ(icon, c.Icon);
    EXPECT_EQ(buttons, c.Buttons);
    if (c.Kind == TMessageKind::Confirmation) {
        EXPECT_TRUE(yesIsDefault);
        EXPECT_EQ(yesText, QStringLiteral("Да"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RealMessageBoxTest,
    ::testing::Values(
        TRealBoxCase{"ConfirmationYes", TMessageKind::Confirmation, QMessageBox::Warning,
                     QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, true},
        TRealBoxCase{"ConfirmationNo", TMessageKind::Confirmation, QMessageBox::Warning,
                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No, false},
        TRealBoxCase{"Error", TMessageKind::Error, QMessageBox::Critical, QMessageBox::Ok,
                     QMessageBox::Ok, false},
        TRealBoxCase{"Warning", TMessageKind::Warning, QMessageBox::Warning, QMessageBox::Ok,
                     QMessageBox::Ok, false},
        TRealBoxCase{"Information", TMessageKind::Information, QMessageBox::Information,
                     QMessageBox::Ok, QMessageBox::Ok, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ToolkitTest, EngineMessagesGoThroughTheApplicationsBoxes) {
    EXPECT_TRUE([&] {
        User.Answers = {true};
        return ShowMessage("Заменить?", TMessageKind::Confirmation);
    }());
    ShowMessage("Файл /a не найден", TMessageKind::Error);
    EXPECT_EQ(User.Boxes, (std::vector{Box("Заменить?", TMessageKind::Confirmation),
                                       Box("Файл /a не найден", TMessageKind::Error)}));
}

TEST_F(ToolkitTest, EngineProcessingOfPendingEventsHandlesThem) {
    bool handled = false;
    QMetaObject::invokeMethod(
        Application, [&] { handled = true; }, Qt::QueuedConnection);
    // Calls within a few milliseconds of each other return at once; keep asking until the
    // processing runs (no sleeping, no deadline of our own).
    for (long i = 0; i < 1'000'000'000L && !handled; ++i)
        ProcessMessages();
    EXPECT_TRUE(handled);
}

TEST(QtNameFiltersTest, TurnsDescriptionPatternPairsIntoQtFilters) {
    EXPECT_EQ(QtNameFilters("Все файлы (*.*)|*.*"), QStringList{QStringLiteral("Все файлы (*)")});
    EXPECT_EQ(QtNameFilters("FileSlicer файл проекта (*.spr)|*.spr"),
              QStringList{QStringLiteral("FileSlicer файл проекта (*.spr)")});
    EXPECT_EQ(QtNameFilters("Text|*.txt|Any|*"),
              (QStringList{QStringLiteral("Text (*.txt)"), QStringLiteral("Any (*)")}));
}

QPointer<QDialog> FailingDialog;

class TFailingDialog : public QDialog {
public:
    explicit TFailingDialog(QWidget* Owner)
        : QDialog(Owner) {}
    int exec() override {
        FailingDialog = this;
        throw std::runtime_error("modal run failed");
    }
};

TEST_F(ToolkitTest, ModalFormIsDestroyedAndClearedAlsoWhenTheRunRaises) {
    TFailingDialog* variable = nullptr;
    EXPECT_THROW(ShowModalForm(variable, nullptr), std::runtime_error);
    EXPECT_EQ(variable, nullptr);
    EXPECT_TRUE(FailingDialog.isNull());
}

} // namespace
