#include "UiTestSupport.h"

#include "Application.h"
#include "FileDialogs.h"
#include "Forms.h"
#include "MessageBox.h"
#include "OwnerDrawList.h"
#include "ToolTips.h"
#include "Worker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QImage>
#include <QListWidget>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <future>
#include <ostream>
#include <stdexcept>
#include <utility>

namespace {

using ToolkitTest = TUiTest;

TEST_F(ToolkitTest, ErrorLeavingAHandlerIsReportedAndTheProgramGoesOn) {
    QPushButton button(QStringLiteral("x"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, &button, ReportingErrors([&clicks] {
        if (++clicks == 1)
            throw std::runtime_error("/tmp/a: No space left on device");
        throw 42;
    }));
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(User.Boxes, (std::vector{ErrorReport("/tmp/a: No space left on device"),
                                       ErrorReport("Unknown error")}));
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
    Qt::TextFormat format = Qt::AutoText;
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
        format = box->textFormat();
        buttons = box->standardButtons();
        if (const QAbstractButton* yes = box->button(QMessageBox::Yes)) {
            yesIsDefault = box->defaultButton() == yes;
            yesText = yes->text();
        }
        box->button(c.Press)->click();
    });
    poll.start();
    const bool answer = MessageDlg("Проект /tmp/<b>x</b>.spr уже существует", c.Kind);
    SetMessageBoxScript(script);

    EXPECT_EQ(answer, c.Answer);
    EXPECT_EQ(text, QStringLiteral("Проект /tmp/<b>x</b>.spr уже существует"));
    EXPECT_EQ(format, Qt::PlainText) << "a name with markup in it must show as it is";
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

// The work runs on another thread and waits for an event the window thread must handle
// meanwhile; a box it asks for is shown by the window thread; its error comes back here.
TEST_F(ToolkitTest, WorkRunsOffTheWindowThreadWhileItsEventsAreHandled) {
    std::promise<void> handled;
    QMetaObject::invokeMethod(
        Application, [&] { handled.set_value(); }, Qt::QueuedConnection);
    bool boxOnWindowThread = false;
    TMessageBoxScript user = SetMessageBoxScript({});
    SetMessageBoxScript([&](const TMessageBoxRequest& Request) {
        boxOnWindowThread = OnWindowThread();
        return user(Request);
    });
    User.Answers = {true};
    const auto work = [&](std::stop_token Stop) {
        EXPECT_FALSE(OnWindowThread());
        EXPECT_EQ(handled.get_future().wait_for(std::chrono::minutes(1)),
                  std::future_status::ready);
        EXPECT_FALSE(Stop.stop_requested());
        return ShowMessage("Заменить?", TMessageKind::Confirmation);
    };
    EXPECT_TRUE(RunOnWorker<bool>(work, {}));
    SetMessageBoxScript(std::move(user));
    EXPECT_TRUE(boxOnWindowThread);
    EXPECT_EQ(User.Boxes, std::vector{Box("Заменить?", TMessageKind::Confirmation)});

    EXPECT_THROW(RunOnWorker([](std::stop_token) { throw std::runtime_error("нет места"); }, {}),
                 std::runtime_error);
}

// Runs Steps on the first modal dialog of type T that opens, from the event loop it runs.
template <class T> class TWhenModal {
public:
    explicit TWhenModal(std::function<void(T*)> Steps) {
        FPoll.setInterval(0);
        QObject::connect(&FPoll, &QTimer::timeout, [this, Steps = std::move(Steps)] {
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                FPoll.stop();
                Steps(dialog);
            }
        });
        FPoll.start();
    }

private:
    QTimer FPoll;
};

