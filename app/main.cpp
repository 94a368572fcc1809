// The window program: the application object, the main window, the message loop.

#include "Application.h"
#include "DeleteProject.h"
#include "MainFrm.h"
#include "Paths.h"
#include "ProcessStart.h"
#include "StartArguments.h"
#include "StopSignals.h"

#include <QIcon>
#include <QString>
#include <QTimer>

#include <clocale>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> ArgumentsOf(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

// Answers --help and --version; true when it did. Runs before the application object, so
// neither needs a window system.
bool AnswerInformationRequest(const TStartArguments& Arguments) {
    switch (Arguments.Action) {
    case TStartArguments::TAction::Help:
        std::cout << StartHelpText() << std::flush;
        return true;
    case TStartArguments::TAction::Version:
        std::cout << "fileslicer " FS_VERSION "\n" << std::flush;
        return true;
    default:
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (AnswerInformationRequest(ParseStartArguments(ArgumentsOf(argc, argv))))
        return 0;
    RaiseOpenFileLimit();
    KeepLargeBuffersApart();
    TApplication application(argc, argv); // takes Qt's own options out of argv
    const TStartArguments arguments = ParseStartArguments(ArgumentsOf(argc, argv));
    if (AnswerInformationRequest(arguments))
        return 0;
    if (arguments.Action == TStartArguments::TAction::UsageError) {
        std::cerr << "fileslicer: " << arguments.Error << "\nСправка: fileslicer --help\n";
        return 2;
    }
    application.SetTitle(QStringLiteral("Tovrin File Slicer"));
    application.setOrganizationName(QStringLiteral("Tovrin"));
    application.setApplicationName(QStringLiteral("fileslicer"));
    application.setApplicationVersion(QStringLiteral(FS_VERSION));
    application.setDesktopFileName(QStringLiteral("fileslicer"));
    SetProjectDeletionMode(TDeleteMode::Trash);
    application.setWindowIcon(QIcon(QStringLiteral(":/images/fileslicer.png")));

    const TStopSignals stopSignals; // SIGTERM and SIGHUP cancel a run and end the program
    TMainForm mainForm;
    MainForm = &mainForm;
    mainForm.show();
    if (!arguments.FileName.empty())
        QTimer::singleShot(0, &mainForm, ReportingErrors([&mainForm, &arguments] {
                               mainForm.OpenFile(AbsolutePath(arguments.FileName));
                           }));
    return application.exec();
}
