// The window thread while a run's disk work is held: the fault library, loaded into this
// program with LD_PRELOAD, holds the run's fdatasync or kernel copy until the test writes a
// byte to a FIFO. Meanwhile the window must go on ticking, painting and taking Cancel, and the
// run must stop as soon as its calls return (one in hand per lane's copier and per syncer thread
// at most: PartCopy.h, BackgroundSync.h), leaving nothing.

#include "UiTestSupport.h"

#include "BackgroundSync.h"
#include "ChecksumFile.h"
#include "FSlicerFrm.h"
#include "FSplicerFrm.h"
#include "OneProcessor.h"
#include "PartLanes.h"
#include "ProcessStateFrm.h"
#include "Sha256.h"
#include "Text.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QObject>
#include <QScopeGuard>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

namespace {

// The most calls a run has in hand at once: one per lane's copier, one per syncer thread.
int CallsInHand() {
    return LaneCount() + TBackgroundSync::Threads;
}

std::string Setting(const char* Name) {
    const char* value = std::getenv(Name);
    return value ? value : "";
}

// Holds the calls the fault library's setting Name stands for while it lives: a FIFO at the
// path the setting names, kept open for writing so that the held call only waits for a byte.
class THeldCall {
public:
    explicit THeldCall(const char* Name)
        : FFifo(Setting(Name))
        , FLog(Setting("FSHIM_LOG")) {
        QDir().mkpath(ToQt(FFifo.substr(0, FFifo.rfind('/'))));
        ::unlink(FFifo.c_str());
        ::unlink(FLog.c_str());
        if (::mkfifo(FFifo.c_str(), 0600) == 0)
            FWriter = ::open(FFifo.c_str(), O_RDWR | O_CLOEXEC);
    }
    ~THeldCall() {
        ::unlink(FFifo.c_str()); // calls from now on go through at once
        Release(1000);           // and one already waiting is let go
        if (FWriter >= 0)
            ::close(FWriter);
    }
    THeldCall(const THeldCall&) = delete;
    THeldCall& operator=(const THeldCall&) = delete;

    bool Ready() const { return FWriter >= 0 && !FFifo.empty() && !FLog.empty(); }
    // How many calls have been held so far.
    int Holds() const {
        std::ifstream log(FLog);
        int holds = 0;
        for (std::string line; std::getline(log, line);)
            holds += line.starts_with("hold ");
        return holds;
    }
    // Lets Count held calls go on.
    void Release(int Count) {
        const std::string bytes(static_cast<std::size_t>(Count), 'x');
        if (FWriter >= 0 && ::write(FWriter, bytes.data(), bytes.size()) < 0)
            ADD_FAILURE() << "cannot release the held call";
    }

private:
    std::string FFifo;
    std::string FLog;
    int FWriter = -1;
};

// Counts the paint events of a widget.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* Widget) { Widget->installEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        Paints += Event->type() == QEvent::Paint;
        return false;
    }
};

struct THeldCase {
    const char* Name;
    const char* Setting; // the fault library's hold
    bool Join;           // a join, else a slice
    bool Verified;       // a join of a project with checksums
};

class WindowStaysFreeTest : public TUiTest, public ::testing::WithParamInterface<THeldCase> {
protected:
    // The dialog of a slice of a file into three parts of several blocks each, or of a join
    // of such a project.
    void SetUp() override {
        if (GetParam().Join) {
            auto form = std::make_unique<TFSplicerForm>(nullptr);
            FSplicerForm = form.get();
            form->show();
            form->ChooseProject(WriteProject(GetParam().Verified));
            FForm = std::move(form);
        } else {
            auto form = std::make_unique<TFSlicerForm>(nullptr);
            FSlicerForm = form.get();
            form->show();
            form->ChooseSource(WriteFile("data.bin", Pattern(3 << 20)));
            Control<QSlider>(form.get(), "TrackBarFParts")->setValue(3);
            FForm = std::move(form);
        }
    }
    void StartRun() { Click(FForm.get(), GetParam().Join ? "BtnSpliceFile" : "BtnSliceFile"); }
    void TearDown() override {
        FForm.reset();
        FSlicerForm = nullptr;
        FSplicerForm = nullptr;
        TUiTest::TearDown();
    }

