/*
 * Plays the user in window tests by swapping the program's box, dialog and progress hooks for
 * scripted ones and putting the earlier hooks back on destruction. A test fills the answer queues,
 * clicks, then compares the logged requests with expected boxes built here. Once the test body
 * ends, pending deletions are carried out and leftover top-level windows are reported as failures.
 */
#include "UiTestSupport.h"

#include "ProcessStateFrm.h"
#include "Text.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <ostream>
#include <utility>

// The hooks capture this, so the object must outlive their installation; nested ones must end in
// reverse order, since each restores what it found.
TScriptedUser::TScriptedUser() {
    FPreviousBox = SetMessageBoxScript([this](const TMessageBoxRequest& Request) {
        Boxes.push_back(Request);
        ProgressShownAtBox.push_back(ProcessStateForm && ProcessStateForm->isVisible());
        std::deque<bool>& answers = Request.YesNo ? Answers : Actions;
        // A plain OK box takes nothing from Actions: with one true queued, a warning returns false
        // and a later box with an action button still gets the true.
        if ((!Request.YesNo && Request.ActionButton.empty()) || answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    });
    FPreviousOpen = SetOpenDialogScript([this](const TOpenDialog& Dialog) {
        OpenDialogs.push_back(Dialog);
        std::optional<std::string> answer;
        // A queued nullopt is popped and returned like an empty queue's answer, so a script can
        // cancel one dialog and pick a file in the next.
        if (!Files.empty()) {
            answer = Files.front();
            Files.pop_front();
        }
        return answer;
    });
    FPreviousFolder = SetSelectDirectoryScript([this](const std::string& Caption) {
        FolderCaptions.push_back(Caption);
        std::optional<std::string> answer;
        if (!Folders.empty()) {
            answer = Folders.front();
            Folders.pop_front();
        }
        return answer;
    });
}

TScriptedUser::~TScriptedUser() {
    SetMessageBoxScript(std::move(FPreviousBox));
    SetOpenDialogScript(std::move(FPreviousOpen));
    SetSelectDirectoryScript(std::move(FPreviousFolder));
}

std::vector<std::string> TScriptedUser::Texts() const {
    std::vector<std::string> texts;
    for (const auto& box : Boxes)
        texts.push_back(box.Text);
    return texts;
}

TOnRunProgress::TOnRunProgress(std::function<void(int Percent)> Action) {
    // The qApp context moves Action to the window thread. Capturing by reference holds because the
    // blocking call keeps the worker here until Action returns; a report made on the window thread
    // itself would deadlock.
    FPrevious = SetRunProgressProbe([Action = std::move(Action)](int Percent) {
        QMetaObject::invokeMethod(
            qApp, [&] { Action(Percent); }, Qt::BlockingQueuedConnection);
    });
}

TOnRunProgress::~TOnRunProgress() {
    SetRunProgressProbe(std::move(FPrevious));
}

TMessageBoxRequest Box(const std::string& Text, TMessageKind Kind) {
    // Both confirmation kinds fall through to the Warning icon.
    const QMessageBox::Icon icon = Kind == TMessageKind::Error         ? QMessageBox::Critical
                                   : Kind == TMessageKind::Information ? QMessageBox::Information
                                                                       : QMessageBox::Warning;
    const bool risky = Kind == TMessageKind::RiskyConfirmation;
    return {Text, std::string(MessageCaption(Kind)), icon,
            Kind == TMessageKind::Confirmation || risky, risky};
}

TMessageBoxRequest DoneBox(const std::string& Text) {
    TMessageBoxRequest box = Box(Text, TMessageKind::Information);
    box.ActionButton = "&Открыть папку";
    return box;
}

TMessageBoxRequest ErrorReport(const std::string& Text) {
    return {Text, "Tovrin File Slicer", QMessageBox::Critical, false};
}

bool operator==(const TMessageBoxRequest& A, const TMessageBoxRequest& B) {
    return A.Text == B.Text && A.Caption == B.Caption && A.Icon == B.Icon && A.YesNo == B.YesNo &&
           A.DefaultNo == B.DefaultNo && A.ActionButton == B.ActionButton;
}

void PrintTo(const TMessageBoxRequest& Box, std::ostream* Out) {
    *Out << "{\"" << Box.Text << "\", \"" << Box.Caption << "\", icon " << int(Box.Icon)
         << (Box.YesNo ? (Box.DefaultNo ? ", Yes/No (No default)" : ", Yes/No") : "")
         << (Box.ActionButton.empty() ? "}" : ", OK and " + Box.ActionButton + "}");
}

// Flushing first lets windows released with deleteLater go before the check, which also counts
// hidden ones. A derived fixture must destroy its own windows before calling this.
void TUiTest::TearDown() {
    FlushEvents();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* window : windows)
        ADD_FAILURE() << "window left behind: " << window->metaObject()->className() << " "
                      << window->objectName().toStdString();
}

std::string TUiTest::Path(const std::string& Name) const {
    return Dir / Name;
}

// The leading :: reaches the free function; without it the member would call itself.
std::string TUiTest::WriteFile(const std::string& Name, const std::string& Content) const {
    const std::string path = Path(Name);
    ::WriteFile(path, Content);
    return path;
}

// A missing control fails the test and reads as an empty string.
std::string Text(const QWidget* Form, const char* EditName) {
    if (const auto* combo = qobject_cast<const QComboBox*>(Control(Form, EditName)))
        return FromQt(combo->currentText());
    const QLineEdit* edit = Control<QLineEdit>(Form, EditName);
    return edit ? FromQt(edit->text()) : std::string();
}

void Click(const QWidget* Form, const char* ButtonName) {
    if (QPushButton* button = Control<QPushButton>(Form, ButtonName))
        QTest::mouseClick(button, Qt::LeftButton);
}

// processEvents can leave deferred deletions pending, so they are sent explicitly, and second, to
// include windows released by the events just handled.
void FlushEvents() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
