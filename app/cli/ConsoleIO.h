#pragma once
// The console face of the companion: outcome lines, messages, questions, and the one status
// line (the progress bar) that stays at the bottom of a terminal's standard error.

#include <string>

// A line on standard output (success texts, info).
void WriteOut(const std::string& Line);
// A line on standard error (every other message).
void WriteErr(const std::string& Line);

// Asks a Yes/No question on the terminal. Without a terminal on standard input the question
// is written on standard error and answered No. A stop signal while waiting answers No.
bool AskYesNo(const std::string& Question);

// True when standard error is a terminal, so a status line can be drawn.
bool StatusLineAvailable();
// Width of the terminal on standard error in columns; 0 when unknown.
int StatusLineColumns();
// Replaces the status line on standard error with Text.
void DrawStatusLine(const std::string& Text);
// Ends the status line, leaving its last text on the screen.
void EndStatusLine();

// Installs the engine's message hook: information becomes a line on standard output, errors
// and warnings lines on standard error; a question is answered Yes at once when AnswerYes
// (--force), else by AskYesNo; a RiskyConfirmation is written on standard error and answered
// No (its safeguard is given up by an option of its own). Restores the previous hook when
// destroyed.
class TConsoleHooks {
public:
    explicit TConsoleHooks(bool AnswerYes);
    ~TConsoleHooks();
    TConsoleHooks(const TConsoleHooks&) = delete;
    TConsoleHooks& operator=(const TConsoleHooks&) = delete;
};

// Flushes standard output; false (after saying why on standard error) when that failed.
bool CloseStandardOutput();
