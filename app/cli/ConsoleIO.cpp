#include "ConsoleIO.h"

#include "Errors.h"
#include "FileDescriptor.h"
#include "StopSignal.h"
#include "TextEncoding.h"
#include "UserHooks.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

bool StatusLineShown = false;
TShowMessageHook PreviousShowHook;

void WriteText(int Fd, const std::string& Text) {
    try {
        WriteAll(Fd, Text.data(), Text.size(), "stderr");
    } catch (const EInOutError&) {
        // nowhere left to report a failing standard error
    }
}

// Clears the status line so that a message starts at the left margin on a line of its own.
void ClearStatusLine() {
    if (StatusLineShown)
        WriteText(STDERR_FILENO, "\r\033[K");
    StatusLineShown = false;
}

enum class TReadResult { Line, EndOfInput, Stopped };

// Holds the stop signals back while alive, so that a stop signal cannot slip in between
// testing the flag and starting to wait; ppoll lets them in only while it waits.
class TStopSignalsHeld {
public:
    TStopSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        sigaddset(&held, SIGHUP);
        ::sigprocmask(SIG_BLOCK, &held, &FPrevious);
    }
    ~TStopSignalsHeld() { ::sigprocmask(SIG_SETMASK, &FPrevious, nullptr); }
    TStopSignalsHeld(const TStopSignalsHeld&) = delete;
    TStopSignalsHeld& operator=(const TStopSignalsHeld&) = delete;

    const sigset_t& Previous() const { return FPrevious; }

private:
    sigset_t FPrevious{};
};

// Reads one line from standard input, waking up for a stop signal.
TReadResult ReadAnswer(std::string& Line) {
    Line.clear();
    const TStopSignalsHeld held;
    for (;;) {
        if (StopRequested())
            return TReadResult::Stopped;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::ppoll(&input, 1, nullptr, &held.Previous()) < 0) {
            if (errno == EINTR)
                continue;
            return TReadResult::EndOfInput;
        }
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return TReadResult::EndOfInput;
        if (c == '\n')
            return TReadResult::Line;
        Line += c;
    }
}

bool IsYes(std::string Answer) {
    while (!Answer.empty() && (Answer.back() == ' ' || Answer.back() == '\r'))
        Answer.pop_back();
    while (!Answer.empty() && Answer.front() == ' ')
        Answer.erase(0, 1);
    for (const char* yes : {"y", "Y", "yes", "Yes", "YES", "д", "Д", "да", "Да", "ДА"})
        if (Answer == yes)
            return true;
    return false;
}

// Writes each line of a message's Text through Write: a box's lines are lines on the console.
void WriteLines(const std::string& Text, void (*Write)(const std::string&)) {
    std::size_t start = 0;
    for (std::size_t end; (end = Text.find('\n', start)) != std::string::npos; start = end + 1)
        Write(Text.substr(start, end - start));
    Write(Text.substr(start));
}

bool ShowConsoleMessage(const std::string& Text, TMessageKind Kind, bool AnswerYes) {
    switch (Kind) {
    case TMessageKind::Confirmation:
        return AnswerYes || AskYesNo(Text);
    case TMessageKind::RiskyConfirmation:
        // Giving up a safeguard takes its own option; --force and a terminal do not.
        WriteErr(Text);
        WriteErr("Ответ «нет»: без проверки склеивает только --no-verify");
        return false;
    case TMessageKind::Information:
        WriteLines(Text, WriteOut);
        return false;
    case TMessageKind::Error:
    case TMessageKind::Warning:
        break;
    }
    WriteLines(Text, WriteErr);
    return false;
}

} // namespace

void WriteOut(const std::string& Line) {
    ClearStatusLine();
    std::fputs(EscapeControlBytes(Line).c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void WriteErr(const std::string& Line) {
    ClearStatusLine();
    std::fflush(stdout);
    WriteText(STDERR_FILENO, EscapeControlBytes(Line) + "\n");
}

bool AskYesNo(const std::string& Question) {
    if (!::isatty(STDIN_FILENO)) {
        WriteErr(Question);
        WriteErr("Ответ «нет»: стандартный ввод не терминал (--force заменяет без вопроса)");
        return false;
    }
    ClearStatusLine();
    std::fflush(stdout);
    WriteText(STDERR_FILENO, EscapeControlBytes(Question) + " [y/N] ");
    std::string answer;
    const TReadResult result = ReadAnswer(answer);
    if (result != TReadResult::Line)
        WriteText(STDERR_FILENO, "\n");
    return result == TReadResult::Line && IsYes(answer);
}

bool StatusLineAvailable() {
    return ::isatty(STDERR_FILENO) != 0;
}

int StatusLineColumns() {
    winsize size{};
    return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

void DrawStatusLine(const std::string& Text) {
    WriteText(STDERR_FILENO, "\r" + Text + "\033[K");
    StatusLineShown = true;
}

void EndStatusLine() {
    if (StatusLineShown)
        WriteText(STDERR_FILENO, "\n");
    StatusLineShown = false;
}

TConsoleHooks::TConsoleHooks(bool AnswerYes) {
    PreviousShowHook = SetShowMessageHook([AnswerYes](const std::string& Text, TMessageKind Kind) {
        return ShowConsoleMessage(Text, Kind, AnswerYes);
    });
}

TConsoleHooks::~TConsoleHooks() {
    SetShowMessageHook(std::move(PreviousShowHook));
}

bool CloseStandardOutput() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    const int error = errno;
    WriteErr(std::string("fileslicer-cli: ошибка записи в стандартный вывод: ") +
             SystemErrorText(error));
    return false;
}