    std::string WriteProject(bool Checksums) {
        QDir().mkpath(ToQt(Path("p")));
        std::ofstream project(Path("p/orig.spr"), std::ios::binary);
        const std::string data = Pattern(3 << 20);
        project << "orig.bin\r\n" << data.size() << "\r\n";
        std::vector<std::string> names, digests;
        for (int i = 0; i < 3; ++i) {
            names.push_back("orig" + std::to_string(i + 1) + ".spt");
            project << names.back() << "\r\n";
            const std::string bytes = data.substr(i * (1 << 20), 1 << 20);
            WriteFile("p/" + names.back(), bytes);
            digests.push_back(Sha256Hex(bytes));
        }
        if (Checksums)
            WriteFile("p/orig.spr.sha256", FormatChecksumFile(names, digests));
        return Path("p/orig.spr");
    }

    std::unique_ptr<QDialog> FForm;
};

TEST_P(WindowStaysFreeTest, WhileTheDiskIsHeldTheWindowAnswersAndCancelStopsTheRun) {
    THeldCall held(GetParam().Setting);
    ASSERT_TRUE(held.Ready()) << "run with the fault library and its hold settings";
    const std::vector<std::string> before = Dir.Entries(GetParam().Join ? "p" : "");
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    QObject watchdogs; // a watchdog outliving the run is stopped with it
    bool released = false;

    // Runs inside the click's run, on the window thread.
    QTimer::singleShot(0, &watchdogs, [&] {
        const auto release = qScopeGuard([&] {
            held.Release(CallsInHand());
            released = true;
            // If the run goes on to another held call, it is let go and the test fails.
            QTimer::singleShot(60000, &watchdogs, [&] {
                ADD_FAILURE() << "the run went on after its stop";
                ::unlink(Setting(GetParam().Setting).c_str());
                held.Release(1000);
            });
        });
        ASSERT_TRUE(QTest::qWaitFor([&held] { return held.Holds() >= 1; }, 60000));
        ASSERT_NE(ProcessStateForm, nullptr);
        EXPECT_TRUE(ProcessStateForm->isVisible());
        EXPECT_FALSE(FForm->isEnabled());

        const int ticksHeld = ticks;
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= ticksHeld + 5; })) << "the 10 ms timer";
        TPaintCounter paints(ProcessStateForm);
        ProcessStateForm->update();
        EXPECT_TRUE(QTest::qWaitFor([&paints] { return paints.Paints > 0; })) << "a paint";

        QElapsedTimer answered;
        answered.start();
        Click(ProcessStateForm, "BtnCancel");
        EXPECT_FALSE(FForm->close()); // a running dialog stays; its close is a stop too
        EXPECT_LT(answered.elapsed(), 100) << "Cancel answered at once";
        EXPECT_TRUE(ProcessStateForm->StopRequested());
        EXPECT_TRUE(ProcessStateForm->isVisible());
        EXPECT_LE(held.Holds(), CallsInHand()) << "the calls are still held";
    });
    StartRun();

    EXPECT_TRUE(released);
    const char* stopped = GetParam().Join ? "Склеивание файла прервано пользователем"
                                          : "Разделение файла прервано пользователем";
    EXPECT_EQ(User.Boxes, std::vector{Box(stopped, TMessageKind::Warning)});
    EXPECT_EQ(Dir.Entries(GetParam().Join ? "p" : ""), before) << "nothing of the run is left";
    EXPECT_LE(held.Holds(), CallsInHand()) << "no call after the stop but those in hand";
    EXPECT_FALSE(FForm->isVisible()) << "the close asked for during the run comes after it";
    FlushEvents();
    EXPECT_EQ(ProcessStateForm, nullptr);
}