TEST_F(ToolkitTest, RealFileOpenDialogGetsTheSettingsAndGivesTheChoice) {
    const TOpenDialogScript script = SetOpenDialogScript(nullptr); // the real dialog
    const std::string existing = WriteFile("b.spr", "x");
    TOpenDialog dialog;
    dialog.Title = "Файл проекта";
    dialog.Filter = "FileSlicer файл проекта (*.spr)|*.spr";
    dialog.DefaultExt = "spr";
    dialog.Options =
        TOpenDialog::PathMustExist | TOpenDialog::FileMustExist | TOpenDialog::EnableSizing;
    dialog.FileName = existing;
    QString title, suffix;
    QStringList filters;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool sizeGrip = false;
    TWhenModal<QFileDialog> answer([&](QFileDialog* Shown) {
        title = Shown->windowTitle();
        suffix = Shown->defaultSuffix();
        filters = Shown->nameFilters();
        mode = Shown->fileMode();
        sizeGrip = Shown->isSizeGripEnabled();
        static_cast<QDialog*>(Shown)->accept(); // as the dialog's Open button does
    });
    const bool chosen = dialog.Execute(nullptr);
    SetOpenDialogScript(script);

    EXPECT_TRUE(chosen);
    EXPECT_EQ(dialog.FileName, existing);
    EXPECT_EQ(title, QStringLiteral("Файл проекта"));
    EXPECT_EQ(suffix, QStringLiteral("spr"));
    EXPECT_EQ(filters, QStringList{QStringLiteral("FileSlicer файл проекта (*.spr)")});
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    EXPECT_TRUE(sizeGrip);
}

TEST_F(ToolkitTest, RealFolderPickerShowsItsTitleAndCancelKeepsTheDirectory) {
    const TSelectDirectoryScript script = SetSelectDirectoryScript(nullptr);
    QString title;
    TWhenModal<QFileDialog> answer([&](QFileDialog* Shown) {
        title = Shown->windowTitle();
        Shown->reject();
    });
    std::string directory = "/unchanged";
    const bool chosen = SelectDirectory("Выберите директорию", directory, nullptr);
    SetSelectDirectoryScript(script);

    EXPECT_FALSE(chosen);
    EXPECT_EQ(directory, "/unchanged");
    EXPECT_EQ(title, QStringLiteral("Выберите директорию"));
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

namespace {

// The colours along the left edge of row 0 of List, painted as it stands.
QList<QRgb> LeftEdgeOfFirstRow(QListWidget& List) {
    const QImage image = List.viewport()->grab().toImage();
    QList<QRgb> edge;
    for (int y = 0; y < 16; ++y)
        edge.append(image.pixel(0, y));
    return edge;
}

TEST_F(ToolkitTest, TheCurrentItemOfAFocusedOwnerDrawnListIsFramed) {
    QListWidget list;
    list.setFrameShape(QFrame::NoFrame);
    list.addItems({"a", "b"});
    SetOwnerDraw(&list, 16, [](QPainter* Canvas, int, const QRect& Rect, bool) {
        Canvas->fillRect(Rect, Qt::white);
    });
    list.setCurrentRow(0);
    list.show();
    const QList<QRgb> unfocused = LeftEdgeOfFirstRow(list);
    EXPECT_EQ(unfocused.count(QColor(Qt::white).rgb()), 16);

    QApplication::setActiveWindow(&list);
    list.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.hasFocus(); }, 5000));
    EXPECT_LT(LeftEdgeOfFirstRow(list).count(QColor(Qt::white).rgb()), 16)
        << "no focus frame drawn";
}

} // namespace

namespace {

struct TWrapCase {
    const char* Name;
    QString Text;
    int Width; // in average character widths
    int Lines; // at least; exactly when 1
};

void PrintTo(const TWrapCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class WrappedToWidthTest : public ::testing::TestWithParam<TWrapCase> {};

TEST_P(WrappedToWidthTest, EveryLineFitsAndNothingIsLost) {
    const TWrapCase& c = GetParam();
    const QFontMetrics metrics(QApplication::font());
    const int width = c.Width * metrics.averageCharWidth();
    const QString wrapped = WrappedToWidth(c.Text, metrics, width);
    for (const QString& line : wrapped.split('\n'))
        EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
    EXPECT_EQ(QString(wrapped).remove('\n').remove(' '), QString(c.Text).remove(' '));
    if (c.Lines == 1)
        EXPECT_EQ(wrapped, c.Text);
    else
        EXPECT_GE(wrapped.count('\n') + 1, c.Lines) << wrapped.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, WrappedToWidthTest,
    ::testing::Values(TWrapCase{"ShortStaysWhole", "docZip(part 1 of 3 ).spt", 60, 1},
                      TWrapCase{"LongNameWithoutSpaces", QString(600, 'x') + ".spt", 100, 5},
                      TWrapCase{"BreaksAtSpaces", QString(50, 'a') + " " + QString(50, 'b'), 70,
                                2}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
