/*
 * Exercises the helpers the dialogs are built on: error reports, message boxes, choosers, modal
 * forms, work on another thread, transfer rates, owner-drawn lists and text wrapping. Message
 * boxes are normally answered by a script and recorded in User; a test that needs the real box or
 * chooser takes the script out first and puts it back afterwards. A real modal window holds up the
 * call that opens it, so a timer started beforehand finds the window and acts on it from inside
 * its event loop. What it sees there is copied to locals and checked once the call has returned.
 * The transfer rate is tested without waiting, on times computed by the test.
 */
#include "UiTestSupport.h"

#include "Application.h"
#include "FileDialogs.h"
#include "Forms.h"
#include "MessageBox.h"
#include "OwnerDrawList.h"
#include "ToolTips.h"
#include "TransferRate.h"
#include "Worker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QImage>
#include <QListWidget>
#include <QMetaObject>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <utility>

namespace {

using ToolkitTest = TUiTest;

TEST_F(ToolkitTest, ErrorLeavingAHandlerIsReportedAndTheProgramGoesOn) {
    QPushButton button(QStringLiteral("x"));
    int clicks = 0;
    // The wrapper has to stop the exception before it reaches Qt, whose signal delivery does not
    // support exceptions passing through it. The first click throws a std::exception, whose text
    // is shown; the second throws an int, which has no text and becomes "Unknown error". The
    // second box also proves that the button still works after the first failure.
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
    // The button the test clicks; it must be among Buttons, or the lookup in the box gives null.
    QMessageBox::StandardButton Press;
    // What MessageDlg must return: true for Yes alone, so a plain OK counts as false.
    bool Answer;
};

void PrintTo(const TRealBoxCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// Shows the real boxes while it lives, and hands the first one that comes up to Act.
class TOnRealBox {
public:
    // Setting a null script lets the real boxes through and returns the script it replaces, which
    // is kept for the destructor.
    explicit TOnRealBox(std::function<void(QMessageBox* Box)> Act)
        : FScript(SetMessageBoxScript(nullptr)) {
        // A zero interval fires whenever the event loop has nothing else to do, including the loop
        // that the box itself runs.
        FPoll.setInterval(0);
        QObject::connect(&FPoll, &QTimer::timeout, [this, Act = std::move(Act)] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // Stopped before Act runs, so that events handled during Act cannot call it a
                // second time.
                FPoll.stop();
                Act(box);
            }
        });
        FPoll.start();
    }
    ~TOnRealBox() { SetMessageBoxScript(std::move(FScript)); }
    // The timer's handler holds this, so the object must stay where it was made.
    TOnRealBox(const TOnRealBox&) = delete;
    TOnRealBox& operator=(const TOnRealBox&) = delete;

private:
    TMessageBoxScript FScript;
    QTimer FPoll;
};

class RealMessageBoxTest : public TUiTest, public ::testing::WithParamInterface<TRealBoxCase> {};

TEST_P(RealMessageBoxTest, ShowsCaptionIconAndButtonsOfItsKind) {
    const TRealBoxCase& c = GetParam();
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::StandardButtons buttons;
    bool yesIsDefault = false;
    QString yesText;
    // Held in an optional so that reset can end it, and bring the script back, before the checks;
    // in_place builds it there because it can be neither copied nor moved.
    std::optional<TOnRealBox> onBox(std::in_place, [&](QMessageBox* box) {
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        format = box->textFormat();
        buttons = box->standardButtons();
        // Null for a box without a Yes button, which leaves yesIsDefault and yesText untouched;
        // they are checked for confirmations only.
        if (const QAbstractButton* yes = box->button(QMessageBox::Yes)) {
            yesIsDefault = box->defaultButton() == yes;
            yesText = yes->text();
        }
        // Comes last because the click closes the box.
        box->button(c.Press)->click();
    });
    const bool answer = MessageDlg("Проект /tmp/<b>x</b>.spr уже существует", c.Kind);
    onBox.reset();

    EXPECT_EQ(answer, c.Answer);
    EXPECT_EQ(text, QStringLiteral("Проект /tmp/<b>x</b>.spr уже существует"));
    // With Qt::AutoText the <b> in the path could be taken for markup and vanish from the name
    // shown.
    EXPECT_EQ(format, Qt::PlainText) << "a name with markup in it must show as it is";
    EXPECT_EQ(title.toStdString(), std::string(MessageCaption(c.Kind)));
    EXPECT_EQ(icon, c.Icon);
    EXPECT_EQ(buttons, c.Buttons);
    if (c.Kind == TMessageKind::Confirmation) {
        EXPECT_TRUE(yesIsDefault);
        EXPECT_EQ(yesText, QStringLiteral("Да"));
    }
}

