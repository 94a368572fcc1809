// Sends one desktop notification, Summary and Body from the command line, the way the window
// program does, then makes sure it has left the process before the process ends: a call to the
// bus itself on the same connection is answered only after the notification went out.

#include "DesktopServices.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QThreadPool>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 3)
        return 2;
    NotifyDesktop(argv[1], argv[2]);
    QThreadPool::globalInstance()->waitForDone(); // the notification goes from a pooled thread
    if (QDBusConnection::sessionBus().isConnected())
        QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.DBus"));
    return 0;
}
