/*
 * Runs a function in a forked child that the test steps through two pipes: a byte up announces a
 * pause, a byte down ends it. Each side closes the ends it does not use, so a finished peer can
 * show as end of file. The test alternates WaitForPause and Resume, then calls Wait or Kill.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

void TChildSide::Pause() {
    const char signal = 'p';
    if (::write(FToParent, &signal, 1) != 1)
        ::_exit(2);
    char answer = 0;
    if (::read(FFromParent, &answer, 1) != 1)
        ::_exit(2); // the test is gone
}

TChildProcess::TChildProcess(const std::function<void(TChildSide&)>& Body) {
    int up[2];
    int down[2];
    if (::pipe2(up, O_CLOEXEC) != 0 || ::pipe2(down, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    FPid = ::fork();
    if (FPid < 0)
        throw std::runtime_error("fork failed");
    if (FPid == 0) {
        ::close(up[0]);
        ::close(down[1]);
        TChildSide side;
        side.FToParent = up[1];
        side.FFromParent = down[0];
        int status = 0;
        try {
            Body(side);
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    ::close(up[1]);
    ::close(down[0]);
    FFromChild = up[0];
    FToChild = down[1];
}

TChildProcess::~TChildProcess() {
    // After Wait FPid is -1, which kill would take as every process it may signal.
    if (FPid > 0)
        Kill();
    ::close(FFromChild);
    ::close(FToChild);
}

bool TChildProcess::WaitForPause() {
    char signal = 0;
    ssize_t n;
    do {
        n = ::read(FFromChild, &signal, 1);
    } while (n < 0 && errno == EINTR);
    return n == 1;
}

void TChildProcess::Resume() {
    const char go = 'g';
    if (::write(FToChild, &go, 1) != 1)
        throw std::runtime_error("the child is gone");
}

void TChildProcess::Kill() {
    ::kill(FPid, SIGKILL);
    Wait();
}

int TChildProcess::Wait() {
    if (FPid <= 0)
        return -1;
    int status = 0;
    while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
    }
    FPid = -1;
    // A child ended by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