// Confirmation and Warning share an icon, so it is the buttons and the caption that are left to
// tell them apart.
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

// A box with an action button beside OK: OK stays the default (Enter takes it), and only the
// action button answers true.
class ActionBoxTest : public TUiTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ActionBoxTest, KeepsOkTheDefaultAndAnswersTrueOnlyForTheAction) {
    const bool pressAction = GetParam();
    QStringList texts;
    bool okIsDefault = false;
    std::optional<TOnRealBox> onBox(std::in_place, [&](QMessageBox* box) {
        for (const QAbstractButton* button : box->buttons())
            texts << button->text();
        okIsDefault = box->defaultButton() == box->button(QMessageBox::Ok);
        // texts was filled in the order of buttons(), so an index into one fits the other. The
        // sort below would break this, and it runs only after the box has closed.
        if (pressAction)
            box->buttons().at(texts.indexOf(QStringLiteral("&Открыть папку")))->click();
        else
            QTest::keyClick(box, Qt::Key_Return);
    });
    const bool answer = MessageDlg("Готово", TMessageKind::Information, "&Открыть папку");
    onBox.reset();

    // The order of the buttons depends on the platform's style, so both sides are compared sorted;
    // "&" comes before "O".
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("&Открыть папку"), QStringLiteral("OK")}));
    EXPECT_TRUE(okIsDefault);
    EXPECT_EQ(answer, pressAction);
}

INSTANTIATE_TEST_SUITE_P(Presses, ActionBoxTest, ::testing::Bool(),
                         [](const auto& Info) { return Info.param ? "Action" : "EnterForOk"; });

// Speed and time left follow a copy that moves in bursts (8 MiB at once, then nothing for a
// while, as a disk that takes its writes in steps) without jumping with each burst, and say
// nothing during the warm-up.
TEST(TransferRateTest, SmoothsBurstsAndSaysNothingDuringTheWarmUp) {
    using namespace std::chrono;
    // The clock's epoch serves as the start. Every time is passed in by hand, so 20 seconds of
    // copying take no real waiting.
    const TTransferRate::TClock::time_point start{};
    constexpr std::int64_t burst = 8 << 20;
    constexpr std::int64_t total = 100 * burst;
    // 8388608 bytes in 0.4 s are 20971520 bytes a second.
    constexpr double steadyRate = burst / 0.4; // one burst every 400 ms
    TTransferRate rate(total, start);
    std::int64_t done = 0;
    std::optional<seconds> lastLeft;
    for (int tick = 1; tick <= 30 * 20; ++tick) { // 30 reports a second for 20 s
        // Whole milliseconds: tick 1 falls at 33 ms, tick 12 at 400 ms. Every twelfth report
        // therefore brings a burst and the eleven between them no progress. The 600 ticks make 50
        // of the 100 bursts, so the copy never finishes within the loop.
        const auto now = start + milliseconds(tick * 1000 / 30);
        if (tick % 12 == 0)
            done += burst;
        rate.Add(done, now);
        if (now - start < TTransferRate::Warmup) {
            EXPECT_FALSE(rate.BytesPerSecond()) << tick;
            EXPECT_FALSE(rate.TimeLeft()) << tick;
            continue;
        }
        // ASSERT rather than EXPECT, because the values are dereferenced below.
        ASSERT_TRUE(rate.BytesPerSecond()) << tick;
        ASSERT_TRUE(rate.TimeLeft()) << tick;
        if (now - start >= seconds(6)) { // past the first measuring window
            EXPECT_NEAR(*rate.BytesPerSecond(), steadyRate, steadyRate * 0.1) << tick;
            const double expectedLeft = double(total - done) / steadyRate;
            // The time left comes in whole seconds, hence the extra 1 beside the 10 %. At the last
            // tick 50 bursts remain: 20 s expected, with 3 s of tolerance.
            EXPECT_NEAR(double(rate.TimeLeft()->count()), expectedLeft, 1 + expectedLeft * 0.1)
                << tick;
            // lastLeft comes from the tick before and has a value here as long as the warm-up ends
            // before the 6 s mark. A rise of one second is allowed for rounding.
            EXPECT_LE(rate.TimeLeft()->count(), lastLeft->count() + 1) << "no jump up at " << tick;
        }
        lastLeft = rate.TimeLeft();
    }
}

