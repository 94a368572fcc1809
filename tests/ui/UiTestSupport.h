#pragma once
// What the window tests share: a scripted user in place of message boxes and file dialogs,
// a temporary directory, and a check that no window outlives its test.

#include "FileDialogs.h"
#include "MessageBox.h"
#include "ProcessStateFrm.h"
#include "TestFiles.h"
#include "UserHooks.h"

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Answers every box and dialog from a script and records what was shown.
class TScriptedUser {
public:
    TScriptedUser();
    ~TScriptedUser();
    TScriptedUser(const TScriptedUser&) = delete;
    TScriptedUser& operator=(const TScriptedUser&) = delete;

    std::vector<TMessageBoxRequest> Boxes;
    std::vector<bool> ProgressShownAtBox; // per box: the progress window was up
    std::deque<bool> Answers;             // to Yes/No boxes, in order; No when empty
    std::deque<bool> Actions; // to boxes with an action button: pressed it; OK when empty
    std::deque<std::optional<std::string>> Files;   // file-open answers; a cancel when empty
    std::vector<TOpenDialog> OpenDialogs;           // the dialogs as they were run
    std::deque<std::optional<std::string>> Folders; // folder-picker answers
    std::vector<std::string> FolderCaptions;

    // The texts of the boxes shown, in order.
    std::vector<std::string> Texts() const;

private:
    TMessageBoxScript FPreviousBox;
    TOpenDialogScript FPreviousOpen;
    TSelectDirectoryScript FPreviousFolder;
};

// Runs Action on the window thread at every progress report of a run under the progress
// window, with the report's percentage, while the run's worker waits for it to return;
// restores the previous probe when it goes.
class TOnRunProgress {
public:
    explicit TOnRunProgress(std::function<void(int Percent)> Action);
    ~TOnRunProgress();
    TOnRunProgress(const TOnRunProgress&) = delete;
    TOnRunProgress& operator=(const TOnRunProgress&) = delete;

private:
    TRunProgressProbe FPrevious;
};

// A box as the tests expect it.
TMessageBoxRequest Box(const std::string& Text, TMessageKind Kind);
// The success box of a run: Text, and "Открыть папку" beside OK.
TMessageBoxRequest DoneBox(const std::string& Text);
TMessageBoxRequest ErrorReport(const std::string& Text);
bool operator==(const TMessageBoxRequest& A, const TMessageBoxRequest& B);
void PrintTo(const TMessageBoxRequest& Box, std::ostream* Out);

// Base of the window tests: a scripted user, a temporary directory, and after the test a
// check that every window is gone.
class TUiTest : public ::testing::Test {
protected:
    void TearDown() override;

    std::string Path(const std::string& Name) const;
    std::string WriteFile(const std::string& Name, const std::string& Content) const;

    TScriptedUser User;
    TTempDir Dir;
};

// A maker of a fresh window of class TForm with no owner (Args follow the owner in its
// constructor), for tables of windows.
template <class TForm, auto... Args> std::function<std::unique_ptr<QWidget>()> Make() {
    return [] {
        return std::make_unique<TForm>(nullptr, Args...);
    };
}

// Controls by object name.
template <class T = QWidget> T* Control(const QWidget* Form, const char* Name) {
    T* control = Form->findChild<T*>(QString::fromLatin1(Name));
    EXPECT_NE(control, nullptr) << Name;
    return control;
}
std::string Text(const QWidget* Form, const char* EditName);
// Clicks a button with the mouse, as the user would.
void Click(const QWidget* Form, const char* ButtonName);
// Handles pending events, destroys windows released for destruction.
void FlushEvents();
