// The window program: the application object, the main window, the message loop.

#include "Application.h"
#include "MainFrm.h"

#include <QIcon>
#include <QString>

#include <clocale>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    TApplication application(argc, argv);
    application.SetTitle(QStringLiteral("Tovrin File Slicer"));
    application.setApplicationName(QStringLiteral("fileslicer"));
    application.setApplicationVersion(QStringLiteral(FS_VERSION));
    application.setWindowIcon(QIcon(QStringLiteral(":/images/fileslicer.png")));

    TMainForm mainForm;
    MainForm = &mainForm;
    mainForm.show();
    return application.exec();
}