TEST_F(ToolkitTest, EngineMessagesGoThroughTheApplicationsBoxes) {
    EXPECT_TRUE([&] {
        // The answer queued here must come back as the result of ShowMessage.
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
    // Runs only when the window thread handles its events. If RunOnWorker merely blocked that
    // thread, the promise would stay unset and the wait in the work would time out.
    QMetaObject::invokeMethod(
        Application, [&] { handled.set_value(); }, Qt::QueuedConnection);
    bool boxOnWindowThread = false;
    // Setting an empty script is the way to get hold of the current one; the wrapper below notes
    // the thread and passes the request on to it.
    TMessageBoxScript user = SetMessageBoxScript({});
    SetMessageBoxScript([&](const TMessageBoxRequest& Request) {
        boxOnWindowThread = OnWindowThread();
        return user(Request);
    });
    User.Answers = {true};
    const auto work = [&](std::stop_token Stop) {
        EXPECT_FALSE(OnWindowThread());
        // The limit turns a deadlock into a failed check instead of a test that hangs.
        EXPECT_EQ(handled.get_future().wait_for(std::chrono::minutes(1)),
                  std::future_status::ready);
        EXPECT_FALSE(Stop.stop_requested());
        return ShowMessage("Заменить?", TMessageKind::Confirmation);
    };
    // The true in User.Answers travels from the box on the window thread to ShowMessage on the
    // worker, and from there through the work's return value back to this call.
    EXPECT_TRUE(RunOnWorker<bool>(work, {}));
    // The wrapper refers to locals of this test, so it must not stay installed after they are
    // gone.
    SetMessageBoxScript(std::move(user));
    EXPECT_TRUE(boxOnWindowThread);
    EXPECT_EQ(User.Boxes, std::vector{Box("Заменить?", TMessageKind::Confirmation)});

    // An exception that escaped a plain std::thread would end the program; here it has to be
    // caught on the worker and thrown again in the caller.
    EXPECT_THROW(RunOnWorker([](std::stop_token) { throw std::runtime_error("нет места"); }, {}),
                 std::runtime_error);
}

// Runs Steps on the first modal dialog of type T that opens, from the event loop it runs.
template <class T> class TWhenModal {
public:
    // Unlike TOnRealBox this leaves the scripts alone, so a test has to take out the chooser's
    // script itself, or no real dialog opens. The handler holds this, and the connection ends with
    // FPoll, its sender.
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
    // The file has to exist, because FileMustExist is set and the dialog is accepted with this
    // name in it.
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
    // Starts as a mode other than the expected one, so the check cannot pass unless the dialog was
    // really looked at.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool sizeGrip = false;
    TWhenModal<QFileDialog> answer([&](QFileDialog* Shown) {
        title = Shown->windowTitle();
        suffix = Shown->defaultSuffix();
        filters = Shown->nameFilters();
        mode = Shown->fileMode();
        sizeGrip = Shown->isSizeGripEnabled();
        // QFileDialog makes accept protected while QDialog has it public, hence the cast; the call
        // is virtual and still runs the file dialog's own version.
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
    // Passed in as the starting folder and also the place for the choice, so a cancel must leave
    // it as it is.
    std::string directory = "/unchanged";
    const bool chosen = SelectDirectory("Выберите директорию", directory, nullptr);
    SetSelectDirectoryScript(script);

    EXPECT_FALSE(chosen);
    EXPECT_EQ(directory, "/unchanged");
    EXPECT_EQ(title, QStringLiteral("Выберите директорию"));
}

TEST(QtNameFiltersTest, TurnsDescriptionPatternPairsIntoQtFilters) {
    // In Qt "*.*" matches only names with a dot in them, so it becomes "*". A pattern already in
    // the description is not repeated.
    EXPECT_EQ(QtNameFilters("Все файлы (*.*)|*.*"), QStringList{QStringLiteral("Все файлы (*)")});
    EXPECT_EQ(QtNameFilters("FileSlicer файл проекта (*.spr)|*.spr"),
              QStringList{QStringLiteral("FileSlicer файл проекта (*.spr)")});
    // Four fields make two filters; a description without a pattern gets its own in parentheses,
    // as Text and *.txt become "Text (*.txt)".
    EXPECT_EQ(QtNameFilters("Text|*.txt|Any|*"),
              (QStringList{QStringLiteral("Text (*.txt)"), QStringLiteral("Any (*)")}));
}

// A QPointer turns null when its object is destroyed, which lets the test see the dialog's end
// without owning it.
QPointer<QDialog> FailingDialog;

class TFailingDialog : public QDialog {
public:
    explicit TFailingDialog(QWidget* Owner)
        : QDialog(Owner) {}
    // Stands in for a modal run that fails, after leaving a trace of the dialog in FailingDialog.
    int exec() override {
        FailingDialog = this;
        throw std::runtime_error("modal run failed");
    }
};

TEST_F(ToolkitTest, ModalFormIsDestroyedAndClearedAlsoWhenTheRunRaises) {
    TFailingDialog* variable = nullptr;
    // The error must reach the caller, and the form must be destroyed and the variable cleared on
    // the way out.
    EXPECT_THROW(ShowModalForm(variable, nullptr), std::runtime_error);
    EXPECT_EQ(variable, nullptr);
    EXPECT_TRUE(FailingDialog.isNull());
}

// A dialog that leaves a picture of itself in the style's cache as it goes.
class TPictureLeavingDialog : public QDialog {
public:
    explicit TPictureLeavingDialog(QWidget* Owner)
        : QDialog(Owner) {}
    ~TPictureLeavingDialog() override {
        QPixmap picture(8, 8);
        picture.fill(Qt::red);
        // Inserted during destruction, so clearing the cache before the form is deleted would miss
        // this picture.
        QPixmapCache::insert(QStringLiteral("fs-last-picture"), picture);
    }
    int exec() override { return QDialog::Accepted; }
};

// The pictures are dropped once the form is gone, whether the caller made it or only named
// its owner.
TEST_F(ToolkitTest, ModalFormsPicturesAreDroppedAfterTheFormIsGone) {
    using TOpen = std::function<int(TPictureLeavingDialog*&)>;
    // One opening lets ShowModalForm create the form from the variable's type and the owner, the
    // other hands over a finished form together with its ownership.
    const TOpen openings[] = {
        [](TPictureLeavingDialog*& Var) { return ShowModalForm(Var, nullptr); },
        [](TPictureLeavingDialog*& Var) {
            return ShowModalForm(Var, std::make_unique<TPictureLeavingDialog>(nullptr));
        },
    };
    for (const TOpen& open : openings) {
        TPictureLeavingDialog* variable = nullptr;
        EXPECT_EQ(open(variable), QDialog::Accepted);
        EXPECT_EQ(variable, nullptr);
        QPixmap found;
        EXPECT_FALSE(QPixmapCache::find(QStringLiteral("fs-last-picture"), &found));
    }
}

} // namespace

namespace {

// The colours along the left edge of row 0 of List, painted as it stands.
QList<QRgb> LeftEdgeOfFirstRow(QListWidget& List) {
    const QImage image = List.viewport()->grab().toImage();
    QList<QRgb> edge;
    // 16 is the row height that the test passes to SetOwnerDraw, so this covers the row from top
    // to bottom.
    for (int y = 0; y < 16; ++y)
        edge.append(image.pixel(0, y));
    return edge;
}

TEST_F(ToolkitTest, TheCurrentItemOfAFocusedOwnerDrawnListIsFramed) {
    QListWidget list;
    list.setFrameShape(QFrame::NoFrame);
    list.addItems({"a", "b"});
    // The drawing function paints the whole row white and ignores its other arguments, so any
    // other colour at the edge must have been added around it.
    SetOwnerDraw(&list, 16, [](QPainter* Canvas, int, const QRect& Rect, bool) {
        Canvas->fillRect(Rect, Qt::white);
    });
    list.setCurrentRow(0);
    list.show();
    // Row 0 is current already but the list has no focus: all 16 pixels must be white, so being
    // current is not enough for a frame.
    const QList<QRgb> unfocused = LeftEdgeOfFirstRow(list);
    EXPECT_EQ(unfocused.count(QColor(Qt::white).rgb()), 16);

    // A widget gets the keyboard focus only in the active window, and activation may take a while,
    // hence the wait below.
    QApplication::setActiveWindow(&list);
    list.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.hasFocus(); }, 5000));
    // Only fewer than 16 is asked for, since a frame may be dotted and leave some white pixels
    // between.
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
    // Measured in the font in use, so that the table does not depend on which font the machine
    // has.
    const int width = c.Width * metrics.averageCharWidth();
    const QString wrapped = WrappedToWidth(c.Text, metrics, width);
    for (const QString& line : wrapped.split('\n'))
        EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
    // A break may take the place of a space, so both are left out of the comparison; every other
    // character must survive in its order.
    EXPECT_EQ(QString(wrapped).remove('\n').remove(' '), QString(c.Text).remove(' '));
    if (c.Lines == 1)
        EXPECT_EQ(wrapped, c.Text);
    else
        EXPECT_GE(wrapped.count('\n') + 1, c.Lines) << wrapped.toStdString();
}

// 50 + 1 + 50 characters cannot fit a width of 70, so the two words need two lines. The name of
// 604 characters at a width of 100 has no spaces and must be broken inside; at least 5 lines are
// asked for rather than an exact number, because an "x" need not be as wide as the average
// character.
INSTANTIATE_TEST_SUITE_P(
    Table, WrappedToWidthTest,
    ::testing::Values(TWrapCase{"ShortStaysWhole", "docZip(part 1 of 3 ).spt", 60, 1},
                      TWrapCase{"LongNameWithoutSpaces", QString(600, 'x') + ".spt", 100, 5},
                      TWrapCase{"BreaksAtSpaces", QString(50, 'a') + " " + QString(50, 'b'), 70,
                                2}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