// While a slice's copies are held after the first part's, the progress window, centred on its
// dialog, tells the part being written, how far the run is and how many bytes of how many;
// once the run ends it is hidden before the result box comes.
using HeldSliceTest = TUiTest;

TEST_F(HeldSliceTest, TheProgressWindowTellsTheFileAndHowFar) {
    TFSlicerForm form(nullptr);
    FSlicerForm = &form;
    const auto forget = qScopeGuard([] { FSlicerForm = nullptr; });
    form.show();
    form.ChooseSource(WriteFile("data.bin", Pattern(3 << 20)));
    Control<QSlider>(&form, "TrackBarFParts")->setValue(3);
    form.move(40, 60); // away from the screen's centre
    THeldCall held("FSHIM_HOLD_COPY_RANGE");
    ASSERT_TRUE(held.Ready()) << "run with the fault library and its hold settings";
    const TOneProcessor oneLane; // the parts written one after another
    std::vector<bool> progressShown;
    const TMessageBoxScript user = SetMessageBoxScript({});
    SetMessageBoxScript([&](const TMessageBoxRequest& Request) {
        progressShown.push_back(ProcessStateForm && ProcessStateForm->isVisible());
        return user(Request);
    });
    const auto restore = qScopeGuard([&] { SetMessageBoxScript(user); });
    QObject watchdogs;
    QString fileShown, progressText;
    QPoint progressCentre, dialogCentre;
    QTimer::singleShot(0, &watchdogs, [&] {
        const auto release = qScopeGuard([&] {
            ::unlink(Setting("FSHIM_HOLD_COPY_RANGE").c_str());
            held.Release(1000);
        });
        held.Release(1); // part 1 is copied in one call: part 2 of 3 has begun
        ASSERT_TRUE(QTest::qWaitFor([&held] { return held.Holds() == 2; }, 60000));
        ASSERT_NE(ProcessStateForm, nullptr);
        // Progress comes as part 1 ends.
        ASSERT_TRUE(QTest::qWaitFor([] {
            return ProcessStateForm->LblProgress->text().startsWith(QStringLiteral("33 %"));
        })) << ProcessStateForm->LblProgress->text().toStdString();
        fileShown = ProcessStateForm->LblFileName->text();
        progressText = ProcessStateForm->LblProgress->text();
        progressCentre = ProcessStateForm->frameGeometry().center();
        dialogCentre = form.frameGeometry().center();
    });
    Click(&form, "BtnSliceFile");

    EXPECT_EQ(fileShown, QStringLiteral("Файл: dataBin(part 2 of 3 ).spt"));
    const QString total = QStringLiteral(" МБ из ") + QLocale().toString(3.0, 'f', 2) + " МБ";
    EXPECT_TRUE(progressText.startsWith(QStringLiteral("33 % · ") +
                                        QLocale().toString(1.0, 'f', 2) + total))
        << progressText.toStdString();
    EXPECT_LE((progressCentre - dialogCentre).manhattanLength(), 2)
        << "progress window centred on its dialog: " << progressCentre.x() << ","
        << progressCentre.y() << " against " << dialogCentre.x() << "," << dialogCentre.y();
    EXPECT_EQ(progressShown, std::vector{false}) << "hidden before the result box";
    EXPECT_EQ(User.Boxes.size(), 1u);
    EXPECT_TRUE(User.Boxes[0].Text.starts_with("Разделение файла успешно завершено\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Held, WindowStaysFreeTest,
    ::testing::Values(THeldCase{"SliceSyncing", "FSHIM_HOLD_FDATASYNC", false, false},
                      THeldCase{"SliceCopying", "FSHIM_HOLD_COPY_RANGE", false, false},
                      THeldCase{"JoinCopying", "FSHIM_HOLD_COPY_RANGE", true, false},
                      THeldCase{"VerifiedJoinCopying", "FSHIM_HOLD_COPY_RANGE", true, true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
