#include "UiTestSupport.h"

#include "MainFrm.h"
#include "ProjectFile.h"
#include "Text.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QPixmap>
#include <QPixmapCache>
#include <QSet>
#include <QSlider>

#include <functional>
#include <memory>

namespace {

QSet<QWidget*> LiveWidgets() {
    const QWidgetList widgets = QApplication::allWidgets();
    return {widgets.cbegin(), widgets.cend()};
}

// The main window as start-up shows it; each test runs whole dialogs from its buttons.
class DialogLifetimeTest : public TUiTest {
protected:
    void SetUp() override {
        FMain = std::make_unique<TMainForm>();
        MainForm = FMain.get();
        FMain->show();
        FlushEvents();
    }
    void TearDown() override {
        FMain.reset();
        TUiTest::TearDown();
    }

    // Clicks Button of the main window; Steps run inside the modal dialog it opens.
    void RunDialog(const char* Button, const std::function<void(QWidget*)>& Steps) {
        bool ran = false;
        QMetaObject::invokeMethod(
            FMain.get(),
            [&] {
                QWidget* dialog = QApplication::activeModalWidget();
                ASSERT_NE(dialog, nullptr);
                ran = true;
                Steps(dialog);
            },
            Qt::QueuedConnection);
        Click(FMain.get(), Button);
        EXPECT_TRUE(ran) << Button;
    }

    // Slices, joins and deletes one project through the three dialogs, as a user would.
    void SliceJoinDelete() {
        const std::string source = WriteFile("data.bin", Pattern(50000));
        QDir().mkpath(ToQt(Path("out")));
        QFile::remove(ToQt(Path("out/data.bin"))); // the last round's join
        User.Answers = {true, true, true};         // every replace or delete question: yes
        RunDialog("BtnShowSliceFrm", [&](QWidget* Dialog) {
            User.Files.push_back(source);
            Click(Dialog, "BtnBrowseFile");
            Control<QSlider>(Dialog, "TrackBarFParts")->setValue(3);
            Click(Dialog, "BtnSliceFile");
        });
        RunDialog("BtnShowSpliceFrm", [&](QWidget* Dialog) {
            User.Files.push_back(Path("dataBin.spr"));
            User.Folders.push_back(Path("out"));
            Click(Dialog, "BtnBrowsePFName");
            Click(Dialog, "BtnBrowseDir");
            Click(Dialog, "BtnSpliceFile");
        });
        RunDialog("BtnShowDelPrjFrm", [&](QWidget* Dialog) {
            User.Files.push_back(Path("dataBin.spr"));
            Click(Dialog, "BtnBrowsePFName");
            Click(Dialog, "BtnDeletePrj");
        });
        FlushEvents();
    }

    std::unique_ptr<TMainForm> FMain;
};

TEST_F(DialogLifetimeTest, NothingOfARunDialogOutlivesIt) {
    const QSet<QWidget*> widgetsBefore = LiveWidgets();
    const auto childrenBefore = FMain->children().size();
    for (int round = 0; round < 2; ++round) {
        User.Boxes.clear();
        SliceJoinDelete();
        EXPECT_EQ(User.Texts(), (std::vector<std::string>{
                                    "Разделение файла успешно завершено\nЧастей: 3\nПапка: " +
                                        ExtractFileDir(Path("data.bin")),
                                    "Склеивание файла успешно завершено\nФайл: data.bin\n"
                                    "Папка: " +
                                        Path("out"),
                                    "Проект " + Path("dataBin.spr") + " успешно удалён",
                                }))
            << "round " << round;
        EXPECT_TRUE(ReadFile(Path("out/data.bin")) == Pattern(50000)) << "round " << round;
        EXPECT_EQ(LiveWidgets(), widgetsBefore) << "round " << round;
        EXPECT_EQ(FMain->children().size(), childrenBefore) << "round " << round;
    }
}

// The style keeps pictures of the controls it draws, under keys that hold each control's
// palette; the controls of a form with its own colours get new palettes at every opening,
// so pictures kept past the dialog would pile up, one set per opening.
TEST_F(DialogLifetimeTest, TheStylesPicturesOfADialogGoWithIt) {
    QPixmap probe(8, 8);
    probe.fill(Qt::red);
    ASSERT_TRUE(QPixmapCache::insert(QStringLiteral("fs-probe"), probe));
    RunDialog("BtnShowSliceFrm", [](QWidget* Dialog) { Click(Dialog, "BtnCancel"); });
    QPixmap found;
    EXPECT_FALSE(QPixmapCache::find(QStringLiteral("fs-probe"), &found));
}

// The same for a dialog opened with a file, from the command line or a drop.
TEST_F(DialogLifetimeTest, TheStylesPicturesOfADialogOpenedWithAFileGoWithIt) {
    for (const std::string& file : {WriteFile("data.bin", Pattern(10)),
                                    WriteFile("p.spr", "data.bin\r\n10\r\na.spt\r\nb.spt\r\n")}) {
        QPixmap probe(8, 8);
        probe.fill(Qt::red);
        ASSERT_TRUE(QPixmapCache::insert(QStringLiteral("fs-probe"), probe));
        bool ran = false;
        QMetaObject::invokeMethod(
            FMain.get(),
            [&] {
                QWidget* dialog = QApplication::activeModalWidget();
                ASSERT_NE(dialog, nullptr);
                ran = true;
                Click(dialog, "BtnCancel");
            },
            Qt::QueuedConnection);
        FMain->OpenFile(file);
        EXPECT_TRUE(ran) << file;
        QPixmap found;
        EXPECT_FALSE(QPixmapCache::find(QStringLiteral("fs-probe"), &found)) << file;
    }
}

} // namespace
