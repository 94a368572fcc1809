// The desktop notification as the desktop gets it: a notification service on a private session
// bus receives the title, the text and the program's name; without a bus, or with a bus but no
// service, the program goes on at once and says nothing.

#include "UiTestSupport.h"

#include "RunProgram.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QScopeGuard>
#include <QStringList>
#include <QTest>
#include <QVariantMap>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A session bus of the test's own, ended with the test.
class TPrivateBus {
public:
    TPrivateBus() {
        const TProgramResult started = RunProgram(
            {"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"}, "/");
        std::istringstream lines(started.Output);
        std::getline(lines, FAddress);
        lines >> FPid;
    }
    ~TPrivateBus() {
        if (FPid > 0)
            ::kill(FPid, SIGTERM);
    }
    TPrivateBus(const TPrivateBus&) = delete;
    TPrivateBus& operator=(const TPrivateBus&) = delete;

    bool Started() const { return FPid > 0 && FAddress.starts_with("unix:"); }
    const std::string& Address() const { return FAddress; }

private:
    std::string FAddress;
    pid_t FPid = -1;
};

// Stands in for the desktop's notification service: keeps what each notification said.
class TNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    std::vector<QStringList> Received; // program, icon, title, text, desktop entry

public slots:
    uint Notify(const QString& AppName, uint, const QString& Icon, const QString& Summary,
                const QString& Body, const QStringList&, const QVariantMap& Hints, int) {
        Received.push_back({AppName, Icon, Summary, Body,
                            Hints.value(QStringLiteral("desktop-entry")).toString()});
        return 1;
    }
};

// Sends a notification from a process of its own on the bus at Address.
TProgramResult Notify(const std::string& Address) {
    return RunProgram({"env", "DBUS_SESSION_BUS_ADDRESS=" + Address, NOTIFY_DESKTOP_CHILD,
                       "Разделение файла успешно завершено", "Частей: 3\nПапка: /d"},
                      "/");
}

using DesktopNotificationTest = TUiTest;

TEST_F(DesktopNotificationTest, TheServiceGetsTheTitleTheTextAndTheProgramsName) {
    TPrivateBus bus;
    if (!bus.Started())
        GTEST_SKIP() << "no dbus-daemon here to run a session bus";
    QDBusConnection service =
        QDBusConnection::connectToBus(QString::fromStdString(bus.Address()), "notifications");
    const auto disconnect =
        qScopeGuard([] { QDBusConnection::disconnectFromBus("notifications"); });
    ASSERT_TRUE(service.isConnected());
    TNotificationService notifications;
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                       &notifications, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));

    const TProgramResult sent = Notify(bus.Address());
    EXPECT_EQ(sent.ExitCode, 0) << sent.Output;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notifications.Received.empty(); }));
    const QStringList expected{"Tovrin File Slicer", "fileslicer",
                               "Разделение файла успешно завершено", "Частей: 3\nПапка: /d",
                               "fileslicer"};
    EXPECT_EQ(notifications.Received, std::vector{expected});
}

TEST_F(DesktopNotificationTest, WithoutABusOrAServiceTheProgramGoesOnAndSaysNothing) {
    const TProgramResult noBus = Notify("unix:path=" + Path("no-bus"));
    EXPECT_EQ(noBus.ExitCode, 0);
    EXPECT_EQ(noBus.Output, "");

    TPrivateBus bus;
    if (!bus.Started())
        GTEST_SKIP() << "no dbus-daemon here to run a session bus";
    const TProgramResult noService = Notify(bus.Address());
    EXPECT_EQ(noService.ExitCode, 0);
    EXPECT_EQ(noService.Output, "");
}

} // namespace

#include "DesktopNotificationTest.moc"
