#include "DesktopServices.h"

#include "Text.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <QVariantMap>

#include <utility>

namespace {

TFolderOpener& Opener() {
    static TFolderOpener opener;
    return opener;
}

TDesktopNotifier& Notifier() {
    static TDesktopNotifier notifier;
    return notifier;
}

// How long the notification stays, in milliseconds.
constexpr int NotificationTimeout = 10000;

// Sends org.freedesktop.Notifications.Notify without waiting for its answer: a service that
// is missing or slow costs nothing but the message. Blocks while the first use connects to
// the session bus (or tries to start one), so it is called off the window thread.
void SendNotification(const std::string& Summary, const std::string& Body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("fileslicer")}};
    notify << QStringLiteral("Tovrin File Slicer") << 0u << QStringLiteral("fileslicer")
           << ToQt(Summary) << ToQt(Body) << QStringList() << hints << NotificationTimeout;
    bus.send(notify);
}

} // namespace

bool OpenFolder(const std::string& Folder) {
    if (Opener())
        return Opener()(Folder);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(ToQt(Folder)));
}

void NotifyDesktop(const std::string& Summary, const std::string& Body) {
    if (Notifier())
        Notifier()(Summary, Body);
    else
        QThreadPool::globalInstance()->start([Summary, Body] { SendNotification(Summary, Body); });
}

TFolderOpener SetFolderOpener(TFolderOpener Opener_) {
    return std::exchange(Opener(), std::move(Opener_));
}

TDesktopNotifier SetDesktopNotifier(TDesktopNotifier Notifier_) {
    return std::exchange(Notifier(), std::move(Notifier_));
}
