/*
 * Forks a child that runs a setup and then the action, and sends the resulting text back through a
 * pipe, so a changed user or limit stays out of the test process. RunAsNobody takes this same path
 * with giving up root as its setup.
 */
#include "RunAsNobody.h"

#include <exception>
#include <grp.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t NobodyId = 65534;

void BecomeNobody() {
    if (::geteuid() != 0)
        return;
    // The groups go before the user: after setuid the process may no longer change them.
    if (::setgroups(0, nullptr) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)
        ::_exit(125);
}

} // namespace

std::string ReportFromChild(const std::function<void()>& Setup,
                            const std::function<std::string()>& Action, bool MustSucceed) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        ::close(pipeFds[0]);
        Setup();
        std::string report;
        try {
            report = Action();
        } catch (const std::exception& error) {
            report = error.what();
        }
        const ssize_t written = ::write(pipeFds[1], report.data(), report.size());
        ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buffer[512];
    // Reading to end of file comes before waitpid, since a report larger than the pipe holds would
    // otherwise block the child forever.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (MustSucceed && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
        throw std::runtime_error("the child process failed");
    return report;
}

std::string RunAsNobody(const std::function<std::string()>& Action) {
    return ReportFromChild(BecomeNobody, Action, true);
}
