#pragma once
// The application object of the window program: its title, the processing of pending events
// the engine asks for, and the default error report for an exception that leaves an event
// handler. While it lives it is the engine's way to the user (message boxes, pending events).

#include "UserHooks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTranslator>

#include <exception>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    const QString& Title() const { return FTitle; }
    void SetTitle(const QString& Title) { FTitle = Title; }

    // Handles pending events; returns at once when it last ran less than a few milliseconds
    // ago, so the engine may call it after every block at no cost.
    void ProcessMessages();

    // The default error report: a box with the error's own text, the application title as
    // caption and the error icon.
    void ShowException(const std::exception_ptr& Error);

    // Catches an exception that leaves an event handler, reports it and goes on.
    bool notify(QObject* Receiver, QEvent* Event) override;

private:
    QString FTitle;
    QTranslator FQtTranslator; // Qt's own dialogs and buttons in Russian, when installed
    QElapsedTimer FLastProcessed;
    TShowMessageHook FPreviousShowHook;
    TProcessMessagesHook FPreviousProcessHook;
};

// The application object while it exists; empty otherwise.
extern TApplication* Application;
