#pragma once
// The application object of the window program: its title and the default error report.
// While it lives it is the engine's way to the user (message boxes, asked for on the window
// thread whichever thread asks). Also the edge every event handler runs at, where an
// exception is reported, so that none crosses Qt's event loop.

#include "UserHooks.h"

#include <QApplication>
#include <QString>
#include <QTranslator>

#include <exception>
#include <functional>
#include <utility>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    const QString& Title() const { return FTitle; }
    void SetTitle(const QString& Title) { FTitle = Title; }

    // The default error report: a box with the error's own text, the application title as
    // caption and the error icon.
    void ShowException(const std::exception_ptr& Error);

private:
    QString FTitle;
    QTranslator FQtTranslator; // Qt's own dialogs and buttons in Russian, when installed
    TShowMessageHook FPreviousShowHook;
};

// The application object while it exists; empty otherwise.
extern TApplication* Application;

// Runs Handler; an exception that leaves it goes no further: it is shown as the application's
// default error report (a box with the error's own text when no application object exists)
// and the event loop goes on.
void RunHandler(const std::function<void()>& Handler) noexcept;

// A slot for connect that runs Handler through RunHandler; the signal's arguments are dropped.
template <class THandler> auto ReportingErrors(THandler Handler) {
    return [Handler = std::move(Handler)] {
        RunHandler(Handler);
    };
}

// A slot for connect that runs Receiver's handler Method through RunHandler.
template <class TReceiver> auto ReportingErrors(TReceiver* Receiver, void (TReceiver::*Method)()) {
    return ReportingErrors([Receiver, Method] { (Receiver->*Method)(); });
}
