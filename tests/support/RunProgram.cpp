/*
 * Runs a command through fork and execvp with both output streams in one pipe, which the parent
 * drains before it collects the exit status. A child that cannot set itself up or start the
 * program leaves with 127, so the caller sees an exit code and not an exception.
 */
#include "RunProgram.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

TProgramResult RunProgram(const std::vector<std::string>& Argv, const std::string& WorkDir) {
    std::vector<char*> args;
    for (const std::string& arg : Argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    int pipeFds[2];
    // The close-on-exec flag drops the original pipe ends in the new program, while the copies
    // dup2 makes on 1 and 2 stay open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        const int input = ::open("/dev/null", O_RDONLY);
        if (input < 0 || ::dup2(input, 0) < 0 || ::dup2(pipeFds[1], 1) < 0 ||
            ::dup2(pipeFds[1], 2) < 0 || ::chdir(WorkDir.c_str()) != 0)
            ::_exit(127);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    TProgramResult result;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.Output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.ExitCode = WEXITSTATUS(status);
    return result;
}
