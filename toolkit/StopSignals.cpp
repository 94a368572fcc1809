/*
 * Carries a signal from its handler, where little may be done, to the event loop: the handler
 * writes to one end of a socket pair and a notifier on the other end calls Arrived. The number
 * recorded there is not reset, so StopSignalArrived stays true even after the TStopSignals object
 * is gone.
 */
#include "StopSignals.h"

#include "ProcessStart.h"

#include <QCoreApplication>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int StopSignalNumbers[2] = {SIGTERM, SIGHUP};

std::atomic<int> SignalSocket{-1};
int ArrivedSignal = 0; // window thread only

extern "C" void OnWindowStopSignal(int Signal) {
    // write may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const char number = static_cast<char>(Signal);
    if (const int fd = SignalSocket.load(); fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    errno = savedErrno;
}

} // namespace

bool StopSignalArrived() {
    return ArrivedSignal != 0;
}

TStopSignals::TStopSignals(QObject* Parent)
    : QObject(Parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, FSockets) != 0)
        throw std::runtime_error("socketpair failed");
    // Set before the handlers are installed, so that the first signal already finds a socket to
    // write to.
    SignalSocket = FSockets[1];
    FNotifier = std::make_unique<QSocketNotifier>(FSockets[0], QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, &TStopSignals::Arrived);
    for (int i = 0; i < 2; ++i)
        FCaught[i] = CatchUnlessIgnored(StopSignalNumbers[i], OnWindowStopSignal, SA_RESTART);
}

TStopSignals::~TStopSignals() {
    for (int i = 0; i < 2; ++i)
        if (FCaught[i])
            std::signal(StopSignalNumbers[i], SIG_DFL);
    // The notifier has to go before the descriptor it watches is closed.
    SignalSocket = -1;
    FNotifier.reset();
    ::close(FSockets[0]);
    ::close(FSockets[1]);
}

void TStopSignals::Arrived() {
    char number = 0;
    // Reads until the non-blocking socket is empty. The first signal decides the exit status:
    // SIGTERM, 15, gives 143.
    while (::read(FSockets[0], &number, 1) == 1)
        if (ArrivedSignal == 0)
            ArrivedSignal = number;
    if (ArrivedSignal != 0)
        QCoreApplication::exit(128 + ArrivedSignal);
}
